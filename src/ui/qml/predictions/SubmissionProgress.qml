import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// The live submission from its second authentication to its receipt: that it
// runs, its journal record's state, what it waits for, the time left to its
// deadline once the node has it, and a failed connection.
//   SubmissionProgress { submission: page.ws.submission }
Rectangle {
    id: box

    // {active, title, record, activity, timeLeft, warning}
    property var submission: ({})
    readonly property bool warned: box.submission.warning !== undefined && box.submission.warning.length > 0

    visible: box.submission.active === true
    implicitHeight: column.implicitHeight + 20
    radius: NuvTheme.cardRadius
    color: "#E3EEFB"
    border.color: Qt.rgba(0, 0, 0, 0.10)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 4

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            BusyIndicator {
                running: box.visible
                implicitWidth: 28
                implicitHeight: 28
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                NuvLabel {
                    objectName: "submissionTitle"
                    text: box.submission.title !== undefined ? box.submission.title : ""
                    color: "#0B3A6E"
                    font.bold: true
                    wrapMode: Text.WrapAnywhere
                    Layout.fillWidth: true
                }
                NuvLabel {
                    objectName: "submissionRecord"
                    text: box.submission.record !== undefined ? box.submission.record : ""
                    color: "#0B3A6E"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                NuvLabel {
                    objectName: "submissionActivity"
                    text: box.submission.activity !== undefined ? box.submission.activity : ""
                    color: "#0B3A6E"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                NuvLabel {
                    objectName: "submissionTimeLeft"
                    visible: text.length > 0
                    text: box.submission.timeLeft !== undefined ? box.submission.timeLeft : ""
                    color: "#0B3A6E"
                    font.bold: true
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        Rectangle {
            visible: box.warned
            radius: NuvTheme.cardRadius
            color: "#FFF0DD"
            implicitHeight: warningRow.implicitHeight + 12
            Layout.fillWidth: true
            RowLayout {
                id: warningRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 8
                NuvIcon { name: "warning"; size: 20; color: "#4D2600"; Layout.alignment: Qt.AlignTop }
                NuvLabel {
                    objectName: "submissionWarning"
                    text: box.warned ? box.submission.warning : ""
                    color: "#4D2600"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
}
