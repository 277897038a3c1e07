/*
 * Drives the wallet's home page: it turns shared account, history and connection state into
 * display text and runs the coroutines that read balance and history from the node. Change signals
 * from the shared objects lead to rebuild(), which emits changed() and queues fresh reads when the
 * active account differs. Each coroutine takes guard() first and tests it after a co_await before
 * touching members, since the screen may be gone by then. Balance reads share a busy mark tied to
 * an account id, a counter of reads started and a read-again flag, so overlapping triggers
 * collapse into few requests.
 */
#include "ui/screens/wallet_home_screen.h"

#include "base/errors.h"
#include "platform/clipboard.h"
#include "platform/crypto/secure_buffer.h"
#include "platform/crypto/ss58.h"
#include "platform/debug_log.h"
#include "ui/dialogs/account_qr_dialog.h"
#include "ui/navigator.h"
#include "ui/screens/screen_text.h"
#include "wallet/account_manager.h"
#include "wallet/activity_scan.h"
#include "wallet/chain_reads.h"
#include "wallet/node_connection.h"
#include "wallet/prediction_refs.h"
#include "wallet/transfer_history.h"

#include <QMetaType>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nuv::ui {

using wallet::TransferDirection;
using wallet::TransferHistoryKind;
using wallet::WalletConnectionState;

namespace detail {

// The short form is 6 + 3 + 6 = 15 characters, so cutting starts above 14: a 48-character address
// shrinks to 15, and none ever grows.
QString shortAddress(const QString& address) {
    if (address.size() <= 14) return address;
    return address.left(6) + QStringLiteral("...") + address.right(6);
}

// A counterparty that does not parse as a prediction reference leaves the base label as it is. For
// prediction 42 on the yes side "AI stake" becomes "AI stake YES on #42"; without a side it is "AI
// stake on #42".
QString aiPredictionActivityLabel(const std::string& counterparty, const QString& base) {
    const auto reference = wallet::parsePredictionHistoryRef(counterparty);
    if (!reference) return base;
    QString label = base;
    if (reference->side) {
        label += *reference->side == wallet::PredictionOutcomeSide::yes ? QStringLiteral(" YES") : QStringLiteral(" NO");
    }
    return label + QStringLiteral(" on #") + QString::number(reference->predictionId);
}

namespace {

// A transfer between the account and itself, whatever prefix either address
// was written with.
bool toOneself(const wallet::TransferHistoryEntry& entry) {
    const auto party = crypto::accountIdOf(entry.counterpartyAddress);
    // Without the test of party, two addresses that yield no account id would compare equal as
    // empty optionals and pass for a transfer to oneself.
    return party && party == crypto::accountIdOf(entry.accountAddress);
}

}  // namespace

// The order of the steps matters: the kind sets label, sign, tone and icon, the block number sets
// the status, and a failure then overrides status, sign and tone. A sent amount formatted as 5 in
// block 120 reads "-5 NUVT" with "Block 120"; had it failed, it would read "5 NUVT" with "Failed
// on chain".
HistoryRow transferHistoryRow(const wallet::TransferHistoryEntry& entry) {
    HistoryRow row;
    const QString counterparty = QString::fromStdString(entry.counterpartyAddress);
    QString sign;
    switch (entry.kind) {
        case TransferHistoryKind::transfer:
            // Only plain transfers fill this field; the prediction kinds keep a reference there,
            // which goes into the label instead.
            row.counterparty = counterparty;
            if (entry.direction == TransferDirection::sent) {
                row.label = QStringLiteral("Sent to ") + shortAddress(counterparty);
                sign = QStringLiteral("-");
                row.tone = QStringLiteral("danger");
                row.icon = QStringLiteral("arrowOut");
            } else {
                row.label = QStringLiteral("Received from ") + shortAddress(counterparty);
                sign = QStringLiteral("+");
                row.tone = QStringLiteral("success");
                row.icon = QStringLiteral("arrowIn");
            }
            if (toOneself(entry)) {
                // The amount stayed with the account: neither gone nor come.
                sign.clear();
                row.tone = QStringLiteral("muted");
            }
            break;
        case TransferHistoryKind::stakingBonded:
            row.label = QStringLiteral("Staked");
            sign = QStringLiteral("-");
            row.tone = QStringLiteral("warning");
            row.icon = QStringLiteral("lock");
            break;
        case TransferHistoryKind::stakingUnbonded:
            // No sign here: the plus comes with the later withdrawal entry, so the same money is
            // not shown arriving twice.
            row.label = QStringLiteral("Unbonding");
            row.tone = QStringLiteral("info");
            row.icon = QStringLiteral("lockOpen");
            break;
        case TransferHistoryKind::stakingWithdrawn:
            row.label = QStringLiteral("Withdrawn from staking");
            sign = QStringLiteral("+");
            row.tone = QStringLiteral("success");
            row.icon = QStringLiteral("savings");
            break;
        case TransferHistoryKind::aiPredictionStake:
            row.label = aiPredictionActivityLabel(entry.counterpartyAddress, QStringLiteral("AI stake"));
            sign = QStringLiteral("-");
            row.tone = QStringLiteral("warning");
            row.icon = QStringLiteral("insights");
            break;
        case TransferHistoryKind::aiPredictionUnstake:
            row.label = aiPredictionActivityLabel(entry.counterpartyAddress, QStringLiteral("AI unstake"));
            row.tone = QStringLiteral("info");
            row.icon = QStringLiteral("minusCircle");
            break;
        case TransferHistoryKind::aiPredictionClaim:
            row.label = aiPredictionActivityLabel(entry.counterpartyAddress, QStringLiteral("AI claim"));
            sign = QStringLiteral("+");
            row.tone = QStringLiteral("success");
            row.icon = QStringLiteral("gift");
            break;
    }
    row.status = entry.blockNumber ? QStringLiteral("Block ") + QString::number(*entry.blockNumber)
                                   : QStringLiteral("Submitted");
    if (entry.failed) {
        // Nothing moved but the fee: no sign, no colour of a movement.
        row.status = QStringLiteral("Failed on chain");
        sign.clear();
        row.tone = QStringLiteral("muted");
    }
    row.amount = sign + QString::fromStdString(wallet::formatNuv(entry.amount)) + QStringLiteral(" NUVT");
    return row;
}

// refreshOnceConnected() compares historyError_ with this text to recognise a history that awaits
// a connection, so the disconnected branch of the refresh must set exactly this constant.
const QString kHistoryDisconnectedMessage = QStringLiteral("History unavailable while disconnected.");

}  // namespace detail

