import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// PinUnlockScreen: the PIN or the device's own prompt.
NuvScaffold {
    id: page

    readonly property bool busy: page.screen ? page.screen.busy : false
    readonly property bool checking: page.screen ? page.screen.checkingDevice : true

    title: "Nuv Wallet - Unlock"
    initialFocus: pin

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
                        text: "Use biometric/device authentication if available.\nOr enter your PIN to unlock."
                        font.bold: true
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    RowLayout {
                        spacing: 12
                        Layout.fillWidth: true

                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            NuvLabel {
                                text: "Use biometric/device login"
                                font.pixelSize: 16
                                Layout.fillWidth: true
                            }
                            NuvLabel {
                                text: page.screen ? page.screen.deviceSwitchSubtitle
                                                  : "No biometric or device credential prompt is available on this device."
                                color: NuvTheme.surfaceTextVariant
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }

                        NuvSwitch {
                            checked: page.screen ? page.screen.deviceSwitchOn : false
                            enabled: page.screen ? page.screen.deviceAvailable && !page.checking : false
                            onToggled: if (page.screen) page.screen.setDeviceLogin(checked)
                        }
                    }

                    PinField {
                        id: pin
                        label: "PIN"
                        focus: true
                        Layout.fillWidth: true
                        onAccepted: if (page.screen && !page.busy) page.screen.unlock(pin.text)
                    }

                    BusyButton {
                        text: "Unlock"
                        busyText: "Unlocking..."
                        iconName: "lockOpen"
                        busy: page.busy
                        Layout.fillWidth: true
                        onClicked: if (page.screen) page.screen.unlock(pin.text)
                    }

                    BusyButton {
                        text: "Use device authentication"
                        busyText: "Checking device authentication..."
                        iconName: "fingerprint"
                        flat: true
                        busy: page.checking
                        ready: page.screen ? page.screen.deviceButtonReady : false
                        Layout.fillWidth: true
                        onClicked: if (page.screen) page.screen.unlockWithDevice()
                    }
                }
            }
        }
    }
}
