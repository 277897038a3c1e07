import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// The bounds of one page, with the previous and next chevrons (each enabled
// only when the tab gave its action).
//   PageNotice { notice: screen.models.notice; onPrevious: ...; onNext: ... }
NuvCard {
    id: card

    property var notice: ({ title: "", subtitle: "", previousEnabled: false, nextEnabled: false })
    property string name

    signal previous()
    signal next()

    padding: 12

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            NuvLabel {
                objectName: card.name + "NoticeTitle"
                text: card.notice && card.notice.title ? card.notice.title : ""
                font.pixelSize: 15
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            NuvLabel {
                text: card.notice && card.notice.subtitle ? card.notice.subtitle : ""
                font.pixelSize: 12
                color: NuvTheme.surfaceTextVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        NuvIconButton {
            objectName: card.name + "PreviousPage"
            iconName: "chevron_left"
            toolTip: "Previous page"
            enabled: card.notice ? card.notice.previousEnabled === true : false
            onClicked: card.previous()
        }
        NuvIconButton {
            objectName: card.name + "NextPage"
            iconName: "chevron_right"
            toolTip: "Next page"
            enabled: card.notice ? card.notice.nextEnabled === true : false
            onClicked: card.next()
        }
    }
}
