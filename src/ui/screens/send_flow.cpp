/*
 * Runs the send page, from the typed, pasted or scanned recipient to the submitted and recorded
 * transfer, and the scanner page that supplies a recipient. Fee estimate and sending both begin
 * with checkRequest, which turns the text fields into a fixed request and makes sure of a
 * connection. Sending then checks the balance, authenticates the user, signs and submits, and
 * writes the history, in that order. Until the key is ready, leaving the screen stops the flow;
 * after that it runs to its end without the screen. Busy flags admit one such action at a time.
 */
#include "ui/screens/send_flow.h"

#include "base/errors.h"
#include "platform/crypto/secure_buffer.h"
#include "platform/crypto/ss58.h"
#include "platform/debug_log.h"
#include "platform/qr_scanner.h"
#include "ui/app_context.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "ui/screens/screen_text.h"
#include "wallet/account_manager.h"
#include "wallet/account_signer.h"
#include "wallet/chain_reads.h"
#include "wallet/node_connection.h"
#include "wallet/transfer_history.h"
#include "wallet/tx_service.h"

#include <QUrl>
#include <QUrlQuery>

#include <typeinfo>

namespace nuv::ui {

using detail::causeText;
using detail::errorText;
using detail::trimmedText;
using detail::trimmedUtf8;
using platform::debugLog;

namespace detail {

QString normalizeScannedAddress(const QString& text) {
    const QString trimmed = trimmedText(text);
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (url.isValid()) {
        if (url.hasQuery()) {
            // Query values are form-encoded: '+' stands for a space.
            QString query = url.query(QUrl::FullyEncoded);
            query.replace(QLatin1Char('+'), QLatin1String("%20"));
            const QUrlQuery items(query);
            // The order is the priority: with both "to" and "address" present, "address" wins. A
            // blank value is passed over and the next key is tried.
            for (const char* key : {"address", "to", "recipient"}) {
                const QString value = trimmedText(items.queryItemValue(QLatin1String(key), QUrl::FullyDecoded));
                if (!value.isEmpty()) return value;
            }
        }
        // Plain text also parses as a URL with only a path, so the path counts only when a scheme
        // is there; otherwise "ABC some note" would be returned whole.
        if (!url.scheme().isEmpty()) {
            const QString path = trimmedText(url.path(QUrl::FullyDecoded));
            if (!path.isEmpty()) return path;
        }
    }
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed.at(end).isSpace()) ++end;
    return trimmed.left(end);
}

}  // namespace detail

namespace {

const QString kInvalidAmount = QStringLiteral("Invalid amount");
const QString kEmptyRecipient = QStringLiteral("Recipient address is empty");
const QString kNoMnemonicSend = QStringLiteral(
    "No mnemonic stored for this account on this device.\nPlease remove and re-add this account (with its seed "
    "phrase) to enable sending.");

// The local entries of a submitted transfer: sent, and received when the
// recipient is another account of this wallet. Accounts are matched by their
// account id: the recipient may be written with another network's prefix.
// The received entry goes under the account's own address.
QCoro::Task<> recordTransfer(wallet::TransferHistoryStore& history, wallet::AccountManager& accounts,
                             wallet::Amount amount, std::string sender, std::string recipient, std::string hash) {
    // The sent entry comes first. If writing it throws, the received entry is not attempted and
    // the exception reaches recordSubmitted, which turns it into a warning.
    co_await history.recordSubmittedSend(amount, sender, recipient, hash);
    const std::optional<crypto::AccountId32> recipientId = crypto::accountIdOf(recipient);
    // A transfer to the sender's own account gets the sent entry only, even if the two addresses
    // are written with different prefixes.
    if (!recipientId || recipientId == crypto::accountIdOf(sender)) co_return;
    for (const wallet::WalletAccount& other : accounts.accounts()) {
        if (crypto::accountIdOf(other.address) == recipientId) {
            co_await history.recordSubmittedReceive(other.address, amount, sender, hash);
            break;
        }
    }
}

}  // namespace

// A checked request: what both actions have before any key is touched.
struct SendScreen::Checked {
    wallet::WalletAccount account;
    wallet::Amount amount;
    std::string recipient;  // trimmed, a valid address
    std::shared_ptr<rpc::RpcClient> provider;
    std::shared_ptr<const Nuv> api;
};

