import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// PinSetupScreen: the wallet's first PIN.
NuvScaffold {
    id: page

    readonly property bool busy: page.screen ? page.screen.busy : false

    title: "Nuv Wallet - Setup PIN"
    initialFocus: pin

    function submit() {
        if (page.screen && !page.busy) page.screen.createPin(pin.text, confirmPin.text)
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(parent.width, 480)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16

            Image {
                source: "qrc:/assets/images/nuv_icon.png"
                sourceSize.width: 144
                sourceSize.height: 144
                Layout.preferredWidth: 72
                Layout.preferredHeight: 72
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                smooth: true
                mipmap: true
            }

            NuvCard {
                Layout.fillWidth: true

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 12

                    NuvLabel {
                        text: "Create a PIN to protect your wallet. After this, you will create your first account and get its mnemonic."
                        font.bold: true
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    PinField {
                        id: pin
                        label: "PIN"
                        focus: true
                        Layout.fillWidth: true
                        onAccepted: confirmPin.length > 0 ? page.submit() : confirmPin.forceActiveFocus(Qt.TabFocusReason)
                    }

                    PinField {
                        id: confirmPin
                        label: "Confirm PIN"
                        Layout.fillWidth: true
                        onAccepted: page.submit()
                    }

                    BusyButton {
                        text: "Create PIN"
                        busyText: "Setting up..."
                        iconName: "check"
                        busy: page.busy
                        Layout.fillWidth: true
                        onClicked: page.submit()
                    }
                }
            }
        }
    }
}