namespace {

// Both the type and the words "No element" must match, so other state errors keep their own text
// in the balance message.
bool isNoElementStateError(const std::exception& e) {
    return dynamic_cast<const StateError*>(&e) != nullptr && std::string_view(e.what()).find("No element") !=
                                                                  std::string_view::npos;
}

// An optional lets "no account" be compared like an id: it equals only itself, so gaining or
// losing the active account counts as a change.
std::optional<std::string> idOf(const std::optional<wallet::WalletAccount>& account) {
    return account ? std::optional<std::string>(account->id) : std::nullopt;
}

// Whether a merge of scanned entries into an account's history found money
// of the account moved: an on-chain entry that was not there, or a submitted
// entry that the chain ran (confirmed, or failed with its fee charged).
bool movedMoney(const std::vector<wallet::TransferHistoryEntry>& before,
                const std::vector<wallet::TransferHistoryEntry>& after) {
    // The keys are views into the ids of both vectors and the values point into before, so neither
    // vector may change while these containers are in use.
    std::unordered_map<std::string_view, const wallet::TransferHistoryEntry*> earlier;
    for (const auto& entry : before) earlier.emplace(entry.id, &entry);
    std::unordered_set<std::string_view> still;
    for (const auto& entry : after) {
        still.insert(entry.id);
        const auto found = earlier.find(entry.id);
        if (found == earlier.end()) {
            // A new entry that is not on chain is only a submission, which proves no movement yet.
            if (entry.isOnChain) return true;
        } else if (entry.failed && !found->second->failed) {
            // A known entry counts only when it turns to failed, so merging the same scan twice
            // reports nothing the second time.
            return true;
        }
    }
    // A submitted entry counts as confirmed when its id is gone after the merge: before holds a
    // submitted "a", after has no "a", and the answer is true.
    return std::any_of(before.begin(), before.end(),
                       [&still](const auto& entry) { return !entry.isOnChain && !still.contains(entry.id); });
}

}  // namespace

