import QtQuick

// Selectable text (addresses, hashes, values read from the chain): plain text
// always, whatever the default of TextEdit.
TextEdit {
    textFormat: TextEdit.PlainText
}
