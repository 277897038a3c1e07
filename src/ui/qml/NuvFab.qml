import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// An extended floating action button: an icon and a label.
NuvButton {
    id: control

    property string iconName

    highlighted: true
    Material.elevation: 6
    leftPadding: 16
    rightPadding: 20
    implicitHeight: 56

    contentItem: Row {
        spacing: 8
        NuvIcon {
            visible: control.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            color: control.Material.primaryHighlightedTextColor
        }
        NuvLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.Material.primaryHighlightedTextColor
        }
    }
}
