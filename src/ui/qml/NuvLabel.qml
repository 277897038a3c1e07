import QtQuick
import QtQuick.Controls

// The wallet's label: plain text always. A Label reads markup by default, and
// much of what the screens show holds words from outside (the node's errors
// and close reasons, texts in the chain's storage, stored texts): those show
// as the characters they are, and nothing in them is drawn, linked or fetched.
Label {
    textFormat: Text.PlainText
}
