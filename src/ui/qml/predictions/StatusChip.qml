import QtQuick
import QtQuick.Controls
import NuvWallet

// A compact chip: the status text as it is, with its icon.
//   StatusChip { chip: {label: "Approved", icon: "check_circle"} }
Rectangle {
    id: chipView

    property var chip: ({ label: "", icon: "schedule" })

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 26
    radius: 13
    color: NuvTheme.primaryContainer
    border.color: Qt.rgba(0, 0, 0, 0.12)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        NuvIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: chipView.chip && chipView.chip.icon ? chipView.chip.icon : "schedule"
            size: 16
            lineWidth: 2
            color: NuvTheme.surfaceText
        }
        NuvLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: chipView.chip && chipView.chip.label !== undefined ? chipView.chip.label : ""
            font.pixelSize: 12
            font.weight: Font.Medium
            color: NuvTheme.surfaceText
        }
    }
}
