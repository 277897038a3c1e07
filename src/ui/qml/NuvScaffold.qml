import QtQuick
import QtQuick.Controls
import NuvWallet

// The frame of every page. Over the whole page, one above the other: the
// beach background scaled to cover, a black layer at 25 % opacity, and the
// body, kept 12 px inside the safe area (below the app bar) on every side.
// The app bar lies over the background; the floating action button sits at
// the bottom right.
//
//   NuvScaffold {
//       title: "Send Funds"
//       actions: [ NuvIconButton { iconName: "refresh"; toolTip: "Refresh" } ]
//       floatingActionButton: NuvFab { text: "Add Account"; iconName: "plus" }
//       ColumnLayout { anchors.fill: parent ... }   // the body
//   }
Page {
    id: page

    // The screen's state object (set by the navigator).
    property ScreenState screen: null
    property bool appBarVisible: true
    // A back button when the page is not the bottom of the stack.
    property bool showBack: StackView.index > 0
    property alias actions: appBar.actions
    property alias floatingActionButton: fabArea.data
    // The field that has the keyboard focus when the page opens.
    property Item initialFocus: null
    default property alias body: bodyArea.data
    // The body's area, for layouts that need its size.
    readonly property alias bodyItem: bodyArea

    function goBack() {
        if (page.screen)
            page.screen.goBack()
    }

    function focusFirst() {
        if (page.initialFocus)
            page.initialFocus.forceActiveFocus(Qt.OtherFocusReason)
        else
            page.forceActiveFocus(Qt.OtherFocusReason)
    }

    StackView.onStatusChanged: if (StackView.status === StackView.Active) focusFirst()
    Component.onCompleted: if (StackView.status === StackView.Active || StackView.index < 0) focusFirst()

    // Esc on a pushed page is its back button (dialogs take Esc first).
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: page.showBack && page.StackView.status === StackView.Active
        onActivated: page.goBack()
    }

    padding: 0
    background: Item {}

    Image {
        anchors.fill: parent
        source: "image://assets/splash_luxury_beach.jpg"
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.25
    }

    // First in the tab chain (reading order), drawn above the body.
    NuvAppBar {
        id: appBar
        z: 2
        visible: page.appBarVisible
        width: parent.width
        title: page.title
        showBack: page.showBack
        onBackClicked: page.goBack()
    }

    Item {
        id: bodyArea
        anchors.fill: parent
        anchors.topMargin: (page.appBarVisible ? appBar.height : 0) + NuvTheme.pageMargin
        anchors.leftMargin: NuvTheme.pageMargin
        anchors.rightMargin: NuvTheme.pageMargin
        anchors.bottomMargin: NuvTheme.pageMargin
    }

    Item {
        id: fabArea
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: childrenRect.width
        height: childrenRect.height
    }
}
