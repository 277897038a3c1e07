import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// ProductionInformationScreen: the release, the network and its runtime's
// compatibility, the safety rules and the official links.
NuvScaffold {
    id: page

    readonly property var info: page.screen
    readonly property string loadState: info ? info.loadState : "loading"

    title: "Network & Release"

    actions: [
        NuvIconButton {
            objectName: "refreshNetworkButton"
            iconName: "refresh"
            toolTip: "Refresh network status"
            onClicked: if (page.info) page.info.refresh()
        }
    ]

    component Tinted: NuvCard {
        id: tinted
        property color tint: "transparent"
        property real tintOpacity: 0
        background: Rectangle {
            radius: NuvTheme.cardRadius
            color: Qt.tint(NuvTheme.card, Qt.rgba(tinted.tint.r, tinted.tint.g, tinted.tint.b, tinted.tintOpacity))
            border.color: Qt.rgba(0, 0, 0, 0.06)
        }
    }

    component CardText: NuvLabel {
        wrapMode: Text.Wrap
        color: NuvTheme.surfaceText
        Layout.fillWidth: true
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: cards.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: cards
            width: Math.min(scroller.width, 640)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            // Release identity
            NuvCard {
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 4
                    CardText { text: "Nuv Wallet · Phase 6B"; font.pointSize: 18; font.bold: true }
                    CardText { text: "Controlled Production Release" }
                    CardText { text: "Version 1.1.0+2" }
                    CardText { text: "Native token: NUVT · 18 decimals · SS58 prefix 42"; color: NuvTheme.surfaceTextVariant }
                }
            }

            // Network: progress, failure or the diagnostics
            NuvCard {
                objectName: "networkProgressCard"
                visible: page.loadState === "loading"
                Layout.fillWidth: true
                implicitHeight: 96
                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }

            Tinted {
                objectName: "networkFailureCard"
                visible: page.loadState === "failed"
                Layout.fillWidth: true
                tint: NuvTheme.danger
                tintOpacity: 0.08
                RowLayout {
                    anchors.fill: parent
                    spacing: 12
                    NuvIcon {
                        name: "cloudOff"
                        color: NuvTheme.danger
                        Layout.alignment: Qt.AlignTop
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        CardText { text: "Connection unavailable"; font.weight: Font.Medium }
                        CardText {
                            objectName: "failureText"
                            text: page.info ? page.info.failureText : ""
                            color: NuvTheme.surfaceTextVariant
                        }
                    }
                    NuvIconButton {
                        iconName: "refresh"
                        toolTip: "Refresh network status"
                        onClicked: if (page.info) page.info.refresh()
                    }
                }
            }

            NuvCard {
                objectName: "networkCard"
                visible: page.loadState === "done"
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 10

                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true
                        NuvIcon {
                            readonly property bool ok: page.info ? page.info.compatible : false
                            name: ok ? "verifiedUser" : "shieldCross"
                            color: ok ? NuvTheme.success : NuvTheme.danger
                        }
                        CardText {
                            objectName: "networkHeading"
                            text: page.info ? page.info.heading : ""
                            font.bold: true
                        }
                    }

                    Repeater {
                        model: page.info ? page.info.rows : []
                        delegate: ColumnLayout {
                            required property var modelData
                            spacing: 2
                            Layout.fillWidth: true
                            NuvLabel {
                                text: modelData.label
                                font.weight: Font.DemiBold
                                color: NuvTheme.surfaceText
                                Layout.fillWidth: true
                            }
                            NuvTextEdit {
                                text: modelData.value
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.WrapAnywhere
                                color: NuvTheme.surfaceTextVariant
                                selectionColor: NuvTheme.primaryContainer
                                selectedTextColor: NuvTheme.surfaceText
                                Layout.fillWidth: true
                            }
                        }
                    }

                    CardText {
                        objectName: "blockedNotice"
                        visible: text.length > 0
                        text: page.info ? page.info.blockedNotice : ""
                        font.bold: true
                    }
                }
            }

            // Safety
            Tinted {
                Layout.fillWidth: true
                tint: NuvTheme.warning
                tintOpacity: 0.10
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 4
                    CardText { text: "Safety"; font.bold: true }
                    CardText { text: "AI predictions may be incorrect." }
                    CardText { text: "Blockchain transactions are irreversible after finality." }
                    CardText { text: "Payouts and profits are not guaranteed." }
                    CardText { text: "Use only amounts you can afford to lose." }
                    CardText {
                        text: "Never share your recovery phrase, private key, PIN, or password. Nuv support will never ask for them."
                        font.bold: true
                    }
                    CardText {
                        text: "Download Nuv Wallet only from the official Nuv Projects website or a verified official app-store listing, and verify checksums."
                    }
                }
            }

            // Official links
            NuvCard {
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    CardText { text: "Official links"; font.bold: true; bottomPadding: 4 }
                    Repeater {
                        model: page.info ? page.info.links : []
                        delegate: NuvItemDelegate {
                            focusPolicy: Qt.StrongFocus
                            required property var modelData
                            required property int index
                            objectName: "link_" + index
                            Layout.fillWidth: true
                            leftPadding: 0
                            rightPadding: 4
                            onClicked: if (page.info) page.info.openLink(index)
                            contentItem: RowLayout {
                                spacing: 12
                                ColumnLayout {
                                    spacing: 0
                                    Layout.fillWidth: true
                                    NuvLabel { text: modelData.label; color: NuvTheme.surfaceText; Layout.fillWidth: true }
                                    NuvLabel {
                                        text: modelData.link
                                        color: NuvTheme.surfaceTextVariant
                                        font.pixelSize: 12
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                    }
                                }
                                NuvIcon { name: "openInNew"; color: NuvTheme.primary; size: 20 }
                            }
                        }
                    }
                }
            }
        }
    }
}
