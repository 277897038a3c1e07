import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A filled button in the lighter container colour (Material's tonal style).
NuvButton {
    id: control

    property string iconName

    Material.background: NuvTheme.primaryContainer
    Material.foreground: "#001D36"
    Material.elevation: 0

    contentItem: Row {
        spacing: 8
        NuvIcon {
            visible: control.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            size: 18
            color: control.enabled ? "#001D36" : control.Material.hintTextColor
        }
        NuvLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.enabled ? "#001D36" : control.Material.hintTextColor
        }
    }
}