WalletHomeScreen::WalletHomeScreen(AppContext& context)
    : ScreenState(QStringLiteral("qml/screens/WalletHomePage.qml")),
      context_(context),
      provider_(context.connection()) {
    // The connections exist from construction on, so a signal can arrive before the screen is
    // shown; the handlers test isShown() before they start a read.
    connect(&provider_, &wallet::NuvWalletProvider::changed, this, &WalletHomeScreen::rebuild);
    connect(&context_.accounts, &wallet::AccountManager::changed, this, &WalletHomeScreen::rebuild);
    connect(&context_.history, &wallet::TransferHistoryStore::changed, this, &WalletHomeScreen::rebuild);
    connect(&context_.liveSubmission, &workspace::Phase6bLiveSubmission::outcomeTold, this,
            &WalletHomeScreen::outcomeTold);
}

void WalletHomeScreen::onShown() {
    if (navigator()) connect(navigator(), &Navigator::topChanged, this, &WalletHomeScreen::topChanged);
    // With an active account this queues the balance and history refresh ahead of initFlow(),
    // which then finds a read already started and skips its own. Without one both ids are empty,
    // so nothing is queued.
    rebuild();
    afterNextFrame([this] { initFlow(); });
}

// Shown and on top are different states: a home covered by a pushed screen can still be shown, and
// then it defers its balance read.
bool WalletHomeScreen::onTop() const { return isShown() && navigator() && navigator()->top() == this; }

// A stake, unstake or claim moved the signer's money (its fee at least),
// and nothing else tells home so: no activity entry comes of it.
void WalletHomeScreen::outcomeTold(const std::string& signer) {
    if (!isShown()) return;
    const auto active = context_.accounts.activeAccount();
    // An empty signer matches whichever account is active; a named one must be the active address,
    // as only that account's balance is on display.
    if (!active || (!signer.empty() && signer != active->address)) return;
    if (onTop()) {
        moneyMoved();
    } else if (!outcomeToldAfterRead_) {
        // The note is the number of reads started so far, and the first note is kept. With 3 reads
        // started it holds 3, so a fourth one begun later is known to have started after the
        // outcome.
        outcomeToldAfterRead_ = balanceReadsStarted_;
    }
}

void WalletHomeScreen::topChanged() {
    if (!outcomeToldAfterRead_ || !onTop()) return;
    // The exchange takes the note and clears it, so it is weighed once, however often the top
    // changes afterwards.
    const int readsThen = *std::exchange(outcomeToldAfterRead_, std::nullopt);
    // A read begun since (the return from the workspace) reads the money as moved.
    if (balanceReadsStarted_ > readsThen) return;
    moneyMoved();
}

// What a rebuild of the screen does besides showing the shared objects anew:
// a changed active account clears the balance and refreshes it and the
// history at the end of the frame.
void WalletHomeScreen::rebuild() {
    // Called even while the screen is not shown, so that wasConnected_ keeps following the
    // provider and a later call sees a real change.
    refreshOnceConnected();
    if (isShown()) {
        const std::optional<std::string> activeId = idOf(context_.accounts.activeAccount());
        if (activeId != balanceAccountId_) {
            // Recorded now and not in the queued call, so further signals before the frame ends
            // find equal ids and queue no second refresh.
            balanceAccountId_ = activeId;
            afterNextFrame([this] {
                // Must come before the refresh: one that finds no connection keeps a known
                // balance, and would leave the former account's amount under the new account's
                // name.
                balance_ = {};
                emit changed();
                refreshBalanceFlow();
                refreshHistoryFlow();
            });
        }
    }
    emit changed();
}

