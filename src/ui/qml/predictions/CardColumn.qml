import QtQuick

// Cards made from a model that is made anew on every change of the workspace,
// one under the other. A positioner, not a layout: Qt 6.4's layouts can still
// hold a destroyed delegate while they rearrange. A delegate takes the
// column's width; hidden while empty, so that a layout around it adds no gap.
//   CardColumn { model: page.claims.claims; Layout.fillWidth: true; delegate: NuvCard { width: parent ? parent.width : 0 } }
Column {
    id: column

    property alias model: repeater.model
    property alias delegate: repeater.delegate
    readonly property alias count: repeater.count
    // The names of the cards (ExpandableCard.name) that the user opened: the
    // cards made anew after a refresh or a receipt open as they were.
    property var openCards: ({})

    visible: repeater.count > 0
    spacing: 10

    Repeater { id: repeater }
}
