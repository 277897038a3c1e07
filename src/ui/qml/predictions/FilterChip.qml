import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A filter chip: outlined, or filled with a check mark when selected.
AbstractButton {
    id: chip

    property bool selected: false

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.checked: chip.selected
    Accessible.name: chip.text

    background: Rectangle {
        radius: 8
        color: chip.selected ? NuvTheme.primaryContainer : NuvTheme.card
        border.color: chip.selected ? "transparent" : NuvTheme.outline
        border.width: chip.visualFocus ? 2 : 1
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            NuvIcon {
                visible: chip.selected
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 16
                color: "#001D36"
            }
            NuvLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.text
                font.pixelSize: 13
                font.weight: Font.Medium
                color: chip.selected ? "#001D36" : NuvTheme.surfaceText
            }
        }
    }
}
