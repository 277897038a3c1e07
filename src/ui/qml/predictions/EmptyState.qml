import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// A card with a large icon, a bold title and a centred message.
NuvCard {
    id: card

    property string icon
    property string title
    property string message

    padding: 24

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10

        NuvIcon {
            name: card.icon
            size: 48
            color: NuvTheme.surfaceTextVariant
            Layout.alignment: Qt.AlignHCenter
        }
        NuvLabel {
            objectName: "emptyStateTitle"
            text: card.title
            font.bold: true
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        NuvLabel {
            objectName: "emptyStateMessage"
            text: card.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: NuvTheme.surfaceTextVariant
            Layout.fillWidth: true
        }
    }
}
