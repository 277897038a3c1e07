/*
 * Shows what the active account has bonded and nominated, and submits bond, nominate and unbond
 * transactions. After the page is shown, coroutines read the validators and the status into fields
 * that the getters turn into text, and changed() makes the page read them again. The status fields
 * belong to the account in statusAddress_; the getters hide them while another account is active.
 * Both submissions go through prepareSigner for the checks, the authentication and the key, then
 * adjust the figures locally and schedule a fresh read. The screen may be destroyed while a
 * coroutine waits, which is what the guard named alive detects.
 */
#include "ui/screens/staking_screen.h"

#include "base/errors.h"
#include "platform/crypto/secure_buffer.h"
#include "platform/debug_log.h"
#include "ui/app_context.h"
#include "ui/messenger.h"
#include "ui/screens/screen_text.h"
#include "wallet/account_manager.h"
#include "wallet/account_signer.h"
#include "wallet/chain_reads.h"
#include "wallet/node_connection.h"
#include "wallet/staking_service.h"
#include "wallet/transfer_history.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace nuv::ui {

using detail::causeText;
using detail::errorText;
using detail::trimmedUtf8;
using platform::debugLog;
using wallet::StakingService;

namespace detail {

QString shortStakingAddress(const QString& address) {
    // Eight characters from each end plus three dots make 19, so a text of up to 18 would grow and
    // is returned whole. An address of 48 characters becomes 19.
    if (address.size() <= 18) return address;
    return address.left(8) + QStringLiteral("...") + address.right(8);
}

}  // namespace detail

namespace {

const QString kNoMnemonic = QStringLiteral(
    "No mnemonic stored for this account on this device.\nPlease remove and re-add this account (with its seed "
    "phrase) to enable staking.");

QStringList toQStringList(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list.append(QString::fromStdString(item));
    return list;
}

}  // namespace

// Everything a submission needs once the checks passed.
struct StakingScreen::Signer {
    wallet::WalletAccount account;
    wallet::Amount amount;
    // Lives as long as the Signer, which the submissions declare inside their try block: the key
    // is gone when that block ends, whether by success, refusal or exception.
    wallet::SigningKey key;
    StakingService staking;
    QString validator;
};

StakingScreen::StakingScreen(AppContext& context, QObject* parent)
    : ScreenState(QStringLiteral("qml/screens/StakingPage.qml"), parent), context_(context) {
    // The screen shows the active account.
    connect(&context_.accounts, &wallet::AccountManager::changed, this, &StakingScreen::changed);
}

StakingScreen::~StakingScreen() = default;

bool StakingScreen::hasActiveAccount() const { return context_.accounts.activeAccount().has_value(); }

QString StakingScreen::accountName() const {
    const auto account = context_.accounts.activeAccount();
    return account ? QString::fromStdString(account->name) : QString();
}

QString StakingScreen::accountAddress() const {
    const auto account = context_.accounts.activeAccount();
    return account ? QString::fromStdString(account->address) : QString();
}

bool StakingScreen::statusIsForActiveAccount() const {
    const auto account = context_.accounts.activeAccount();
    // An unset statusAddress_ matches no account, so nothing counts as read before the first
    // status arrives.
    return account && statusAddress_ == account->address;
}

wallet::KnownAmount StakingScreen::shownBonded() const {
    return statusIsForActiveAccount() ? shownBonded_ : wallet::KnownAmount();
}

// The amount to calculate with. After a status read it is known only when no ledger read failed,
// while shownBonded may already be known from a partial result.
wallet::KnownAmount StakingScreen::completeBonded() const {
    return statusIsForActiveAccount() ? completeBonded_ : wallet::KnownAmount();
}

// Records why a status could not be read without losing what an earlier read found for the same
// account. With a bonded amount of 5 known and the targets unknown, only the targets get the new
// reason. For another account the old figures are dropped first, so that they are not taken for
// this one's.
void StakingScreen::statusNotRead(const QString& reason) {
    if (!statusIsForActiveAccount()) {
        const auto account = context_.accounts.activeAccount();
        statusAddress_ = account ? std::optional<std::string>(account->address) : std::nullopt;
        shownBonded_ = {};
        completeBonded_ = {};
        nominations_.clear();
        // A set optional marks the targets as unknown, even when its text is empty; an empty
        // optional would mean they are known.
        nominationsUnknown_ = QString();
    }
    const wallet::KnownAmount unknown = wallet::KnownAmount::unknown(reason.toStdString());
    if (!shownBonded_) shownBonded_ = unknown;
    if (!completeBonded_) completeBonded_ = unknown;
    if (nominationsUnknown_) nominationsUnknown_ = reason;
}

