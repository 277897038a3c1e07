import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// A line under the app bar: a refresh failure, the verification notice, or
// the controlled session's state, with an optional text button.
//   NoticeBanner { text: "..."; tone: "danger"; buttonText: "Refresh"; onClicked: ... }
Rectangle {
    id: banner

    property string text
    // "danger", "warning" or "info".
    property string tone: "warning"
    property string icon: banner.tone === "info" ? "info" : "warning"
    property string buttonText
    property string name

    signal clicked()

    readonly property color ink: banner.tone === "danger" ? "#7A1010" : banner.tone === "info" ? "#0B3A6E" : "#4D2600"

    implicitHeight: row.implicitHeight + 16
    radius: NuvTheme.cardRadius
    color: banner.tone === "danger" ? "#FDE7E7" : banner.tone === "info" ? "#E3EEFB" : "#FFF0DD"
    border.color: Qt.rgba(0, 0, 0, 0.10)

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        spacing: 10

        NuvIcon {
            name: banner.icon
            size: 20
            color: banner.ink
            Layout.alignment: Qt.AlignVCenter
        }
        NuvLabel {
            objectName: banner.name + "Text"
            text: banner.text
            color: banner.ink
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        NuvButton {
            objectName: banner.name + "Button"
            visible: banner.buttonText.length > 0
            text: banner.buttonText
            flat: true
            onClicked: banner.clicked()
        }
    }
}
