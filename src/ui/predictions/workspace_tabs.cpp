/*
 * Formats the loaded workspace state into the plain maps and lists that the page draws: one
 * builder per tab, plus the compatibility views and the detail of a single model. The builders
 * keep nothing between calls and change nothing in the state. Most of them dereference the state's
 * optionals untested, so the tabs may be built only once configuration, diagnostics and the pages
 * are loaded. Phase6bLifecyclePolicy decides which market actions are open; the code here puts its
 * answers into words. My Positions and Markets are paged separately, so a position that is missing
 * is told apart from one that is merely not loaded.
 */
#include "ui/predictions/workspace_tabs.h"

#include "platform/iso_time.h"
#include "predictions/action_policy.h"
#include "predictions/enum_names.h"
#include "predictions/lifecycle_record.h"
#include "ui/shown_text.h"
#include "wallet/amounts.h"

#include <algorithm>
#include <map>

namespace nuv::ui::tabs {

using predictions::BigInt;
using predictions::Phase6bCapabilityLevel;
using predictions::Phase6bLifecyclePolicy;
using predictions::TransactionLifecycleState;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
// Goes through the decimal digits, so an id or amount too large for 64 bits keeps every digit.
QString q(const BigInt& value) { return QString::fromStdString(value.str()); }
QString num(std::int64_t value) { return QString::number(value); }
QString yesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }
// The fallback stands in only for an absent value; a value that is present but empty is shown as
// empty.
QString orText(const std::optional<std::string>& value, const char* otherwise) {
    return value ? q(*value) : QString::fromUtf8(otherwise);
}

// The count comes from coveredCount() and not from items.size(), because a page can cover more
// than it lists: a positions page scans markets and holds only the positions found there. Back is
// open from any offset but 0, forward as long as the page says there is more.
template <class T>
QVariantMap noticeOf(const predictions::Phase6bPage<T>& page) {
    return pageNotice(page.offset, page.coveredCount(), page.total, page.offset != 0, page.hasMore());
}

struct JournalCounts {
    std::int64_t pending = 0;
    std::int64_t unresolved = 0;
};

// The two tests are independent, so one record may raise both counts and their sum is not the
// number of records. The Overview tab, the Diagnostics tab and the exported JSON all take their
// numbers from here, which keeps them in agreement.
JournalCounts countsOf(const std::vector<predictions::TransactionLifecycleRecord>& records) {
    JournalCounts c;
    for (const auto& record : records) {
        if (record.protectsAgainstDuplicate()) ++c.pending;
        if (record.state() == TransactionLifecycleState::unknownNeedsVerification) ++c.unresolved;
    }
    return c;
}

// Takes a message put together at run time, such as the Claims tab's with its coverage sentence.
QVariantMap emptyState(const char* icon, const char* title, const QString& message) {
    return {{QStringLiteral("icon"), QString::fromUtf8(icon)},
            {QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("message"), message}};
}

// A string literal picks this overload, as it needs no conversion to QString. The converted
// message then picks the overload above, so the call does not come back here.
QVariantMap emptyState(const char* icon, const char* title, const char* message) {
    return emptyState(icon, title, QString::fromUtf8(message));
}

// Market ids from first to last, both included.
struct IdRange {
    // A range without markets is not held in this type but told by an empty optional. Code that
    // makes a range must therefore see to it that first is not above last; claimsCoverage() tests
    // its overlap before keeping it.
    BigInt first;
    BigInt last;
};

// A range from 4 to 4 reads "market #4", one from 4 to 9 reads "markets #4–#9".
QString marketRange(const IdRange& range) {
    if (range.first == range.last) return QStringLiteral("market #") + q(range.first);
    return QStringLiteral("markets #") + q(range.first) + QStringLiteral("\u2013#") + q(range.last);
}

// Lets a sentence name a page that holds nothing: the Claims tab can say that Markets shows "no
// markets".
QString marketRange(const std::optional<IdRange>& range) {
    return range ? marketRange(*range) : QStringLiteral("no markets");
}

// The markets the loaded positions page scanned, when it says how many.
std::optional<IdRange> scannedRange(const predictions::Phase6bPage<predictions::Phase6bPosition>& page) {
    // An unknown scan count and a scan of nothing both give no range. With a count of 0 the sum
    // below would put the last id before the first.
    if (!page.scanned || *page.scanned <= 0) return std::nullopt;
    // The offset is used directly as the first market's id. Offset 20 with 10 markets scanned
    // gives 20 to 29; the 1 is taken off because the last id is included.
    return IdRange{BigInt(page.offset), BigInt(page.offset + *page.scanned - 1)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Display elements

InfoRows& InfoRows::set(const QString& label, const QString& value) {
    // Labels are unique within the rows. Setting a label again replaces its value in place and
    // keeps the row where it first stood, so rows that may share a label need something to tell
    // them apart, as the numbered storage rows have. The search is linear, which suits the short
    // lists built here.
    const auto at = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.first == label; });
    if (at != rows_.end()) {
        at->second = value;
    } else {
        rows_.emplace_back(label, value);
    }
    // Returning the object itself is what lets the builders chain their rows in display order.
    return *this;
}

// Gives the rows in the order their labels were first set; a QVariantMap keyed by label would sort
// them alphabetically instead.
QVariantList InfoRows::toList() const {
    QVariantList out;
    for (const auto& [label, value] : rows_) {
        out.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    }
    return out;
}

QString recordTitle(const std::string& metadataReference) {
    const std::string text = outsideText(metadataReference);
    if (text.empty()) return QStringLiteral("Unnamed on-chain record");
    // Length is counted in UTF-16 units, as QString counts it. Text of 72 units is shown whole; at
    // 73 it is cut to a 69-unit prefix and the ellipsis is added, so a cut title is shorter than
    // the longest uncut one.
    if (utf16Length(text) > 72) return q(std::string(utf16Prefix(text, 69))) + QStringLiteral("\u2026");
    return q(text);
}