// A refresh that found no connection leaves no retry behind; when a
// connection is made later (the user's refresh, another screen's action), the
// balance and the history it could not read are read then, not left showing
// why they could not be. On the next turn: the provider is still notifying.
void WalletHomeScreen::refreshOnceConnected() {
    const bool connected = provider_.state() == WalletConnectionState::connected && provider_.api();
    const bool connectedNow = connected && !wasConnected_;
    // Updated before the early returns, so only the step from disconnected to connected is acted
    // on; later signals from a provider that stays connected pass by.
    wasConnected_ = connected;
    if (!connectedNow || !isShown()) return;
    // Both needs are read now and captured by value, so the queued call reads just what was
    // missing when the connection came.
    const bool balance = balanceAwaitsConnection_;
    const bool history = historyError_ == detail::kHistoryDisconnectedMessage;
    if (!balance && !history) return;
    QMetaObject::invokeMethod(
        this,
        [this, balance, history] {
            // Qt drops the queued call if the screen, its context object, is destroyed first; a
            // screen that merely stopped being shown is caught here.
            if (!isShown()) return;
            if (balance) refreshBalance();
            if (history) refreshHistory();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// What the page shows

QString WalletHomeScreen::connectionText() const { return detail::connectionLine(provider_).text; }

QString WalletHomeScreen::connectionTone() const { return detail::connectionLine(provider_).tone; }

bool WalletHomeScreen::hasAccount() const { return context_.accounts.activeAccount().has_value(); }

QString WalletHomeScreen::accountName() const {
    const auto active = context_.accounts.activeAccount();
    return active ? QString::fromStdString(active->name) : QStringLiteral("No active account");
}

QString WalletHomeScreen::accountAddress() const {
    const auto active = context_.accounts.activeAccount();
    return active ? QString::fromStdString(active->address) : QStringLiteral("-");
}

QString WalletHomeScreen::balanceText() const {
    // Without an account there is no balance to know.
    if (balance_ || !hasAccount()) {
        return QStringLiteral("Balance: ") + QString::fromStdString(wallet::formatNuv(balance_.value())) +
               QStringLiteral(" NUVT");
    }
    return balanceLoading_ ? QStringLiteral("Balance: reading from the node...") : QStringLiteral("Balance: not known");
}

QString WalletHomeScreen::balanceNote() const {
    // The reason belongs to "not known" alone: a known amount, a read under way and a missing
    // account each leave the note empty.
    if (balance_ || balanceLoading_ || !hasAccount()) return {};
    return QString::fromStdString(balance_.reason());
}

QVariantList WalletHomeScreen::historyRows() const {
    const auto active = context_.accounts.activeAccount();
    const auto entries = context_.history.forAccount(active ? std::optional<std::string>(active->address) : std::nullopt);
    QVariantList rows;
    // Rows follow the store's order, and entries past kHistoryRows are left out, not merged into a
    // last row.
    for (std::size_t i = 0; i < entries.size() && i < std::size_t(kHistoryRows); ++i) {
        const detail::HistoryRow row = detail::transferHistoryRow(entries[i]);
        rows.append(QVariantMap{{QStringLiteral("label"), row.label},
                                {QStringLiteral("counterparty"), row.counterparty},
                                {QStringLiteral("status"), row.status},
                                {QStringLiteral("amount"), row.amount},
                                {QStringLiteral("tone"), row.tone},
                                {QStringLiteral("icon"), row.icon}});
    }
    return rows;
}

QString WalletHomeScreen::historyPlaceholder() const {
    const auto active = context_.accounts.activeAccount();
    const bool empty =
        context_.history.forAccount(active ? std::optional<std::string>(active->address) : std::nullopt).empty();
    return empty ? QStringLiteral("No transfers or staking activity yet.") : QString();
}

QString WalletHomeScreen::biometricSubtitle() const {
    return deviceAuthAvailable_
               ? QStringLiteral("Use Face ID, Touch ID, Windows Hello, or device credentials when available.")
               : QStringLiteral("This device does not currently report biometric or secure device authentication "
                                "support.");
}

QVariantList WalletHomeScreen::actionItems() const {
    const auto item = [](const char* value, const char* label) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), QString::fromLatin1(label)}};
    };
    // Each value has its branch in chooseAction(); a value added here without one would be shown
    // and do nothing when chosen.
    return {item("accounts", "Accounts"), item("send", "Send Funds"), item("staking", "Staking"),
            item("ai_predictions", "AI Predictions"), item("release_info", "Network & Release")};
}

