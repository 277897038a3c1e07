import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A text field whose label sits in the field while it is empty and floats
// above the text once the field has focus or text.
TextField {
    id: control

    property string label

    topPadding: control.label.length > 0 ? 24 : 8
    selectByMouse: true

    // Material's placeholder (unused here: the label floats instead) reads
    // markup; plain like every other text.
    Component.onCompleted: {
        for (let i = 0; i < control.children.length; ++i) {
            const child = control.children[i]
            if (child !== floating && child.textFormat !== undefined) child.textFormat = Text.PlainText
        }
    }

    NuvLabel {
        id: floating
        readonly property bool raised: control.activeFocus || control.length > 0 || control.preeditText.length > 0
        text: control.label
        visible: text.length > 0
        x: control.leftPadding
        y: raised ? 4 : control.topPadding + (control.availableHeight - height) / 2
        width: control.availableWidth
        elide: Text.ElideRight
        font.pixelSize: raised ? 12 : control.font.pixelSize
        color: control.activeFocus ? control.Material.accentColor : NuvTheme.fieldLabel

        Behavior on y { NumberAnimation { duration: 120 } }
        Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
    }
}
