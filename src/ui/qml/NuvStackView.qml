import QtQuick
import QtQuick.Controls

// The StackView under the navigator. Only the navigator changes it (through
// these functions), so every page leaves through a route the navigator knows.
// The StackView makes each page from its URL with the screen state as its
// `screen` property and destroys it once it has left.
StackView {
    id: stack

    function pushPage(url, screen) {
        return push(url, { "screen": screen })
    }

    function replacePage(url, screen) {
        return replace(url, { "screen": screen })
    }

    function resetPages(url, screen) {
        return replace(null, url, { "screen": screen })
    }

    function popPage() {
        pop()
    }
}
