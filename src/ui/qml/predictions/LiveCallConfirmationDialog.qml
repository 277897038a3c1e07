import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// "Review live NUV transaction" (LiveCallConfirmationDialog): exactly what
// will be signed, with the exact fee; confirmed only by the tick box or the
// typed phrase. Not closed by a tap outside.
NuvDialog {
    id: root

    readonly property bool valid: root.dialog ? root.dialog.valid : false

    title: root.dialog ? root.dialog.title : ""
    preferredWidth: 620 + 48

    // Not dismissible, yet Escape still means Cancel.
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: if (root.dialog) root.dialog.cancel()
    }

    ScrollView {
        id: scroll
        width: root.availableWidth
        implicitHeight: Math.min(content.implicitHeight, 460)
        contentWidth: availableWidth
        clip: true

        Column {
            id: content
            width: scroll.availableWidth
            spacing: 8

            ControlledTestingBanner { width: content.width }

            Repeater {
                model: root.dialog ? root.dialog.rows : []
                delegate: Column {
                    required property var modelData
                    width: content.width
                    spacing: 2
                    Label {
                        width: parent.width
                        text: modelData.label
                        font.pixelSize: 12
                        color: NuvTheme.surfaceTextVariant
                    }
                    Label {
                        width: parent.width
                        text: modelData.value
                        font.family: modelData.label === "Arguments" ? "monospace" : Qt.application.font.family
                        wrapMode: Text.WrapAnywhere
                        textFormat: Text.PlainText
                    }
                }
            }
            Label {
                width: parent.width
                text: root.dialog ? root.dialog.warning : ""
                font.bold: true
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 12 }
            CheckBox {
                id: reviewedBox
                width: parent.width
                visible: root.dialog ? !root.dialog.needsPhrase : false
                focus: visible
                text: root.dialog ? root.dialog.reviewedLabel : ""
                checked: root.dialog ? root.dialog.reviewed : false
                onToggled: if (root.dialog) root.dialog.setReviewed(checked)
            }
            Label {
                width: parent.width
                visible: root.dialog ? root.dialog.needsPhrase : false
                text: root.dialog ? root.dialog.phrasePrompt : ""
                wrapMode: Text.Wrap
            }
            NuvTextField {
                id: phrase
                width: parent.width
                visible: root.dialog ? root.dialog.needsPhrase : false
                focus: visible
                text: root.dialog ? root.dialog.phraseText : ""
                onTextEdited: if (root.dialog) root.dialog.setPhraseText(text)
                Keys.onReturnPressed: confirmButton.clicked()
                Keys.onEnterPressed: confirmButton.clicked()
            }
        }
    }

    actions: [
        Button {
            text: "Cancel"
            flat: true
            onClicked: if (root.dialog) root.dialog.cancel()
        },
        Button {
            id: confirmButton
            text: root.dialog ? root.dialog.confirmLabel : ""
            highlighted: true
            enabled: root.valid
            onClicked: if (root.dialog) root.dialog.confirm()
        }
    ]
}
