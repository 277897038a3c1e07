import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// A card whose header (a round "#id" avatar, the title with its chip, the
// subtitle) opens and closes the body under it.
//   ExpandableCard { avatar: "7"; title: "..."; chip: {...}; subtitle: "..."; InfoRows { ... } }
NuvCard {
    id: card

    property string avatar
    property string title
    property var chip: null
    property string subtitle
    property string name
    // Where the card was made by a CardColumn, it remembers there whether it
    // is open.
    readonly property var openCards: card.parent && card.parent.openCards !== undefined ? card.parent.openCards : null
    property bool expanded: card.openCards !== null && card.name.length > 0 && card.openCards[card.name] === true
    default property alias body: bodyColumn.data

    padding: 0

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        NuvItemDelegate {
            // Reached by Tab too (a delegate's default is arrow keys only).
            focusPolicy: Qt.StrongFocus
            objectName: card.name
            Layout.fillWidth: true
            padding: 12
            onClicked: {
                card.expanded = !card.expanded
                if (card.openCards !== null && card.name.length > 0)
                    card.openCards[card.name] = card.expanded
            }
            Accessible.name: card.title
            contentItem: RowLayout {
                spacing: 12
                Avatar {
                    visible: card.avatar.length > 0
                    text: card.avatar
                    Layout.alignment: Qt.AlignTop
                }
                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    Flow {
                        spacing: 8
                        Layout.fillWidth: true
                        NuvLabel {
                            id: titleLabel
                            text: card.title
                            font.pixelSize: 15
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                            // The unwrapped width, measured apart: a wrapping
                            // text's own implicit width follows its width.
                            width: Math.min(Math.ceil(titleWidth.advanceWidth) + 1, parent.width)
                            TextMetrics { id: titleWidth; font: titleLabel.font; text: titleLabel.text }
                        }
                        StatusChip {
                            visible: card.chip !== null
                            chip: card.chip !== null ? card.chip : ({ label: "", icon: "schedule" })
                        }
                    }
                    NuvLabel {
                        text: card.subtitle
                        font.pixelSize: 13
                        color: NuvTheme.surfaceTextVariant
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                NuvIcon {
                    name: card.expanded ? "chevron_down" : "chevron_right"
                    size: 20
                    color: NuvTheme.surfaceTextVariant
                    Layout.alignment: Qt.AlignVCenter
                }
            }
        }

        ColumnLayout {
            id: bodyColumn
            visible: card.expanded
            spacing: 10
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 14
        }
    }
}