SendScreen::SendScreen(AppContext& context, QObject* parent)
    : ScreenState(QStringLiteral("qml/screens/SendPage.qml"), parent), context_(context) {}

SendScreen::~SendScreen() = default;

void SendScreen::setRecipientText(const QString& text) {
    if (text == recipient_) return;
    recipient_ = text;
    emit changed();
}

void SendScreen::setAmount(const QString& text) {
    if (text == amount_) return;
    amount_ = text;
    emit changed();
}

QString SendScreen::estimatedFeeText() const {
    if (!estimatedFee_) return {};
    return QStringLiteral("Estimated Fee: ") + QString::fromStdString(wallet::formatNuv(estimatedFee_)) +
           QStringLiteral(" NUVT");
}

// The inputs do not outlast the page on the stack. A flow that has passed checkRequest keeps its
// own copies and is not affected.
void SendScreen::onRemoved() {
    recipient_.clear();
    amount_.clear();
}

void SendScreen::replaceRecipient(const QString& text) {
    recipient_ = text;
    // The shown fee was estimated for the previous recipient. The separate signal below lets the
    // page tell a replacement from its own typing.
    estimatedFee_.reset();
    emit changed();
    emit recipientReplaced();
}

void SendScreen::setEstimating(bool on) {
    if (estimating_ == on) return;
    estimating_ = on;
    emit changed();
}

void SendScreen::setSending(bool on) {
    if (sending_ == on) return;
    sending_ = on;
    emit changed();
}

// An empty result means stop: either the reason has been shown already, or the screen is gone and
// nobody is left to tell. Callers therefore add no message of their own.
QCoro::Task<std::optional<SendScreen::Checked>> SendScreen::checkRequest(Action action) {
    auto alive = guard();
    const bool isSend = action == Action::send;
    using Result = std::optional<Checked>;

    const std::optional<wallet::WalletAccount> account = context_.accounts.activeAccount();
    if (!account) {
        showMessage(detail::kNoAccountMessage);
        co_return Result();
    }
    // Amount and recipient are read before the first wait, so text typed while the connection is
    // being made does not alter this request. Zero, negative and unreadable amounts are refused
    // alike.
    const std::optional<wallet::Amount> amount = wallet::parseNuvToUnits(trimmedUtf8(amount_));
    // Beyond the chain's 128-bit balances no transfer can be encoded.
    if (!amount || *amount <= 0 || *amount > wallet::kMaxChainAmount()) {
        showMessage(kInvalidAmount);
        co_return Result();
    }
    // The recipient is checked here, before anything is asked of the user.
    const std::string recipient = trimmedUtf8(recipient_);
    if (recipient.empty()) {
        showMessage(kEmptyRecipient);
        co_return Result();
    }
    if (const std::optional<std::string> problem = wallet::recipientAddressProblem(recipient)) {
        showMessage(QStringLiteral("Invalid recipient address: ") + QString::fromStdString(*problem));
        co_return Result();
    }

    if (isSend) debugLog("SEND: ensuring connection...");
    wallet::NuvWalletProvider& connection = context_.connection();
    const bool connected = co_await connection.ensureConnected();
    if (!alive) co_return Result();
    std::shared_ptr<rpc::RpcClient> provider = connection.provider();
    std::shared_ptr<const Nuv> api = connection.api();
    // The client and the API root are tested besides the flag because the code after this uses
    // both pointers without a further check.
    if (!connected || !provider || !api) {
        showMessage(detail::kNotConnectedMessage);
        co_return Result();
    }
    co_return Result(Checked{*account, *amount, recipient, std::move(provider), std::move(api)});
}

