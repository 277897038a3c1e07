import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A tab whose title is plain text, in Material's colours.
TabButton {
    id: control

    contentItem: NuvControlLabel {
        text: control.text
        font: control.font
        color: !control.enabled ? control.Material.hintTextColor
            : control.down || control.checked ? control.Material.accentColor : control.Material.foreground
    }
}