QString statusIcon(const QString& status) {
    // Lower-casing first makes the match independent of the chain's spelling: "Approved" and
    // "approved" get the same icon.
    const QString s = status.toLower();
    for (const char* word : {"approved", "finalized", "claimed", "settled"}) {
        if (s == QLatin1String(word)) return QStringLiteral("check_circle");
    }
    if (s == QLatin1String("suspended") || s == QLatin1String("blocked")) return QStringLiteral("pause_circle");
    if (s == QLatin1String("rejected") || s == QLatin1String("failed")) return QStringLiteral("cancel");
    // The sides of a position come through here too, because the My Positions tab shows a side as
    // a chip.
    if (s == QLatin1String("yes")) return QStringLiteral("thumb_up");
    if (s == QLatin1String("no")) return QStringLiteral("thumb_down");
    // Any word not matched above lands here, "Pending" as well as a status this code does not
    // know. A new status thus shows as waiting until it is given an icon.
    return QStringLiteral("schedule");
}

QVariantMap statusChip(const QString& status) {
    return {{QStringLiteral("label"), status}, {QStringLiteral("icon"), statusIcon(status)}};
}

// Offset counts from 0 and the text from 1: offset 20, count 10 and total 57 read "Showing 21–30
// of 57". A count of 0 gets its own title, since the sum would otherwise give a range that ends
// before it starts, such as "21–20".
QVariantMap pageNotice(std::int64_t offset, std::int64_t count, std::int64_t total, bool previous, bool next) {
    const QString title = count == 0 ? QStringLiteral("No records in this bounded page")
                                     : QStringLiteral("Showing %1\u2013%2 of %3")
                                           .arg(num(offset + 1), num(offset + count), num(total));
    return {{QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), QStringLiteral("Page bounds are explicit; results are never silently capped.")},
            {QStringLiteral("previousEnabled"), previous},
            {QStringLiteral("nextEnabled"), next}};
}

// Carries the unit with the number. Where two amounts share one unit, as in a market's YES and NO
// totals, formatNuv() is called directly.
QString amountText(const BigInt& units) { return q(wallet::formatNuv(units)) + QStringLiteral(" NUVT"); }

QString capabilityLabel(const predictions::Phase6bRuntimeDiagnostics& diagnostics) {
    return q(predictions::label(diagnostics.compatibility.capability));
}

QVariantMap compatibilityCard(const predictions::Phase6bRuntimeDiagnostics& diagnostics) {
    // The flag is passed on beside the texts so that the page need not read the state out of the
    // wording. The explanation is asked for only when the runtime is not compatible.
    const bool compatible = diagnostics.compatibility.compatible;
    const QString subtitle = compatible
                                 ? QStringLiteral("Pinned metadata fingerprint verified. Signing gate is active.")
                                 : QStringLiteral("Signing disabled: ") + q(diagnostics.compatibility.explanation());
    return {{QStringLiteral("compatible"), compatible},
            {QStringLiteral("title"), capabilityLabel(diagnostics)},
            {QStringLiteral("subtitle"), subtitle}};
}

QVariantMap compatibilityView(const predictions::Phase6bRuntimeDiagnostics& d) {
    // Only the Phase 6A participant level counts as legacy. Any other capability gets the general
    // title and an empty legacy note, while the rows and the explanation are filled in either way.
    const bool legacy = d.compatibility.capability == Phase6bCapabilityLevel::phase6aParticipant;
    InfoRows rows;
    rows.set(QStringLiteral("Chain"), shownOutside(d.chainName))
        .set(QStringLiteral("Genesis"), shownOutside(d.genesisHash))
        .set(QStringLiteral("Runtime"), shownOutside(d.specName) + QStringLiteral("/") + num(d.specVersion))
        .set(QStringLiteral("Metadata SHA-256"), q(d.metadataSha256))
        .set(QStringLiteral("Compatibility"), capabilityLabel(d));
    return {{QStringLiteral("title"), legacy ? QStringLiteral("Legacy Phase 6A participant runtime")
                                             : QStringLiteral("Phase 6B signing unavailable")},
            {QStringLiteral("rows"), rows.toList()},
            {QStringLiteral("explanation"), q(d.compatibility.explanation())},
            {QStringLiteral("legacyNote"),
             legacy ? QStringLiteral("The spec-9 repository is not used on legacy metadata. Spec 8 is read-only in this "
                                     "build; legacy transaction signing is not exposed.")
                    : QString()}};
}

// ---------------------------------------------------------------------------
// Tab rules

QString roleAssessment(const std::optional<std::string>& address,
                       const std::optional<predictions::Phase6bPage<predictions::Phase6bModel>>& models) {
    // Without an account there is nothing to compare, and "0 owned" would read like a finding
    // about one.
    if (!address) return QStringLiteral("No account selected");
    std::int64_t owned = 0, delegated = 0;
    // Looks at the loaded models page alone, so the counts change with paging and are no total
    // over the chain. Without a page both stay 0.
    if (models) {
        for (const auto& model : models->items) {
            if (model.owner == *address) ++owned;
            // Counted apart from ownership: an account that owns two models on the page and is the
            // submitter of one of them reads as 2 owned and 1 delegated. A model without a
            // submitter matches no address.
            if (model.authorizedSubmitter == *address) ++delegated;
        }
    }
    return num(owned) + QStringLiteral(" owned model(s), ") + num(delegated) +
           QStringLiteral(" delegated model(s). Privileged origin eligibility remains informational until dispatch.");
}

