import QtQuick
import QtQuick.Controls
import QtTest
import NuvWallet

// Words from outside reach labels, buttons, tabs, menus, tool tips and dialog
// titles. Which of Qt's controls read their text as markup (Qt 6.4,
// Material), and the wallet's own components in their place showing it as
// the characters it is.
Item {
    id: root
    width: 800
    height: 600

    // "<br>" read as markup breaks the line: lineCount tells the two apart.
    readonly property string markup: "<b>bold</b> one<br>two <font color=green>Connected</font>"

    TestCase {
        name: "PlainText"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
        }

        function make(qml) {
            const object = createTemporaryQmlObject(
                "import QtQuick\nimport QtQuick.Controls\nimport NuvWallet\n" + qml.replace(/MARKUP/g, JSON.stringify(root.markup)),
                root)
            verify(object !== null, qml)
            if (object.open !== undefined && object.opened !== undefined) {
                object.open()
                tryCompare(object, "opened", true)
            }
            if (typeof object.popup === "object" && object.popup !== null) {
                object.popup.open()
                tryCompare(object.popup, "opened", true)
            }
            return object
        }

        // Each of Qt's controls with the markup: how many of its texts read it
        // as markup. A TextEdit (and so a TextArea's own text) is plain by
        // default; its placeholder is not.
        function test_qt_controls_data() {
            return [
                { tag: "Label", qml: "Label { text: MARKUP }", reading: 1 },
                { tag: "Text", qml: "Text { text: MARKUP }", reading: 1 },
                { tag: "TextEdit", qml: "TextEdit { text: MARKUP }", reading: 0 },
                { tag: "TextArea's placeholder", qml: "TextArea { placeholderText: MARKUP }", reading: 1 },
                { tag: "TextField", qml: "TextField { placeholderText: MARKUP }", reading: 1 },
                { tag: "Button", qml: "Button { text: MARKUP }", reading: 1 },
                { tag: "RoundButton", qml: "RoundButton { text: MARKUP }", reading: 1 },
                { tag: "DelayButton", qml: "DelayButton { text: MARKUP }", reading: 1 },
                { tag: "ToolButton", qml: "ToolButton { text: MARKUP }", reading: 1 },
                { tag: "TabButton", qml: "TabButton { text: MARKUP }", reading: 1 },
                { tag: "ItemDelegate", qml: "ItemDelegate { text: MARKUP }", reading: 1 },
                { tag: "CheckDelegate", qml: "CheckDelegate { text: MARKUP }", reading: 1 },
                { tag: "SwitchDelegate", qml: "SwitchDelegate { text: MARKUP }", reading: 1 },
                { tag: "MenuItem", qml: "MenuItem { text: MARKUP }", reading: 1 },
                { tag: "Menu of an action", qml: "Menu { Action { text: MARKUP } }", reading: 1 },
                { tag: "CheckBox", qml: "CheckBox { text: MARKUP }", reading: 1 },
                { tag: "Switch", qml: "Switch { text: MARKUP }", reading: 1 },
                { tag: "RadioButton", qml: "RadioButton { text: MARKUP }", reading: 1 },
                { tag: "ComboBox's entry", qml: "ComboBox { model: [MARKUP] }", reading: 1 },
                { tag: "Dialog's title", qml: "Dialog { title: MARKUP }", reading: 1 },
                { tag: "ToolTip", qml: "ToolTip { text: MARKUP; visible: true }", reading: 1 },
                { tag: "GroupBox", qml: "GroupBox { title: MARKUP }", reading: 1 },
                { tag: "SpinBox", qml: "SpinBox { value: 3 }", reading: 0 },
                { tag: "Page's title", qml: "Page { title: MARKUP }", reading: 0 },
            ]
        }

        function test_qt_controls(data) {
            const object = make(data.qml)
            const reading = fixtures.notPlainTexts(object)
            compare(reading.length, data.reading, reading.join("\n"))
            if (data.reading > 0) {
                tryVerify(function () { return shownTexts(object).some(function (t) { return t.lineCount > 1 }) }, 3000,
                          "read as markup, the line breaks")
            }
        }

        // The wallet's components with the markup: no text reads markup, and
        // the markup shows on one line as the characters it is.
        function test_wallet_components_data() {
            return [
                { tag: "NuvLabel", qml: "NuvLabel { text: MARKUP }" },
                { tag: "NuvText", qml: "NuvText { text: MARKUP }" },
                { tag: "NuvTextEdit", qml: "NuvTextEdit { text: MARKUP }" },
                { tag: "NuvTextArea's placeholder", qml: "NuvTextArea { width: 700; placeholderText: MARKUP }" },
                { tag: "NuvTextField's placeholder", qml: "NuvTextField { width: 700; placeholderText: MARKUP }" },
                { tag: "NuvTextField's label", qml: "NuvTextField { width: 700; label: MARKUP }" },
                { tag: "NuvButton", qml: "NuvButton { text: MARKUP }" },
                { tag: "NuvButton highlighted", qml: "NuvButton { text: MARKUP; highlighted: true }" },
                { tag: "BusyButton", qml: "BusyButton { text: MARKUP }" },
                { tag: "BusyButton busy", qml: "BusyButton { busy: true; busyText: MARKUP }" },
                { tag: "NuvFab", qml: "NuvFab { text: MARKUP }" },
                { tag: "TonalButton", qml: "TonalButton { text: MARKUP }" },
                { tag: "OutlinedButton", qml: "OutlinedButton { text: MARKUP }" },
                { tag: "FilterChip", qml: "FilterChip { text: MARKUP }" },
                { tag: "NuvTabButton", qml: "NuvTabButton { text: MARKUP }" },
                { tag: "SectionTabBar", qml: "SectionTabBar { width: 700; sections: [MARKUP] }" },
                { tag: "NuvItemDelegate", qml: "NuvItemDelegate { text: MARKUP }" },
                { tag: "NuvMenuItem", qml: "NuvMenuItem { text: MARKUP }" },
                { tag: "NuvMenu of an action", qml: "NuvMenu { Action { text: MARKUP } }" },
                { tag: "NuvCheckBox", qml: "NuvCheckBox { text: MARKUP }" },
                { tag: "NuvSwitch", qml: "NuvSwitch { text: MARKUP }" },
                { tag: "NuvComboBox's entry", qml: "NuvComboBox { width: 700; model: [MARKUP] }" },
                { tag: "NuvDialog's title", qml: "NuvDialog { width: 700; title: MARKUP }" },
                { tag: "NuvToolTip", qml: "NuvToolTip { text: MARKUP; visible: true }" },
                { tag: "NuvHoverToolTip", qml: "NuvHoverToolTip { target: root; text: MARKUP; shown: true }", part: "toolTip" },
                { tag: "StatusChip", qml: "StatusChip { chip: ({ label: MARKUP, icon: \"info\" }) }" },
                { tag: "NoticeBanner", qml: "NoticeBanner { width: 700; text: MARKUP; buttonText: \"Refresh\" }" },
                { tag: "InfoRows", qml: "InfoRows { width: 700; rows: [{ label: MARKUP, value: MARKUP }] }" },
            ]
        }

        function test_wallet_components(data) {
            let object = make(data.qml)
            if (data.part) {
                tryVerify(function () { return object[data.part] !== null && object[data.part].opened }, 3000)
                object = object[data.part]
            }
            tryVerify(function () { return shownTexts(object).length > 0 }, 3000, "the markup shows")
            const reading = fixtures.notPlainTexts(object)
            compare(reading.length, 0, reading.join("\n"))
            for (const text of shownTexts(object))
                compare(text.lineCount, 1, "on one line, \"<br>\" and all")
        }

        // The texts under `object` that hold the markup as their text.
        function shownTexts(object) {
            return fixtures.texts(object).filter(function (t) { return t.text === root.markup && t.visible })
        }
    }
}
