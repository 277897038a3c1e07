import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// Send Funds: recipient (scan, paste, copy), amount, the fee estimate and the
// two actions. Everything it shows and does belongs to the SendScreen state.
NuvScaffold {
    id: page

    title: "Send Funds"
    initialFocus: recipientField

    readonly property bool busy: page.screen ? page.screen.busy : false

    function submit() {
        if (page.screen && !page.busy) page.screen.send()
    }

    Connections {
        target: page.screen
        ignoreUnknownSignals: true
        function onRecipientReplaced() {
            recipientField.cursorPosition = recipientField.length
            // An address is read from its start: show that, the cursor
            // still after its last character.
            recipientField.ensureVisible(0)
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        NuvCard {
            id: column
            // Wide enough for a whole address beside its buttons.
            width: Math.min(scroller.width, 720)
            anchors.horizontalCenter: parent.horizontalCenter

            ColumnLayout {
                anchors.fill: parent
                spacing: 12

                RowLayout {
                    spacing: 0
                    Layout.fillWidth: true

                    NuvTextField {
                        id: recipientField
                        objectName: "recipientField"
                        label: "Recipient Address"
                        text: page.screen ? page.screen.recipient : ""
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        Layout.fillWidth: true
                        // The length before the latest change (textChanged
                        // comes before textEdited).
                        property int lastLength: 0
                        property int previousLength: 0
                        onTextChanged: { previousLength = lastLength; lastLength = length }
                        onTextEdited: {
                            if (page.screen) page.screen.recipient = text
                            // A paste into the field (more than one character
                            // at once) shows the address from its start.
                            if (length > previousLength + 1) ensureVisible(0)
                        }
                        onAccepted: amountField.length > 0 ? page.submit() : amountField.forceActiveFocus(Qt.TabFocusReason)
                        onActiveFocusChanged: if (!activeFocus) ensureVisible(0)
                    }
                    NuvIconButton {
                        iconName: "scan"
                        toolTip: "Scan QR code"
                        onClicked: if (page.screen) page.screen.scanRecipientAddress()
                    }
                    NuvIconButton {
                        iconName: "paste"
                        toolTip: "Paste address"
                        onClicked: if (page.screen) page.screen.pasteRecipientAddress()
                    }
                    NuvIconButton {
                        iconName: "copy"
                        toolTip: "Copy address"
                        onClicked: if (page.screen) page.screen.copyRecipientAddress()
                    }
                }

                NuvTextField {
                    id: amountField
                    objectName: "amountField"
                    label: "Amount (NUVT)"
                    text: page.screen ? page.screen.amount : ""
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    Layout.fillWidth: true
                    onTextEdited: if (page.screen) page.screen.amount = text
                    onAccepted: page.submit()
                }

                NuvLabel {
                    // Keeps its room when empty, so the buttons below never
                    // move under the pointer.
                    opacity: page.screen && page.screen.hasEstimatedFee ? 1 : 0
                    text: page.screen && page.screen.estimatedFeeText.length > 0 ? page.screen.estimatedFeeText : " "
                    font.bold: true
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    Layout.topMargin: 4

                    BusyButton {
                        text: "Estimate Fee"
                        busyText: "Estimating..."
                        objectName: "estimateButton"
                        busy: page.screen ? page.screen.estimating : false
                        ready: !page.busy
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        onClicked: page.screen.estimateFee()
                    }
                    BusyButton {
                        text: "Send"
                        busyText: "Sending..."
                        iconName: "send"
                        objectName: "sendButton"
                        busy: page.screen ? page.screen.sending : false
                        ready: !page.busy
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        onClicked: page.submit()
                    }
                }
            }
        }
    }
}