// Authenticates the user and then derives the signing key for the account. An empty result means
// stop; a cancelled authentication is only logged, since the user caused it.
QCoro::Task<std::optional<wallet::SigningKey>> SendScreen::unlockKey(const wallet::WalletAccount& account) {
    auto alive = guard();
    using Result = std::optional<wallet::SigningKey>;
    debugLog("SEND: authenticating...");
    AuthResult auth =
        co_await context_.auth->authenticateWalletForSensitiveAction(*this, QStringLiteral("Authenticate to send NUVT"));
    if (!alive || !auth.ok) {
        // On this path the PIN is not handed on to the signer, so it is wiped here, also when the
        // screen has gone in the meantime.
        if (auth.pin) crypto::wipe(*auth.pin);
        if (alive) debugLog("SEND: auth failed/cancelled");
        co_return Result();
    }

    wallet::AccountSigner signer(context_.accounts, context_.store);
    // The PIN moves into the migration data, which moves on into the signer; auth.pin must not be
    // used after this.
    wallet::LegacyPhraseMigration legacy{std::move(auth.pin), "SEND: "};
    wallet::AccountSigner::Outcome got = co_await signer.signingKeyFor(account, std::move(legacy));
    if (!alive) co_return Result();
    if (got.refusal == wallet::SignerRefusal::noPhrase) {
        showMessage(kNoMnemonicSend);
        co_return Result();
    }
    if (got.refusal == wallet::SignerRefusal::invalidPhrase) {
        debugLog("SEND: invalid BIP39 mnemonic for active account, aborting send.");
        showMessage(detail::kInvalidMnemonicMessage);
        co_return Result();
    }
    debugLog("SEND: UI active address: " + account.address);
    debugLog("SEND: signer address:    " + got.derivedAddress.value_or(""));
    // The two refusals with texts of their own are handled above, so a missing key is reported
    // here as a phrase that does not belong to the address.
    if (!got.key) {
        showMessage(detail::kMnemonicMismatchMessage);
        co_return Result();
    }
    // The key is a member of a local, which a return does not move by itself; the explicit move
    // hands it over instead of copying it.
    co_return std::move(got.key);
}

QCoro::Task<> SendScreen::runEstimateFee() {
    // One action at a time per screen, busy from its first moment.
    if (busy()) co_return;
    auto alive = guard();
    setEstimating(true);
    try {
        std::optional<Checked> checked = co_await checkRequest(Action::fee);
        if (alive && checked) {
            // The estimate carries a dummy signature: it needs no key, so it
            // asks for no authentication.
            wallet::TxService service(checked->provider, checked->api);
            const std::optional<wallet::Amount> fee =
                co_await service.estimateFee(checked->amount, checked->account.address, checked->recipient);
            if (alive) {
                // Stored even when empty, so a failed estimate removes an older fee from the page.
                estimatedFee_ = fee;
                emit changed();
                // The node answered without a fee, or did not answer at all.
                if (!fee) {
                    const std::optional<std::string>& unanswered = service.unansweredBecause();
                    showMessage(unanswered ? QStringLiteral("Fee estimation not available: ") +
                                                 QString::fromStdString(*unanswered)
                                           : QStringLiteral("Fee estimation not available (node did not return "
                                                            "partialFee)."));
                }
            }
        }
    } catch (const std::exception& e) {
        debugLog(std::string("FEE: unexpected error: ") + logText(e));
        debugLog(std::string("FEE: stack: ") + typeid(e).name());
        if (alive) showMessage(QStringLiteral("Unexpected fee estimation error: ") + errorText(e));
    }
    if (alive) setEstimating(false);
}

