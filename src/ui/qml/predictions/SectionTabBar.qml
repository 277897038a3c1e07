import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// The workspace's tabs, one per title. Where the titles do not all fit, the
// bar scrolls: a chevron at each end that still hides tabs says so and
// scrolls that way, and the selected tab is brought back into view whenever
// the width changes.
//   SectionTabBar { sections: ["Overview", "Models"]; onCurrentIndexChanged: ... }
Item {
    id: root

    property var sections: []
    property alias currentIndex: bar.currentIndex
    readonly property alias tabs: bar
    readonly property ListView strip: bar.contentItem
    readonly property bool overflows: root.strip !== null && root.strip.contentWidth > root.strip.width + 1
    readonly property bool hidesBefore: root.overflows && root.strip.contentX > root.strip.originX + 1
    readonly property bool hidesAfter: root.overflows
        && root.strip.contentX + root.strip.width < root.strip.originX + root.strip.contentWidth - 1

    implicitHeight: bar.implicitHeight

    function scrollBy(distance) {
        const s = root.strip
        const first = s.originX
        const last = s.originX + s.contentWidth - s.width
        s.contentX = Math.max(first, Math.min(last, s.contentX + distance))
    }

    // Scrolls the least that shows the selected tab whole.
    function showCurrent() {
        const s = root.strip
        const tab = bar.itemAt(bar.currentIndex)
        // (=== null: Qt 6.4's qmlcachegen crashes on !s || !tab here)
        if (s === null || tab === null)
            return
        const right = tab.x + tab.width - s.width
        const wanted = tab.x < s.contentX ? tab.x : right > s.contentX ? right : s.contentX
        s.contentX = Math.max(s.originX, Math.min(s.originX + Math.max(0, s.contentWidth - s.width), wanted))
    }

    // Once the strip has its new width (the chevrons take room from it), and
    // whenever another tab is chosen.
    Connections {
        target: root.strip
        function onWidthChanged() { Qt.callLater(root.showCurrent) }
    }
    onCurrentIndexChanged: Qt.callLater(root.showCurrent)

    Rectangle {
        anchors.fill: parent
        color: NuvTheme.appBar
        radius: NuvTheme.cardRadius
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        NuvIconButton {
            objectName: "tabsBefore"
            visible: root.overflows
            enabled: root.hidesBefore
            iconName: "chevron_left"
            iconSize: 20
            toolTip: "Earlier tabs"
            focusPolicy: Qt.NoFocus
            Layout.preferredWidth: 36
            onClicked: root.scrollBy(-root.strip.width * 0.6)
        }

        TabBar {
            id: bar
            objectName: "workspaceTabs"
            Layout.fillWidth: true
            // Tabs scrolled past an end go under it, not under the chevrons.
            clip: true
            // Material's strip without its range keeping and its snapping to
            // a tab's start, which left a tab half under a chevron: the bar
            // scrolls where showCurrent() and the chevrons put it.
            contentItem: ListView {
                model: bar.contentModel
                currentIndex: bar.currentIndex
                spacing: bar.spacing
                orientation: ListView.Horizontal
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.AutoFlickIfNeeded
                highlightMoveDuration: 250
                highlightResizeDuration: 0
                highlightFollowsCurrentItem: true
                highlight: Item {
                    z: 2
                    Rectangle {
                        height: 2
                        width: parent.width
                        y: parent.height - height
                        color: bar.Material.accentColor
                    }
                }
            }
            Material.background: "transparent"
            background: Item {}

            Repeater {
                model: root.sections
                delegate: NuvTabButton {
                    required property string modelData
                    required property int index
                    objectName: "tab" + index
                    text: modelData
                    width: implicitWidth
                }
            }
        }

        NuvIconButton {
            objectName: "tabsAfter"
            visible: root.overflows
            enabled: root.hidesAfter
            iconName: "chevron_right"
            iconSize: 20
            toolTip: "More tabs"
            focusPolicy: Qt.NoFocus
            Layout.preferredWidth: 36
            onClicked: root.scrollBy(root.strip.width * 0.6)
        }
    }
}
