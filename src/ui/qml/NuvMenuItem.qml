import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A menu item (or a combo box's entry) whose text is plain text, in Material's
// colours and room for a check mark or a sub-menu's arrow.
MenuItem {
    id: control

    contentItem: NuvControlLabel {
        readonly property real arrowPadding: control.subMenu && control.arrow ? control.arrow.width + control.spacing : 0
        readonly property real indicatorPadding: control.checkable && control.indicator ? control.indicator.width + control.spacing : 0
        leftPadding: !control.mirrored ? indicatorPadding : arrowPadding
        rightPadding: control.mirrored ? indicatorPadding : arrowPadding
        alignment: Qt.AlignLeft
        text: control.text
        font: control.font
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
    }
}
