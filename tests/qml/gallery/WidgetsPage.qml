import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

NuvScaffold {
    id: page

    title: "Framework pieces"
    actions: [
        NuvIconButton { iconName: "refresh"; toolTip: "Refresh balance" },
        NuvIconButton { iconName: "more"; toolTip: "Wallet actions" }
    ]
    floatingActionButton: NuvFab { text: "Add Account"; iconName: "plus" }

    ColumnLayout {
        width: Math.min(parent.width, 560)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        NuvCard {
            Layout.fillWidth: true
            ColumnLayout {
                anchors.fill: parent
                spacing: 8
                NuvLabel { text: "Create a PIN to protect your wallet."; font.bold: true; wrapMode: Text.Wrap; Layout.fillWidth: true }
                NuvTextField { label: "Account Name"; text: "Main"; Layout.fillWidth: true }
                PinField { label: "PIN"; text: "123456"; Layout.fillWidth: true }
                PinField { label: "Confirm PIN"; Layout.fillWidth: true }
                RowLayout {
                    spacing: 12
                    BusyButton { text: "Create PIN"; iconName: "check"; Layout.fillWidth: true }
                    BusyButton { text: "Unlock"; busyText: "Unlocking..."; busy: true; iconName: "lockOpen"; Layout.fillWidth: true }
                }
            }
        }

        NuvCard {
            Layout.fillWidth: true
            Flow {
                anchors.fill: parent
                spacing: 4
                Repeater {
                    model: ["back", "close", "check", "plus", "menu", "more", "copy", "paste", "qr", "scan", "refresh",
                            "delete", "lock", "lockOpen", "fingerprint", "link", "arrowOut", "arrowIn", "info", "send"]
                    NuvIconButton { iconName: modelData; toolTip: modelData }
                }
            }
        }
    }
}
