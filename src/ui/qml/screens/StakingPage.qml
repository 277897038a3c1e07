import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// Staking: the account's stake (bonded amount, nomination targets) and the
// actions (validator, amount, Bond & Nominate, Unbond).
NuvScaffold {
    id: page

    title: "Staking"

    readonly property var staking: page.screen
    readonly property bool hasAccount: staking ? staking.hasActiveAccount : false
    readonly property var nominations: staking ? staking.nominations : []
    readonly property var validators: staking ? staking.validators : []
    readonly property bool submitting: staking ? staking.submitting : false

    component SmallProgress: BusyIndicator {
        implicitWidth: 28
        implicitHeight: 28
        running: visible
    }

    component Chip: Rectangle {
        id: chip
        property string iconName
        property string text
        implicitWidth: chipRow.implicitWidth + 24
        implicitHeight: 32
        radius: 8
        color: NuvTheme.primaryContainer
        border.color: Qt.rgba(0, 0, 0, 0.08)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            NuvIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: chip.iconName
                size: 18
                color: NuvTheme.primary
            }
            NuvLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.text
                color: NuvTheme.surfaceText
            }
        }
    }

    component SelectableText: NuvTextEdit {
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        color: NuvTheme.surfaceText
        selectionColor: NuvTheme.primaryContainer
        selectedTextColor: NuvTheme.surfaceText
        font.pixelSize: 12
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

            // Status
            NuvCard {
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        NuvLabel {
                            text: "Active Stake"
                            font.bold: true
                            font.pixelSize: 18
                            Layout.fillWidth: true
                        }
                        SmallProgress { visible: page.staking ? page.staking.statusLoading : false }
                        NuvIconButton {
                            visible: !(page.staking ? page.staking.statusLoading : false)
                            iconName: "refresh"
                            toolTip: "Refresh staking status"
                            onClicked: page.staking.loadStakingStatus()
                        }
                    }

                    NuvLabel {
                        visible: !page.hasAccount
                        text: "No active account selected. Please select or create one first."
                        color: NuvTheme.danger
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    NuvLabel {
                        visible: page.hasAccount
                        text: page.staking ? page.staking.accountName : ""
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    SelectableText {
                        visible: page.hasAccount
                        text: page.staking ? page.staking.accountAddress : ""
                        color: NuvTheme.surfaceTextVariant
                        Layout.fillWidth: true
                    }

                    Flow {
                        visible: page.hasAccount
                        spacing: 8
                        Layout.fillWidth: true
                        Chip {
                            iconName: "lock"
                            text: page.staking ? page.staking.bondedText : ""
                        }
                        Chip {
                            iconName: "ballot"
                            text: page.staking ? page.staking.nominationsText : ""
                        }
                    }

                    NuvLabel {
                        objectName: "bondedNote"
                        visible: page.hasAccount && text.length > 0
                        text: page.staking ? page.staking.bondedNote : ""
                        color: NuvTheme.warning
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }

                    NuvLabel {
                        visible: page.hasAccount && page.nominations.length > 0
                        text: "Current validator targets"
                        font.bold: true
                        font.pixelSize: 12
                        Layout.topMargin: 4
                    }
                    Repeater {
                        model: page.hasAccount ? page.nominations : []
                        SelectableText {
                            text: modelData
                            Layout.fillWidth: true
                        }
                    }
                    NuvLabel {
                        objectName: "nominationsNote"
                        visible: page.hasAccount && text.length > 0
                        text: page.staking ? page.staking.nominationsNote : ""
                        color: NuvTheme.warning
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            // Actions
            NuvCard {
                Layout.fillWidth: true
                ColumnLayout {
                    id: controls
                    anchors.fill: parent
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        NuvLabel {
                            text: "Stake Actions"
                            font.bold: true
                            font.pixelSize: 18
                            Layout.fillWidth: true
                        }
                        SmallProgress { visible: page.staking ? page.staking.validatorsLoading : false }
                        NuvIconButton {
                            visible: !(page.staking ? page.staking.validatorsLoading : false)
                            iconName: "refresh"
                            toolTip: "Reload validators"
                            onClicked: page.staking.loadValidators()
                        }
                    }

                    NuvLabel {
                        text: "Validator"
                        font.pixelSize: 12
                        color: NuvTheme.surfaceTextVariant
                    }
                    NuvComboBox {
                        id: validatorBox
                        objectName: "validatorBox"
                        Layout.fillWidth: true
                        model: page.staking ? page.staking.validatorLabels : []
                        currentIndex: page.staking ? page.staking.selectedIndex : -1
                        displayText: currentIndex >= 0 ? currentText : ""
                        enabled: !(page.staking ? page.staking.validatorsLoading : false) && page.validators.length > 0
                        onActivated: function (index) { page.staking.selectValidator(index) }
                        delegate: NuvItemDelegate {
                            focusPolicy: Qt.StrongFocus
                            required property int index
                            required property string modelData
                            width: validatorBox.width
                            contentItem: NuvLabel {
                                text: modelData
                                elide: Text.ElideRight
                            }
                            highlighted: validatorBox.highlightedIndex === index
                        }
                    }
                    NuvLabel {
                        visible: page.validators.length === 0
                        text: (page.staking && page.staking.validatorsLoading) ? "Loading validators..."
                                                                          : "No validators loaded. Tap refresh to try again."
                        color: NuvTheme.warning
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    SelectableText {
                        visible: page.staking ? page.staking.selectedIndex >= 0 : false
                        text: page.staking ? page.staking.selectedValidator : ""
                        color: NuvTheme.muted
                        Layout.fillWidth: true
                    }

                    NuvTextField {
                        objectName: "stakeAmountField"
                        label: "Amount (NUVT)"
                        text: page.staking ? page.staking.amount : ""
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        Layout.fillWidth: true
                        onTextEdited: if (page.staking) page.staking.amount = text
                    }

                    GridLayout {
                        id: buttons
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        columns: controls.width >= 420 ? 2 : 1
                        columnSpacing: 12
                        rowSpacing: 8

                        BusyButton {
                            text: NuvTheme.buttonText("Bond & Nominate")
                            busyText: "Submitting..."
                            iconName: "lock"
                            busy: page.submitting
                            ready: page.staking ? page.staking.canBond : false
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            onClicked: page.staking.bondAndNominate()
                        }
                        BusyButton {
                            text: "Unbond"
                            busyText: "Submitting..."
                            iconName: "lockOpen"
                            busy: page.submitting
                            ready: page.hasAccount
                            highlighted: false
                            Material.background: NuvTheme.primaryContainer
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            onClicked: page.staking.unbond()
                        }
                    }
                }
            }
        }
    }
}
