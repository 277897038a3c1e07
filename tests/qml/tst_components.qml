import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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

    Component {
        id: menuItem
        NuvMenuItem { width: 300 }
    }

    Component {
        id: qtMenuItem
        MenuItem { width: 300 }
    }

    Component {
        id: infoRows
        InfoRows { width: 150 }
    }

    Component {
        id: sectionTabBar
        SectionTabBar {
            sections: ["Overview", "Models", "Predictions", "Markets", "My Positions", "Claims", "Diagnostics"]
        }
    }

    Component {
        id: cardList
        PullList {
            id: list
            width: 400
            height: 300
            property alias cards: column
            CardColumn {
                id: column
                Layout.fillWidth: true
                delegate: ExpandableCard {
                    required property var modelData
                    name: "market" + modelData.id
                    title: "Market " + modelData.id + " (" + modelData.refresh + ")"
                    width: parent ? parent.width : 0
                    Rectangle { implicitHeight: 150; Layout.fillWidth: true }
                }
            }
        }
    }

    Component {
        id: disabledReason
        DisabledReason {
            property alias button: button
            reason: "This market is frozen."
            NuvButton { id: button; text: "Stake YES"; enabled: false }
        }
    }

    TextMetrics { id: written }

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

        // An "&" in a button's or menu item's text marks an Alt shortcut:
        // "Network & Release" showed as "Network _Release".
        function test_button_texts_show_an_ampersand_as_written() {
            const shownWidth = function (component, text) {
                const item = createTemporaryObject(component, root, { text: text })
                const label = findChild(item, "label")
                written.font = label.font
                return label.implicitWidth
            }
            written.text = "Network & Release"
            verify(Math.abs(shownWidth(menuItem, NuvTheme.buttonText("Network & Release")) - written.advanceWidth) < 1.5,
                   "the menu item reads as written")
            verify(Math.abs(shownWidth(qtMenuItem, "Network & Release") - written.advanceWidth) > 4,
                   "(in Qt's own, an \"&\" as given is gone)")
            const button = createTemporaryObject(busyButton, root, { text: NuvTheme.buttonText("Bond & Nominate") })
            verify(findLabel(button, "Bond & Nominate") !== null, "the busy button reads as written")
        }

        // Label-and-value rows wrap at words; only a word wider than the
        // row (a hash) breaks inside.
        function test_info_rows_wrap_at_words() {
            const hash = "0x" + "5c0ffee".repeat(9)
            const rows = createTemporaryObject(infoRows, root, {
                rows: [{ label: "Dispatch", value: "The call was refused at dispatch." }, { label: "Hash", value: hash }]
            })
            waitForRendering(rows)
            const values = findAll(rows, function (i) { return i.readOnly === true && i.positionToRectangle !== undefined })
            compare(values.length, 2)
            const sentence = values[0]
            verify(sentence.lineCount > 1, "the sentence wraps in 150 px")
            let start = 0
            for (const word of sentence.text.split(" ")) {
                const first = sentence.positionToRectangle(start).y
                const last = sentence.positionToRectangle(start + word.length - 1).y
                compare(last, first, "\"" + word + "\" is on one line")
                start += word.length + 1
            }
            verify(values[1].lineCount > 1, "the hash breaks inside")
            verify(values[1].contentWidth <= values[1].width + 0.5, "and stays inside the row")
        }

        // In a 420 px window (a 396 px bar) the seven titles do not fit: the
        // bar scrolls, says so at
        // the end that hides tabs, and keeps the selected tab in view.
        function test_section_tab_bar_scrolls_in_a_narrow_window() {
            const bar = createTemporaryObject(sectionTabBar, root, { width: 1000 })
            waitForRendering(bar)
            verify(!bar.overflows)
            bar.width = 396
            waitForRendering(bar)
            verify(bar.overflows)
            const before = findChild(bar, "tabsBefore")
            const after = findChild(bar, "tabsAfter")
            verify(before.visible && after.visible)
            verify(!before.enabled && after.enabled, "only the end that hides tabs")
            tryVerify(function () { return tabInView(bar, 0) }, 2000, "Overview is whole")
            mouseClick(after)
            tryVerify(function () { return bar.hidesBefore }, 2000, "the chevron scrolls")

            bar.currentIndex = 6
            tryVerify(function () { return tabInView(bar, 6) }, 2000, "the selected tab comes into view")
            bar.width = 1000
            tryVerify(function () { return !bar.overflows && !before.visible && !after.visible })
            bar.currentIndex = 0
            bar.width = 396
            tryVerify(function () { return tabInView(bar, 0) }, 2000, "after the resize as well")
            bar.currentIndex = 5
            bar.width = 500
            waitForRendering(bar)
            bar.width = 396
            tryVerify(function () { return tabInView(bar, 5) }, 2000)
        }

        // A refresh (and the receipt's return) makes the cards anew: the open
        // card stays open and the list where it was.
        function test_cards_made_anew_keep_their_place() {
            const list = createTemporaryObject(cardList, root)
            const markets = function (refresh) {
                return [1, 2, 3, 4, 5, 6].map(function (id) { return { id: id, refresh: refresh } })
            }
            list.cards.model = markets(1)
            waitForRendering(list)
            const header = findChild(list, "market4")
            mouseClick(header)
            verify(cardOf(header).expanded)
            list.contentY = list.contentHeight - list.height - 20
            const y = list.contentY
            list.cards.model = markets(2)
            waitForRendering(list)
            const again = findChild(list, "market4")
            verify(again !== header, "the card was made anew")
            verify(cardOf(again).expanded, "and is still open")
            verify(!cardOf(findChild(list, "market3")).expanded)
            compare(list.contentY, y)
            mouseClick(again)
            list.cards.model = markets(3)
            verify(!cardOf(findChild(list, "market4")).expanded, "closed stays closed")
        }

        // A disabled button takes no hover itself: the item around it shows
        // why, and an empty reason shows nothing.
        function test_a_disabled_button_says_why_on_hover() {
            const item = createTemporaryObject(disabledReason, root, { x: 20, y: 20 })
            waitForRendering(item)
            compare(item.width, item.button.implicitWidth)
            compare(item.height, item.button.implicitHeight)
            compare(item.toolTip, null, "made at the first hover")
            mouseMove(item, item.width / 2, item.height / 2)
            tryVerify(function () { return item.toolTip !== null && item.toolTip.visible }, 3000, "the reason shows on hover")
            compare(item.toolTip.text, "This market is frozen.")
            item.reason = ""
            tryVerify(function () { return !item.toolTip.visible }, 3000, "nothing to say, nothing shown")
            mouseMove(root, 1, 1)
        }

        function cardOf(header) {
            let item = header.parent
            while (item && item.expanded === undefined)
                item = item.parent
            return item
        }

        // Whole, and clear of the chevrons.
        function tabInView(bar, index) {
            const tab = bar.tabs.itemAt(index)
            const left = tab.mapToItem(bar.strip, 0, 0).x
            const inBar = tab.mapToItem(bar, 0, 0).x
            const clear = !bar.overflows || (inBar >= findChild(bar, "tabsBefore").width - 0.5
                && inBar + tab.width <= bar.width - findChild(bar, "tabsAfter").width + 0.5)
            return left >= -0.5 && left + tab.width <= bar.strip.width + 0.5 && clear
        }

        function findAll(item, test) {
            let found = test(item) ? [item] : []
            for (let i = 0; i < item.children.length; ++i)
                found = found.concat(findAll(item.children[i], test))
            return found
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
