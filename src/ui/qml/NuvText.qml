import QtQuick

// Text that is plain text always, for the labels that controls draw of their
// own text (Qt's read markup). Screens use NuvLabel.
Text {
    textFormat: Text.PlainText
}
