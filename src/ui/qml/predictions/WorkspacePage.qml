import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import NuvWallet

// Phase6bWorkspaceScreen: the risk notice, the refresh's progress and banner,
// then the seven tabs, the compatibility view or the empty state.
NuvScaffold {
    id: page

    readonly property var ws: page.screen
    readonly property bool loaded: page.ws ? page.ws.dataLoaded : false
    readonly property var overview: page.ws && page.loaded ? page.ws.overview : ({})
    readonly property var models: page.ws && page.loaded ? page.ws.models : ({})
    readonly property var predictions: page.ws && page.loaded ? page.ws.predictions : ({})
    readonly property var markets: page.ws && page.loaded ? page.ws.markets : ({})
    readonly property var positions: page.ws && page.loaded ? page.ws.positions : ({})
    readonly property var claims: page.ws && page.loaded ? page.ws.claims : ({})
    readonly property var diagnostics: page.ws && page.loaded ? page.ws.diagnostics : ({})

    function refresh() {
        if (page.ws) page.ws.refresh()
    }

    title: "AI Predictions"

    actions: [
        NuvIconButton {
            objectName: "refreshChainStateButton"
            iconName: "refresh"
            toolTip: "Refresh chain state"
            enabled: page.ws ? page.ws.canRefresh : false
            onClicked: page.refresh()
        }
    ]

    Connections {
        target: page.ws
        ignoreUnknownSignals: true
        function onModelSearchCleared() { searchField.text = "" }
        function onFocusDropRequested() { page.forceActiveFocus(Qt.OtherFocusReason) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        SectionTabBar {
            id: tabBar
            objectName: "workspaceTabStrip"
            visible: page.loaded
            sections: page.ws ? page.ws.sections : []
            Layout.fillWidth: true
        }

        ParticipantRiskBanner {
            Layout.fillWidth: true
        }

        ProgressBar {
            objectName: "workspaceProgress"
            visible: page.ws ? page.ws.loading : true
            indeterminate: true
            Layout.fillWidth: true
        }

        SubmissionProgress {
            objectName: "submissionProgress"
            submission: page.ws ? page.ws.submission : ({})
            Layout.fillWidth: true
        }

        NoticeBanner {
            name: "workspaceBanner"
            visible: text.length > 0
            text: page.ws ? page.ws.bannerMessage : ""
            tone: "danger"
            buttonText: "Refresh"
            Layout.fillWidth: true
            onClicked: page.refresh()
        }

        NoticeBanner {
            name: "sessionBlock"
            visible: text.length > 0
            text: page.ws ? page.ws.sessionBlockReason : ""
            tone: "warning"
            Layout.fillWidth: true
        }

        NoticeBanner {
            name: "sessionLine"
            visible: text.length > 0
            text: page.ws ? page.ws.sessionLine : ""
            tone: "info"
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // No diagnostics: nothing is known of the runtime.
            PullList {
                anchors.fill: parent
                visible: page.ws ? !page.ws.hasDiagnostics : true
                onPulled: page.refresh()
                EmptyState {
                    objectName: "runtimeUnavailable"
                    icon: page.ws ? page.ws.emptyIcon : "sync"
                    title: page.ws ? page.ws.emptyTitle : "Loading the runtime state"
                    message: page.ws ? page.ws.emptyMessage : ""
                    Layout.fillWidth: true
                }
            }

            // Diagnostics without data: the gate's view.
            PullList {
                id: compatibilityList
                objectName: "compatibilityView"
                anchors.fill: parent
                visible: page.ws ? page.ws.hasDiagnostics && !page.loaded : false
                readonly property var view: page.ws ? page.ws.compatibilityView : ({})
                onPulled: page.refresh()
                InfoCard {
                    title: compatibilityList.view.title !== undefined ? compatibilityList.view.title : ""
                    rows: compatibilityList.view.rows !== undefined ? compatibilityList.view.rows : []
                    Layout.fillWidth: true
                }
                NuvCard {
                    Layout.fillWidth: true
                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 10
                        NuvLabel {
                            text: compatibilityList.view.explanation !== undefined ? compatibilityList.view.explanation : ""
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        NuvLabel {
                            visible: text.length > 0
                            text: compatibilityList.view.legacyNote !== undefined ? compatibilityList.view.legacyNote : ""
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            StackLayout {
                anchors.fill: parent
                visible: page.loaded
                currentIndex: tabBar.currentIndex

                // --- Overview ----------------------------------------------------
                PullList {
                    objectName: "overviewTab"
                    onPulled: page.refresh()
                    CompatibilityCard {
                        card: page.overview.compatibility !== undefined ? page.overview.compatibility : ({ compatible: false, title: "", subtitle: "" })
                        Layout.fillWidth: true
                    }
                    InfoCard {
                        title: "Live NUV runtime"
                        rows: page.overview.runtimeRows !== undefined ? page.overview.runtimeRows : []
                        Layout.fillWidth: true
                    }
                    InfoCard {
                        title: "Phase 6B chain configuration"
                        rows: page.overview.configurationRows !== undefined ? page.overview.configurationRows : []
                        Layout.fillWidth: true
                    }
                    NuvCard {
                        visible: page.overview.latestRecord !== undefined
                        padding: 0
                        Layout.fillWidth: true
                        NuvItemDelegate {
                            focusPolicy: Qt.StrongFocus
                            objectName: "latestReceipt"
                            width: parent.width
                            padding: 14
                            onClicked: if (page.ws) page.ws.openLatestReceipt()
                            contentItem: RowLayout {
                                spacing: 12
                                NuvIcon { name: "receipt"; size: 24; color: NuvTheme.surfaceTextVariant }
                                ColumnLayout {
                                    spacing: 2
                                    Layout.fillWidth: true
                                    NuvLabel {
                                        text: page.overview.latestRecord !== undefined ? page.overview.latestRecord.title : ""
                                        font.pixelSize: 15
                                        font.weight: Font.Medium
                                        Layout.fillWidth: true
                                    }
                                    NuvLabel {
                                        text: page.overview.latestRecord !== undefined ? page.overview.latestRecord.subtitle : ""
                                        font.pixelSize: 13
                                        color: NuvTheme.surfaceTextVariant
                                        wrapMode: Text.Wrap
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                        }
                    }
                }

                // --- Models ------------------------------------------------------
                PullList {
                    objectName: "modelsTab"
                    onPulled: page.refresh()
                    NuvCard {
                        padding: 8
                        Layout.fillWidth: true
                        RowLayout {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            spacing: 8
                            NuvIcon { name: "search"; size: 22; color: NuvTheme.surfaceTextVariant; Layout.leftMargin: 4 }
                            NuvTextField {
                                id: searchField
                                objectName: "modelSearch"
                                label: "Search model ID, owner, or metadata reference"
                                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                Layout.fillWidth: true
                                onTextEdited: if (page.ws) page.ws.setModelSearchText(text)
                            }
                        }
                    }
                    Flow {
                        spacing: 8
                        Layout.fillWidth: true
                        Repeater {
                            model: page.models.filters !== undefined ? page.models.filters : []
                            delegate: FilterChip {
                                required property var modelData
                                objectName: "filter" + modelData.text
                                text: modelData.text
                                selected: modelData.selected
                                onClicked: if (page.ws) page.ws.setModelStatusFilter(modelData.text)
                            }
                        }
                    }
                    PageNotice {
                        name: "models"
                        notice: page.models.notice !== undefined ? page.models.notice : ({})
                        Layout.fillWidth: true
                        onPrevious: if (page.ws) page.ws.previousPage("models")
                        onNext: if (page.ws) page.ws.nextPage("models")
                    }
                    CardColumn {
                        Layout.fillWidth: true
                        model: page.models.models !== undefined ? page.models.models : []
                        delegate: NuvCard {
                            required property var modelData
                            padding: 0
                            width: parent ? parent.width : 0
                            NuvItemDelegate {
                                focusPolicy: Qt.StrongFocus
                                objectName: "model" + modelData.id
                                width: parent.width
                                padding: 12
                                onClicked: if (page.ws) page.ws.openModel(modelData.index)
                                contentItem: RowLayout {
                                    spacing: 12
                                    Avatar { text: modelData.id; Layout.alignment: Qt.AlignTop }
                                    ColumnLayout {
                                        spacing: 4
                                        Layout.fillWidth: true
                                        Flow {
                                            spacing: 8
                                            Layout.fillWidth: true
                                            NuvLabel {
                                                id: modelTitle
                                                text: modelData.title
                                                font.pixelSize: 15
                                                font.weight: Font.Medium
                                                wrapMode: Text.Wrap
                                                width: Math.min(Math.ceil(modelTitleWidth.advanceWidth) + 1, parent.width)
                                                TextMetrics { id: modelTitleWidth; font: modelTitle.font; text: modelTitle.text }
                                            }
                                            StatusChip { chip: modelData.chip }
                                        }
                                        NuvLabel {
                                            text: modelData.owner + "\n" + modelData.activity
                                            font.pixelSize: 13
                                            color: NuvTheme.surfaceTextVariant
                                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                            Layout.fillWidth: true
                                        }
                                    }
                                    NuvIcon { name: "chevron_right"; size: 20; color: NuvTheme.surfaceTextVariant }
                                }
                            }
                        }
                    }
                    EmptyState {
                        visible: page.models.empty === true
                        icon: "memory"
                        title: page.models.emptyState !== undefined ? page.models.emptyState.title : ""
                        message: page.models.emptyState !== undefined ? page.models.emptyState.message : ""
                        Layout.fillWidth: true
                    }
                }

                // --- Predictions -------------------------------------------------
                PullList {
                    objectName: "predictionsTab"
                    onPulled: page.refresh()
                    PageNotice {
                        name: "predictions"
                        notice: page.predictions.notice !== undefined ? page.predictions.notice : ({})
                        Layout.fillWidth: true
                        onPrevious: if (page.ws) page.ws.previousPage("predictions")
                        onNext: if (page.ws) page.ws.nextPage("predictions")
                    }
                    EmptyState {
                        visible: page.predictions.empty === true
                        icon: "insights"
                        title: page.predictions.emptyState !== undefined ? page.predictions.emptyState.title : ""
                        message: page.predictions.emptyState !== undefined ? page.predictions.emptyState.message : ""
                        Layout.fillWidth: true
                    }
                    CardColumn {
                        Layout.fillWidth: true
                        model: page.predictions.predictions !== undefined ? page.predictions.predictions : []
                        delegate: ExpandableCard {
                            required property var modelData
                            name: "prediction" + modelData.id
                            avatar: modelData.id
                            title: modelData.title
                            chip: modelData.chip
                            subtitle: modelData.subtitle
                            width: parent ? parent.width : 0
                            InfoRows { rows: modelData.rows; Layout.fillWidth: true }
                        }
                    }
                }

                // --- Markets -----------------------------------------------------
                PullList {
                    objectName: "marketsTab"
                    onPulled: page.refresh()
                    PageNotice {
                        name: "markets"
                        notice: page.markets.notice !== undefined ? page.markets.notice : ({})
                        Layout.fillWidth: true
                        onPrevious: if (page.ws) page.ws.previousPage("markets")
                        onNext: if (page.ws) page.ws.nextPage("markets")
                    }
                    EmptyState {
                        visible: page.markets.empty === true
                        icon: "candlestick_chart"
                        title: page.markets.emptyState !== undefined ? page.markets.emptyState.title : ""
                        message: page.markets.emptyState !== undefined ? page.markets.emptyState.message : ""
                        Layout.fillWidth: true
                    }
                    CardColumn {
                        Layout.fillWidth: true
                        model: page.markets.markets !== undefined ? page.markets.markets : []
                        delegate: ExpandableCard {
                            required property var modelData
                            name: "market" + modelData.tokenId
                            avatar: modelData.tokenId
                            title: modelData.title
                            chip: modelData.chip
                            subtitle: modelData.subtitle
                            width: parent ? parent.width : 0
                            InfoRows { rows: modelData.rows; Layout.fillWidth: true }
                            Flow {
                                spacing: 8
                                Layout.fillWidth: true
                                // A disabled one says why in its tooltip.
                                DisabledReason {
                                    reason: modelData.stakeYesReason
                                    NuvButton {
                                        objectName: "stakeYes" + modelData.tokenId
                                        text: modelData.stakeYesText
                                        highlighted: true
                                        enabled: modelData.stakeYesEnabled
                                        Accessible.description: modelData.stakeYesReason
                                        onClicked: if (page.ws) page.ws.stake(modelData.tokenId, "Yes")
                                    }
                                }
                                DisabledReason {
                                    reason: modelData.stakeNoReason
                                    TonalButton {
                                        objectName: "stakeNo" + modelData.tokenId
                                        text: modelData.stakeNoText
                                        enabled: modelData.stakeNoEnabled
                                        Accessible.description: modelData.stakeNoReason
                                        onClicked: if (page.ws) page.ws.stake(modelData.tokenId, "No")
                                    }
                                }
                                DisabledReason {
                                    reason: modelData.unstakeReason
                                    OutlinedButton {
                                        objectName: "unstake" + modelData.tokenId
                                        text: "Unstake"
                                        enabled: modelData.unstakeEnabled
                                        Accessible.description: modelData.unstakeReason
                                        onClicked: if (page.ws) page.ws.unstake(modelData.tokenId)
                                    }
                                }
                                OutlinedButton {
                                    objectName: "claimPayout" + modelData.tokenId
                                    visible: modelData.claimShown
                                    text: "Claim payout"
                                    onClicked: if (page.ws) page.ws.claim(modelData.tokenId)
                                }
                                OutlinedButton {
                                    visible: modelData.adminFinalizeShown
                                    text: "Admin finalize outcome"
                                    onClicked: if (page.ws) page.ws.adminFinalize(modelData.tokenId)
                                }
                            }
                            // What a stake reads before any authentication, while it reads.
                            RowLayout {
                                visible: modelData.activity.length > 0
                                spacing: 8
                                Layout.fillWidth: true
                                BusyIndicator {
                                    running: parent.visible
                                    Layout.preferredWidth: 24
                                    Layout.preferredHeight: 24
                                }
                                NuvLabel {
                                    objectName: "marketActivity" + modelData.tokenId
                                    text: modelData.activity
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }

                // --- My Positions ------------------------------------------------
                PullList {
                    objectName: "positionsTab"
                    onPulled: page.refresh()
                    PageNotice {
                        name: "positions"
                        notice: page.positions.notice !== undefined ? page.positions.notice : ({})
                        Layout.fillWidth: true
                        onPrevious: if (page.ws) page.ws.previousPage("positions")
                        onNext: if (page.ws) page.ws.nextPage("positions")
                    }
                    NuvCard {
                        Layout.fillWidth: true
                        RowLayout {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            spacing: 12
                            NuvIcon { name: "sync"; size: 24; color: NuvTheme.surfaceTextVariant }
                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                NuvLabel {
                                    text: "Reconcile from chain"
                                    font.pixelSize: 15
                                    font.weight: Font.Medium
                                    Layout.fillWidth: true
                                }
                                NuvLabel {
                                    text: page.positions.reconcileSubtitle !== undefined ? page.positions.reconcileSubtitle : ""
                                    font.pixelSize: 13
                                    color: NuvTheme.surfaceTextVariant
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                            TonalButton {
                                objectName: "reconcileButton"
                                text: "Reconcile"
                                onClicked: page.refresh()
                            }
                        }
                    }
                    EmptyState {
                        visible: page.positions.empty === true
                        icon: "account_balance_wallet"
                        title: page.positions.emptyState !== undefined ? page.positions.emptyState.title : ""
                        message: page.positions.emptyState !== undefined ? page.positions.emptyState.message : ""
                        Layout.fillWidth: true
                    }
                    CardColumn {
                        Layout.fillWidth: true
                        model: page.positions.positions !== undefined ? page.positions.positions : []
                        delegate: NuvCard {
                            required property var modelData
                            width: parent ? parent.width : 0
                            RowLayout {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                spacing: 12
                                StatusChip { chip: modelData.chip; Layout.alignment: Qt.AlignTop }
                                ColumnLayout {
                                    spacing: 2
                                    Layout.fillWidth: true
                                    NuvLabel {
                                        text: modelData.title
                                        font.pixelSize: 15
                                        font.weight: Font.Medium
                                        Layout.fillWidth: true
                                    }
                                    NuvLabel {
                                        text: modelData.subtitle
                                        font.pixelSize: 13
                                        color: NuvTheme.surfaceTextVariant
                                        wrapMode: Text.Wrap
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                        }
                    }
                }

                // --- Claims ------------------------------------------------------
                PullList {
                    objectName: "claimsTab"
                    onPulled: page.refresh()
                    EmptyState {
                        visible: page.claims.empty === true
                        icon: "redeem"
                        title: page.claims.emptyState !== undefined ? page.claims.emptyState.title : ""
                        message: page.claims.emptyState !== undefined ? page.claims.emptyState.message : ""
                        Layout.fillWidth: true
                    }
                    // Over a list that may lack payouts of the positions
                    // page: which markets were looked at, what to page.
                    NuvCard {
                        visible: coverage.text.length > 0
                        Layout.fillWidth: true
                        NuvLabel {
                            id: coverage
                            objectName: "claimsCoverage"
                            anchors.left: parent.left
                            anchors.right: parent.right
                            text: page.claims.coverage !== undefined ? page.claims.coverage : ""
                            font.pixelSize: 13
                            color: NuvTheme.surfaceTextVariant
                            wrapMode: Text.Wrap
                        }
                    }
                    CardColumn {
                        Layout.fillWidth: true
                        model: page.claims.claims !== undefined ? page.claims.claims : []
                        delegate: NuvCard {
                            required property var modelData
                            width: parent ? parent.width : 0
                            RowLayout {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                spacing: 12
                                NuvIcon {
                                    name: modelData.icon
                                    size: 24
                                    color: modelData.claimed ? NuvTheme.success : NuvTheme.primary
                                    Layout.alignment: Qt.AlignTop
                                }
                                ColumnLayout {
                                    spacing: 2
                                    Layout.fillWidth: true
                                    NuvLabel {
                                        text: modelData.title
                                        font.pixelSize: 15
                                        font.weight: Font.Medium
                                        Layout.fillWidth: true
                                    }
                                    NuvLabel {
                                        text: modelData.subtitle
                                        font.pixelSize: 13
                                        color: NuvTheme.surfaceTextVariant
                                        wrapMode: Text.Wrap
                                        Layout.fillWidth: true
                                    }
                                }
                                StatusChip { visible: modelData.claimed; chip: modelData.chip }
                                NuvButton {
                                    objectName: "claim" + modelData.tokenId
                                    visible: !modelData.claimed
                                    text: "Claim"
                                    highlighted: true
                                    onClicked: if (page.ws) page.ws.claim(modelData.tokenId)
                                }
                            }
                        }
                    }
                }

                // --- Diagnostics -------------------------------------------------
                PullList {
                    objectName: "diagnosticsTab"
                    // On a card: the outlined button's text needs the card's
                    // surface behind it to be read.
                    NuvCard {
                        padding: 10
                        Layout.fillWidth: true
                    Flow {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 8
                        BusyButton {
                            objectName: "copyDiagnostics"
                            text: "Copy diagnostics"
                            iconName: "copy"
                            onClicked: if (page.ws) page.ws.copyDiagnostics()
                        }
                        OutlinedButton {
                            objectName: "refreshMetadata"
                            text: "Refresh metadata"
                            iconName: "refresh"
                            onClicked: page.refresh()
                        }
                    }
                    }
                    InfoCard {
                        title: "Runtime fingerprint"
                        rows: page.diagnostics.fingerprintRows !== undefined ? page.diagnostics.fingerprintRows : []
                        Layout.fillWidth: true
                    }
                    InfoCard {
                        title: "Discovered calls and indices"
                        rows: page.diagnostics.callRows !== undefined ? page.diagnostics.callRows : []
                        Layout.fillWidth: true
                    }
                    InfoCard {
                        title: "Discovered storage"
                        rows: page.diagnostics.storageRows !== undefined ? page.diagnostics.storageRows : []
                        Layout.fillWidth: true
                    }
                    InfoCard {
                        visible: page.diagnostics.reconciliationRows !== undefined
                        title: "Finalized history reconciliation"
                        rows: page.diagnostics.reconciliationRows !== undefined ? page.diagnostics.reconciliationRows : []
                        Layout.fillWidth: true
                    }
                    // The tiles are made anew on every change of the workspace
                    // (Verify sets and clears its flag).
                    CardColumn {
                        Layout.fillWidth: true
                        model: page.diagnostics.tiles !== undefined ? page.diagnostics.tiles : []
                        delegate: NuvCard {
                            required property var modelData
                            width: parent ? parent.width : 0
                            RowLayout {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                spacing: 12
                                NuvIcon { name: "manage_search"; size: 24; color: NuvTheme.surfaceTextVariant; Layout.alignment: Qt.AlignTop }
                                ColumnLayout {
                                    spacing: 2
                                    Layout.fillWidth: true
                                    NuvLabel {
                                        text: modelData.title
                                        font.pixelSize: 15
                                        font.weight: Font.Medium
                                        wrapMode: Text.Wrap
                                        Layout.fillWidth: true
                                    }
                                    NuvLabel {
                                        text: modelData.subtitle
                                        font.pixelSize: 13
                                        color: NuvTheme.surfaceTextVariant
                                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                        Layout.fillWidth: true
                                    }
                                }
                                TonalButton {
                                    text: "Verify"
                                    enabled: modelData.verifyEnabled
                                    onClicked: if (page.ws) page.ws.verify(modelData.recordId)
                                }
                            }
                        }
                    }
                    ExpandableCard {
                        name: "technicalJson"
                        title: "Technical JSON"
                        Layout.fillWidth: true
                        NuvTextEdit {
                            objectName: "diagnosticsJson"
                            text: page.diagnostics.json !== undefined ? page.diagnostics.json : ""
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                            font.family: "DejaVu Sans Mono"
                            font.pixelSize: 12
                            color: NuvTheme.surfaceText
                            selectionColor: NuvTheme.primaryContainer
                            selectedTextColor: NuvTheme.surfaceText
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
}