bool WalletHomeScreen::phraseAwaitsReveal() const {
    const auto active = context_.accounts.activeAccount();
    if (!active) return false;
    std::optional<std::string> pending = context_.accounts.getPendingRevealMnemonic(active->id);
    if (!pending) return false;
    // Only the presence of the phrase matters here, so this copy is wiped at once instead of
    // leaving the words in freed memory.
    crypto::wipe(*pending);
    return true;
}

// ---------------------------------------------------------------------------
// Start

QCoro::Task<> WalletHomeScreen::initFlow() {
    // Connection, chain name, balance, waiting phrase and device login state are handled one after
    // another. A failed chain read is only logged and the connection result is not tested, so the
    // later steps run even when offline.
    auto alive = guard();
    co_await provider_.ensureConnected();
    if (!alive) co_return;
    platform::debugLog("Nuv WS endpoint at runtime: " + provider_.endpoint());

    if (provider_.provider()) {
        try {
            const std::string chainName = co_await wallet::readChainDisplayName(provider_);
            if (!alive) co_return;
            platform::debugLog("Connected to chain: " + chainName);
        } catch (const std::exception& e) {
            if (!alive) co_return;
            platform::debugLog("RPC health check failed: " + logText(e));
        }
    }

    // The first frame's account-change refresh has read this balance
    // already (or still reads it): a second read would only repeat it, or
    // its error.
    if (provider_.api() && balanceReadsStarted_ == 0) {
        co_await refreshBalanceFlow();
        if (!alive) co_return;
    }

    // Queued, so this flow goes on to the device login state without waiting for the accounts
    // screen to open or close.
    if (phraseAwaitsReveal()) afterNextFrame([this] { openAccounts(); });

    try {
        // Both answers go to locals first and are stored together, so when the second read fails
        // biometricEnabled_ keeps its former value.
        const bool enabled = co_await context_.auth->isBiometricLoginEnabled();
        if (!alive) co_return;
        const DeviceAuthStatus status = co_await context_.auth->getDeviceAuthStatus();
        if (!alive) co_return;
        biometricEnabled_ = enabled;
        deviceAuthAvailable_ = status.canAuthenticate();
    } catch (const std::exception& e) {
        if (!alive) co_return;
        // The switch stays disabled: nothing trustworthy is known of the device.
        platform::debugLog("Failed to read the device login state: " + logText(e));
        deviceAuthAvailable_ = false;
    }
    // Reached after success and failure alike, so a failed read does not leave the page waiting
    // for the device.
    deviceAuthLoading_ = false;
    emit changed();
}

// ---------------------------------------------------------------------------
// Refreshes

void WalletHomeScreen::refreshBalance() {
    // Ignored while a balance read for whichever account is running; refreshBalanceFlow() itself
    // refuses only a second one for the same account, so that an account change can start its read
    // at once.
    if (!balanceLoading_) refreshBalanceFlow();
}

