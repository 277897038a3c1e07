import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// Heads the review dialog: a card with a deep-orange block, a warning icon
// and the controlled-testing text.
NuvCard {
    id: card

    padding: 0

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: row.implicitHeight + 24
        height: implicitHeight
        radius: NuvTheme.cardRadius
        color: "#FFE0CC"

        RowLayout {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 12
            spacing: 12

            NuvIcon {
                name: "warning"
                size: 28
                color: "#8A2D00"
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                NuvLabel {
                    text: "Phase 6B Controlled Testing Mode"
                    font.bold: true
                    color: "#4A1800"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                NuvLabel {
                    text: "Transactions use the live NUV blockchain and real NUVT. Use only approved test accounts and small test amounts."
                    font.bold: true
                    color: "#4A1800"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
}
