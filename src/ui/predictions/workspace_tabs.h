#pragma once
// What the AI Predictions workspace's tabs show, as plain values for its QML
// page: each builder reads the workspace state (and nothing else) and gives a
// map or a list of maps whose keys the page binds to. The rules of the tabs
// (titles, page bounds, search and chips, which action buttons are offered
// and enabled, the claims list, the diagnostics counts and Verify tiles) live
// here, so tests check them without a window.
//
// Shapes shared by several tabs:
//   rows:    [{label, value}]                         (_InfoRows, insertion order)
//   notice:  {title, subtitle, previousEnabled, nextEnabled}
//   chip:    {label, icon}                            (icon: a NuvIcon name)

#include "predictions/diagnostics.h"
#include "predictions/views.h"
#include "ui/screens/screen_text.h"
#include "wallet/account_manager.h"
#include "workspace/workspace_state.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::ui::tabs {

// An ordered map of label to value: a label set twice keeps its first place
// and its last value.
class InfoRows {
public:
    InfoRows& set(const QString& label, const QString& value);
    QVariantList toList() const;

private:
    std::vector<std::pair<QString, QString>> rows_;
};

// The metadata reference; "Unnamed on-chain record" when empty; longer than
// 72 UTF-16 units: its first 69 and "…".
QString recordTitle(const std::string& metadataReference);

// The icon for a status text (whole, case-insensitive words).
QString statusIcon(const QString& status);
QVariantMap statusChip(const QString& status);

// The bounds of one page: "Showing <offset+1>–<offset+count> of <total>".
QVariantMap pageNotice(std::int64_t offset, std::int64_t count, std::int64_t total, bool previous, bool next);

// formatNuv and " NUVT".
QString amountText(const predictions::BigInt& units);

// The capability's mode text ("Phase 6B participant mode").
QString capabilityLabel(const predictions::Phase6bRuntimeDiagnostics& diagnostics);
// {compatible, title, subtitle}
QVariantMap compatibilityCard(const predictions::Phase6bRuntimeDiagnostics& diagnostics);

// The body shown when diagnostics exist but the data is not loaded:
// {title, rows, explanation, legacyNote (empty unless phase 6A)}.
QVariantMap compatibilityView(const predictions::Phase6bRuntimeDiagnostics& diagnostics);

// The Overview's "Role assessment": owned and delegated models of the
// current models page.
QString roleAssessment(const std::optional<std::string>& address,
                       const std::optional<predictions::Phase6bPage<predictions::Phase6bModel>>& models);

// Whether a model passes the chip and the query (trimmed, lower-cased).
bool modelMatches(const predictions::Phase6bModel& model, const QString& filter, const QString& query);

// The active account's position in a market, from the loaded positions page.
std::optional<predictions::Phase6bPosition> positionFor(const workspace::Phase6bWorkspaceScreenState& state,
                                                        const predictions::BigInt& tokenId);

// Why a market card's Stake (side "Yes" or "No") or Unstake button is
// disabled; none where the card's rules leave it enabled.
std::optional<QString> stakeBlockedReason(const predictions::Phase6bChainConfiguration& configuration,
                                          const predictions::Phase6bMarket& market,
                                          const std::optional<predictions::Phase6bPosition>& position,
                                          const std::string& side);
std::optional<QString> unstakeBlockedReason(const workspace::Phase6bWorkspaceScreenState& state,
                                            const predictions::Phase6bMarket& market,
                                            const std::optional<predictions::Phase6bPosition>& position);

// The Overview's "Connection" row: "Connected" while the connection stands,
// else home's connection line (the rest of the Overview is the last
// refresh's; this row is the connection as it is now).
QString connectionRow(const detail::ConnectionLine& line);

// The tabs; each only while the data is loaded.
// {compatibility, runtimeRows, configurationRows, latestRecord: {title, subtitle} or absent}
QVariantMap overviewTab(const workspace::Phase6bWorkspaceScreenState& state,
                        const std::optional<wallet::WalletAccount>& account, const QString& connection);
// {notice, filters: [{text, selected}], models: [{index, id, title, chip, owner, activity}], empty}
QVariantMap modelsTab(const workspace::Phase6bWorkspaceScreenState& state);
// {notice, predictions: [{id, title, chip, subtitle, rows}], empty}
QVariantMap predictionsTab(const workspace::Phase6bWorkspaceScreenState& state);
// {tokenId, title, chip, subtitle, rows, stakeYesText, stakeYesEnabled, stakeYesReason, stakeNoText,
//  stakeNoEnabled, stakeNoReason, activity, unstakeEnabled, unstakeReason, claimShown, adminFinalizeShown};
//  a reason says why its button is disabled, empty while it is enabled; while a stake here reads the
//  account's position first, its button reads "Reading position…" and `activity` says what is read.
QVariantMap marketCard(const workspace::Phase6bWorkspaceScreenState& state, const predictions::Phase6bMarket& market);
// {notice, markets: [card], empty}
QVariantMap marketsTab(const workspace::Phase6bWorkspaceScreenState& state);
// {notice, reconcileSubtitle, positions: [{chip, title, subtitle}], empty}
QVariantMap positionsTab(const workspace::Phase6bWorkspaceScreenState& state);
// {claims: [{tokenId, claimed, icon, title, subtitle}], empty, emptyState, coverage}; coverage: over a
// list that may lack payouts of the positions page (its markets not all on the markets page), which
// markets were looked at and what to page; empty otherwise.
QVariantMap claimsTab(const workspace::Phase6bWorkspaceScreenState& state);
// {json, pending, unresolved, fingerprintRows, callRows, storageRows,
//  reconciliationRows (absent without a reconciliation), tiles: [{recordId, title, subtitle, verifyEnabled}]}
QVariantMap diagnosticsTab(const workspace::Phase6bWorkspaceScreenState& state);

// The model detail screen: {title, rows, json}.
QVariantMap modelDetail(const predictions::Phase6bModel& model);

}  // namespace nuv::ui::tabs
