import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A tool tip whose text is plain text, in Material's dark bubble. Use it in
// place of the attached ToolTip, whose one shared bubble reads markup.
ToolTip {
    id: control

    contentItem: NuvText {
        text: control.text
        font: control.font
        wrapMode: Text.Wrap
        color: control.Material.foreground
    }
}
