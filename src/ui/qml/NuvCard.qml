import QtQuick
import QtQuick.Controls
import NuvWallet

// A light card over the page background, for groups of content.
Pane {
    id: card

    padding: 16

    background: Rectangle {
        radius: NuvTheme.cardRadius
        color: NuvTheme.card
        border.color: Qt.rgba(0, 0, 0, 0.06)
    }
}