// A balance the refresh did not read is never shown as a number.
QString balanceText(const predictions::Phase6bRuntimeDiagnostics& d, const std::optional<std::string>& address) {
    const wallet::KnownAmount balance = d.freeBalanceOf(address);
    if (balance) return q(wallet::formatNuv(*balance)) + QStringLiteral(" NUVT");
    // The amount's own reason is shown, so a balance that was not read cannot be mistaken for a
    // balance of 0.
    return QStringLiteral("Not known: ") + q(balance.reason());
}

bool modelMatches(const predictions::Phase6bModel& model, const QString& filter, const QString& query) {
    // The filter must equal the governance status exactly, case included, so the chips in
    // modelsTab() have to be spelled as the status is. "All" is the one word that is not compared.
    if (filter != QLatin1String("All") && q(model.governanceStatus) != filter) return false;
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty()) return true;
    // The id has to match in full, while owner and metadata reference match on any part, ignoring
    // case. The query "12" finds model 12 and not model 112, unless 112 has "12" in its owner or
    // reference.
    return q(model.id) == needle || q(model.owner).toLower().contains(needle) ||
           q(model.metadataReference).toLower().contains(needle);
}

std::optional<predictions::Phase6bPosition> positionFor(const workspace::Phase6bWorkspaceScreenState& state,
                                                        const BigInt& tokenId) {
    // No result can mean three things: the page is not loaded, it does not cover this market, or
    // the account has no position there. Callers that put this into words ask positionsCover()
    // before they say there is none.
    if (!state.positionsPage()) return std::nullopt;
    for (const auto& position : state.positionsPage()->items) {
        if (position.tokenId == tokenId) return position;
    }
    return std::nullopt;
}

QString connectionRow(const detail::ConnectionLine& line) {
    // The line's own text is used only while there is no connection.
    return line.connected ? QStringLiteral("Connected") : line.text;
}

QVariantMap overviewTab(const workspace::Phase6bWorkspaceScreenState& state,
                        const std::optional<wallet::WalletAccount>& account, const QString& connection) {
    // Both are dereferenced untested, so the caller must have seen the diagnostics and the
    // configuration loaded. The connection comes in as an argument because it can change without a
    // refresh, when the rest of the tab stays as it is.
    const auto& d = *state.diagnostics();
    const auto& c = *state.configuration();
    // Kept as an optional so that the balance and the role rows can answer for "no account"
    // themselves, instead of being handed an empty address.
    const std::optional<std::string> address = account ? std::optional<std::string>(account->address) : std::nullopt;
    const JournalCounts counts = countsOf(state.journalRecords());

    InfoRows runtime;
    runtime.set(QStringLiteral("Endpoint"), q(d.rpcEndpoint))
        .set(QStringLiteral("Connection"), connection)
        .set(QStringLiteral("Chain"), shownOutside(d.chainName))
        .set(QStringLiteral("Genesis"), shownOutside(d.genesisHash))
        .set(QStringLiteral("Runtime"), shownOutside(d.specName) + QStringLiteral(" v") + num(d.specVersion) +
                                            QStringLiteral(" (tx ") + num(d.transactionVersion) + QStringLiteral(")"))
        .set(QStringLiteral("AI pallet"), QStringLiteral("AiPredictions #12, storage v") +
                                              (d.aiStorageVersion ? num(*d.aiStorageVersion) : QStringLiteral("?")))
        .set(QStringLiteral("Latest finalized"), num(d.latestFinalizedBlock))
        .set(QStringLiteral("Active account"), account ? q(account->address) : QStringLiteral("None"))
        .set(QStringLiteral("Account label"), account ? q(account->name) : QStringLiteral("None"))
        .set(QStringLiteral("NUVT balance"), balanceText(d, address))
        .set(QStringLiteral("Role assessment"), roleAssessment(address, state.modelsPage()))
        .set(QStringLiteral("Pending / unresolved"), num(counts.pending) + QStringLiteral(" / ") + num(counts.unresolved));

    InfoRows configuration;
    configuration.set(QStringLiteral("Model registration"), yesNo(c.modelRegistrationEnabled))
        .set(QStringLiteral("Public registration"), yesNo(c.publicModelRegistrationEnabled))
        .set(QStringLiteral("Model approval required"), yesNo(c.requireModelApproval))
        .set(QStringLiteral("Prediction submission"), yesNo(c.predictionSubmissionEnabled))
        .set(QStringLiteral("Market creation"), yesNo(c.marketCreationEnabled))
        .set(QStringLiteral("Tokenization"), yesNo(c.tokenizationEnabled))
        .set(QStringLiteral("Token transfers"), yesNo(c.transfersEnabled))
        .set(QStringLiteral("Settlement"), yesNo(c.settlementEnabled))
        .set(QStringLiteral("Settlement economics"), yesNo(c.settlementEconomicsEnabled))
        .set(QStringLiteral("Active account validator"), yesNo(c.validatorAccountAuthorized))
        .set(QStringLiteral("Side markets"), yesNo(c.marketEconomicsEnabled))
        .set(QStringLiteral("Minimum stake"), amountText(c.minStake))
        .set(QStringLiteral("Market fee"), c.marketFeesEnabled ? num(c.marketFeeBps) + QStringLiteral(" bps")
                                                               : QStringLiteral("Disabled"));

    QVariantMap out{{QStringLiteral("compatibility"), compatibilityCard(d)},
                    {QStringLiteral("runtimeRows"), runtime.toList()},
                    {QStringLiteral("configurationRows"), configuration.toList()}};
    // The key is added only when there is such a record, so the page has to test for
    // "latestRecord" before it reads from it.
    if (const auto& latest = state.latestRecord()) {
        out.insert(QStringLiteral("latestRecord"),
                   QVariantMap{{QStringLiteral("title"), QStringLiteral("Latest finalized receipt")},
                               {QStringLiteral("subtitle"),
                                shownOutside(latest->pallet()) + QStringLiteral(".") + shownOutside(latest->call()) +
                                    QStringLiteral(" \u2014 ") + q(std::string(predictions::enumName(latest->state())))}});
    }
    return out;
}

