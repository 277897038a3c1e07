import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A button whose label is plain text, in Material's colours: Qt's own button
// draws its text as markup.
Button {
    id: control

    contentItem: NuvControlLabel {
        text: control.text
        font: control.font
        color: !control.enabled ? control.Material.hintTextColor
            : control.flat && control.highlighted ? control.Material.accentColor
            : control.highlighted ? control.Material.primaryHighlightedTextColor : control.Material.foreground
    }
}