// Each early exit before the submission must clear sending_ while the screen lives, or the page
// would stay busy. Nothing has been signed at those exits, so they can simply stop.
QCoro::Task<> SendScreen::runSend() {
    if (busy()) co_return;
    auto alive = guard();
    debugLog("SEND: tapped");
    setSending(true);
    // Once the transfer is signed, its outcome reaches the user wherever they
    // are by then, and its history entry is recorded.
    const OutcomeMessages appMessages = outcomeMessages();
    // Fetched before the first wait: once the screen is destroyed, context_ cannot be read through
    // it, yet the history must still be written. Both objects have to outlive this coroutine.
    wallet::TransferHistoryStore& history = context_.history;
    wallet::AccountManager& accounts = context_.accounts;
    // Touches the screen only while it exists and otherwise uses the app-wide messages. It
    // captures locals by reference, so it must not be kept beyond this coroutine.
    const auto tell = [&alive, this, &appMessages](const QString& text) {
        if (alive) {
            showMessage(text);
        } else {
            appMessages.show(text);
        }
    };
    try {
        std::optional<Checked> checked = co_await checkRequest(Action::send);
        if (!alive || !checked) {
            if (alive) setSending(false);
            co_return;
        }
        // Comes before the authentication, so a transfer that the balance cannot pay is refused
        // without asking for the PIN or the device prompt.
        if (!co_await coversAmountAndFee(*checked)) {
            if (alive) setSending(false);
            co_return;
        }
        std::optional<wallet::SigningKey> key = co_await unlockKey(checked->account);
        // The last point where leaving the screen calls the transfer off. From here on nothing
        // tests the guard until the outcome has been recorded and told.
        if (!alive || !key) {
            if (alive) setSending(false);
            co_return;
        }
        const std::string recipient = checked->recipient;
        const wallet::Amount amount = checked->amount;
        const std::string sender = checked->account.address;

        std::string hash;
        // Has its own handler because a failed submission must be reported even after the screen
        // is gone; the outer handler speaks only to a living screen.
        try {
            debugLog("SEND: building and submitting extrinsic...");
            wallet::TxService service(checked->provider, checked->api);
            // The key is moved in, so it serves this one submission and a retry has to
            // authenticate again.
            hash = co_await service.sendTransfer(amount, std::move(*key), recipient);
        } catch (const std::exception& e) {
            debugLog(std::string("SEND: sendTransfer threw: ") + logText(e));
            // A submission that went unanswered says so in its text: the
            // user must check the history before trying again.
            tell(QStringLiteral("Send failed: ") + errorText(e));
            if (alive) setSending(false);
            co_return;
        }

        // Written before the guard is tested, so a user who has left the page still finds the
        // transfer in the history. A failure comes back as text and does not throw into the outer
        // handler, which would report a send error for a submitted transfer.
        QCoro::Task<> record = recordTransfer(history, accounts, amount, sender, recipient, hash);
        const QString warning = co_await detail::recordSubmitted(std::move(record), "SEND: ");
        const QString message = QStringLiteral("Transaction submitted: ") + QString::fromStdString(hash);
        debugLog("SEND: " + message.toStdString());
        tell(message + warning);
        if (!alive) co_return;
        setSending(false);
        // The value true is the route's result, telling whoever opened the page that a transfer
        // was submitted. Only this path closes the page; after a failure it stays open with its
        // input.
        close(true);
        co_return;
    } catch (const std::exception& e) {
        debugLog(std::string("SEND: unexpected error: ") + logText(e));
        debugLog(std::string("SEND: stack: ") + typeid(e).name());
        if (alive) showMessage(QStringLiteral("Unexpected send error: ") + errorText(e));
    }
    if (alive) setSending(false);
}

// False means stop, with the reason already shown if the screen still exists. The balance is a
// condition, the fee is not: an unreadable balance refuses the transfer, while a missing estimate
// counts as 0 and lets the amount alone decide.
QCoro::Task<bool> SendScreen::coversAmountAndFee(const Checked& checked) {
    auto alive = guard();
    wallet::Amount free;
    try {
        free = co_await wallet::readFreeBalance(context_.connection(), checked.account.address);
    } catch (const std::exception& e) {
        if (alive) showMessage(QStringLiteral("Send failed: could not read the balance (") + causeText(e) +
                               QStringLiteral("). Nothing was signed."));
        co_return false;
    }
    if (!alive) co_return false;
    wallet::TxService service(checked.provider, checked.api);
    const std::optional<wallet::Amount> fee =
        co_await service.estimateFee(checked.amount, checked.account.address, checked.recipient);
    if (!alive) co_return false;
    // Unlike in runEstimateFee, a missing estimate leaves the fee on the page as it was.
    if (fee) {
        estimatedFee_ = fee;
        emit changed();
    }
    const std::optional<QString> refusal = detail::insufficientBalanceMessage(checked.amount, fee, free);
    if (!refusal) co_return true;
    debugLog("SEND: refused, amount and fee " + wallet::Amount(checked.amount + fee.value_or(0)).str() +
             " exceed the free balance " + free.str());
    showMessage(*refusal);
    co_return false;
}

