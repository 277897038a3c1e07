import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet
import QtQuick.Layouts

// The app bar of every page: an optional back button, the application icon
// at 28 by 28, the title, and the page's action buttons at the end.
ToolBar {
    id: bar

    property string title
    property bool showBack: false
    // Action buttons (ToolButton, NuvIconButton), placed at the end.
    default property alias actions: actionRow.data

    signal backClicked()

    implicitHeight: 56
    Material.foreground: NuvTheme.surfaceText

    background: Rectangle {
        color: NuvTheme.appBar
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(0, 0, 0, 0.08)
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack ? 4 : 16
        anchors.rightMargin: 4
        spacing: 12

        NuvIconButton {
            visible: bar.showBack
            iconName: "back"
            toolTip: "Back"
            onClicked: bar.backClicked()
        }

        Image {
            source: "qrc:/assets/images/nuv_icon.png"
            sourceSize.width: 56
            sourceSize.height: 56
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            smooth: true
            mipmap: true
        }

        NuvLabel {
            text: bar.title
            font.pixelSize: 20
            font.weight: Font.Medium
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        Row {
            id: actionRow
            spacing: 0
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
