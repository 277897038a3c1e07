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

    // The keyboard focus, clearly visible on every control: a ring around
    // whatever Tab (or a shortcut) moved the focus to.
    Rectangle {
        id: focusRing
        objectName: "focusRing"
        parent: Overlay.overlay
        z: 999
        property Item target: window.activeFocusItem
        readonly property bool byKeyboard: target !== null && target.focusReason !== undefined
            && (target.focusReason === Qt.TabFocusReason || target.focusReason === Qt.BacktabFocusReason
                || target.focusReason === Qt.ShortcutFocusReason)
        visible: byKeyboard && target.visible && width > 0
        color: "transparent"
        radius: 6
        border.width: 3
        border.color: NuvTheme.focusRing

        function follow() {
            if (!focusRing.byKeyboard) return
            const p = focusRing.target.mapToItem(focusRing.parent, 0, 0)
            focusRing.x = p.x - 3
            focusRing.y = p.y - 3
            focusRing.width = focusRing.target.width + 6
            focusRing.height = focusRing.target.height + 6
        }
        // Tab to a control outside the visible part of a scrolling page
        // scrolls it into view.
        function reveal() {
            if (!focusRing.byKeyboard) return
            const t = focusRing.target
            for (let f = t.parent; f; f = f.parent) {
                if (f.contentY === undefined || f.contentHeight === undefined || f.contentItem === undefined) continue
                const top = t.mapToItem(f.contentItem, 0, 0).y
                if (top < f.contentY)
                    f.contentY = Math.max(0, top - 8)
                else if (top + t.height > f.contentY + f.height)
                    f.contentY = Math.max(0, Math.min(f.contentHeight - f.height, top + t.height - f.height + 8))
                return
            }
        }
        onTargetChanged: { reveal(); follow() }
        onByKeyboardChanged: { reveal(); follow() }
        Connections {
            target: window
            // Scrolling and layout move the target without telling: follow it
            // once per frame (nothing is drawn again when it stayed).
            function onFrameSwapped() { focusRing.follow() }
        }
    }

    SnackBarHost {
        parent: Overlay.overlay
        z: 1000
        messenger: window.shell ? window.shell.messenger : null
    }
}
