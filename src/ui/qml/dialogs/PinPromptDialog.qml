import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// "Enter PIN" (detail::PinPromptDialog): OK hands the typed PIN over, Cancel
// or a tap outside hands nothing.
NuvDialog {
    id: root

    title: "Enter PIN"
    preferredWidth: 360
    initialFocus: pin

    PinField {
        id: pin
        label: "PIN"
        width: root.availableWidth
        // Label and text inside the outlined box.
        leftPadding: 12
        rightPadding: 12
        focus: true
        onAccepted: if (root.dialog) root.dialog.submit(pin.text)
        background: Rectangle {
            implicitHeight: 56
            radius: 4
            color: "transparent"
            border.width: pin.activeFocus ? 2 : 1
            border.color: pin.activeFocus ? pin.Material.accentColor : NuvTheme.outline
        }
    }

    actions: [
        NuvButton {
            text: "Cancel"
            flat: true
            onClicked: if (root.dialog) root.dialog.cancel()
        },
        NuvButton {
            text: "OK"
            highlighted: true
            onClicked: if (root.dialog) root.dialog.submit(pin.text)
        }
    ]
}