QVariantMap modelsTab(const workspace::Phase6bWorkspaceScreenState& state) {
    const auto& page = *state.modelsPage();
    const QString filter = q(state.modelStatusFilter());
    // The filtering uses the state's modelQuery(), which is a separate value from the
    // modelSearchText() that the screen hands to the search field.
    const QString query = q(state.modelQuery());
    QVariantList filters;
    for (const char* chip : {"All", "Pending", "Approved", "Suspended", "Rejected"}) {
        filters.append(QVariantMap{{QStringLiteral("text"), QString::fromUtf8(chip)},
                                   {QStringLiteral("selected"), filter == QLatin1String(chip)}});
    }
    QVariantList models;
    // The index is the place in the unfiltered page, because openModel() looks a model up by that
    // place. If the filter leaves the second and fourth of four models, their indexes are 1 and 3;
    // counting the rows shown would open the wrong model.
    for (std::size_t i = 0; i < page.items.size(); ++i) {
        const auto& m = page.items[i];
        if (!modelMatches(m, filter, query)) continue;
        models.append(QVariantMap{
            {QStringLiteral("index"), int(i)},
            {QStringLiteral("id"), q(m.id)},
            {QStringLiteral("title"), recordTitle(m.metadataReference)},
            {QStringLiteral("chip"), statusChip(q(m.governanceStatus))},
            {QStringLiteral("owner"), q(m.owner)},
            {QStringLiteral("activity"), num(m.activePredictions) + QStringLiteral(" active / ") +
                                             q(m.totalPredictions) + QStringLiteral(" total predictions")}});
    }
    return {{QStringLiteral("notice"), noticeOf(page)},
            {QStringLiteral("filters"), filters},
            {QStringLiteral("models"), models},
            {QStringLiteral("empty"), models.isEmpty()},
            {QStringLiteral("emptyState"), emptyState("memory", "No matching models",
                                                      "No canonical model record matches this page and filter.")}};
}

QVariantMap predictionsTab(const workspace::Phase6bWorkspaceScreenState& state) {
    const auto& page = *state.predictionsPage();
    QVariantList predictions;
    for (const auto& p : page.items) {
        InfoRows rows;
        rows.set(QStringLiteral("Submitter"), q(p.submitter))
            .set(QStringLiteral("Category"), shownOutside(p.categoryCode))
            .set(QStringLiteral("Confidence"), num(p.confidence) + QStringLiteral("%"))
            .set(QStringLiteral("Created / expires"), num(p.createdAt) + QStringLiteral(" / ") + num(p.expiresAt))
            .set(QStringLiteral("Outcome"), orText(p.outcome, "None"))
            .set(QStringLiteral("Validator"), orText(p.validator, "None"))
            .set(QStringLiteral("Hash"), q(p.predictionHash));
        // A prediction without a token id says so in words, because 0 could be taken for a real
        // token.
        const QString token = p.tokenId ? QStringLiteral("Token #") + q(*p.tokenId) : QStringLiteral("Not tokenized");
        predictions.append(QVariantMap{
            {QStringLiteral("id"), q(p.id)},
            {QStringLiteral("title"), recordTitle(p.metadataReference)},
            {QStringLiteral("chip"), statusChip(q(p.status))},
            {QStringLiteral("subtitle"), QStringLiteral("Model #") + q(p.modelId) + QStringLiteral(" \u2022 ") +
                                             q(p.domain) + QStringLiteral(" \u2022 ") + token},
            {QStringLiteral("rows"), rows.toList()}});
    }
    return {{QStringLiteral("notice"), noticeOf(page)},
            {QStringLiteral("predictions"), predictions},
            {QStringLiteral("empty"), predictions.isEmpty()},
            {QStringLiteral("emptyState"),
             emptyState("insights", "No predictions", "No canonical prediction records exist on this page.")}};
}

namespace {

QString positionText(const workspace::Phase6bWorkspaceScreenState& state, const BigInt& tokenId,
                     const std::optional<predictions::Phase6bPosition>& position) {
    // Three answers in order: the position itself, "None" when the loaded page covers the market
    // and found nothing, and otherwise that it is not loaded. With markets 0 to 9 scanned, market
    // 12 reads "Not loaded: My Positions shows markets #0–#9". Saying "None" there would deny a
    // stake that may exist.
    if (position) return q(position->side) + QStringLiteral(" ") + amountText(position->amount);
    if (state.positionsCover(tokenId)) return QStringLiteral("None");
    return QStringLiteral("Not loaded: My Positions shows ") + marketRange(scannedRange(*state.positionsPage()));
}

// Why the market takes no stake and gives none back; none when it does.
std::optional<QString> closedMarketReason(const predictions::Phase6bChainConfiguration& configuration,
                                          const predictions::Phase6bMarket& market) {
    const auto block = Phase6bLifecyclePolicy::stakingBlock(configuration, market);
    if (!block) return std::nullopt;
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a newly added one. Without a text here such a block would still disable the button, but with
    // no reason shown.
    switch (*block) {
    case predictions::Phase6bStakingBlock::stakingOff:
        return QStringLiteral("Staking is switched off in the chain's market configuration.");
    case predictions::Phase6bStakingBlock::settled: return QStringLiteral("This market is settled.");
    case predictions::Phase6bStakingBlock::burned: return QStringLiteral("This market's token is burned.");
    case predictions::Phase6bStakingBlock::frozen: return QStringLiteral("This market is frozen.");
    case predictions::Phase6bStakingBlock::locked: return QStringLiteral("This market is locked.");
    }
    return std::nullopt;
}

// The chain data spells the sides "Yes" and "No"; the buttons and the reasons write them in
// capitals. Comparisons must use the chain's spelling, not this one.
QString sideWord(const std::string& side) { return q(side).toUpper(); }

}  // namespace

