#include "ui/screens/staking_screen.h"

#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/crypto/bip39.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/keyring.h"
#include "platform/crypto/ss58.h"
#include "platform/debug_log.h"
#include "platform/secure_store.h"
#include "ui/app_context.h"
#include "ui/messenger.h"
#include "ui/screens/screen_text.h"
#include "wallet/account_manager.h"
#include "wallet/node_connection.h"
#include "wallet/signing.h"
#include "wallet/transfer_history.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace nuv::ui {

using detail::errorText;
using detail::trimmedUtf8;
using platform::debugLog;
using types::pallet_staking::Nominations;
using types::pallet_staking::StakingLedger;

namespace detail {

std::string nominationCacheKey(const std::string& address) { return "staking_nomination_targets_v1:" + address; }

QCoro::Task<std::vector<std::string>> loadCachedNominationTargets(platform::SecureStore& store, std::string address) {
    std::vector<std::string> targets;
    try {
        const std::optional<std::string> stored = co_await store.read(nominationCacheKey(address));
        if (stored && !stored->empty()) {
            const nlohmann::json value = nlohmann::json::parse(*stored);
            if (value.is_array()) {
                for (const nlohmann::json& item : value) {
                    targets.push_back(item.is_string() ? item.get<std::string>() : item.dump());
                }
            }
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: cached nomination targets decode failed: ") + printedText(e));
        targets.clear();
    }
    co_return std::vector<std::string>(std::move(targets));
}

QCoro::Task<> saveCachedNominationTargets(platform::SecureStore& store, std::string address,
                                          std::vector<std::string> targets) {
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::string> seen;
    for (std::string& target : targets) {
        if (wallet::trimWhitespace(target).empty()) continue;
        if (std::find(seen.begin(), seen.end(), target) != seen.end()) continue;
        seen.push_back(target);
        list.push_back(std::move(target));
    }
    co_await store.write(nominationCacheKey(address), list.dump());
}

QString shortStakingAddress(const QString& address) {
    if (address.size() <= 18) return address;
    return address.left(8) + QStringLiteral("...") + address.right(8);
}

}  // namespace detail

namespace {

const QString kNoMnemonic = QStringLiteral(
    "No mnemonic stored for this account on this device.\nPlease remove and re-add this account (with its seed "
    "phrase) to enable staking.");

Bytes accountIdOf(const std::string& address) {
    const crypto::Ss58Address decoded = crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

std::string addressOf(const Bytes& accountId) { return crypto::ss58Encode(accountId); }

// An id as an address where it is one, else as hex (for the debug log).
std::string idText(const Bytes& id) {
    if (id.size() == 32) return addressOf(id);
    return crypto::toHex(id);
}

std::string ledgerText(const std::optional<StakingLedger>& ledger) {
    if (!ledger) return "null";
    std::string text = "StakingLedger{stash: " + idText(ledger->stash) + ", total: " + ledger->total.str() +
                       ", active: " + ledger->active.str() + ", unlocking: [";
    for (std::size_t i = 0; i < ledger->unlocking.size(); ++i) {
        if (i > 0) text += ", ";
        text += ledger->unlocking[i].value.str() + " at era " + ledger->unlocking[i].era.str();
    }
    return text + "]}";
}

std::string nominationsText(const std::optional<Nominations>& nominations) {
    if (!nominations) return "null";
    std::string text = "Nominations{targets: [";
    for (std::size_t i = 0; i < nominations->targets.size(); ++i) {
        if (i > 0) text += ", ";
        text += idText(nominations->targets[i]);
    }
    return text + "], submittedIn: " + std::to_string(nominations->submittedIn) +
           ", suppressed: " + (nominations->suppressed ? "true" : "false") + "}";
}

std::string listText(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ", ";
        text += items[i];
    }
    return text + "]";
}

// Accounts under their addresses, in the order first added.
struct Candidates {
    std::vector<std::pair<std::string, Bytes>> items;
    void add(const std::string& address, const Bytes& id) {
        const bool present = std::any_of(items.begin(), items.end(), [&](const auto& i) { return i.first == address; });
        if (!present) items.emplace_back(address, id);
    }
};

void addUnique(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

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
    crypto::Sr25519KeyPair keyPair;
    std::shared_ptr<rpc::RpcClient> provider;
    std::shared_ptr<const Nuv> api;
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

QString StakingScreen::bondedText() const {
    return QString::fromStdString(wallet::formatNuv(bondedActive_)) + QStringLiteral(" NUVT bonded");
}

QStringList StakingScreen::validatorLabels() const {
    QStringList labels;
    for (const QString& address : validators_) labels.append(detail::shortStakingAddress(address));
    return labels;
}

int StakingScreen::selectedIndex() const {
    if (!selectedValidator_) return -1;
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

QCoro::Task<> StakingScreen::runLoadValidators() {
    auto alive = guard();
    try {
        wallet::NuvWalletProvider& connection = context_.connection();
        const bool connected = co_await connection.ensureConnected();
        if (!alive) co_return;
        const std::shared_ptr<const Nuv> api = connection.api();
        if (!connected || !api) co_return;
        validatorsLoading_ = true;
        emit changed();
        try {
            const std::vector<Bytes> ids = co_await api->queries.session.validators();
            QStringList list;
            for (const Bytes& id : ids) list.append(QString::fromStdString(addressOf(id)));
            if (alive) {
                validators_ = list;
                if (!selectedValidator_ || !list.contains(*selectedValidator_)) {
                    selectedValidator_ = list.isEmpty() ? std::nullopt : std::optional<QString>(list.first());
                }
            }
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: loadValidators error: ") + printedText(e));
        }
        if (alive) {
            validatorsLoading_ = false;
            emit changed();
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: loadValidators error: ") + printedText(e));
    }
}

QCoro::Task<> StakingScreen::runLoadStakingStatus() {
    auto alive = guard();
    const std::optional<wallet::WalletAccount> account = context_.accounts.activeAccount();
    if (!account) {
        bondedActive_.reset();
        nominations_.clear();
        emit changed();
        co_return;
    }
    try {
        wallet::NuvWalletProvider& connection = context_.connection();
        const bool connected = co_await connection.ensureConnected();
        if (!alive) co_return;
        const std::shared_ptr<const Nuv> api = connection.api();
        if (!connected || !api) co_return;
        statusLoading_ = true;
        emit changed();
        try {
            debugLog("STAKING: status for active account (controller?) " + account->address);
            const Bytes self = accountIdOf(account->address);
            Candidates ledgerCandidates;
            Candidates nominatorCandidates;
            ledgerCandidates.add(account->address, self);
            nominatorCandidates.add(account->address, self);
            std::optional<wallet::Amount> active;

            const auto addAccountCandidate = [&](const std::string& label, const Bytes& id) {
                if (id.size() != 32) return;
                const std::string address = addressOf(id);
                debugLog("STAKING: " + label + " = " + address);
                ledgerCandidates.add(address, id);
                nominatorCandidates.add(address, id);
            };

            try {
                const std::optional<Bytes> controller = co_await api->queries.staking.bonded(self);
                if (controller) addAccountCandidate("bonded(" + account->address + ") controller", *controller);
            } catch (const std::exception& e) {
                debugLog(std::string("STAKING: error reading bonded: ") + printedText(e));
            }

            // Only the candidates known now: a stash found in a ledger is read
            // for its nominations, not for another ledger.
            const std::size_t ledgerCount = ledgerCandidates.items.size();
            for (std::size_t i = 0; i < ledgerCount; ++i) {
                const auto [address, id] = ledgerCandidates.items[i];
                try {
                    const std::optional<StakingLedger> ledger = co_await api->queries.staking.ledger(id);
                    debugLog("STAKING: ledger(" + address + ") = " + ledgerText(ledger));
                    if (ledger) {
                        active = ledger->active;
                        try {
                            addAccountCandidate("ledger.stash", ledger->stash);
                        } catch (const std::exception& e) {
                            debugLog(std::string("STAKING: error decoding ledger.stash: ") + printedText(e));
                        }
                    }
                } catch (const std::exception& e) {
                    debugLog("STAKING: error reading ledger(" + address + "): " + printedText(e));
                }
            }

            std::vector<std::string> targets;
            for (std::size_t i = 0; i < nominatorCandidates.items.size(); ++i) {
                const auto [address, id] = nominatorCandidates.items[i];
                try {
                    const std::optional<Nominations> nominations = co_await api->queries.staking.nominators(id);
                    debugLog("STAKING: nominatorsOpt = " + nominationsText(nominations) +
                             " (runtimeType=Option<Nominations>) for nominators key " + address);
                    if (nominations) {
                        for (const Bytes& target : nominations->targets) {
                            try {
                                addUnique(targets, addressOf(target));
                            } catch (const std::exception& e) {
                                debugLog("STAKING: skipping target " + crypto::toHex(target) + ": " +
                                         printedText(e));
                            }
                        }
                    }
                } catch (const std::exception& e) {
                    debugLog("STAKING: error reading nominators for " + address + ": " + printedText(e));
                }
            }

            if (!alive) co_return;
            platform::SecureStore& store = context_.store;
            if (targets.empty() && active && *active > 0) {
                const std::vector<std::string> cached =
                    co_await detail::loadCachedNominationTargets(store, account->address);
                if (!cached.empty()) {
                    debugLog(
                        "STAKING: using cached nomination targets while on-chain nominators storage is empty: " +
                        listText(cached));
                    for (const std::string& target : cached) addUnique(targets, target);
                }
            } else if (!targets.empty()) {
                try {
                    co_await detail::saveCachedNominationTargets(store, account->address, targets);
                } catch (const std::exception& e) {
                    debugLog(std::string("STAKING: cached nomination targets write failed: ") + printedText(e));
                }
            }

            if (alive) {
                bondedActive_ = active;
                nominations_ = toQStringList(targets);
            }
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: loadStakingStatus error: ") + printedText(e));
        }
        if (alive) {
            statusLoading_ = false;
            emit changed();
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: loadStakingStatus error: ") + printedText(e));
    }
}

QCoro::Task<std::optional<StakingScreen::Signer>> StakingScreen::prepareSigner(Action action, Messenger* messenger) {
    auto alive = guard();
    using Result = std::optional<Signer>;
    const bool bond = action == Action::bond;
    // These three reach the user even when the screen was left meanwhile.
    const auto tell = [messenger](const QString& text) {
        if (messenger) messenger->showMessage(text);
    };

    const std::optional<wallet::WalletAccount> account = context_.accounts.activeAccount();
    if (!account) {
        showMessage(detail::kNoAccountMessage);
        co_return Result();
    }
    const std::optional<wallet::Amount> amount = wallet::parseNuvToUnits(trimmedUtf8(amount_));
    if (!amount || *amount <= 0) {
        showMessage(bond ? QStringLiteral("Invalid amount to bond") : QStringLiteral("Invalid amount to unbond"));
        co_return Result();
    }
    QString validator;
    if (bond) {
        if (!selectedValidator_ || selectedValidator_->isEmpty() || !validators_.contains(*selectedValidator_)) {
            showMessage(QStringLiteral("Select a validator to nominate"));
            co_return Result();
        }
        validator = *selectedValidator_;
    }

    wallet::NuvWalletProvider& connection = context_.connection();
    const bool connected = co_await connection.ensureConnected();
    std::shared_ptr<rpc::RpcClient> provider = connection.provider();
    std::shared_ptr<const Nuv> api = connection.api();
    if (!connected || !provider || !api) {
        tell(detail::kNotConnectedMessage);
        co_return Result();
    }
    if (!alive) co_return Result();

    AuthResult auth = co_await context_.auth->authenticateWalletForSensitiveAction(
        *this, bond ? QStringLiteral("Authenticate to bond and nominate") : QStringLiteral("Authenticate to unbond NUVT"));
    if (auth.pin) crypto::wipe(*auth.pin);
    if (!alive || !auth.ok) co_return Result();

    std::optional<crypto::SecretString> phrase = co_await context_.accounts.loadMnemonicForAccount(account->id);
    if (!phrase) {
        tell(kNoMnemonic);
        co_return Result();
    }
    const crypto::SecretString trimmed(wallet::trimWhitespace(phrase->view()));
    phrase.reset();
    if (!crypto::validateMnemonic(trimmed.view())) {
        tell(detail::kInvalidMnemonicMessage);
        co_return Result();
    }
    crypto::Sr25519KeyPair keyPair = crypto::keyPairFromPhrase(trimmed.view());
    if (!alive) co_return Result();
    if (crypto::addressOf(keyPair) != account->address) {
        showMessage(detail::kMnemonicMismatchMessage);
        co_return Result();
    }
    co_return Result(Signer{*account, *amount, std::move(keyPair), std::move(provider), std::move(api), validator});
}

QCoro::Task<> StakingScreen::reloadStatusLater() {
    auto alive = guard();
    co_await context_.clock.sleep(kStatusReloadDelay);
    if (!alive) co_return;
    co_await runLoadStakingStatus();
}

QCoro::Task<> StakingScreen::runBondAndNominate() {
    if (submitting_) co_return;
    auto alive = guard();
    // What the action still uses after the user has left the screen.
    wallet::TransferHistoryStore& history = context_.history;
    platform::SecureStore& store = context_.store;
    setSubmitting(true);
    try {
        std::optional<Signer> signer = co_await prepareSigner(Action::bond, messenger());
        if (!alive || !signer) {
            if (alive) setSubmitting(false);
            co_return;
        }
        const std::shared_ptr<const Nuv> api = signer->api;
        const std::string& address = signer->account.address;
        const Bytes accountId = accountIdOf(address);

        // bond and bond_extra are not interchangeable: a bond on a bonded
        // account fails on chain, a bond_extra on an unbonded one too. Without
        // the ledger nothing is signed.
        std::optional<wallet::Amount> bonded;
        bool ledgerRead = false;
        QString ledgerError;
        try {
            const std::optional<Bytes> controller = co_await api->queries.staking.bonded(accountId);
            const std::optional<StakingLedger> ledger =
                co_await api->queries.staking.ledger(controller ? *controller : accountId);
            if (ledger) bonded = ledger->active;
            ledgerRead = true;
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: error reading ledger before bond: ") + printedText(e));
            ledgerError = errorText(e);
        }
        if (!alive) co_return;
        if (!ledgerRead) {
            showMessage(QStringLiteral("Bond & Nominate failed: Could not read the existing bond (") + ledgerError +
                        QStringLiteral("). Nothing was signed."));
            setSubmitting(false);
            co_return;
        }

        const std::uint32_t nonce = co_await api->rpc.system.accountNextIndex(address);
        if (!alive) co_return;

        // From here on the chain may hold what was sent: what follows is done
        // even when the user has left the screen.
        const bool extra = bonded && *bonded != 0;
        const auto& txs = api->extrinsics.staking;
        Bytes bondCall = extra ? txs.bondExtra(signer->amount).encode() : txs.bond(signer->amount).encode();
        const std::string bondHash =
            co_await wallet::signAndSubmit(api, signer->provider, signer->keyPair, address, std::move(bondCall), nonce);
        QString warning;
        try {
            co_await history.recordSubmittedStaking(address, signer->amount, wallet::TransferHistoryKind::stakingBonded,
                                                    bondHash);
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: history write failed: ") + printedText(e));
            warning = detail::historyWarning(e);
        }
        if (alive) {
            showMessage((extra ? QStringLiteral("BondExtra submitted: ") : QStringLiteral("Bond submitted: ")) +
                        QString::fromStdString(bondHash) + warning);
        }

        const std::string validator = signer->validator.toStdString();
        std::vector<types::sp_runtime::MultiAddress> targets;
        targets.emplace_back(types::sp_runtime::MultiAddress::Id{accountIdOf(validator)});
        Bytes nominateCall = txs.nominate(std::move(targets)).encode();
        const std::string nominateHash = co_await wallet::signAndSubmit(api, signer->provider, signer->keyPair,
                                                                        address, std::move(nominateCall), nonce + 1);
        if (alive) showMessage(QStringLiteral("Nominate submitted: ") + QString::fromStdString(nominateHash));

        try {
            std::vector<std::string> nominated{validator};
            co_await detail::saveCachedNominationTargets(store, address, std::move(nominated));
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: cached nomination targets write failed: ") + printedText(e));
        }

        if (alive) {
            if (!nominations_.contains(signer->validator)) nominations_.append(signer->validator);
            const wallet::Amount base = bondedActive_ ? *bondedActive_ : bonded ? *bonded : wallet::Amount(0);
            bondedActive_ = wallet::Amount(base + signer->amount);
            amount_.clear();
            emit changed();
            reloadStatusLater();
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: bond+nominate error: ") + printedText(e));
        debugLog(std::string("STAKING: stack: ") + typeid(e).name());
        if (alive) showMessage(QStringLiteral("Bond & Nominate failed: ") + errorText(e));
    }
    if (alive) setSubmitting(false);
}

QCoro::Task<> StakingScreen::runUnbond() {
    if (submitting_) co_return;
    auto alive = guard();
    wallet::TransferHistoryStore& history = context_.history;
    setSubmitting(true);
    try {
        std::optional<Signer> signer = co_await prepareSigner(Action::unbond, messenger());
        if (!alive || !signer) {
            if (alive) setSubmitting(false);
            co_return;
        }
        const std::string& address = signer->account.address;
        Bytes call = signer->api->extrinsics.staking.unbond(signer->amount).encode();
        const std::string hash =
            co_await wallet::signAndSubmit(signer->api, signer->provider, signer->keyPair, address, std::move(call));
        QString warning;
        try {
            co_await history.recordSubmittedStaking(address, signer->amount,
                                                    wallet::TransferHistoryKind::stakingUnbonded, hash);
        } catch (const std::exception& e) {
            debugLog(std::string("STAKING: history write failed: ") + printedText(e));
            warning = detail::historyWarning(e);
        }
        if (alive) {
            showMessage(QStringLiteral("Unbond submitted: ") + QString::fromStdString(hash) + warning);
            if (bondedActive_) bondedActive_ = std::max(wallet::Amount(0), wallet::Amount(*bondedActive_ - signer->amount));
            amount_.clear();
            emit changed();
            reloadStatusLater();
        }
    } catch (const std::exception& e) {
        debugLog(std::string("STAKING: unbond error: ") + printedText(e));
        debugLog(std::string("STAKING: stack: ") + typeid(e).name());
        if (alive) showMessage(QStringLiteral("Unbond failed: ") + errorText(e));
    }
    if (alive) setSubmitting(false);
}

}  // namespace nuv::ui
