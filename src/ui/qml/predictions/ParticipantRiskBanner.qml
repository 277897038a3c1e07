import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// The risk notice at the top of the workspace, on an amber tint.
Rectangle {
    id: banner

    implicitHeight: column.implicitHeight + 20
    radius: NuvTheme.cardRadius
    color: "#FFF3D6"
    border.color: "#E0B24A"

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 2

        NuvLabel {
            text: "AI Prediction risk notice"
            font.bold: true
            color: "#3D2A00"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Repeater {
            model: ["AI predictions may be incorrect.", "Blockchain transactions are irreversible after finality.",
                    "Payouts and profits are not guaranteed.", "Use only amounts you can afford to lose."]
            delegate: NuvLabel {
                required property string modelData
                text: modelData
                font.pixelSize: 13
                color: "#3D2A00"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
