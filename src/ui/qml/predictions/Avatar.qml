import QtQuick
import QtQuick.Controls
import NuvWallet

// A round avatar with "#" and an id.
Rectangle {
    id: avatar

    property string text

    implicitWidth: Math.max(40, label.implicitWidth + 14)
    implicitHeight: 40
    radius: 20
    color: NuvTheme.primaryContainer

    NuvLabel {
        id: label
        anchors.centerIn: parent
        text: "#" + avatar.text
        font.pixelSize: 13
        font.weight: Font.Medium
        color: "#001D36"
    }
}
