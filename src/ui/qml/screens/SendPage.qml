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

    Connections {
        target: page.screen
        ignoreUnknownSignals: true
        function onRecipientReplaced() {
            recipientField.cursorPosition = recipientField.length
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
            width: Math.min(scroller.width, 560)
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
                        onTextEdited: if (page.screen) page.screen.recipient = text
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
                }

                Label {
                    visible: page.screen ? page.screen.hasEstimatedFee : false
                    text: page.screen ? page.screen.estimatedFeeText : ""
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
                        busy: page.screen ? page.screen.estimating : false
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        onClicked: page.screen.estimateFee()
                    }
                    BusyButton {
                        text: "Send"
                        busyText: "Sending..."
                        iconName: "send"
                        busy: page.screen ? page.screen.sending : false
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        onClicked: page.screen.send()
                    }
                }
            }
        }
    }
}
