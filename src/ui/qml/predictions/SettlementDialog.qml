import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// The settlement outcome and its public evidence (SettlementDialog): a
// refused reference shows in red and the dialog stays open; only Cancel or an
// accepted reference closes it.
NuvDialog {
    id: root

    readonly property string error: root.dialog ? root.dialog.error : ""

    title: root.dialog ? root.dialog.title : ""
    preferredWidth: 460

    // Escape is Cancel through NuvDialog's shortcut (not dismissible).

    Column {
        width: root.availableWidth
        spacing: 0

        NuvLabel {
            text: root.dialog ? root.dialog.outcomeLabel : ""
            font.pixelSize: 12
            color: NuvTheme.surfaceTextVariant
        }
        NuvComboBox {
            width: parent.width
            focus: true
            model: root.dialog ? root.dialog.outcomes : []
            currentIndex: root.dialog ? root.dialog.outcomeIndex : -1
            onActivated: (index) => { if (root.dialog) root.dialog.chooseOutcome(index) }
        }
        Item { width: 1; height: 12 }
        NuvTextField {
            id: evidence
            width: parent.width
            label: root.dialog ? root.dialog.evidenceLabel : ""
            onTextEdited: if (root.dialog) root.dialog.setEvidenceText(text)
            Keys.onReturnPressed: reviewButton.clicked()
            Keys.onEnterPressed: reviewButton.clicked()
        }
        Item { width: 1; height: 8; visible: root.error.length > 0 }
        NuvLabel {
            width: parent.width
            visible: root.error.length > 0
            text: root.error
            color: NuvTheme.danger
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8 }
        NuvLabel {
            width: parent.width
            text: root.dialog ? root.dialog.notice : ""
            wrapMode: Text.Wrap
        }
    }

    actions: [
        NuvButton {
            text: "Cancel"
            flat: true
            onClicked: if (root.dialog) root.dialog.cancel()
        },
        NuvButton {
            id: reviewButton
            text: root.dialog ? root.dialog.confirmLabel : ""
            highlighted: true
            onClicked: if (root.dialog) root.dialog.review()
        }
    ]
}
