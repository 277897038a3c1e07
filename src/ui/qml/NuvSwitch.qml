import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A switch whose text, where it has one, is plain text (the screens put the
// switch's title and subtitle in NuvLabels beside it).
Switch {
    id: control

    contentItem: NuvText {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