QCoro::Task<> SendScreen::runScanRecipientAddress() {
    auto alive = guard();
    if (!navigator() || !context_.screens.recipientScanner) co_return;
    try {
        // Waits for as long as the scanner page is open and resumes with the value that page was
        // closed with.
        const QVariant scanned = co_await navigator()->push(context_.screens.recipientScanner());
        // Without a scanned value there is nothing to report, and the recipient typed so far is
        // kept.
        if (!alive || !scanned.isValid() || scanned.isNull()) co_return;
        const QString address = detail::normalizeScannedAddress(scanned.toString());
        if (address.isEmpty()) {
            showMessage(QStringLiteral("No address found in QR code"));
            co_return;
        }
        replaceRecipient(address);
    } catch (const std::exception& e) {
        if (alive) showMessage(QStringLiteral("Scan failed: ") + errorText(e));
    }
}

QCoro::Task<> SendScreen::runPasteRecipientAddress() {
    auto alive = guard();
    try {
        const std::optional<QString> text = co_await context_.clipboard.text();
        if (!alive) co_return;
        if (!text || trimmedText(*text).isEmpty()) {
            showMessage(QStringLiteral("Clipboard does not contain an address"));
            co_return;
        }
        // Reduced like a scanned code, so a copied payment link works as well as a bare address;
        // "pay:ABC" fills in "ABC".
        const QString address = detail::normalizeScannedAddress(*text);
        if (address.isEmpty()) {
            showMessage(QStringLiteral("No address found on clipboard"));
            co_return;
        }
        replaceRecipient(address);
    } catch (const std::exception& e) {
        if (alive) showMessage(QStringLiteral("Paste failed: ") + errorText(e));
    }
}

QCoro::Task<> SendScreen::runCopyRecipientAddress() {
    auto alive = guard();
    // Copies what the user sees, without outer white space; it is not checked, so an incomplete
    // address can be copied too.
    const QString address = trimmedText(recipient_);
    if (address.isEmpty()) {
        showMessage(kEmptyRecipient);
        co_return;
    }
    try {
        co_await context_.clipboard.setText(address);
        if (alive) showMessage(QStringLiteral("Recipient address copied"));
    } catch (const std::exception& e) {
        if (alive) showMessage(QStringLiteral("Copy failed: ") + errorText(e));
    }
}

// The scanner.

const QString RecipientQrScannerScreen::kNoCameraMessage =
    QStringLiteral("No camera found on this device. Go back to type or paste the recipient address.");

RecipientQrScannerScreen::RecipientQrScannerScreen(AppContext& context, QObject* parent)
    : ScreenState(QStringLiteral("qml/screens/RecipientQrScannerPage.qml"), parent), scanner_(context.qrScanners()) {
    // Passing this as the context object makes Qt drop both connections when the screen is
    // destroyed, so the lambdas cannot run on a dead screen.
    connect(scanner_.get(), &platform::QrCodeScanner::detected, this,
            [this](const QStringList& values) { handleDetection(values); });
    connect(scanner_.get(), &platform::QrCodeScanner::errorChanged, this, [this] {
        cameraMessage_ = QStringLiteral("Camera error: ") + scanner_->errorText();
        emit changed();
    });
}

RecipientQrScannerScreen::~RecipientQrScannerScreen() = default;

bool RecipientQrScannerScreen::cameraActive() const { return scanner_->isActive(); }

void RecipientQrScannerScreen::attachVideoOutput(QObject* videoOutput) { scanner_->setVideoOutput(videoOutput); }

void RecipientQrScannerScreen::onShown() {
    // Starting can change cameraActive as well as the message, so changed() is emitted in both
    // cases.
    if (!scanner_->start()) cameraMessage_ = kNoCameraMessage;
    emit changed();
}

void RecipientQrScannerScreen::onRemoved() {
    scanner_->stop();
    emit changed();
}

void RecipientQrScannerScreen::handleDetection(const QStringList& rawValues) {
    // A camera can report the same code in several frames. Only the first may close the page, and
    // nothing is accepted while another page covers this one.
    if (handled_ || !isShown()) return;
    for (const QString& raw : rawValues) {
        const QString value = trimmedText(raw);
        // The first value with content wins: {"", " ABC "} closes with "ABC". If all are blank,
        // handled_ stays false and scanning goes on.
        if (value.isEmpty()) continue;
        handled_ = true;
        // Handed back as scanned, only trimmed; runScanRecipientAddress extracts the address from
        // a link.
        close(value);
        return;
    }
}

}  // namespace nuv::ui
