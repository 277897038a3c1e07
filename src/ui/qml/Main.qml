import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// The one window: the navigation stack, the snack bar above everything, and
// the overlay in which dialogs open (see QuickDialogPresenter).
ApplicationWindow {
    id: window

    property Shell shell: null

    title: "Nuv Wallet"
    width: 1024
    height: 720
    minimumWidth: 400
    minimumHeight: 560

    Material.theme: Material.Light
    Material.primary: NuvTheme.primary
    Material.accent: NuvTheme.primary
    Material.background: NuvTheme.surface
    Material.foreground: NuvTheme.surfaceText
    // Button labels as written, not in capitals.
    font.capitalization: Font.MixedCase

    NuvStackView {
        id: stack
        objectName: "navigationStack"
        anchors.fill: parent
    }

    SnackBarHost {
        parent: Overlay.overlay
        z: 1000
        messenger: window.shell ? window.shell.messenger : null
    }
}