QCoro::Task<> WalletHomeScreen::refreshBalanceFlow() {
    auto alive = guard();
    // The active account may change at each co_await, so three ids are kept apart: startId when
    // the read was asked for, id after the connection check, and the one active when the answer
    // arrives.
    const std::optional<std::string> startId = idOf(context_.accounts.activeAccount());
    // One read per account at a time: the first frame asks twice (the start
    // and the account change), and two failures would say the same twice.
    if (balanceLoading_ && balanceLoadingAccountId_ == startId) co_return;
    // Counted before the first suspension, so initFlow() and topChanged() can tell that a read has
    // begun. An attempt that then finds no connection counts as well.
    ++balanceReadsStarted_;
    // Busy from the first moment, the connection check included.
    balanceLoading_ = true;
    balanceLoadingAccountId_ = startId;
    emit changed();
    // Frees the busy mark only while it still belongs to the given id. If a read for account B
    // took the mark over while one for A was running, done(A) leaves B's mark alone.
    const auto done = [this](const std::optional<std::string>& id) {
        if (balanceLoadingAccountId_ == id) {
            balanceLoading_ = false;
            balanceLoadingAccountId_.reset();
        }
        emit changed();
    };
    const bool connected = co_await provider_.ensureConnected();
    if (!alive) co_return;
    if (!connected || !provider_.api()) {
        const std::optional<std::string>& why = provider_.lastError();
        // A balance read before stays shown while disconnected.
        if (!balance_) {
            balance_ = wallet::KnownAmount::unknown(detail::kNotConnectedMessage.toStdString() +
                                                    (why ? " (" + withoutFullStop(*why) + ")" : std::string()) + ".");
        }
        // refreshOnceConnected() reads the balance later because of this flag, even where an old
        // amount stays shown. That read also covers a repeat asked for meanwhile, so the
        // read-again flag is dropped.
        balanceAwaitsConnection_ = true;
        balanceReadAgain_ = false;
        done(startId);
        showMessage(detail::kNotConnectedMessage);
        co_return;
    }
    const auto active = context_.accounts.activeAccount();
    if (!active) {
        balanceReadAgain_ = false;
        done(startId);
        showMessage(QStringLiteral("No active account to refresh balance for"));
        co_return;
    }
    balanceAwaitsConnection_ = false;
    const std::string id = active->id;
    // The account changed during the connection check: the mark of the old id is released before
    // the new id takes it.
    if (startId != id) done(startId);
    // Set anew for the account really read, since the release just above, or another read that
    // ended meanwhile, may have cleared it.
    balanceLoading_ = true;
    balanceLoadingAccountId_ = id;
    emit changed();
    bool read = false;
    try {
        const wallet::Amount free = co_await wallet::readFreeBalance(provider_, active->address);
        if (!alive) co_return;
        // A read for an account that is no longer active is dropped.
        if (idOf(context_.accounts.activeAccount()) == id) {
            balance_ = free;
            // With the id recorded here, a following rebuild() sees no changed account and does
            // not clear and read this balance again.
            balanceAccountId_ = id;
            read = true;
        }
    } catch (const std::exception& e) {
        if (!alive) co_return;
        const QString message = isNoElementStateError(e)
                                    ? QStringLiteral("Balance unavailable for this account (No element from node).")
                                    : QStringLiteral("Error fetching balance: ") + detail::errorText(e);
        // Unlike a missing connection, a failed read replaces a known amount with its reason. The
        // message below is shown even if the account has changed since.
        if (idOf(context_.accounts.activeAccount()) == id) {
            balance_ = wallet::KnownAmount::unknown(message.toStdString());
        }
        showMessage(message);
    }
    if (!alive) co_return;
    done(std::optional<std::string>(id));
    // Money moved while this read ran: once more. A read that failed shows no
    // number that could be old.
    if (std::exchange(balanceReadAgain_, false) && read && !balanceLoading_) refreshBalanceFlow();
}

void WalletHomeScreen::moneyMoved() {
    if (!isShown()) return;
    // The read under way may have read before the money moved.
    if (balanceLoading_) {
        // A flag and not a count: three movements during one read lead to a single repeat, which
        // sees them all.
        balanceReadAgain_ = true;
        return;
    }
    refreshBalanceFlow();
}

void WalletHomeScreen::refreshHistory() {
    // The busy test stands here and not in the flow, so a changed account starts its scan without
    // waiting for the one of the former account.
    if (!historyLoading_ && hasAccount()) refreshHistoryFlow();
}