std::optional<QString> stakeBlockedReason(const predictions::Phase6bChainConfiguration& configuration,
                                          const predictions::Phase6bMarket& market,
                                          const std::optional<predictions::Phase6bPosition>& position,
                                          const std::string& side) {
    // A closed market is told first, as it stops both sides whatever the account holds. Telling
    // the side conflict first would suggest that the other button works.
    if (auto closed = closedMarketReason(configuration, market)) return closed;
    // The message reads position->side, so this relies on holdsOtherSide() being true only when
    // there is a position.
    if (Phase6bLifecyclePolicy::holdsOtherSide(position, side)) {
        return QStringLiteral("This account holds ") + sideWord(position->side) +
               QStringLiteral(" on this market, and the chain takes a stake on one side only.");
    }
    return std::nullopt;
}

std::optional<QString> unstakeBlockedReason(const workspace::Phase6bWorkspaceScreenState& state,
                                            const predictions::Phase6bMarket& market,
                                            const std::optional<predictions::Phase6bPosition>& position) {
    const auto& configuration = *state.configuration();
    // One policy call gives the single block that is put into words. The market's own state is
    // reported with the same sentences as for staking, so the two buttons do not explain one
    // closed market in two ways.
    const auto block = Phase6bLifecyclePolicy::unstakeBlock(configuration, market, position);
    if (!block) return std::nullopt;
    switch (*block) {
    // Asks the staking rule again for the cause. Both policy rules have to agree on what a closed
    // market is; if they drifted apart, this would return no reason for a disabled button.
    case predictions::Phase6bUnstakeBlock::marketClosed: return closedMarketReason(configuration, market);
    case predictions::Phase6bUnstakeBlock::unstakingOff:
        return QStringLiteral("Unstaking before settlement is switched off in the chain's market configuration.");
    // A missing position has three causes, told apart in this order: no account was read for, the
    // loaded page covers the market and found no stake, or the page does not reach it. Only the
    // second says anything about the account's stake; the last names the range shown, so the user
    // knows where to page.
    case predictions::Phase6bUnstakeBlock::noPosition:
        if (!state.positionsOwner()) return QStringLiteral("No account is selected.");
        if (state.positionsCover(market.tokenId)) return QStringLiteral("This account has no stake on this market.");
        return QStringLiteral("This account's position here is not loaded: My Positions shows ") +
               marketRange(scannedRange(*state.positionsPage())) + QStringLiteral(".");
    case predictions::Phase6bUnstakeBlock::nothingStaked:
        return QStringLiteral("This account has no stake left on this market.");
    }
    return std::nullopt;
}

namespace {

// An enabled button has nothing to explain.
QString reasonIfDisabled(bool enabled, const std::optional<QString>& reason) {
    // A disabled button for which no reason was found gets an empty text.
    return enabled ? QString() : reason.value_or(QString());
}

}  // namespace

QVariantMap marketCard(const workspace::Phase6bWorkspaceScreenState& state, const predictions::Phase6bMarket& m) {
    const auto& configuration = *state.configuration();
    const auto position = positionFor(state, m.tokenId);
    const bool canUnstake = Phase6bLifecyclePolicy::canUnstake(configuration, m, position);
    // While a stake here reads its position, its button is busy and neither
    // stake button takes a press.
    const auto& read = state.positionRead();
    // The read concerns a single market, so the other cards keep their buttons. When this is true,
    // read holds a value, which the lambda below depends on.
    const bool reading = read && read->tokenId == m.tokenId;
    const QString activity = reading ? QStringLiteral("Reading this account's position on market #") + q(m.tokenId) +
                                           QStringLiteral(" from the node, before any authentication.")
                                     : QString();
    // Only the button of the side being read changes its label, although both are disabled
    // meanwhile.
    const auto buttonText = [&](const char* side, const char* label) {
        return reading && read->side == side ? QStringLiteral("Reading position\u2026") : QString::fromLatin1(label);
    };
    // The running read is applied on top of the policy's answer: a second press could otherwise
    // start another stake while the first still waits for its position. Both reasons then show the
    // activity text in place of a policy reason.
    const bool stakeYes = Phase6bLifecyclePolicy::canStakeSide(configuration, m, position, "Yes") && !reading;
    const bool stakeNo = Phase6bLifecyclePolicy::canStakeSide(configuration, m, position, "No") && !reading;
    // Also asks for the position itself, so the button is never enabled on a card that has no
    // stake to show.
    const bool unstake = canUnstake && position.has_value();
    const bool canClaim = Phase6bLifecyclePolicy::canClaim(m, position);
    // Without diagnostics the admin action stays hidden. Claim and admin finalization are shown or
    // left out, whereas stake and unstake stay visible and explain why they are disabled.
    const bool governance = state.diagnostics() && state.diagnostics()->compatibility.governanceActionsEnabled;

    InfoRows rows;
    rows.set(QStringLiteral("Owner"), q(m.owner))
        .set(QStringLiteral("Locked"), yesNo(m.locked))
        .set(QStringLiteral("Total escrow/stake"), amountText(m.totalStake()))
        .set(QStringLiteral("Final outcome"), orText(m.finalOutcome, "Not finalized"))
        .set(QStringLiteral("Fees collected"), amountText(m.feesCollected))
        .set(QStringLiteral("Total paid"), amountText(m.totalPaid))
        .set(QStringLiteral("Total refunded"), amountText(m.totalRefunded))
        .set(QStringLiteral("Total slashed"), amountText(m.totalSlashed))
        .set(QStringLiteral("My position"), positionText(state, m.tokenId, position));
    return {{QStringLiteral("tokenId"), q(m.tokenId)},
            {QStringLiteral("title"), QStringLiteral("Prediction #") + q(m.predictionId)},
            {QStringLiteral("chip"), statusChip(q(m.settlementStatus))},
            {QStringLiteral("subtitle"), QStringLiteral("YES ") + q(wallet::formatNuv(m.yesTotal)) +
                                             QStringLiteral(" \u2022 NO ") + q(wallet::formatNuv(m.noTotal)) +
                                             QStringLiteral(" NUVT")},
            {QStringLiteral("rows"), rows.toList()},
            {QStringLiteral("stakeYesText"), buttonText("Yes", "Stake YES")},
            {QStringLiteral("stakeYesEnabled"), stakeYes},
            {QStringLiteral("stakeYesReason"),
             reading ? activity : reasonIfDisabled(stakeYes, stakeBlockedReason(configuration, m, position, "Yes"))},
            {QStringLiteral("stakeNoText"), buttonText("No", "Stake NO")},
            {QStringLiteral("stakeNoEnabled"), stakeNo},
            {QStringLiteral("stakeNoReason"),
             reading ? activity : reasonIfDisabled(stakeNo, stakeBlockedReason(configuration, m, position, "No"))},
            {QStringLiteral("activity"), activity},
            {QStringLiteral("unstakeEnabled"), unstake},
            {QStringLiteral("unstakeReason"), reasonIfDisabled(unstake, unstakeBlockedReason(state, m, position))},
            {QStringLiteral("claimShown"), canClaim},
            {QStringLiteral("adminFinalizeShown"), governance && m.settlementStatus != "Finalized"}};
}

