import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Controls.impl
import NuvWallet

// The root of every dialog's QML. `dialog` is its state object; the dialog
// ends only through it (dialog.close(result)), never by closing the popup
// directly. Put the buttons into `actions`, the content as children.
//
//   NuvDialog {
//       title: "Enter PIN"
//       PinField { id: pin; label: "PIN"; width: parent.width }
//       actions: [
//           NuvButton { text: "Cancel"; flat: true; onClicked: dialog.close() },
//           NuvButton { text: "OK"; highlighted: true; onClicked: dialog.close(pin.text.trim()) }
//       ]
//   }
//
// Material's dialog as drawn by Qt, over the template: Qt's own makes a header
// that reads the title as markup, and keeps it (unseen, still laid out) even
// where another header takes its place. Here the title is plain text.
T.Dialog {
    id: root

    property DialogState dialog: null
    property real preferredWidth: 440
    property alias actions: actionRow.data
    // The field that has the keyboard focus when the dialog opens, and
    // whether it shows the focus ring then (as after a Tab).
    property Item initialFocus: null
    property bool initialFocusShown: false

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 24
    topPadding: 20
    Material.elevation: 24

    // Grow and fade in, shrink and fade out.
    enter: Transition {
        NumberAnimation { property: "scale"; from: 0.9; to: 1.0; easing.type: Easing.OutQuint; duration: 220 }
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; easing.type: Easing.OutCubic; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "scale"; from: 1.0; to: 0.9; easing.type: Easing.OutQuint; duration: 220 }
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; easing.type: Easing.OutCubic; duration: 150 }
    }

    background: Rectangle {
        radius: 2
        color: root.Material.dialogColor
        layer.enabled: root.Material.elevation > 0
        layer.effect: ElevationEffect {
            elevation: root.Material.elevation
        }
    }

    T.Overlay.modal: Rectangle {
        color: root.Material.backgroundDimColor
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    T.Overlay.modeless: Rectangle {
        color: root.Material.backgroundDimColor
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    modal: true
    focus: true
    closePolicy: root.dialog && root.dialog.dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(root.preferredWidth, (parent ? parent.width : root.preferredWidth + 48) - 48)

    onOpened: if (root.initialFocus) root.initialFocus.forceActiveFocus(root.initialFocusShown ? Qt.TabFocusReason : Qt.OtherFocusReason)

    // Esc closes every dialog: a dismissible one by itself (closePolicy),
    // the others as their Cancel button does.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.opened && root.dialog !== null && !root.dialog.dismissible
        onActivated: if (root.dialog && root.dialog.cancel) root.dialog.cancel()
    }

    header: NuvLabel {
        text: root.title
        visible: root.title.length > 0
        elide: Text.ElideRight
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
        background: PaddedRectangle {
            radius: 2
            color: root.Material.dialogColor
            bottomPadding: -2
            clip: true
        }
    }

    footer: Item {
        implicitHeight: actionRow.children.length > 0 ? actionRow.implicitHeight + 16 : 0
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            spacing: 8
        }
    }
}
