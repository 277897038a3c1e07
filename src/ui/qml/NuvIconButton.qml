import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A round icon button with an optional tool tip (app-bar actions, the copy
// and QR buttons beside an address).
ToolButton {
    id: control

    property string iconName
    property string toolTip
    property real iconSize: 24
    property color iconColor: control.enabled ? control.Material.foreground : control.Material.hintTextColor

    contentItem: Item {
        implicitWidth: control.iconSize
        implicitHeight: control.iconSize
        NuvIcon {
            anchors.centerIn: parent
            name: control.iconName
            size: control.iconSize
            color: control.iconColor
        }
    }

    NuvHoverToolTip {
        target: control
        text: control.toolTip
        shown: control.hovered
        delay: 600
    }
    Accessible.name: control.toolTip
}