QVariantMap marketsTab(const workspace::Phase6bWorkspaceScreenState& state) {
    const auto& page = *state.marketsPage();
    QVariantList markets;
    // Each card looks its position up in the loaded positions page, so paging My Positions also
    // changes the buttons and reasons on this tab.
    for (const auto& market : page.items) markets.append(marketCard(state, market));
    return {{QStringLiteral("notice"), noticeOf(page)},
            {QStringLiteral("markets"), markets},
            {QStringLiteral("empty"), markets.isEmpty()},
            {QStringLiteral("emptyState"), emptyState("candlestick_chart", "No tokenized markets",
                                                      "No canonical prediction-token markets exist on this page.")}};
}

QVariantMap positionsTab(const workspace::Phase6bWorkspaceScreenState& state) {
    const auto& page = *state.positionsPage();
    QVariantList positions;
    for (const auto& p : page.items) {
        positions.append(QVariantMap{
            {QStringLiteral("chip"), statusChip(q(p.side))},
            {QStringLiteral("title"), QStringLiteral("Market #") + q(p.tokenId)},
            {QStringLiteral("subtitle"), amountText(p.amount) + QStringLiteral(" \u2022 ") +
                                             (p.claimed ? QStringLiteral("Claimed") : QStringLiteral("Unclaimed")) +
                                             QStringLiteral("\nCanonical chain storage")}});
    }
    // A page that is not complete shows its own note, or a general sentence when it has none, so
    // an incomplete list is not presented as reconciled.
    const QString reconciled = page.complete ? QStringLiteral("Canonical storage page reconciled.")
                                             : orText(page.note, "Chain data is incomplete.");
    return {{QStringLiteral("notice"), noticeOf(page)},
            {QStringLiteral("reconcileSubtitle"), reconciled},
            {QStringLiteral("positions"), positions},
            {QStringLiteral("empty"), positions.isEmpty()},
            {QStringLiteral("emptyState"),
             emptyState("account_balance_wallet", "No chain-derived positions",
                        "No side stake or payout claim was found in this bounded canonical storage scan.")}};
}

