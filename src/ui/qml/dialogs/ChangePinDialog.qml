import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// "Change PIN" (detail::ChangePinDialog): the failure of a change shows in
// red under the fields; only Cancel or a successful change closes it.
NuvDialog {
    id: root

    readonly property bool busy: root.dialog ? root.dialog.busy : false
    readonly property string error: root.dialog ? root.dialog.error : ""

    title: "Change PIN"
    preferredWidth: 420
    initialFocus: current

    function submit() {
        if (root.dialog && !root.busy) root.dialog.change(current.text, newPin.text, confirmPin.text)
    }

    ScrollView {
        id: scroll
        width: root.availableWidth
        implicitHeight: Math.min(content.implicitHeight, 360)
        contentWidth: availableWidth
        clip: true

        Column {
            id: content
            width: scroll.availableWidth
            spacing: 12

            NuvLabel {
                width: parent.width
                text: "Use a unique 6–12 digit PIN. Existing wallet accounts and recovery phrases are unchanged."
                wrapMode: Text.Wrap
            }
            PinField {
                id: current
                label: "Current PIN"
                width: parent.width
                focus: true
                onAccepted: newPin.forceActiveFocus(Qt.TabFocusReason)
            }
            PinField {
                id: newPin
                label: "New PIN"
                width: parent.width
                onAccepted: confirmPin.forceActiveFocus(Qt.TabFocusReason)
            }
            PinField {
                id: confirmPin
                label: "Confirm new PIN"
                width: parent.width
                onAccepted: root.submit()
            }
            NuvLabel {
                width: parent.width
                visible: root.error.length > 0
                text: root.error
                color: NuvTheme.danger
                wrapMode: Text.Wrap
            }
        }
    }

    actions: [
        NuvButton {
            text: "Cancel"
            flat: true
            enabled: !root.busy
            onClicked: if (root.dialog) root.dialog.cancel()
        },
        BusyButton {
            text: "Change PIN"
            busyText: "Changing…"
            busy: root.busy
            onClicked: root.submit()
        }
    ]
}
