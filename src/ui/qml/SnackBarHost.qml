import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// Shows the messenger's one transient message at the bottom of the window.
Rectangle {
    id: host

    property SnackBarMessenger messenger: null
    readonly property bool showing: host.messenger !== null && host.messenger.visible

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 16
    width: Math.min(parent ? parent.width - 24 : 560, Math.max(message.implicitWidth + 32, 344), 640)
    height: message.implicitHeight + 28
    radius: 4
    color: NuvTheme.snackBar
    opacity: host.showing ? 1 : 0
    visible: opacity > 0

    Behavior on opacity { NumberAnimation { duration: 150 } }

    Label {
        id: message
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        text: host.messenger ? host.messenger.text : ""
        color: "#F4EFF4"
        wrapMode: Text.Wrap
        font.pixelSize: 14
    }
}
