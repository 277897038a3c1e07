import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// StartupErrorScreen: a start-up step failed; nothing was changed.
NuvScaffold {
    id: page

    title: "Nuv Wallet could not start"

    NuvCard {
        anchors.centerIn: parent
        width: Math.min(parent.width, 560)

        ColumnLayout {
            anchors.fill: parent
            spacing: 12

            NuvLabel {
                text: page.screen ? page.screen.step : ""
                font.bold: true
                font.pixelSize: 18
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            NuvLabel {
                text: page.screen ? page.screen.reason : ""
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            NuvLabel {
                text: "Nothing was changed: the wallet's stored data was left exactly as it was. Fix the cause and start Nuv Wallet again."
                color: NuvTheme.surfaceTextVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            NuvButton {
                text: "Quit"
                highlighted: true
                Layout.alignment: Qt.AlignRight
                onClicked: if (page.screen) page.screen.quit()
            }
        }
    }
}
