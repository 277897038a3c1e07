import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// Label / value rows, one under the other in the given order: the label in a
// small style, the value as selectable text. A positioner, not a layout: the
// rows are made anew on every change of the workspace, and Qt 6.4's layouts
// can still hold a destroyed delegate while they rearrange.
//   InfoRows { rows: [{label: "Chain", value: "Nuv Development"}] }
Column {
    id: rowsView

    property var rows: []

    spacing: 8

    Repeater {
        model: rowsView.rows
        delegate: ColumnLayout {
            required property var modelData
            spacing: 1
            width: parent ? parent.width : 0

            NuvLabel {
                text: modelData.label
                font.pixelSize: 12
                font.weight: Font.Medium
                color: NuvTheme.surfaceTextVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            NuvTextEdit {
                text: modelData.value
                readOnly: true
                selectByMouse: true
                // At words; only a word wider than the row alone (a hash,
                // an address) breaks inside.
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                font.pixelSize: 14
                color: NuvTheme.surfaceText
                selectionColor: NuvTheme.primaryContainer
                selectedTextColor: NuvTheme.surfaceText
                Layout.fillWidth: true
            }
        }
    }
}
