import QtQuick
import NuvWallet

// The label of a control's own text (a button, a tab, a menu item, a
// delegate) as plain text, laid out as Qt's controls lay out a text without
// an icon: its natural width, cut with "…" where the control is narrower,
// aligned in the room between the paddings and centred vertically. A doubled
// "&" (NuvTheme.buttonText) shows once, as it does there.
Item {
    id: box

    property string text
    property alias font: label.font
    property alias color: label.color
    // Qt.AlignHCenter or Qt.AlignLeft.
    property int alignment: Qt.AlignHCenter
    property real leftPadding: 0
    property real rightPadding: 0

    implicitWidth: label.implicitWidth + box.leftPadding + box.rightPadding
    implicitHeight: label.implicitHeight

    NuvText {
        id: label
        objectName: "label"
        readonly property real room: Math.max(0, box.width - box.leftPadding - box.rightPadding)
        text: box.text.replace(/&&/g, "&")
        elide: Text.ElideRight
        width: Math.min(implicitWidth, room)
        height: Math.min(implicitHeight, box.height)
        x: box.leftPadding + ((box.alignment & Qt.AlignHCenter) ? (room - width) / 2 : 0)
        y: (box.height - height) / 2
    }
}
