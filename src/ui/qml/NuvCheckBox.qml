import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A check box whose text is plain text, beside Material's box.
CheckBox {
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
