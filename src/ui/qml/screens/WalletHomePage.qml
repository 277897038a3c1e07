import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// WalletHomeScreen: connection, the active account with its balance, the
// AI Predictions and Release tiles, its newest activity, device login and the
// PIN change; the menu opens the other screens.
NuvScaffold {
    id: page

    readonly property var home: page.screen

    // A card that is one tappable row: icon, title and subtitle, a chevron
    // where it opens a screen. Reached by Tab; Enter or Space presses it.
    component HomeTile: NuvCard {
        id: tile
        property string tileName
        property string iconName
        property string title
        property string subtitle
        property bool opensScreen: true
        signal tapped()

        padding: 0
        Layout.fillWidth: true
        NuvItemDelegate {
            focusPolicy: Qt.StrongFocus
            objectName: tile.tileName
            width: parent.width
            padding: 16
            onClicked: tile.tapped()
            contentItem: RowLayout {
                spacing: 12
                NuvIcon {
                    name: tile.iconName
                    size: 22
                    color: NuvTheme.surfaceTextVariant
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    NuvLabel {
                        text: tile.title
                        font.pixelSize: 16
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    NuvLabel {
                        text: tile.subtitle
                        font.pixelSize: 12
                        color: NuvTheme.surfaceTextVariant
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                NuvIcon {
                    visible: tile.opensScreen
                    name: "chevron_right"
                    size: 20
                    color: NuvTheme.surfaceTextVariant
                }
            }
        }
    }

    function toneColor(tone) {
        switch (tone) {
        case "danger": return NuvTheme.danger
        case "success": return NuvTheme.success
        case "warning": return NuvTheme.warning
        case "info": return NuvTheme.info
        default: return NuvTheme.muted
        }
    }

    title: "Nuv Wallet"

    actions: [
        NuvIconButton {
            objectName: "refreshBalanceButton"
            iconName: "refresh"
            toolTip: "Refresh balance"
            enabled: page.home ? !page.home.balanceLoading : false
            onClicked: if (page.home) page.home.refreshBalance()
        },
        NuvIconButton {
            id: menuButton
            objectName: "actionsMenuButton"
            iconName: "more"
            toolTip: "Wallet actions"
            onClicked: actionsMenu.open()

            NuvMenu {
                id: actionsMenu
                objectName: "actionsMenu"
                y: menuButton.height
                x: menuButton.width - width

                Instantiator {
                    model: page.home ? page.home.actionItems : []
                    delegate: NuvMenuItem {
                        required property var modelData
                        text: NuvTheme.buttonText(modelData.label)
                        onTriggered: if (page.home) page.home.chooseAction(modelData.value)
                    }
                    onObjectAdded: function (index, object) { actionsMenu.insertItem(index, object) }
                    onObjectRemoved: function (index, object) { actionsMenu.removeItem(object) }
                }
            }
        }
    ]

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(scroller.width, 720)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            // 1. Connection line.
            NuvCard {
                padding: 10
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    spacing: 8
                    NuvIcon {
                        name: "link"
                        size: 20
                        color: page.toneColor(page.home ? page.home.connectionTone : "muted")
                    }
                    NuvLabel {
                        objectName: "connectionText"
                        text: page.home ? page.home.connectionText : ""
                        font.bold: true
                        color: page.toneColor(page.home ? page.home.connectionTone : "muted")
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            // 2. Account card.
            NuvCard {
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    spacing: 16

                    Image {
                        source: "qrc:/assets/images/nuv_icon.png"
                        sourceSize.width: 80
                        sourceSize.height: 80
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        Layout.alignment: Qt.AlignTop
                        mipmap: true
                    }

                    ColumnLayout {
                        spacing: 4
                        Layout.fillWidth: true

                        NuvLabel {
                            objectName: "accountName"
                            text: page.home ? page.home.accountName : ""
                            font.bold: true
                            font.pixelSize: 16
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }

                        NuvLabel {
                            visible: page.home ? !page.home.hasAccount : true
                            text: "-"
                        }

                        RowLayout {
                            visible: page.home ? page.home.hasAccount : false
                            spacing: 0
                            Layout.fillWidth: true

                            NuvTextEdit {
                                objectName: "accountAddress"
                                text: page.home && page.home.hasAccount ? page.home.accountAddress : ""
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.WrapAnywhere
                                font.pixelSize: 13
                                color: NuvTheme.surfaceTextVariant
                                selectionColor: NuvTheme.primaryContainer
                                selectedTextColor: NuvTheme.surfaceText
                                Layout.fillWidth: true
                            }
                            NuvIconButton {
                                iconName: "copy"
                                iconSize: 20
                                toolTip: "Copy address"
                                onClicked: if (page.home) page.home.copyAddress()
                            }
                            NuvIconButton {
                                iconName: "qr"
                                iconSize: 20
                                toolTip: "Show address QR code"
                                onClicked: if (page.home) page.home.showAddressQr()
                            }
                        }

                        RowLayout {
                            spacing: 8
                            Layout.fillWidth: true
                            NuvLabel {
                                objectName: "balanceText"
                                text: page.home ? page.home.balanceText : ""
                                font.pixelSize: 18
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            BusyIndicator {
                                visible: page.home ? page.home.balanceLoading : false
                                running: visible
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 20
                            }
                        }

                        NuvLabel {
                            objectName: "balanceNote"
                            visible: text.length > 0
                            text: page.home ? page.home.balanceNote : ""
                            color: NuvTheme.warning
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            // 3. AI predictions.
            HomeTile {
                tileName: "aiPredictionsTile"
                iconName: "insights"
                title: "AI Predictions"
                subtitle: "Phase 6B participant markets, positions, settlement, and claims"
                onTapped: if (page.home) page.home.openAiPredictions()
            }

            // 4. Network and release information.
            HomeTile {
                tileName: "releaseTile"
                iconName: "verifiedUser"
                title: "Phase 6B · Controlled Production Release"
                subtitle: "Network identity, compatibility, safety, support, and version"
                onTapped: if (page.home) page.home.openProductionInformation()
            }

            // 5. Activity history.
            NuvCard {
                objectName: "historyCard"
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        NuvLabel {
                            text: "Activity History"
                            font.bold: true
                            font.pixelSize: 16
                            Layout.fillWidth: true
                        }
                        BusyIndicator {
                            visible: page.home ? page.home.historyLoading : false
                            running: visible
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                        }
                        NuvIconButton {
                            objectName: "refreshHistoryButton"
                            visible: page.home ? !page.home.historyLoading : true
                            iconName: "refresh"
                            iconSize: 20
                            toolTip: "Refresh history"
                            enabled: page.home ? page.home.canRefreshHistory : false
                            onClicked: if (page.home) page.home.refreshHistory()
                        }
                    }

                    NuvLabel {
                        visible: text.length > 0
                        text: page.home ? page.home.historyError : ""
                        color: NuvTheme.warning
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    Repeater {
                        model: page.home ? page.home.historyRows : []
                        delegate: RowLayout {
                            required property var modelData
                            spacing: 12
                            Layout.fillWidth: true

                            NuvIcon {
                                name: modelData.icon
                                size: 22
                                color: page.toneColor(modelData.tone)
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 2
                            }
                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                NuvLabel {
                                    text: modelData.label
                                    font.bold: true
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                NuvTextEdit {
                                    visible: modelData.counterparty.length > 0
                                    text: modelData.counterparty
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.WrapAnywhere
                                    font.pixelSize: 11
                                    color: NuvTheme.muted
                                    selectionColor: NuvTheme.primaryContainer
                                    Layout.fillWidth: true
                                }
                                NuvLabel {
                                    text: modelData.status
                                    font.pixelSize: 11
                                    color: NuvTheme.muted
                                }
                            }
                            NuvLabel {
                                text: modelData.amount
                                font.bold: true
                                color: page.toneColor(modelData.tone)
                                Layout.alignment: Qt.AlignTop
                            }
                        }
                    }

                    NuvLabel {
                        visible: text.length > 0
                        text: page.home ? page.home.historyPlaceholder : ""
                        color: NuvTheme.muted
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            // 6. Device login.
            NuvCard {
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    spacing: 12
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        NuvLabel {
                            text: "Biometric / device login"
                            font.pixelSize: 16
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        NuvLabel {
                            text: page.home ? page.home.biometricSubtitle : ""
                            font.pixelSize: 12
                            color: NuvTheme.surfaceTextVariant
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    NuvSwitch {
                        objectName: "biometricSwitch"
                        checked: page.home ? page.home.biometricSwitchOn : false
                        enabled: page.home ? page.home.biometricSwitchEnabled : false
                        onToggled: {
                            if (page.home) page.home.setBiometricLogin(checked)
                            checked = Qt.binding(function () { return page.home ? page.home.biometricSwitchOn : false })
                        }
                    }
                }
            }

            // 7. Change PIN.
            HomeTile {
                tileName: "changePinTile"
                iconName: "lock"
                title: "Change PIN"
                subtitle: "Use a unique 6–12 digit wallet PIN."
                opensScreen: false
                onTapped: if (page.home) page.home.changePin()
            }
        }
    }
}
