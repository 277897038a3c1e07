import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// The root of every dialog's QML. `dialog` is its state object; the dialog
// ends only through it (dialog.close(result)), never by closing the popup
// directly. Put the buttons into `actions`, the content as children.
//
//   NuvDialog {
//       title: "Enter PIN"
//       PinField { id: pin; label: "PIN"; width: parent.width }
//       actions: [
//           Button { text: "Cancel"; flat: true; onClicked: dialog.close() },
//           Button { text: "OK"; highlighted: true; onClicked: dialog.close(pin.text.trim()) }
//       ]
//   }
Dialog {
    id: root

    property DialogState dialog: null
    property real preferredWidth: 440
    property alias actions: actionRow.data
    // The field that has the keyboard focus when the dialog opens, and
    // whether it shows the focus ring then (as after a Tab).
    property Item initialFocus: null
    property bool initialFocusShown: false

    modal: true
    focus: true
    closePolicy: root.dialog && root.dialog.dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(root.preferredWidth, (parent ? parent.width : root.preferredWidth + 48) - 48)

    onOpened: if (root.initialFocus) root.initialFocus.forceActiveFocus(root.initialFocusShown ? Qt.TabFocusReason : Qt.OtherFocusReason)

    // Esc closes every dialog: a dismissible one by itself (closePolicy),
    // the others as their Cancel button does.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.opened && root.dialog !== null && !root.dialog.dismissible
        onActivated: if (root.dialog && root.dialog.cancel) root.dialog.cancel()
    }

    footer: Item {
        implicitHeight: actionRow.children.length > 0 ? actionRow.implicitHeight + 16 : 0
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            spacing: 8
        }
    }
}
