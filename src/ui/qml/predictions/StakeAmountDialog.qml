import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// The amount of a stake or an unstake (StakeAmountDialog): a rejected amount
// shows in red under the field and the dialog stays open; Cancel, a tap
// outside or Escape hand nothing over.
NuvDialog {
    id: root

    readonly property string error: root.dialog ? root.dialog.error : ""

    title: root.dialog ? root.dialog.title : ""
    preferredWidth: 420

    Column {
        width: root.availableWidth
        spacing: 12

        NuvLabel {
            width: parent.width
            text: root.dialog ? root.dialog.balanceLine : ""
            wrapMode: Text.Wrap
        }
        NuvLabel {
            width: parent.width
            text: root.dialog ? root.dialog.minimumLine : ""
            wrapMode: Text.Wrap
        }
        NuvLabel {
            width: parent.width
            text: root.dialog ? root.dialog.notice : ""
            color: NuvTheme.surfaceTextVariant
            wrapMode: Text.Wrap
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: root.dialog ? root.dialog.quickAmounts : []
                // Chips that look like chips (flat buttons read as plain
                // text), marked while the field holds their amount.
                delegate: FilterChip {
                    required property int index
                    required property string modelData
                    objectName: "quickAmount" + index
                    text: modelData
                    selected: root.dialog !== null && root.dialog.text.trim() + " NUVT" === modelData
                    onClicked: if (root.dialog) root.dialog.chooseQuickAmount(index)
                }
            }
        }
        NuvTextField {
            id: amount
            label: root.dialog ? root.dialog.fieldLabel : ""
            width: parent.width
            focus: true
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: root.dialog ? root.dialog.text : ""
            onTextEdited: if (root.dialog) root.dialog.setText(text)
            Keys.onReturnPressed: reviewButton.clicked()
            Keys.onEnterPressed: reviewButton.clicked()
        }
        NuvLabel {
            width: parent.width
            visible: root.error.length > 0
            text: root.error
            color: NuvTheme.danger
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
            text: "Review"
            highlighted: true
            onClicked: if (root.dialog) root.dialog.review()
        }
    ]
}
