pragma Singleton
import QtQuick

// The wallet's colours: a light Material scheme from a blue seed, plus the
// state colours the screens use (connected, failed, pending, muted). Every
// text colour keeps at least 4.5:1 against the white cards.
QtObject {
    readonly property color seed: "#2196F3"
    readonly property color primary: "#0061A4"
    readonly property color primaryText: "#FFFFFF"
    readonly property color primaryContainer: "#D1E4FF"
    readonly property color surface: "#FDFCFF"
    readonly property color surfaceText: "#1A1C1E"
    readonly property color surfaceTextVariant: "#43474E"
    readonly property color outline: "#73777F"
    readonly property color appBar: Qt.rgba(0.992, 0.988, 1.0, 0.92)
    // Opaque: the background never shows through text.
    readonly property color card: "#FFFFFF"
    readonly property color imageText: "#FFFFFF"
    readonly property color success: "#2E7D32"
    readonly property color danger: "#C62828"
    readonly property color warning: "#A84E00"
    readonly property color muted: "#616161"
    // Labels of empty fields (Material's hint colour is 2.7:1).
    readonly property color fieldLabel: "#5F6368"
    // The keyboard focus ring.
    readonly property color focusRing: "#0061A4"
    readonly property color info: "#1565C0"
    readonly property color snackBar: "#313033"
    readonly property int pageMargin: 12
    readonly property int cardRadius: 12

    // A button's or menu item's label shown as written: there an "&" marks
    // the next letter as an Alt shortcut ("Network & Release" read as
    // "Network _Release", and Alt+Space pressed "Bond & Nominate").
    function buttonText(text) {
        return text.replace(/&/g, "&&")
    }
}