namespace {

struct ClaimsCoverage {
    QString text;
    // Some markets of the positions page are not on the markets page, so the
    // list may lack payouts that the positions page holds.
    bool partial = false;
};

// A payout to claim is found only for a market on both the positions page
// (its position) and the markets page (its settlement): which markets those
// are, and what to page for the others. None without a scanned positions page.
std::optional<ClaimsCoverage> claimsCoverage(const workspace::Phase6bWorkspaceScreenState& state) {
    const auto& positions = *state.positionsPage();
    const auto& markets = *state.marketsPage();
    // Works on id ranges and not on single items. With positions scanned for 0 to 9 and markets
    // shown for 5 to 14, claims could be found for 5 to 9 only.
    const auto scanned = scannedRange(positions);
    if (!scanned) return std::nullopt;
    std::optional<IdRange> shown;
    // Taking the first and last item as the bounds needs the markets page to be in ascending order
    // of token id.
    if (!markets.items.empty()) shown = IdRange{markets.items.front().tokenId, markets.items.back().tokenId};
    std::optional<IdRange> both;
    if (shown) {
        // The later start and the earlier end give the overlap: 0–9 with 5–14 gives 5–9. For 0–9
        // with 20–29 it gives 20–9, which the next line drops as no overlap.
        IdRange overlap{std::max(scanned->first, shown->first), std::min(scanned->last, shown->last)};
        if (overlap.first <= overlap.last) both = overlap;
    }

    ClaimsCoverage out;
    // Partial is measured against the scanned positions alone. Positions 5–9 with markets 0–9 are
    // fully covered; positions 0–9 with markets 5–14 are not, as markets 0 to 4 lack their
    // settlement here.
    out.partial = !both || both->first != scanned->first || both->last != scanned->last;
    if (both) {
        out.text = QStringLiteral("Payouts to claim were looked for on the markets both My Positions and Markets "
                                  "show: ") +
                   marketRange(*both) + QStringLiteral(".");
    } else {
        out.text = QStringLiteral("Payouts to claim are looked for only on markets that both My Positions and "
                                  "Markets show: My Positions shows ") +
                   marketRange(scanned) + QStringLiteral(" and Markets shows ") + marketRange(shown) +
                   QStringLiteral(", so no market was looked at.");
    }
    // Counts the ids in the overlap, both ends included: 5 to 9 is 5. It stays 0 when the pages
    // share no market.
    BigInt lookedAt = 0;
    if (both) lookedAt = both->last - both->first + 1;
    // The larger of the two totals is used, so markets that only one of the pages has counted are
    // still mentioned.
    const BigInt total = std::max(positions.total, markets.total);
    if (!both && shown) {
        // Either tab paged to the other's markets looks at those.
        const bool marketsAfter = shown->first > scanned->last;
        out.text += QStringLiteral(" To look at ") + marketRange(*shown) + QStringLiteral(", page My Positions ") +
                    (marketsAfter ? QStringLiteral("forward") : QStringLiteral("back")) +
                    QStringLiteral(" to them; to look at ") + marketRange(*scanned) + QStringLiteral(", page Markets ") +
                    (marketsAfter ? QStringLiteral("back") : QStringLiteral("forward")) + QStringLiteral(" to them.");
        // The two ranges are disjoint here, so their sizes can be added without counting a market
        // twice. With 10 and 10, a total of 25 leaves others that neither hint above reaches; a
        // total of 20 leaves none.
        const BigInt onEither = (scanned->last - scanned->first + 1) + (shown->last - shown->first + 1);
        if (total > onEither) out.text += QStringLiteral(" Other markets need both tabs paged to them.");
    } else if (total > lookedAt) {
        out.text += QStringLiteral(" To look at other markets, page My Positions and Markets to them together.");
    }
    return out;
}

}  // namespace

QVariantMap claimsTab(const workspace::Phase6bWorkspaceScreenState& state) {
    // The pointers lead into the state's markets page and are used only within this call. Indexing
    // by token id spares a search through the page for every position.
    std::map<BigInt, const predictions::Phase6bMarket*> markets;
    for (const auto& market : state.marketsPage()->items) markets.emplace(market.tokenId, &market);
    QVariantList claims;
    for (const auto& p : state.positionsPage()->items) {
        const auto market = markets.find(p.tokenId);
        // A claim can be offered only when the market is on the loaded markets page too, since the
        // settlement is read from there. claimsCoverage() tells the user about positions for which
        // that was not so.
        const bool claimable = market != markets.end() && Phase6bLifecyclePolicy::canClaim(*market->second, p);
        // Payouts already claimed are listed from the position alone; they need no market.
        if (!p.claimed && !claimable) continue;
        const QString subtitle =
            p.claimed ? QStringLiteral("Returned ") + amountText(p.stakeReturned) + QStringLiteral("; reward ") +
                            amountText(p.rewardPaid) + QStringLiteral("; slashed ") + amountText(p.slashed) +
                            QStringLiteral(".")
                      : QStringLiteral("Settlement finalized. Chain dispatch remains authoritative about payout "
                                       "eligibility.");
        claims.append(QVariantMap{
            {QStringLiteral("tokenId"), q(p.tokenId)},
            {QStringLiteral("claimed"), p.claimed},
            {QStringLiteral("icon"), p.claimed ? QStringLiteral("done_all") : QStringLiteral("redeem")},
            {QStringLiteral("title"), QStringLiteral("Market #") + q(p.tokenId) + QStringLiteral(" \u2022 ") + q(p.side)},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("chip"), statusChip(QStringLiteral("Claimed"))}});
    }
    QString message = QStringLiteral("Claims appear after canonical settlement state is finalized.");
    const auto coverage = claimsCoverage(state);
    // The coverage text appears in one place at a time: within the empty message when there are no
    // claims, or under "coverage" when there are some but the list may lack others. A list that
    // covers every scanned market shows neither.
    if (coverage && claims.isEmpty()) message += QLatin1Char('\n') + coverage->text;
    return {{QStringLiteral("claims"), claims},
            {QStringLiteral("empty"), claims.isEmpty()},
            {QStringLiteral("emptyState"), emptyState("redeem", "No chain-derived claims", message)},
            {QStringLiteral("coverage"),
             coverage && coverage->partial && !claims.isEmpty() ? coverage->text : QString()}};
}

