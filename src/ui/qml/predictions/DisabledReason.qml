import QtQuick
import QtQuick.Controls
import NuvWallet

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
    // The tool tip once it was first wanted (null before).
    readonly property var toolTip: tip.toolTip

    implicitWidth: root.control ? root.control.implicitWidth : 0
    implicitHeight: root.control ? root.control.implicitHeight : 0

    HoverHandler { id: hover }

    NuvHoverToolTip {
        id: tip
        target: root
        text: root.reason
        shown: hover.hovered
        delay: 400
    }
}
