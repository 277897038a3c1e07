import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// FirstRunSplashScreen: the beach with the icon, the name and the tagline,
// no controls.
NuvScaffold {
    id: page

    appBarVisible: false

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
            smooth: true
            mipmap: true
        }

        NuvLabel {
            text: "Nuv Wallet"
            color: "white"
            font.pixelSize: 32
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }

        NuvLabel {
            text: "Your private island for digital assets."
            color: "white"
            opacity: 0.7
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        BusyIndicator {
            running: true
            Material.accent: "white"
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
