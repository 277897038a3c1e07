import QtQuick
import QtQuick.Controls

// Holds one control and, while the pointer rests on it, shows why it is
// disabled. A disabled control takes no hover itself, so this item around
// it does; with an empty reason nothing shows.
//
//   DisabledReason {
//       reason: modelData.unstakeReason
//       OutlinedButton { text: "Unstake"; enabled: modelData.unstakeEnabled }
//   }
Item {
    id: root

    property string reason
    readonly property Item control: children.length > 0 ? children[0] : null

    implicitWidth: root.control ? root.control.implicitWidth : 0
    implicitHeight: root.control ? root.control.implicitHeight : 0

    HoverHandler { id: hover }

    ToolTip.visible: hover.hovered && root.reason.length > 0
    ToolTip.text: root.reason
    ToolTip.delay: 400
}