QString StakingScreen::bondedText() const {
    // The condition asks whether the amount is known, not whether it is above zero: a known zero
    // is shown as an amount.
    if (const wallet::KnownAmount bonded = shownBonded()) {
        return QString::fromStdString(wallet::formatNuv(*bonded)) + QStringLiteral(" NUVT bonded");
    }
    return statusLoading_ ? QStringLiteral("Reading bonded amount...") : QStringLiteral("Bonded amount not known");
}

QString StakingScreen::bondedNote() const {
    if (statusLoading_) return {};
    const wallet::KnownAmount bonded = shownBonded();
    return bonded ? QString() : QString::fromStdString(bonded.reason());
}

QStringList StakingScreen::nominations() const { return statusIsForActiveAccount() ? nominations_ : QStringList(); }

bool StakingScreen::nominationsKnown() const { return statusIsForActiveAccount() && !nominationsUnknown_; }

QString StakingScreen::nominationsText() const {
    if (nominationsKnown()) return QString::number(nominations_.size()) + QStringLiteral(" nominations");
    return statusLoading_ ? QStringLiteral("Reading nominations...") : QStringLiteral("Nominations not known");
}

QString StakingScreen::nominationsNote() const {
    // Known and empty is a finding of its own, told apart from a read that failed. While loading,
    // or when the status is another account's, there is no note, since nominationsText already
    // says as much.
    if (nominationsKnown()) {
        return nominations_.isEmpty() ? QStringLiteral("No nomination targets found for this account.") : QString();
    }
    if (statusLoading_ || !statusIsForActiveAccount()) return {};
    // One cause is said once: most often the bonded amount's too.
    const QString why = nominationsUnknown_.value_or(QString());
    return why == bondedNote() ? QString() : why;
}

QStringList StakingScreen::validatorLabels() const {
    QStringList labels;
    for (const QString& address : validators_) labels.append(detail::shortStakingAddress(address));
    return labels;
}

int StakingScreen::selectedIndex() const {
    if (!selectedValidator_) return -1;
    // indexOf gives -1 for an address that is not in the list, the same value as for no selection.
    // canBond relies on both cases being negative.
    return int(validators_.indexOf(*selectedValidator_));
}

bool StakingScreen::canBond() const { return hasActiveAccount() && selectedIndex() >= 0; }

void StakingScreen::setAmount(const QString& text) {
    if (text == amount_) return;
    amount_ = text;
    emit changed();
}

void StakingScreen::selectValidator(int index) {
    if (index < 0 || index >= validators_.size()) return;
    // The address is kept rather than the index, so the choice still means the same validator when
    // a reload returns the list in another order.
    selectedValidator_ = validators_.at(index);
    emit changed();
}

void StakingScreen::setSubmitting(bool on) {
    if (submitting_ == on) return;
    submitting_ = on;
    emit changed();
}

void StakingScreen::onShown() {
    afterNextFrame([this] {
        loadStakingStatus();
        loadValidators();
    });
}

void StakingScreen::onRemoved() { amount_.clear(); }

