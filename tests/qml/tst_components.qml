import QtQuick
import QtQuick.Controls
import QtTest
import NuvWallet

// The behaviour of the reusable pieces that screens rely on.
Item {
    id: root
    width: 480
    height: 800

    Component {
        id: pinField
        PinField { label: "PIN"; width: 300 }
    }

    Component {
        id: busyButton
        BusyButton { text: "Create PIN"; busyText: "Setting up..."; iconName: "check" }
    }

    Component {
        id: scaffold
        NuvScaffold {
            title: "Accounts"
            property alias probe: probe
            Item { id: probe; anchors.fill: parent }
        }
    }

    TestCase {
        name: "Components"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
        }

        function test_pin_field_takes_only_digits() {
            const field = createTemporaryObject(pinField, root)
            field.forceActiveFocus()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_3)
            compare(field.text, "123")
            compare(field.displayText, "•••")
        }

        function test_pin_field_keeps_the_digits_of_a_paste_and_stops_at_twelve() {
            const field = createTemporaryObject(pinField, root)
            field.forceActiveFocus()
            field.insert(0, "12-34 56")
            compare(field.text, "123456")
            field.insert(field.length, "7890123")
            compare(field.text, "123456789012")
            keyClick(Qt.Key_9)
            compare(field.text, "123456789012")
        }

        function test_busy_button_reads_busy_text_and_is_disabled() {
            const button = createTemporaryObject(busyButton, root)
            verify(button.enabled)
            button.busy = true
            verify(!button.enabled)
            verify(findLabel(button, "Setting up...") !== null)
            button.busy = false
            button.ready = false
            verify(!button.enabled)
            verify(findLabel(button, "Create PIN") !== null)
        }

        function test_scaffold_keeps_the_body_below_the_app_bar_with_margins() {
            const page = createTemporaryObject(scaffold, root, { width: 480, height: 800 })
            const origin = page.probe.mapToItem(page, 0, 0)
            compare(origin.x, 12)
            compare(origin.y, 56 + 12)
            compare(page.probe.width, 480 - 24)
            compare(page.probe.height, 800 - 56 - 24)
            verify(!page.showBack, "a page outside a stack has no back button")
        }

        function findLabel(item, text) {
            if (item.text === text && item.color !== undefined && item !== root)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findLabel(item.children[i], text)
                if (found)
                    return found
            }
            if (item.contentItem) {
                const inContent = item.contentItem !== item ? findLabel(item.contentItem, text) : null
                if (inContent)
                    return inContent
            }
            return null
        }
    }
}
