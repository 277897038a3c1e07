import QtQuick
import QtQuick.Controls
import NuvWallet

// SplashDecider while it reads whether the splash was seen: a plain page
// with a centred progress indicator.
Page {
    id: page

    property ScreenState screen: null

    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}
