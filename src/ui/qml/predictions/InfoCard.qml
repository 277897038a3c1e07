import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// A card with a bold title and its rows under it.
NuvCard {
    id: card

    property string title
    property var rows: []

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10

        NuvLabel {
            text: card.title
            font.bold: true
            font.pixelSize: 16
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        InfoRows {
            rows: card.rows
            Layout.fillWidth: true
        }
    }
}
