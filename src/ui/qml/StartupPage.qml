import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// The first page while the wallet starts.
NuvScaffold {
    id: page

    title: "Nuv Wallet"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width, 480)
        spacing: 16

        Image {
            source: "qrc:/assets/images/nuv_icon.png"
            sourceSize.width: 192
            sourceSize.height: 192
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            Layout.alignment: Qt.AlignHCenter
            mipmap: true
        }

        NuvLabel {
            text: "Nuv Wallet"
            color: NuvTheme.imageText
            font.pixelSize: 32
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }

        NuvLabel {
            text: "The wallet is starting…"
            color: NuvTheme.imageText
            opacity: 0.7
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        BusyIndicator {
            running: true
            Material.accent: NuvTheme.imageText
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