QVariantMap diagnosticsTab(const workspace::Phase6bWorkspaceScreenState& state) {
    const auto& d = *state.diagnostics();
    const JournalCounts counts = countsOf(state.journalRecords());
    // The export gets the same counts as the tab shows, and it passes through shownOutsideBlock()
    // as a whole because it contains names reported by the node.
    const QString json = shownOutsideBlock(d.exportJson(counts.pending, counts.unresolved));

    InfoRows fingerprint;
    fingerprint.set(QStringLiteral("Endpoint"), q(d.rpcEndpoint))
        .set(QStringLiteral("Chain"), shownOutside(d.chainName))
        .set(QStringLiteral("Genesis"), shownOutside(d.genesisHash))
        .set(QStringLiteral("Spec"), shownOutside(d.specName) + QStringLiteral(" ") + num(d.specVersion))
        .set(QStringLiteral("Transaction version"), num(d.transactionVersion))
        .set(QStringLiteral("Metadata"), QStringLiteral("v") + num(d.metadataVersion) + QStringLiteral(" ") +
                                             q(d.metadataSha256))
        .set(QStringLiteral("AI pallet"), QStringLiteral("AiPredictions #12"))
        .set(QStringLiteral("AI storage version"), d.aiStorageVersion ? num(*d.aiStorageVersion) : QStringLiteral("?"))
        .set(QStringLiteral("Best / finalized"), num(d.latestBestBlock) + QStringLiteral(" / ") +
                                                     num(d.latestFinalizedBlock))
        .set(QStringLiteral("Peers / syncing"), num(d.peerCount) + QStringLiteral(" / ") +
                                                    (d.syncing ? QStringLiteral("true") : QStringLiteral("false")))
        .set(QStringLiteral("Compatibility"), capabilityLabel(d))
        .set(QStringLiteral("Last refresh"), q(platform::formatUtcIso(d.lastMetadataRefresh)));

    InfoRows calls;
    for (const std::string& call : d.discoveredCalls()) {
        const QString text = shownOutside(call);
        // Splits at the first colon, so any later colon stays in the value: "stake: id: u128"
        // becomes the label "stake" and the value "id: u128". Text without a colon becomes a label
        // with an empty value.
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            calls.set(text, QString());
        } else {
            calls.set(text.left(colon), text.mid(colon + 1).trimmed());
        }
    }
    InfoRows storage;
    int n = 0;
    // The running number serves as the label, starting at 1. InfoRows keeps one row per label, so
    // a shared or empty label would leave only the last entry.
    for (const std::string& entry : d.discoveredStorage()) storage.set(QString::number(++n), shownOutside(entry));

    QVariantList tiles;
    // The state decides which records need checking and whether Verify is open; this loop only
    // words it. The record id goes along because verify() takes it back to name the record.
    for (const workspace::Phase6bVerifyTile& tile : state.verifyTiles()) {
        const auto& record = tile.record;
        tiles.append(QVariantMap{
            {QStringLiteral("recordId"), q(record.id())},
            {QStringLiteral("title"),
             shownOutside(record.pallet()) + QStringLiteral(".") + shownOutside(record.call())},
            {QStringLiteral("subtitle"),
             q(std::string(predictions::enumName(record.state()))) + QStringLiteral(" - ") +
                 orText(record.txHash(), "hash unavailable") +
                 QStringLiteral("\nNo retry is permitted until this check is conclusive.") +
                 (tile.submissionLive ? QStringLiteral("\nIts submission is still running; Verify opens once it ends.")
                                      : QString())},
            {QStringLiteral("verifyEnabled"), tile.enabled}});
    }

    QVariantMap out{{QStringLiteral("json"), json},
                    {QStringLiteral("pending"), qint64(counts.pending)},
                    {QStringLiteral("unresolved"), qint64(counts.unresolved)},
                    {QStringLiteral("fingerprintRows"), fingerprint.toList()},
                    {QStringLiteral("callRows"), calls.toList()},
                    {QStringLiteral("storageRows"), storage.toList()},
                    {QStringLiteral("tiles"), tiles}};
    // The rows exist only after a reconciliation, so the page must test for the key.
    if (const auto& r = state.reconciliation()) {
        QStringList unavailable, notes;
        for (const std::int64_t block : r->unavailableBlocks) unavailable.append(num(block));
        // Each note goes through shownOutside() by itself and the notes are joined afterwards, so
        // the line breaks between them are the ones added here.
        for (const std::string& note : r->notes) notes.append(shownOutside(note, kLoggedOutsideChars));
        InfoRows rows;
        rows.set(QStringLiteral("Status"), q(r->completenessLabel()))
            .set(QStringLiteral("Window"), num(r->fromBlock) + QStringLiteral("\u2013") + num(r->toBlock))
            .set(QStringLiteral("AI events"), num(std::int64_t(r->events.size())))
            .set(QStringLiteral("Unavailable blocks"), unavailable.join(QStringLiteral(", ")))
            .set(QStringLiteral("Warnings"), notes.join(QLatin1Char('\n')));
        out.insert(QStringLiteral("reconciliationRows"), rows.toList());
    }
    return out;
}

QVariantMap modelDetail(const predictions::Phase6bModel& m) {
    QStringList ids;
    // The ids are joined into one row, which is an empty value for a model without predictions.
    for (const BigInt& id : m.predictionIds) ids.append(q(id));
    InfoRows rows;
    rows.set(QStringLiteral("Status"), q(m.governanceStatus))
        .set(QStringLiteral("Active"), yesNo(m.active))
        .set(QStringLiteral("Owner"), q(m.owner))
        .set(QStringLiteral("Authorized submitter"), orText(m.authorizedSubmitter, "None"))
        .set(QStringLiteral("Model hash"), q(m.modelHash))
        .set(QStringLiteral("Metadata reference"), shownOutside(m.metadataReference))
        .set(QStringLiteral("Registered block"), num(m.registeredAt))
        .set(QStringLiteral("Updated block"), m.updatedAt ? num(*m.updatedAt) : QStringLiteral("Never"))
        .set(QStringLiteral("Governance updated"), num(m.governanceUpdatedAt))
        .set(QStringLiteral("Total predictions"), q(m.totalPredictions))
        .set(QStringLiteral("Active predictions"), num(m.activePredictions))
        .set(QStringLiteral("Prediction index"), ids.join(QStringLiteral(", ")))
        .set(QStringLiteral("Provenance"), q(std::string(predictions::provenanceName(m.provenance))));
    return {{QStringLiteral("title"), QStringLiteral("Model #") + q(m.id)},
            {QStringLiteral("rows"), rows.toList()},
            {QStringLiteral("json"), shownOutsideBlock(m.toJson().dump(2))}};
}

}  // namespace nuv::ui::tabs
