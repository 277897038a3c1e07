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

    function showCurrent() {
        if (root.strip && bar.currentIndex >= 0)
            root.strip.positionViewAtIndex(bar.currentIndex, ListView.Contain)
    }

    onWidthChanged: Qt.callLater(root.showCurrent)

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
            Material.background: "transparent"
            background: Item {}

            Repeater {
                model: root.sections
                delegate: TabButton {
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
