import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// AccountsScreen: one card per account; under an account whose phrase awaits
// backup, the phrase and its guarded copy.
NuvScaffold {
    id: page

    title: "Accounts"

    floatingActionButton: NuvFab {
        objectName: "addAccountButton"
        text: "Add Account"
        iconName: "plus"
        onClicked: if (page.screen) page.screen.addAccount()
    }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        spacing: 8
        // Room for the floating button under the last card.
        bottomMargin: 80
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: page.screen ? page.screen.accounts : []

        delegate: NuvCard {
            id: card

            required property var modelData
            readonly property string accountId: card.modelData.id
            readonly property bool active: card.modelData.active
            readonly property string phrase: card.modelData.pendingMnemonic

            width: ListView.view ? ListView.view.width : implicitWidth
            padding: 12
            // Two children (the tap area and the content): the size comes from the content.
            contentWidth: content.implicitWidth
            contentHeight: content.implicitHeight

            // Under the content, so that buttons and selectable text take
            // their own presses.
            MouseArea {
                anchors.fill: parent
                anchors.margins: -card.padding
                onClicked: if (page.screen) page.screen.selectAccount(card.accountId)
                onDoubleClicked: if (page.screen) page.screen.selectAccountAndGoBack(card.accountId)
            }

            RowLayout {
                id: content
                anchors.fill: parent
                spacing: 16

                Image {
                    source: "qrc:/assets/images/nuv_icon.png"
                    sourceSize.width: 64
                    sourceSize.height: 64
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    mipmap: true
                }

                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true

                    NuvLabel {
                        text: card.modelData.name
                        font.pixelSize: 16
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }

                    NuvTextEdit {
                        text: card.modelData.address
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.pixelSize: 12
                        color: NuvTheme.surfaceTextVariant
                        selectionColor: NuvTheme.primaryContainer
                        selectedTextColor: NuvTheme.surfaceText
                        Layout.fillWidth: true
                    }

                    Row {
                        spacing: 4
                        Layout.leftMargin: -6

                        NuvIconButton {
                            iconName: "copy"
                            iconSize: 18
                            toolTip: "Copy address"
                            implicitWidth: 36
                            implicitHeight: 36
                            onClicked: if (page.screen) page.screen.copyAddress(card.accountId)
                        }
                        NuvIconButton {
                            iconName: "qr"
                            iconSize: 18
                            toolTip: "Show address QR code"
                            implicitWidth: 36
                            implicitHeight: 36
                            onClicked: if (page.screen) page.screen.showAddressQr(card.accountId)
                        }
                        NuvIconButton {
                            visible: card.active
                            iconName: "visibility"
                            iconSize: 18
                            toolTip: "Show mnemonic (requires PIN/biometric)"
                            implicitWidth: 36
                            implicitHeight: 36
                            onClicked: if (page.screen) page.screen.revealMnemonic(card.accountId)
                        }
                        NuvIcon {
                            objectName: "activeMark"
                            visible: card.active
                            name: "check"
                            size: 18
                            color: NuvTheme.success
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        NuvIconButton {
                            iconName: "delete"
                            iconSize: 18
                            toolTip: "Delete account"
                            implicitWidth: 36
                            implicitHeight: 36
                            onClicked: if (page.screen) page.screen.deleteAccount(card.accountId)
                        }
                    }

                    ColumnLayout {
                        visible: card.phrase.length > 0
                        spacing: 6
                        Layout.fillWidth: true
                        Layout.topMargin: 4

                        NuvLabel {
                            text: "Mnemonic (save now, shown only once):"
                            font.pixelSize: 12
                            font.bold: true
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }

                        Rectangle {
                            radius: 6
                            color: "transparent"
                            border.color: NuvTheme.muted
                            implicitHeight: phraseText.implicitHeight + 16
                            Layout.fillWidth: true

                            NuvTextEdit {
                                id: phraseText
                                objectName: "mnemonicText"
                                x: 8
                                y: 8
                                width: parent.width - 16
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.RichText
                                text: card.phrase.length > 0
                                      ? "<div style=\"line-height:140%\">" + page.escaped(card.phrase) + "</div>" : ""
                                font.pixelSize: 12
                                color: NuvTheme.surfaceText
                                selectionColor: NuvTheme.primaryContainer
                                selectedTextColor: NuvTheme.surfaceText
                            }
                        }

                        BusyButton {
                            objectName: "copySeedPhraseButton"
                            text: "Copy seed phrase"
                            iconName: "copy"
                            flat: true
                            highlighted: false
                            font.pixelSize: 12
                            Layout.alignment: Qt.AlignRight
                            onClicked: if (page.screen) page.screen.copySeedPhrase(card.accountId)
                        }
                    }
                }
            }
        }
    }
}
