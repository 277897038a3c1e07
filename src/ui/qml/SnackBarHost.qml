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
    // From the text's one-line width, not the label's: the label wraps
    // within the width, so its implicit width would depend on it.
    width: Math.min(parent ? parent.width - 24 : 560, Math.max(Math.ceil(oneLine.advanceWidth) + 33, 344), 640)
    height: message.implicitHeight + 28
    radius: 4
    color: NuvTheme.snackBar
    opacity: host.showing ? 1 : 0
    visible: opacity > 0

    Behavior on opacity { NumberAnimation { duration: 150 } }

    TextMetrics {
        id: oneLine
        font: message.font
        text: message.text
    }

    NuvLabel {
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
