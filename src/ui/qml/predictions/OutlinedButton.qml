import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A text button with an outline (Material's outlined style), with an
// optional icon before its text.
NuvButton {
    id: control

    property string iconName
    readonly property color ink: control.enabled ? NuvTheme.primary : control.Material.hintTextColor

    flat: true
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: 20
        color: control.down ? Qt.rgba(0, 0.38, 0.64, 0.12) : control.hovered ? Qt.rgba(0, 0.38, 0.64, 0.06) : "transparent"
        border.color: control.enabled ? NuvTheme.outline : Qt.rgba(0, 0, 0, 0.12)
        border.width: control.visualFocus ? 2 : 1
    }
    contentItem: Row {
        spacing: 8
        NuvIcon {
            visible: control.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            size: 18
            color: control.ink
        }
        NuvLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.ink
        }
    }
}
