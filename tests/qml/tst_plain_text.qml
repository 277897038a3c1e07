import QtQuick
import QtQuick.Controls
import QtTest
import NuvWallet

// Which controls read their text as markup. Qt Quick's Text and Label read
// it by default (AutoText), and so do the labels that Material's controls
// draw themselves (a Text, or an IconLabel's text inside them).
Item {
    id: root
    width: 800
    height: 600

    readonly property string markup: "<b>bold</b> one<br>two"

    TestCase {
        name: "PlainText"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
        }

        function make(qml) {
            const object = Qt.createQmlObject("import QtQuick\nimport QtQuick.Controls\nimport NuvWallet\n" + qml, root)
            if (object.open !== undefined && object.opened !== undefined) {
                object.open()
                tryCompare(object, "opened", true)
            }
            if (object.popup !== undefined && object.popup !== null) {
                object.popup.open()
                tryCompare(object.popup, "opened", true)
            }
            return object
        }

        function test_material_controls_data() {
            const m = JSON.stringify(root.markup)
            return [
                { tag: "Label", qml: "Label { text: " + m + " }" },
                { tag: "Text", qml: "Text { text: " + m + " }" },
                { tag: "TextEdit", qml: "TextEdit { text: " + m + " }" },
                { tag: "TextArea", qml: "TextArea { text: " + m + " }" },
                { tag: "TextArea's placeholder", qml: "TextArea { placeholderText: " + m + " }" },
                { tag: "TextField's placeholder", qml: "TextField { placeholderText: " + m + " }" },
                { tag: "Button", qml: "Button { text: " + m + " }" },
                { tag: "RoundButton", qml: "RoundButton { text: " + m + " }" },
                { tag: "ToolButton", qml: "ToolButton { text: " + m + " }" },
                { tag: "TabButton", qml: "TabButton { text: " + m + " }" },
                { tag: "ItemDelegate", qml: "ItemDelegate { text: " + m + " }" },
                { tag: "MenuItem", qml: "MenuItem { text: " + m + " }" },
                { tag: "CheckBox", qml: "CheckBox { text: " + m + " }" },
                { tag: "Switch", qml: "Switch { text: " + m + " }" },
                { tag: "RadioButton", qml: "RadioButton { text: " + m + " }" },
                { tag: "CheckDelegate", qml: "CheckDelegate { text: " + m + " }" },
                { tag: "SwitchDelegate", qml: "SwitchDelegate { text: " + m + " }" },
                { tag: "ComboBox", qml: "ComboBox { model: [" + m + "] }" },
                { tag: "Dialog", qml: "Dialog { title: " + m + " }" },
                { tag: "ToolTip", qml: "ToolTip { text: " + m + " }" },
                { tag: "GroupBox", qml: "GroupBox { title: " + m + " }" },
                { tag: "DelayButton", qml: "DelayButton { text: " + m + " }" },
                { tag: "SpinBox", qml: "SpinBox { value: 3 }" },
                { tag: "Page", qml: "Page { title: " + m + " }" },
            ]
        }

        function test_material_controls(data) {
            const object = make(data.qml)
            const rich = fixtures.notPlainTexts(object)
            console.log(data.tag + ": " + rich.length + " " + rich.join(" | "))
            object.destroy()
            wait(0)
        }
    }
}
