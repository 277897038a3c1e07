import QtQuick
import QtQuick.Controls
import NuvWallet

// A question with two answers (ConfirmDialogState): confirm, cancel, or a
// dismissal when the dialog allows one.
NuvDialog {
    id: root

    title: root.dialog ? root.dialog.title : ""

    NuvLabel {
        width: root.availableWidth
        text: root.dialog ? root.dialog.text : ""
        wrapMode: Text.Wrap
        font.pixelSize: 14
        lineHeight: 1.2
    }

    actions: [
        NuvButton {
            text: root.dialog ? root.dialog.cancelLabel : ""
            flat: true
            onClicked: if (root.dialog) root.dialog.cancel()
        },
        NuvButton {
            text: root.dialog ? root.dialog.confirmLabel : ""
            flat: true
            highlighted: true
            onClicked: if (root.dialog) root.dialog.confirm()
        }
    ]
}