// Fills the validator list. Failures are only logged: the earlier list and selection stay, and the
// user gets no message.
QCoro::Task<> StakingScreen::runLoadValidators() {
    auto alive = guard();
    try {
        wallet::NuvWalletProvider& connection = context_.connection();
        const bool connected = co_await connection.ensureConnected();
        if (!alive) co_return;
        if (!connected || !connection.api()) co_return;
        validatorsLoading_ = true;
        emit changed();
        // The inner handler lets the code after it lower validatorsLoading_ when the read fails
        // too. The outer one covers what fails while connecting, before the flag is raised.
        try {
            StakingService staking(connection.provider(), connection.api(), context_.store);
            const std::vector<std::string> addresses = co_await staking.validators();
            const QStringList list = toQStringList(addresses);
            if (alive) {
                validators_ = list;
                // A choice that is still offered survives the reload. With B selected, a new list
                // of B and D keeps B, a list of A and D selects A, and an empty list leaves
                // nothing selected.
                if (!selectedValidator_ || !list.contains(*selectedValidator_)) {
                    selectedValidator_ = list.isEmpty() ? std::nullopt : std::optional<QString>(list.first());
                }
            }
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: loadValidators error: ") + logText(e));
        }
        if (alive) {
            validatorsLoading_ = false;
            emit changed();
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: loadValidators error: ") + logText(e));
    }
}

// Reads the bonded amount and the nomination targets of the account that is active at the start.
// Without an account the fields go back to unknown with no reason. A failed read goes through
// statusNotRead, so figures already known for that account stay visible.
QCoro::Task<> StakingScreen::runLoadStakingStatus() {
    auto alive = guard();
    const std::optional<wallet::WalletAccount> account = context_.accounts.activeAccount();
    if (!account) {
        statusAddress_.reset();
        shownBonded_ = {};
        completeBonded_ = {};
        nominations_.clear();
        nominationsUnknown_ = QString();
        emit changed();
        co_return;
    }
    try {
        wallet::NuvWalletProvider& connection = context_.connection();
        const bool connected = co_await connection.ensureConnected();
        if (!alive) co_return;
        if (!connected || !connection.api()) {
            statusNotRead(detail::kNotConnectedMessage + QStringLiteral("."));
            emit changed();
            co_return;
        }
        statusLoading_ = true;
        emit changed();
        try {
            StakingService staking(connection.provider(), connection.api(), context_.store);
            const wallet::StakingStatus status = co_await staking.status(account->address);
            if (alive) {
                // The user may have switched accounts during the read. Storing the address that
                // was asked for, not the active one, keeps these figures from appearing under the
                // other account.
                statusAddress_ = account->address;
                // With no failed read, a missing ledger counts as a bond of zero. If 5 was found
                // but another read failed, shownBonded_ becomes 5 and completeBonded_ stays
                // unknown, so prepareSigner does not use 5 as the limit for an unbond.
                completeBonded_ = status.bondedUnknown
                                      ? wallet::KnownAmount::unknown("Could not read the staking ledger (" +
                                                                     withoutFullStop(*status.bondedUnknown) + ").")
                                      : wallet::KnownAmount(status.bondedActive.value_or(wallet::Amount(0)));
                // A ledger found is shown even when another read failed.
                shownBonded_ = status.bondedActive ? wallet::KnownAmount(*status.bondedActive) : completeBonded_;
                nominations_ = toQStringList(status.nominations);
                // None found is none only when every read behind them
                // answered: a ledger or controller not read may hide a stash
                // and its nominations.
                nominationsUnknown_.reset();
                // Targets that were found are shown as known even if some read failed; only an
                // empty list needs a reason. The failure of the nominations read is named first,
                // and the ledger's serves when there is none.
                if (nominations_.isEmpty() && status.nominationsUnknown) {
                    nominationsUnknown_ = QStringLiteral("Could not read the nomination targets (") +
                                          QString::fromStdString(withoutFullStop(*status.nominationsUnknown)) +
                                          QStringLiteral(").");
                } else if (nominations_.isEmpty() && !completeBonded_) {
                    nominationsUnknown_ = QString::fromStdString(completeBonded_.reason());
                }
            }
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: loadStakingStatus error: ") + logText(e));
            if (alive) {
                statusNotRead(QStringLiteral("Could not read the staking status (") + causeText(e) +
                              QStringLiteral(")."));
            }
        }
        if (alive) {
            statusLoading_ = false;
            emit changed();
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: loadStakingStatus error: ") + logText(e));
    }
}

// Takes a request from the typed amount to a usable key. The local checks come first, then the
// connection, the balance for a bond, the authentication and last the key, so a request that must
// fail does not ask the user to authenticate. An empty result means stop: the caller adds no
// message, because a refusal has been told here or the user has left.
QCoro::Task<std::optional<StakingScreen::Signer>> StakingScreen::prepareSigner(Action action,
                                                                             const OutcomeMessages& messenger) {
    auto alive = guard();
    using Result = std::optional<Signer>;
    const bool bond = action == Action::bond;
    // These three reach the user even when the screen was left meanwhile.
    const auto tell = [&messenger](const QString& text) { messenger.show(text); };

    const std::optional<wallet::WalletAccount> account = context_.accounts.activeAccount();
    if (!account) {
        showMessage(detail::kNoAccountMessage);
        co_return Result();
    }
    // Parsed before the first co_await, so neither later typing nor onRemoved, which clears the
    // field, changes the amount that gets signed.
    const std::optional<wallet::Amount> amount = wallet::parseNuvToUnits(trimmedUtf8(amount_));
    if (!amount || *amount <= 0 || *amount > wallet::kMaxChainAmount()) {
        showMessage(bond ? QStringLiteral("Invalid amount to bond") : QStringLiteral("Invalid amount to unbond"));
        co_return Result();
    }
    // The chain refuses an unbond without a ledger, and its fee is gone.
    if (const wallet::KnownAmount bonded = completeBonded(); !bond && bonded && *amount > *bonded) {
        // Reached only when the complete amount is known. With 5 bonded, unbonding 5 passes and 8
        // is refused; an unknown amount skips this check and leaves the decision to the chain.
        showMessage(QStringLiteral("Cannot unbond ") + detail::nuvtText(*amount) + QStringLiteral(": the account has ") +
                    detail::nuvtText(*bonded) + QStringLiteral(" bonded. Nothing was signed."));
        co_return Result();
    }
    QString validator;
    if (bond) {
        if (!selectedValidator_ || selectedValidator_->isEmpty() || !validators_.contains(*selectedValidator_)) {
            showMessage(QStringLiteral("Select a validator to nominate"));
            co_return Result();
        }
        // Copied before the first wait, so the validator checked here is the one nominated, even
        // if the user picks another or the list reloads meanwhile.
        validator = *selectedValidator_;
    }

    wallet::NuvWalletProvider& connection = context_.connection();
    const bool connected = co_await connection.ensureConnected();
    StakingService staking(connection.provider(), connection.api(), context_.store);
    if (!connected || !connection.provider() || !connection.api()) {
        tell(detail::kNotConnectedMessage);
        co_return Result();
    }
    if (!alive) co_return Result();
    if (bond) {
        const bool covered = co_await balanceCoversBond(staking, *account, *amount, validator);
        if (!alive || !covered) co_return Result();
    }

    AuthResult auth = co_await context_.auth->authenticateWalletForSensitiveAction(
        *this, bond ? QStringLiteral("Authenticate to bond and nominate") : QStringLiteral("Authenticate to unbond NUVT"));
    // Wiped before the result is looked at, so that the PIN does not stay in memory on the paths
    // that return early. Signing here does not need it.
    if (auth.pin) crypto::wipe(*auth.pin);
    if (!alive || !auth.ok) co_return Result();

    // Staking takes no older encrypted phrase: only the account's own.
    wallet::AccountSigner signer(context_.accounts, context_.store);
    wallet::AccountSigner::Outcome got = co_await signer.signingKeyFor(*account);
    if (got.refusal == wallet::SignerRefusal::noPhrase) {
        tell(kNoMnemonic);
        co_return Result();
    }
    if (got.refusal == wallet::SignerRefusal::invalidPhrase) {
        tell(detail::kInvalidMnemonicMessage);
        co_return Result();
    }
    if (!alive) co_return Result();
    // The two refusals with their own text are handled above; every other outcome without a key is
    // reported as a mismatch between phrase and account.
    if (!got.key) {
        showMessage(detail::kMnemonicMismatchMessage);
        co_return Result();
    }
    co_return Result(Signer{*account, *amount, std::move(*got.key), std::move(staking), validator});
}

// True lets the bond go on, and that includes a free balance that could not be read. False means
// either that the refusal has been shown or that the screen is gone, in which case nothing is
// said.
QCoro::Task<bool> StakingScreen::balanceCoversBond(StakingService& staking, const wallet::WalletAccount& account,
                                                   const wallet::Amount& amount, const QString& validator) {
    auto alive = guard();
    std::optional<wallet::Amount> free;
    try {
        free = co_await wallet::readFreeBalance(context_.connection(), account.address);
    } catch (const std::exception& e) {
        // Not known: the node's own checks stand, as before.
        debugLog(std::string("STAKING: free balance not read before bond: ") + logText(e));
    }
    if (!alive) co_return false;
    if (!free) co_return true;
    // The estimate works from the address alone, so it can run before the user authenticates and
    // before the key is loaded. The bonded amount passed along is the complete one, not the
    // possibly partial one on display.
    const std::optional<wallet::Amount> fee = co_await staking.estimateBondAndNominateFee(
        account.address, amount, completeBonded().value(), validator.toStdString());
    if (!alive) co_return false;
    const std::optional<QString> refusal = detail::insufficientBalanceMessage(amount, fee, *free);
    if (!refusal) co_return true;
    debugLog("STAKING: bond refused, amount and fee exceed the free balance " + free->str());
    showMessage(*refusal);
    co_return false;
}

// Replaces the locally adjusted figures with what the node reports. The delay gives the chain time
// to take in the transaction; an immediate read could bring back the amounts from before it.
QCoro::Task<> StakingScreen::reloadStatusLater() {
    auto alive = guard();
    co_await context_.clock.sleep(kStatusReloadDelay);
    if (!alive) co_return;
    co_await runLoadStakingStatus();
}

QCoro::Task<> StakingScreen::runBondAndNominate() {
    // The flag is raised below before the first co_await, so a second tap finds it set and
    // returns. Without this, two submissions could run at once.
    if (submitting_) co_return;
    auto alive = guard();
    // What the action still uses after the user has left the screen.
    wallet::TransferHistoryStore& history = context_.history;
    const OutcomeMessages appMessages = outcomeMessages();
    bool sent = false;  // bytes may have reached the node: the outcome reaches the user wherever they are
    // Three cases: while the screen lives, it shows the text itself; once it is gone, the text
    // goes to the app's messages if something may have been sent; otherwise it is dropped, since
    // nothing happened that the user must know.
    const auto tell = [&alive, &sent, this, &appMessages](const QString& text) {
        if (alive) {
            showMessage(text);
        } else if (sent) {
            appMessages.show(text);
        }
    };
    setSubmitting(true);
    try {
        std::optional<Signer> signer = co_await prepareSigner(Action::bond, appMessages);
        // prepareSigner has already told the reason. If the screen is gone its flag is gone too,
        // so only a living screen is released for another try.
        if (!alive || !signer) {
            if (alive) setSubmitting(false);
            co_return;
        }
        StakingService& staking = signer->staking;
        const std::string address = signer->account.address;

        // Without the ledger nothing is signed: a blind bond could double-bond
        // or be refused.
        std::optional<wallet::Amount> bonded;
        // Keeps a failed read apart from an account without a ledger, since both leave bonded
        // empty. The ledger is read anew here because the displayed status may be old or
        // incomplete by now.
        bool ledgerRead = false;
        QString ledgerError;
        try {
            bonded = co_await staking.bondedAmount(address);
            ledgerRead = true;
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: error reading ledger before bond: ") + logText(e));
            ledgerError = errorText(e);
        }
        if (!alive) co_return;
        if (!ledgerRead) {
            showMessage(QStringLiteral("Bond & Nominate failed: Could not read the existing bond (") + ledgerError +
                        QStringLiteral("). Nothing was signed."));
            setSubmitting(false);
            co_return;
        }

        // Read once and used for both transactions. If it is 7, the bond takes 7 and the
        // nomination 8, so the chain accepts them in this order. A second query could return 7
        // again while the bond is still pending.
        const std::uint32_t nonce = co_await staking.nextNonce(address);
        if (!alive) co_return;

        // From here on the chain may hold what was sent: what follows is done
        // even when the user has left the screen.
        const bool extra = StakingService::bondsExtra(bonded);
        // Set before the call rather than after it: the call can throw although the node has
        // received the bytes, and the failure must then reach a user who has left.
        sent = true;
        const std::string bondHash = co_await staking.bond(signer->key, signer->amount, bonded, nonce);
        QCoro::Task<> record =
            history.recordSubmittedStaking(address, signer->amount, wallet::TransferHistoryKind::stakingBonded, bondHash);
        // No check of alive comes before this, because the history must get its entry even when
        // the screen is gone. That is why history was taken as a local reference instead of
        // through context_. The warning that comes back is appended to the message with the hash.
        const QString warning = co_await detail::recordSubmitted(std::move(record), "STAKING: ");
        tell((extra ? QStringLiteral("BondExtra submitted: ") : QStringLiteral("Bond submitted: ")) +
             QString::fromStdString(bondHash) + warning);

        // Sent after the bond call has returned. If this one throws, the bond's hash has already
        // been announced and the local figures below are left as they were.
        const std::string nominateHash =
            co_await staking.nominate(signer->key, signer->validator.toStdString(), nonce + 1);
        tell(QStringLiteral("Nominate submitted: ") + QString::fromStdString(nominateHash));

        if (alive) {
            // The targets shown are this account's, and now known.
            if (statusAddress_ != address) nominations_.clear();
            if (!nominations_.contains(signer->validator)) nominations_.append(signer->validator);
            nominationsUnknown_.reset();
            // Nothing shown bonded: the ledger read just now says what was.
            const wallet::Amount base = shownBonded_ && *shownBonded_ != 0 ? *shownBonded_
                                                                           : bonded.value_or(wallet::Amount(0));
            // The ledger was read just before the bond.
            statusAddress_ = address;
            // The expected total until the reload. With nothing shown, a ledger of 40 read before
            // the bond and a bond of 10 give 50.
            shownBonded_ = wallet::Amount(base + signer->amount);
            completeBonded_ = shownBonded_;
            amount_.clear();
            emit changed();
            // Not awaited: the submission ends and releases the buttons while the reload is still
            // waiting for its delay.
            reloadStatusLater();
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: bond+nominate error: ") + logText(e));
        // The exception is caught by reference, so typeid names the type actually thrown and not
        // std::exception.
        debugLog(std::string("STAKING: stack: ") + typeid(e).name());
        tell(QStringLiteral("Bond & Nominate failed: ") + errorText(e));
    }
    if (alive) setSubmitting(false);
}

// Follows the course of runBondAndNominate with a single transaction. The ledger is not read
// again: prepareSigner has compared the amount with the last complete figure, if there was one.
QCoro::Task<> StakingScreen::runUnbond() {
    if (submitting_) co_return;
    auto alive = guard();
    wallet::TransferHistoryStore& history = context_.history;
    const OutcomeMessages appMessages = outcomeMessages();
    bool sent = false;
    const auto tell = [&alive, &sent, this, &appMessages](const QString& text) {
        if (alive) {
            showMessage(text);
        } else if (sent) {
            appMessages.show(text);
        }
    };
    setSubmitting(true);
    try {
        std::optional<Signer> signer = co_await prepareSigner(Action::unbond, appMessages);
        if (!alive || !signer) {
            if (alive) setSubmitting(false);
            co_return;
        }
        const std::string address = signer->account.address;
        // Nothing waits between the check of alive above and this line, so a user who left earlier
        // has already ended the action with nothing sent.
        sent = true;
        const std::string hash = co_await signer->staking.unbond(signer->key, signer->amount);
        QCoro::Task<> record =
            history.recordSubmittedStaking(address, signer->amount, wallet::TransferHistoryKind::stakingUnbonded, hash);
        const QString warning = co_await detail::recordSubmitted(std::move(record), "STAKING: ");
        tell(QStringLiteral("Unbond submitted: ") + QString::fromStdString(hash) + warning);
        if (alive) {
            // Unknown amounts stay unknown. The floor of zero matters when the shown amount came
            // from a partial read: 5 shown and 8 unbonded gives 0, not -3.
            const auto lower = [&signer](wallet::KnownAmount& bonded) {
                if (bonded) bonded = std::max(wallet::Amount(0), wallet::Amount(*bonded - signer->amount));
            };
            lower(shownBonded_);
            lower(completeBonded_);
            amount_.clear();
            emit changed();
            // The lowered amounts are only an expectation; this later read puts the node's figures
            // in their place.
            reloadStatusLater();
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: unbond error: ") + logText(e));
        debugLog(std::string("STAKING: stack: ") + typeid(e).name());
        tell(QStringLiteral("Unbond failed: ") + errorText(e));
    }
    // Reached after success and after a caught failure alike, so the buttons come back in both
    // cases.
    if (alive) setSubmitting(false);
}

}  // namespace nuv::ui
