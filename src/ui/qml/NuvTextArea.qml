import QtQuick
import QtQuick.Controls
import NuvWallet

// A text area (always plain) whose placeholder is plain text too: Material's
// placeholder reads markup.
TextArea {
    id: control

    Component.onCompleted: {
        for (let i = 0; i < control.children.length; ++i) {
            const child = control.children[i]
            if (child.textFormat !== undefined) child.textFormat = Text.PlainText
        }
    }
}
