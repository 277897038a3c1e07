import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A tappable row whose text, where it has one, is plain text. Most rows give
// their own contentItem of NuvLabels.
ItemDelegate {
    id: control

    contentItem: NuvControlLabel {
        alignment: Qt.AlignLeft
        text: control.text
        font: control.font
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
    }
}