QCoro::Task<> WalletHomeScreen::refreshHistoryFlow() {
    auto alive = guard();
    const auto active = context_.accounts.activeAccount();
    if (!active) co_return;
    // Copied at the start and used throughout, so a scan that ends after an account switch is
    // still compared with the history of the account it was made for.
    const std::string address = active->address;
    historyLoading_ = true;
    historyError_.reset();
    emit changed();
    try {
        const bool connected = co_await provider_.ensureConnected();
        if (!alive) co_return;
        // The shared pointer keeps the API object alive through the long scan, even if the
        // provider lets go of it meanwhile.
        const std::shared_ptr<const Nuv> api = provider_.api();
        if (connected && api) {
            wallet::TransferHistoryService service(api, context_.clock);
            // The scan is up to 243 requests: it stops once this screen is gone.
            std::function<bool()> shown = [screen = QPointer<WalletHomeScreen>(this)] {
                // The scan may ask this after the screen is destroyed; the QPointer is null by
                // then, where a captured this would dangle.
                return screen && screen->isShown();
            };
            std::vector<wallet::TransferHistoryEntry> entries =
                co_await service.fetchRecentAccountTransfers(address, std::move(shown));
            if (!alive) co_return;
            // What this account sent to another of the wallet's accounts is
            // that one's receipt too: its own scan may never reach the block.
            std::vector<std::string> addresses;
            for (const auto& account : context_.accounts.accounts()) addresses.push_back(account.address);
            for (auto& receipt : wallet::receivedByLocalAccounts(entries, addresses)) {
                entries.push_back(std::move(receipt));
            }
            // A copy from before the merge, because the merge alters the store and movedMoney()
            // needs both states.
            const std::vector<wallet::TransferHistoryEntry> before = context_.history.forAccount(address);
            co_await context_.history.mergeOnChainEntries(std::move(entries));
            if (!alive) co_return;
            // Asked again after the awaits: the balance on display belongs to the account active
            // now, so movements of a former one call for no read.
            const auto now = context_.accounts.activeAccount();
            if (now && now->address == address && movedMoney(before, context_.history.forAccount(address))) {
                moneyMoved();
            }
        } else {
            historyError_ = detail::kHistoryDisconnectedMessage;
        }
    } catch (const std::exception& e) {
        platform::debugLog("HISTORY: refresh failed: " + logText(e));
        if (!alive) co_return;
        historyError_ = QStringLiteral("Could not refresh recent transfer history.");
    }
    if (!alive) co_return;
    historyLoading_ = false;
    emit changed();
}

// ---------------------------------------------------------------------------
// Account card, switch and PIN

void WalletHomeScreen::copyAddress() {
    if (const auto active = context_.accounts.activeAccount()) {
        detail::copyAddressFlow(this, context_.clipboard, QString::fromStdString(active->address),
                                QStringLiteral("Address copied to clipboard"));
    }
}

void WalletHomeScreen::showAddressQr() {
    if (const auto active = context_.accounts.activeAccount()) {
        showAccountQrDialog(*this, context_, QString::fromStdString(active->name),
                            QString::fromStdString(active->address));
    }
}

void WalletHomeScreen::setBiometricLogin(bool enabled) {
    if (!biometricSwitchEnabled()) {
        emit changed();  // the page's switch goes back to the value shown
        return;
    }
    toggleBiometricFlow(enabled);
}

QCoro::Task<> WalletHomeScreen::toggleBiometricFlow(bool enabled) {
    auto alive = guard();
    try {
        // The setting is stored first and biometricEnabled_ follows only on success. After a
        // failure changed() is emitted with the old value, which puts the page's switch back.
        co_await context_.auth->setBiometricLoginEnabled(enabled);
    } catch (const std::exception& e) {
        if (!alive) co_return;
        showMessage(detail::errorText(e));
        emit changed();
        co_return;
    }
    if (!alive) co_return;
    biometricEnabled_ = enabled;
    emit changed();
}

void WalletHomeScreen::changePin() { changePinFlow(); }

QCoro::Task<> WalletHomeScreen::changePinFlow() {
    auto alive = guard();
    try {
        // A result of false without an exception is passed over in silence; only a completed
        // change or an error gives a message.
        const bool changed = co_await context_.auth->showChangePinDialog(*this);
        if (alive && changed) showMessage(QStringLiteral("PIN changed successfully."));
    } catch (const std::exception& e) {
        if (alive) showMessage(detail::errorText(e));
    }
}

// ---------------------------------------------------------------------------
// Navigation

