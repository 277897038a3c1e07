import QtQuick
import NuvWallet

// An item's tool tip while the pointer rests on it, as plain text. Made at the
// first hover that has something to say (a list of cards holds many items
// with one), then shown and hidden by `shown`.
//   NuvHoverToolTip { target: control; text: control.toolTip; shown: control.hovered; delay: 600 }
Instantiator {
    id: tip

    property Item target: null
    property string text
    property bool shown: false
    property int delay: 0
    readonly property var toolTip: tip.object
    property bool made: false

    onShownChanged: if (tip.shown && tip.text.length > 0) tip.made = true
    active: tip.made || (tip.shown && tip.text.length > 0)

    delegate: NuvToolTip {
        parent: tip.target
        text: tip.text
        delay: tip.delay
        visible: tip.shown && tip.text.length > 0
    }
}
