#!/usr/bin/env python3
"""scripts/check-plain-text on small trees of QML: each text-drawing element
outside the wallet's plain components, each attached tool tip and each text
format that reads markup is named with its file and line; plain pages, the
wallet's own components and the listed rich text pass, and so does the
project's own QML."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-plain-text")

# The wallet's plain components as the check knows them, reduced to what
# makes each plain.
WRAPPERS = {
    "NuvLabel.qml": "Label { textFormat: Text.PlainText }\n",
    "NuvText.qml": "Text { textFormat: Text.PlainText }\n",
    "NuvButton.qml": "Button { id: control; contentItem: NuvControlLabel { text: control.text } }\n",
    "NuvDialog.qml": "import QtQuick.Templates as T\nT.Dialog { header: NuvLabel { text: title } }\n",
    "NuvTextField.qml": ("TextField {\n    Component.onCompleted: for (const child of children)\n"
                         "        if (child.textFormat !== undefined) child.textFormat = Text.PlainText\n}\n"),
}


def run(*folders):
    done = subprocess.run([sys.executable, SCRIPT, *folders], capture_output=True, text=True,
                          cwd=os.path.dirname(folders[0]))
    return done.returncode, done.stdout


def tree(files, wrappers=True):
    """A qml/ folder holding the given files ({path: text}), beside the
    wallet's plain components unless told otherwise."""
    qml = os.path.join(tempfile.mkdtemp(), "qml")
    for path, text in {**(WRAPPERS if wrappers else {}), **files}.items():
        full = os.path.join(qml, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write("import QtQuick\nimport QtQuick.Controls\n\n" + text)
    return qml


class CheckPlainTextTest(unittest.TestCase):
    def test_the_projects_qml_passes(self):
        code, out = run(os.path.join(ROOT, "src", "ui", "qml"), os.path.join(ROOT, "tests", "qml", "gallery"))
        self.assertEqual(code, 0, out)

    def test_plain_pages_pass(self):
        page = '''
NuvScaffold {
    id: page
    // A Label { in a comment, and /* Button { */ in another.
    property string shown: "Label { text: \\"x\\" }"
    function escaped(text) { return text.replace(/"/g, "&quot;").replace(/[{]/g, "(") }
    component CardText: NuvLabel { wrapMode: Text.Wrap; elide: Label.ElideRight }
    NuvLabel { text: page.shown; textFormat: Text.PlainText }
    NuvTextEdit { wrapMode: TextEdit.WrapAnywhere }
    TextInput { text: "typed text is plain" }
    TextMetrics { text: "measured, not drawn" }
    NuvButton { text: "OK"; onClicked: if (page.shown) { page.shown = "" } else { page.shown = "x" } }
    readonly property var chip: ({ label: "", icon: "schedule" })
    Behavior on opacity { NumberAnimation { duration: 150 } }
}
'''
        code, out = run(tree({"screens/Page.qml": page}))
        self.assertEqual(code, 0, out)

    def test_the_listed_rich_text_passes_and_no_other(self):
        rich = '''
NuvScaffold {
    NuvTextEdit {
        objectName: "mnemonicText"
        textFormat: TextEdit.RichText
        text: "<div>" + page.escaped(phrase) + "</div>"
    }
    NuvTextEdit {
        objectName: "addressText"
        textFormat: TextEdit.RichText
    }
}
'''
        code, out = run(tree({"screens/AccountsPage.qml": rich}))
        self.assertEqual(code, 1, out)
        self.assertIn("screens/AccountsPage.qml:13: textFormat TextEdit.RichText reads markup", out)
        self.assertEqual(out.count("reads markup"), 1, out)
        code, out = run(tree({"screens/OtherPage.qml": rich}))
        self.assertIn("screens/OtherPage.qml:8: textFormat TextEdit.RichText reads markup", out)
        self.assertIn("screens/OtherPage.qml:13: textFormat TextEdit.RichText reads markup", out)

    def test_each_markup_path_is_named_with_its_file_and_line(self):
        cases = [
            ("Item {\n    Label { text: reason }\n}\n", ":5: Label draws a text of its own (use NuvLabel"),
            ("Item {\n    component Line: Text { }\n}\n", ":5: Text draws a text of its own"),
            ("Repeater { delegate: TextEdit { text: modelData } }\n", ":4: TextEdit draws a text of its own"),
            ("import QtQuick.Controls as C\nItem {\n    C.Button { text: \"Refresh\" }\n}\n",
             ":6: C.Button draws a text of its own (use NuvButton"),
            ("Item { CheckBox { text: label } }\n", "CheckBox draws a text of its own (use NuvCheckBox"),
            ("Item { Switch { } }\n", "Switch draws a text of its own (use NuvSwitch"),
            ("Item { TabBar { TabButton { text: title } } }\n", "TabButton draws a text of its own"),
            ("Item { ComboBox { model: outcomes } }\n", "ComboBox draws a text of its own (use NuvComboBox"),
            ("Item { Menu { MenuItem { text: name } } }\n", "Menu draws a text of its own (use NuvMenu"),
            ("Item { ListView { delegate: ItemDelegate { text: modelData } } }\n", "ItemDelegate draws a text"),
            ("Item { ToolTip { text: reason } }\n", "ToolTip draws a text of its own (use NuvToolTip"),
            ("Item { Dialog { title: name } }\n", "Dialog draws a text of its own (use NuvDialog"),
            ("Item { RadioButton { text: side } }\n", "RadioButton draws a text of its own (the wallet has no plain"),
            ("Item { TextArea { placeholderText: hint } }\n", "TextArea draws a text of its own"),
            ("NuvButton {\n    ToolTip.visible: hovered\n    ToolTip.text: reason\n}\n",
             ":6: the attached ToolTip reads markup"),
            ("NuvLabel {\n    textFormat: Text.RichText\n}\n", ":5: textFormat Text.RichText reads markup"),
            ("NuvLabel { textFormat: Text.AutoText }\n", "textFormat Text.AutoText reads markup"),
            ("NuvLabel { textFormat: Text.StyledText }\n", "textFormat Text.StyledText reads markup"),
            ("NuvLabel { textFormat: rich ? Text.MarkdownText : Text.PlainText }\n",
             "textFormat rich ? Text.MarkdownText : Text.PlainText reads markup"),
            ("NuvLabel {\n    Component.onCompleted: label.textFormat = Text.RichText\n}\n",
             ":5: textFormat Text.RichText reads markup"),
            ("NuvLabel {\n    readonly property int format: Text.RichText\n}\n", ":5: Text.RichText reads markup"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                code, out = run(tree({"screens/Page.qml": text}))
                self.assertEqual(code, 1, out)
                self.assertIn("screens/Page.qml" + (expected if expected.startswith(":") else ""), out)
                self.assertIn(expected, out)

    def test_a_plain_component_that_stops_being_plain_is_named(self):
        cases = [
            ("NuvLabel.qml", "Label { }\n", "NuvLabel.qml: the wallet's plain Label lost what makes its text plain"),
            ("NuvButton.qml", "Button { }\n", "NuvButton.qml: the wallet's plain Button lost"),
            ("NuvDialog.qml", "Dialog { }\n", "NuvDialog.qml: the wallet's plain Dialog lost"),
            ("NuvTextField.qml", "TextField { }\n", "NuvTextField.qml: the wallet's plain TextField lost"),
            # Each may build only on its own type.
            ("NuvButton.qml", "Button { contentItem: NuvControlLabel { } Label { } }\n",
             "NuvButton.qml:4: Label draws a text of its own"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                code, out = run(tree({path: text}))
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_pages_outside_the_wallets_components_may_build_on_no_text_type(self):
        # The gallery's pages: the same rules, and no plain components of their own.
        code, out = run(tree({"WidgetsPage.qml": "NuvScaffold { NuvLabel { } Label { } }\n"}, wrappers=False))
        self.assertEqual(code, 1, out)
        self.assertIn("WidgetsPage.qml:4: Label draws a text of its own", out)
        self.assertEqual(out.count("draws a text"), 1, out)


if __name__ == "__main__":
    unittest.main()
