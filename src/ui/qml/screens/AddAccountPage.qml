import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// AddAccountScreen: a name, then a new phrase made in the background or an
// imported one.
NuvScaffold {
    id: page

    readonly property bool importExisting: page.screen ? page.screen.importExisting : false
    readonly property bool saving: page.screen ? page.screen.saving : false

    title: "Create Account"
    initialFocus: nameField

    function submit() {
        if (page.screen && !page.saving) page.screen.create()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: card.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        NuvCard {
            id: card
            width: Math.min(scroller.width, 560)
            anchors.horizontalCenter: parent.horizontalCenter

            ColumnLayout {
                anchors.fill: parent
                spacing: 12

                NuvTextField {
                    id: nameField
                    objectName: "nameField"
                    label: "Account Name"
                    text: page.screen ? page.screen.name : ""
                    focus: true
                    Layout.fillWidth: true
                    onTextEdited: if (page.screen) page.screen.name = text
                    onAccepted: page.submit()
                }

                NuvLabel {
                    text: "Create Account"
                    font.pixelSize: 16
                    font.bold: true
                    Layout.topMargin: 4
                    Layout.fillWidth: true
                }

                NuvLabel {
                    text: "Choose how to create this account:\n- Create new mnemonic (default)\n- Import existing mnemonic"
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                // The switch with its title and subtitle (anchored: inside the
                // column a RowLayout placed the switch below its own row).
                Item {
                    implicitHeight: Math.max(switchTexts.implicitHeight, importSwitch.implicitHeight)
                    Layout.fillWidth: true

                    ColumnLayout {
                        id: switchTexts
                        spacing: 2
                        anchors.left: parent.left
                        anchors.right: importSwitch.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        NuvLabel {
                            text: "Import existing mnemonic"
                            font.pixelSize: 16
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                        NuvLabel {
                            text: "Off: create new mnemonic in background\nOn: use an existing seed phrase"
                            font.pixelSize: 12
                            color: NuvTheme.surfaceTextVariant
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }

                    NuvSwitch {
                        id: importSwitch
                        objectName: "importSwitch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: page.importExisting
                        onToggled: {
                            if (page.screen) page.screen.importExisting = checked
                            checked = Qt.binding(function () { return page.importExisting })
                        }
                    }
                }

                NuvLabel {
                    visible: page.importExisting
                    text: "Paste your existing 12/24-word mnemonic here."
                    font.bold: true
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                NuvLabel {
                    // The field's label, above it once the field holds text.
                    visible: page.importExisting && phraseField.length > 0
                    text: "12/24-word mnemonic"
                    font.pixelSize: 12
                    color: phraseField.activeFocus ? phraseField.Material.accentColor : NuvTheme.fieldLabel
                }

                NuvTextArea {
                    id: phraseField
                    objectName: "mnemonicField"
                    visible: page.importExisting
                    placeholderText: "12/24-word mnemonic"
                    placeholderTextColor: NuvTheme.fieldLabel
                    text: page.screen ? page.screen.mnemonic : ""
                    wrapMode: TextEdit.Wrap
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                    // Two to four lines high.
                    readonly property real lineSize: phraseField.font.pixelSize * 1.45
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(Math.max(phraseField.contentHeight, 2 * lineSize), 4 * lineSize)
                                            + phraseField.topPadding + phraseField.bottomPadding
                    onTextChanged: if (page.screen && page.screen.mnemonic !== text) page.screen.mnemonic = text
                    // A phrase is one line: Enter creates the account, as in
                    // the name field (Shift+Enter still breaks the line).
                    Keys.onReturnPressed: function (event) {
                        if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                        page.submit()
                    }
                    Keys.onEnterPressed: function (event) { page.submit() }
                    KeyNavigation.priority: KeyNavigation.BeforeItem
                    KeyNavigation.tab: createButton
                    KeyNavigation.backtab: importSwitch
                }

                NuvLabel {
                    visible: !page.importExisting
                    text: "A new mnemonic will be generated in the background when you create this account.\n\nOn the Accounts screen, you will see the mnemonic under your new account to save it. After that, it will not be displayed again."
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                BusyButton {
                    id: createButton
                    objectName: "createButton"
                    text: "Create Account"
                    busyText: "Saving..."
                    iconName: "check"
                    busy: page.saving
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    onClicked: page.submit()
                }
            }
        }
    }
}