void WalletHomeScreen::chooseAction(const QString& value) {
    if (value == QLatin1String("accounts")) {
        openAccounts();
    } else if (value == QLatin1String("send")) {
        openSend();
    } else if (value == QLatin1String("staking")) {
        openStaking();
    } else if (value == QLatin1String("ai_predictions")) {
        openAiPredictions();
    } else if (value == QLatin1String("release_info")) {
        openProductionInformation();
    }
}

void WalletHomeScreen::openAccounts() {
    // The screen factories are optional: an empty one makes its action do nothing, and so does one
    // that returns null.
    if (!isShown() || !navigator() || !context_.screens.accounts) return;
    // The nested factories can run after this home is gone, so they capture the context and not
    // this; the context has to outlive the screens made from it.
    AppContext& context = context_;
    // Accounts -> add account -> a new home in the add screen's place.
    auto screen = context.screens.accounts([&context]() -> std::unique_ptr<ScreenState> {
        if (!context.screens.addAccount) return nullptr;
        return context.screens.addAccount(
            [&context]() -> std::unique_ptr<ScreenState> { return std::make_unique<WalletHomeScreen>(context); });
    });
    if (screen) navigator()->push(std::move(screen));
}

void WalletHomeScreen::openSend() { openSendFlow(); }

QCoro::Task<> WalletHomeScreen::openSendFlow() {
    auto alive = guard();
    if (!isShown() || !navigator() || !context_.screens.send) co_return;
    std::unique_ptr<ScreenState> screen = context_.screens.send();
    if (!screen) co_return;
    const QVariant result = co_await navigator()->push(std::move(screen));
    if (!alive) co_return;
    // Only a real bool that is true counts as a send. The type test comes first because
    // QVariant::toBool() would also turn a non-zero number into true.
    if (result.metaType() != QMetaType::fromType<bool>() || !result.toBool()) co_return;
    // The balance comes first since the history scan is long; if that scan finds a movement, it
    // asks for another balance read through moneyMoved().
    co_await refreshBalanceFlow();
    if (!alive) co_return;
    co_await refreshHistoryFlow();
}

void WalletHomeScreen::openStaking() { openStakingFlow(); }

// Staking moves the balance (fees) and adds history entries: both are read
// again when the staking screen closes.
QCoro::Task<> WalletHomeScreen::openStakingFlow() {
    auto alive = guard();
    if (!isShown() || !navigator() || !context_.screens.staking) co_return;
    std::unique_ptr<ScreenState> screen = context_.screens.staking();
    if (!screen) co_return;
    // Staking gives no result to test, so both reads follow each return, even if nothing was
    // staked.
    co_await navigator()->push(std::move(screen));
    if (!alive) co_return;
    co_await refreshBalanceFlow();
    if (!alive) co_return;
    co_await refreshHistoryFlow();
}

void WalletHomeScreen::openAiPredictions() { openAiPredictionsFlow(); }

QCoro::Task<> WalletHomeScreen::openAiPredictionsFlow() {
    auto alive = guard();
    if (!isShown() || !navigator() || !context_.screens.aiPredictions) co_return;
    std::unique_ptr<ScreenState> screen = context_.screens.aiPredictions();
    if (!screen) co_return;
    auto pushing = navigator()->push(std::move(screen));
    co_await std::move(pushing);
    if (!alive) co_return;
    // topChanged() may act on the same return. If this read begins first, it raises the count that
    // topChanged() compares; if the other begins first and still runs, the same-account test in
    // refreshBalanceFlow() ends this call. Either way one read is enough.
    co_await refreshBalanceFlow();
    if (!alive) co_return;
    co_await refreshHistoryFlow();
}

void WalletHomeScreen::openProductionInformation() {
    if (!isShown() || !navigator() || !context_.screens.productionInformation) return;
    if (std::unique_ptr<ScreenState> screen = context_.screens.productionInformation()) {
        // Not awaited, so closing this screen starts no refresh, unlike a return from staking or
        // predictions.
        navigator()->push(std::move(screen));
    }
}

}  // namespace nuv::ui
