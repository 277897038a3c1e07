import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// The gate's verdict as one tile: green with a verified shield when the
// runtime is compatible, red with a crossed shield otherwise.
//   CompatibilityCard { card: {compatible: true, title: "...", subtitle: "..."} }
Rectangle {
    id: tile

    property var card: ({ compatible: false, title: "", subtitle: "" })
    readonly property bool compatible: tile.card ? tile.card.compatible === true : false

    implicitHeight: row.implicitHeight + 24
    radius: NuvTheme.cardRadius
    color: tile.compatible ? "#E3F4E4" : "#FBE4E4"
    border.color: tile.compatible ? "#9CCC9F" : "#E5A3A3"

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 12
        spacing: 12

        NuvIcon {
            name: tile.compatible ? "verifiedUser" : "shieldCross"
            size: 28
            color: tile.compatible ? NuvTheme.success : NuvTheme.danger
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            NuvLabel {
                objectName: "compatibilityTitle"
                text: tile.card && tile.card.title ? tile.card.title : ""
                font.bold: true
                font.pixelSize: 15
                color: NuvTheme.surfaceText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            NuvLabel {
                text: tile.card && tile.card.subtitle ? tile.card.subtitle : ""
                font.pixelSize: 13
                color: NuvTheme.surfaceText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
