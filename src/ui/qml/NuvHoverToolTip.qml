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

    // Once made it stays, so that it fades out as Qt's own does.
    active: tip.made
    function wanted() {
        if (tip.shown && tip.text.length > 0) tip.made = true
    }
    onShownChanged: tip.wanted()
    onTextChanged: tip.wanted()
    Component.onCompleted: tip.wanted()

    delegate: NuvToolTip {
        parent: tip.target
        text: tip.text
        delay: tip.delay
        visible: tip.shown && tip.text.length > 0
    }
}
