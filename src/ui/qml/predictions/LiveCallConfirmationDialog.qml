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
    // The confirmation first, marked: a Tab and a Space from the start must
    // not land on Cancel.
    initialFocus: root.confirmation
    initialFocusShown: true
    // Tab goes from the confirmation to "Authenticate and submit once" (past
    // it to Cancel while it is disabled), then to Cancel: Space, Tab, Enter
    // submits, and never cancels.
    readonly property Item confirmation: root.dialog && root.dialog.needsPhrase ? phrase : reviewedBox

    // Not dismissible, yet Escape still means Cancel: NuvDialog's own
    // shortcut does it (a second one here would make the key ambiguous, and
    // neither would fire).

    ScrollView {
        id: scroll
        width: root.availableWidth
        // As tall as the window leaves room for (title, buttons and margins
        // take about 200 pixels), so that the tick box shows without
        // scrolling wherever it fits. The scroll bar, shown while scrolling,
        // has a gutter of its own beside the text.
        implicitHeight: Math.min(content.implicitHeight, Math.max(200, (root.parent ? root.parent.height : 700) - 200))
        contentWidth: availableWidth
        clip: true

        Column {
            id: content
            width: scroll.availableWidth - 16
            spacing: 8

            ControlledTestingBanner { width: content.width }

            Repeater {
                model: root.dialog ? root.dialog.rows : []
                delegate: Column {
                    required property var modelData
                    width: content.width
                    spacing: 2
                    NuvLabel {
                        width: parent.width
                        text: modelData.label
                        font.pixelSize: 12
                        color: NuvTheme.surfaceTextVariant
                    }
                    NuvLabel {
                        width: parent.width
                        text: modelData.value
                        font.family: modelData.label === "Arguments" ? "monospace" : Qt.application.font.family
                        // Words stay whole; an address or hash breaks anywhere.
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                }
            }
            NuvLabel {
                width: parent.width
                text: root.dialog ? root.dialog.warning : ""
                font.bold: true
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 12 }
            NuvCheckBox {
                id: reviewedBox
                width: parent.width
                visible: root.dialog ? !root.dialog.needsPhrase : false
                focus: visible
                KeyNavigation.tab: confirmButton
                KeyNavigation.backtab: cancelButton
                text: root.dialog ? root.dialog.reviewedLabel : ""
                checked: root.dialog ? root.dialog.reviewed : false
                onToggled: if (root.dialog) root.dialog.setReviewed(checked)
                // What the user affirms wraps in a narrow window instead of
                // being cut off with an ellipsis.
                contentItem: NuvLabel {
                    text: reviewedBox.text
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: reviewedBox.indicator ? reviewedBox.indicator.width + reviewedBox.spacing : 0
                }
            }
            NuvLabel {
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
                KeyNavigation.tab: confirmButton
                KeyNavigation.backtab: cancelButton
                text: root.dialog ? root.dialog.phraseText : ""
                onTextEdited: if (root.dialog) root.dialog.setPhraseText(text)
                Keys.onReturnPressed: confirmButton.clicked()
                Keys.onEnterPressed: confirmButton.clicked()
            }
        }
    }

    actions: [
        NuvButton {
            id: cancelButton
            text: "Cancel"
            flat: true
            KeyNavigation.tab: root.confirmation
            KeyNavigation.backtab: confirmButton
            onClicked: if (root.dialog) root.dialog.cancel()
        },
        NuvButton {
            id: confirmButton
            text: root.dialog ? root.dialog.confirmLabel : ""
            highlighted: true
            enabled: root.valid
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: root.confirmation
            onClicked: if (root.dialog) root.dialog.confirm()
        }
    ]
}
