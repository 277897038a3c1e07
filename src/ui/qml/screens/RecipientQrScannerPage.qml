import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtMultimedia
import NuvWallet

// Scan Address QR: the camera preview over the whole page with a square
// frame to aim with and a hint at the bottom. Without a camera the page says
// so; going back leaves the send screen as it was.
NuvScaffold {
    id: page

    title: "Scan Address QR"

    readonly property bool cameraActive: page.screen ? page.screen.cameraActive : false
    readonly property string cameraMessage: page.screen ? page.screen.cameraMessage : ""

    Item {
        id: stage
        anchors.fill: parent
        anchors.margins: -NuvTheme.pageMargin

        Rectangle {
            anchors.fill: parent
            color: "black"
            visible: page.cameraActive
        }

        // The preview, filling the page and cropped to it; the scanner's
        // capture session draws into it and decodes its frames. Only made
        // with a camera: a device without one needs no video pipeline.
        Loader {
            id: preview
            anchors.fill: parent
            active: page.cameraActive
            sourceComponent: Component {
                VideoOutput {
                    fillMode: VideoOutput.PreserveAspectCrop
                }
            }
            onLoaded: page.screen.attachVideoOutput(preview.item)
        }

        // The frame to aim with, over the preview.
        Rectangle {
            visible: page.cameraActive
            anchors.centerIn: parent
            width: 260
            height: 260
            radius: 8
            color: "transparent"
            border.width: 3
            border.color: NuvTheme.primary
        }

        NuvCard {
            visible: page.cameraMessage.length > 0
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 420)
            NuvLabel {
                width: parent.width
                text: page.cameraMessage
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: NuvTheme.surfaceText
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: 24
            height: hint.implicitHeight + 24
            radius: 8
            color: Qt.rgba(NuvTheme.surface.r, NuvTheme.surface.g, NuvTheme.surface.b, 0.92)

            NuvLabel {
                id: hint
                anchors.centerIn: parent
                width: parent.width - 24
                text: "Point the camera at the recipient address QR code."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: NuvTheme.surfaceText
            }
        }
    }
}
