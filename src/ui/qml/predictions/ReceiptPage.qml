import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// FinalizedTransactionReceiptScreen: one lifecycle record as a receipt.
NuvScaffold {
    id: page

    title: "Transaction Receipt"
    actions: [
        NuvIconButton {
            iconName: "copy_all"
            toolTip: "Copy receipt"
            onClicked: if (page.screen) page.screen.copy()
        }
    ]

    readonly property var receipt: page.screen
    readonly property string tone: receipt ? receipt.statusTone : "success"
    readonly property color toneColor: tone === "danger" ? NuvTheme.danger : tone === "warning" ? NuvTheme.warning
                                     : tone === "muted" ? NuvTheme.muted : NuvTheme.success

    // Esc goes back through the scaffold's shortcut (a second one here would
    // make the key ambiguous, and neither would fire).

    component SelectableText: NuvTextEdit {
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
        color: NuvTheme.surfaceText
        selectionColor: NuvTheme.primaryContainer
        selectedTextColor: NuvTheme.surfaceText
        font.pixelSize: 13
    }

    Flickable {
        id: scroller
        objectName: "receiptScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(scroller.width, 680)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            // Status at a glance: the state's colour at 10 % over the card.
            NuvCard {
                Layout.fillWidth: true
                background: Rectangle {
                    radius: NuvTheme.cardRadius
                    color: NuvTheme.card
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: Qt.rgba(page.toneColor.r, page.toneColor.g, page.toneColor.b, 0.10)
                        border.color: Qt.rgba(page.toneColor.r, page.toneColor.g, page.toneColor.b, 0.35)
                    }
                }
                RowLayout {
                    anchors.fill: parent
                    spacing: 12
                    NuvIcon {
                        name: page.receipt ? page.receipt.statusIcon : "verified"
                        size: 32
                        color: page.toneColor
                    }
                    NuvLabel {
                        text: page.receipt ? page.receipt.statusText : ""
                        font.bold: true
                        font.pixelSize: 18
                        color: NuvTheme.surfaceText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            // Why the record ended, where the record cannot say (the second
            // authentication cancelled, or the workspace closed before it).
            NuvCard {
                objectName: "receiptNote"
                visible: page.receipt ? page.receipt.note.length > 0 : false
                Layout.fillWidth: true
                NuvLabel {
                    anchors.fill: parent
                    text: page.receipt ? page.receipt.note : ""
                    color: NuvTheme.surfaceText
                    wrapMode: Text.Wrap
                }
            }

            NuvCard {
                visible: page.receipt ? page.receipt.needsVerification : false
                Layout.fillWidth: true
                NuvLabel {
                    anchors.fill: parent
                    text: page.receipt ? page.receipt.warningText : ""
                    color: NuvTheme.surfaceText
                    wrapMode: Text.Wrap
                }
            }

            Repeater {
                model: page.receipt ? page.receipt.cards : []
                delegate: NuvCard {
                    id: card
                    required property var modelData
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 8
                        NuvLabel {
                            text: card.modelData.title
                            font.bold: true
                            font.pixelSize: 16
                            color: NuvTheme.surfaceText
                        }
                        Repeater {
                            model: card.modelData.rows
                            delegate: ColumnLayout {
                                id: row
                                required property var modelData
                                spacing: 2
                                Layout.fillWidth: true
                                NuvLabel {
                                    text: row.modelData.label
                                    font.pixelSize: 12
                                    color: NuvTheme.surfaceTextVariant
                                }
                                SelectableText {
                                    text: row.modelData.value
                                    font.family: row.modelData.label === "Arguments" ? "DejaVu Sans Mono" : Qt.application.font.family
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }

            NuvCard {
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8
                    NuvLabel {
                        text: "Relevant events"
                        font.bold: true
                        font.pixelSize: 16
                        color: NuvTheme.surfaceText
                    }
                    NuvLabel {
                        visible: page.receipt ? page.receipt.events.length === 0 : true
                        text: "No decoded events are available."
                        color: NuvTheme.surfaceTextVariant
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Repeater {
                        model: page.receipt ? page.receipt.events : []
                        delegate: ColumnLayout {
                            id: entry
                            required property var modelData
                            spacing: 2
                            Layout.fillWidth: true
                            NuvLabel {
                                text: entry.modelData.title
                                color: NuvTheme.surfaceText
                                font.pixelSize: 14
                            }
                            SelectableText {
                                text: entry.modelData.fields
                                font.pixelSize: 12
                                font.family: "DejaVu Sans Mono"
                                color: NuvTheme.surfaceTextVariant
                                Layout.fillWidth: true
                            }
                        }
                    }
                }
            }
        }
    }
}
