/*
 * Lists, selects, reveals, copies and deletes accounts, and adds new ones. AccountsScreen rebuilds
 * its list from the account manager at each read and passes the manager's changed signal on to the
 * page. Its longer actions are coroutines that copy what they need first, then test their guard
 * after a wait before they touch the screen again. A revealed phrase is marked in the manager,
 * shows up in the list, and is cleared once copied or when the screen is removed. AddAccountScreen
 * runs create() into createFlow(), with saving_ barring a second run meanwhile.
 */
#include "ui/screens/accounts_flow.h"

#include "base/errors.h"
#include "platform/clipboard.h"
#include "platform/crypto/secure_buffer.h"
#include "ui/dialogs.h"
#include "ui/dialogs/account_qr_dialog.h"
#include "ui/navigator.h"
#include "ui/screens/screen_text.h"
#include "wallet/account_manager.h"
#include "wallet/text.h"

#include <QVariantMap>

#include <string>
#include <utility>

namespace nuv::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A phrase as shown and copied: trimmed.
QString phraseText(const std::string& phrase) {
    const std::string_view text = wallet::trimWhitespace(phrase);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Overwrites the characters before letting the text go.
void wipeText(QString& text) {
    text.fill(QChar(0));
    text.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// AccountsScreen

AccountsScreen::AccountsScreen(AppContext& context, ScreenBuilder onAddAccount)
    : ScreenState(QStringLiteral("qml/screens/AccountsPage.qml")),
      context_(context),
      onAddAccount_(std::move(onAddAccount)) {
    // Signal to signal: a change in the manager makes the page read accounts() again.
    connect(&context_.accounts, &wallet::AccountManager::changed, this, &AccountsScreen::changed);
}

QVariantList AccountsScreen::accounts() const {
    const auto active = context_.accounts.activeAccount();
    QVariantList list;
    for (const wallet::WalletAccount& account : context_.accounts.accounts()) {
        QVariantMap item;
        item.insert(QStringLiteral("id"), qs(account.id));
        item.insert(QStringLiteral("name"), qs(account.name));
        item.insert(QStringLiteral("address"), qs(account.address));
        // With no active account every entry gets false, and the optional is not dereferenced.
        item.insert(QStringLiteral("active"), active && active->id == account.id);
        std::optional<std::string> pending = context_.accounts.getPendingRevealMnemonic(account.id);
        item.insert(QStringLiteral("pendingMnemonic"), pending ? phraseText(*pending) : QString());
        // This copy is wiped only after phraseText() has read it; the text placed in the map is a
        // separate one.
        if (pending) crypto::wipe(*pending);
        list.append(item);
    }
    return list;
}

// Returns a copy, so a flow can go on using the account while the manager's list changes. An
// unknown id gives an empty optional, and the callers then do nothing.
std::optional<wallet::WalletAccount> AccountsScreen::find(const QString& id) const {
    const std::string key = id.toStdString();
    for (const wallet::WalletAccount& account : context_.accounts.accounts()) {
        if (account.id == key) return account;
    }
    return std::nullopt;
}

void AccountsScreen::selectAccount(const QString& id) { selectFlow(id, false); }

void AccountsScreen::selectAccountAndGoBack(const QString& id) { selectFlow(id, true); }

// The id is taken by value because the coroutine outlives the call that started it. A failed
// switch shows its error and stays on the screen, even after a double tap.
QCoro::Task<> AccountsScreen::selectFlow(QString id, bool thenGoBack) {
    auto alive = guard();
    try {
        co_await context_.accounts.setActive(id.toStdString());
    } catch (const std::exception& e) {
        if (alive) showMessage(detail::errorText(e));
        co_return;
    }
    if (!alive) co_return;
    // The canPop() test keeps a double tap from trying to close the only screen.
    if (thenGoBack && navigator() && navigator()->canPop()) goBack();
}

void AccountsScreen::copyAddress(const QString& id) {
    if (const auto account = find(id)) {
        detail::copyAddressFlow(this, context_.clipboard, qs(account->address),
                                QStringLiteral("Address copied: ") + qs(account->name));
    }
}

void AccountsScreen::showAddressQr(const QString& id) {
    if (const auto account = find(id)) showAccountQrDialog(*this, context_, qs(account->name), qs(account->address));
}

void AccountsScreen::revealMnemonic(const QString& id) {
    const auto active = context_.accounts.activeAccount();
    // The active-account rule is checked here, before the user is asked to authenticate;
    // revealFlow() does not check it again.
    if (!active || qs(active->id) != id) return;
    revealFlow(id);
}

// Authenticates first, loads the phrase second, and then only marks it in the manager. The phrase
// reaches the page through accounts(), which asks for the pending phrase of each account.
QCoro::Task<> AccountsScreen::revealFlow(QString id) {
    auto alive = guard();
    const std::string key = id.toStdString();
    const auto account = find(id);
    if (!account) co_return;
    const QString name = qs(account->name);
    try {
        AuthResult auth = co_await context_.auth->authenticateWalletForSensitiveAction(
            *this, QStringLiteral("Authenticate to view seed phrase"));
        // Comes before the early return below, so that the PIN is wiped also when the screen has
        // gone or authentication was refused.
        if (auth.pin) crypto::wipe(*auth.pin);
        if (!alive || !auth.ok) co_return;
        const std::optional<crypto::SecretString> phrase = co_await context_.accounts.loadMnemonicForAccount(key);
        if (!alive) co_return;
        // No stored phrase is an ordinary outcome with its own message, not an exception.
        if (!phrase) {
            showMessage(QStringLiteral("No mnemonic stored for this account on this device."));
            co_return;
        }
        context_.accounts.markMnemonicForReveal(key, phrase->view());
        showMessage(QStringLiteral("Mnemonic revealed for \"") + name + QStringLiteral("\". Save it securely."));
    } catch (const std::exception& e) {
        if (alive) showMessage(detail::errorText(e));
    }
}

void AccountsScreen::copySeedPhrase(const QString& id) { copySeedPhraseFlow(id); }

// Confirms, reads the pending phrase, copies it and only then clears it in the manager. The phrase
// must have been revealed before: without a pending one the flow ends silently after the
// confirmation.
QCoro::Task<> AccountsScreen::copySeedPhraseFlow(QString id) {
    auto alive = guard();
    const std::string key = id.toStdString();
    const auto account = find(id);
    if (!account) co_return;
    const QString name = qs(account->name);
    // A local, not a temporary: g++ 12 destroys a temporary inside a
    // co_await expression twice.
    ConfirmOptions ask{QStringLiteral("Copy recovery phrase?"),
         QStringLiteral("Anyone with this phrase can control your wallet. Keep it offline, never send it to support, "
                        "and clear any clipboard history. Nuv Wallet will attempt to clear this clipboard value "
                        "after 60 seconds.\n\nBy continuing, you acknowledge that you are responsible for an "
                        "offline backup."),
         QStringLiteral("Cancel"), QStringLiteral("I understand — copy"), /*dismissible=*/false};
    const std::optional<bool> answer = co_await confirm(std::move(ask));
    // The answer has three states; false (cancelled) and empty (no answer) both stop here, and
    // only true goes on.
    if (!alive || answer != true) co_return;
    // Read only now: a phrase forgotten meanwhile (the app went to the
    // background) is not copied.
    std::optional<std::string> pending = context_.accounts.getPendingRevealMnemonic(key);
    if (!pending) co_return;
    QString text = phraseText(*pending);
    crypto::wipe(*pending);
    try {
        co_await platform::copySensitiveTextWithAutoClear(context_.clipboard, context_.clock, std::move(text));
    } catch (const std::exception& e) {
        wipeText(text);
        if (alive) showMessage(detail::errorText(e));
        co_return;
    }
    wipeText(text);
    if (!alive) co_return;
    // Reached only after the copy succeeded. A copy that throws returns earlier and leaves the
    // phrase pending, so the user can try again.
    context_.accounts.clearPendingRevealForAccount(key);
    showMessage(QStringLiteral("Recovery phrase copied for \"") + name +
                QStringLiteral("\". It will be cleared after 60 seconds when supported."));
}

void AccountsScreen::deleteAccount(const QString& id) { deleteFlow(id); }

QCoro::Task<> AccountsScreen::deleteFlow(QString id) {
    auto alive = guard();
    const auto account = find(id);
    if (!account) co_return;
    // Taken before the deletion, as the closing message still needs the name when the account can
    // no longer be looked up.
    const QString name = qs(account->name);
    ConfirmOptions ask{QStringLiteral("Delete account"),
         QStringLiteral("Delete \"") + name +
             QStringLiteral("\" from this device?\n\nThis does NOT delete the account on-chain. If you don't have "
                            "its mnemonic backed up, you may lose access."),
         QStringLiteral("Cancel"), QStringLiteral("Delete"), /*dismissible=*/true};
    const std::optional<bool> answer = co_await confirm(std::move(ask));
    if (!alive || answer != true) co_return;
    try {
        // The deletion runs to its end even if the screen is left meanwhile; only the messages
        // depend on the guard.
        co_await context_.accounts.deleteAccount(id.toStdString());
    } catch (const std::exception& e) {
        if (alive) showMessage(detail::errorText(e));
        co_return;
    }
    if (alive) showMessage(QStringLiteral("Deleted account \"") + name + QStringLiteral("\""));
}

void AccountsScreen::addAccount() {
    // The builder is called only when its screen can be pushed. It may also return null, and then
    // nothing happens.
    if (!onAddAccount_ || !navigator() || !isShown()) return;
    if (std::unique_ptr<ScreenState> next = onAddAccount_()) navigator()->push(std::move(next));
}

// Clears the pending phrases of all accounts, not just the one last revealed.
void AccountsScreen::onRemoved() { context_.accounts.clearAllPendingRevealMnemonics(); }

// ---------------------------------------------------------------------------
// AddAccountScreen

AddAccountScreen::AddAccountScreen(AppContext& context, ScreenBuilder onAdded)
    : ScreenState(QStringLiteral("qml/screens/AddAccountPage.qml")), context_(context), onAdded_(std::move(onAdded)) {}

// Covers a screen destroyed without onRemoved() having run; after it the field is already empty
// and the call does nothing.
AddAccountScreen::~AddAccountScreen() { clearMnemonic(); }

void AddAccountScreen::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit nameChanged();
}

void AddAccountScreen::setMnemonic(const QString& mnemonic) {
    // An unchanged value stops here, so a two-way binding from the page does not go round in
    // circles.
    if (mnemonic == mnemonic_) return;
    wipeText(mnemonic_);
    mnemonic_ = mnemonic;
    emit mnemonicChanged();
}

void AddAccountScreen::setImportExisting(bool importExisting) {
    if (importExisting == importExisting_) return;
    importExisting_ = importExisting;
    // Only switching off empties the field. It happens before importExistingChanged, so listeners
    // to that signal find no phrase left.
    if (!importExisting_) clearMnemonic();
    emit importExistingChanged();
}

void AddAccountScreen::setSaving(bool saving) {
    if (saving == saving_) return;
    saving_ = saving;
    emit savingChanged();
}

void AddAccountScreen::clearMnemonic() {
    // No signal for a field that is already empty.
    if (mnemonic_.isEmpty()) return;
    wipeText(mnemonic_);
    emit mnemonicChanged();
}

// Refuses a second tap while an account is being saved. The name is trimmed first: "  Main " is
// saved as "Main", and a name of blanks alone is refused.
void AddAccountScreen::create() {
    if (saving_) return;
    const std::string name = detail::trimmedUtf8(name_);
    if (name.empty()) {
        showMessage(QStringLiteral("Please enter a name"));
        return;
    }
    // Set before the flow starts, because the flow may finish at once and must be the one to reset
    // it.
    setSaving(true);
    createFlow(qs(name));
}

// An empty phrase passed to addAccount() stands for a new account, a filled one for an import.
// Each path that leaves the screen alive ends with saving set back to false.
QCoro::Task<> AddAccountScreen::createFlow(QString name) {
    auto alive = guard();
    std::optional<std::string> phrase;
    if (importExisting_) {
        std::string text = detail::trimmedUtf8(mnemonic_);
        QString refusal;
        if (text.empty()) {
            refusal = QStringLiteral("Please paste a mnemonic to import.");
        } else if (!wallet::isValidRecoveryPhrase(text)) {
            refusal = QStringLiteral("Imported mnemonic is not a valid BIP39 phrase.");
        }
        // A refused phrase stays in the field, so the user can correct it; only the local copy is
        // wiped.
        if (!refusal.isEmpty()) {
            crypto::wipe(text);
            showMessage(refusal);
            setSaving(false);
            co_return;
        }
        phrase = std::move(text);
        // Handed over: the field need not hold it any longer.
        clearMnemonic();
    }
    try {
        co_await context_.accounts.addAccount(std::move(phrase), name.toStdString());
        if (!alive) co_return;
        // Without onAdded_ the account is added all the same and this screen stays.
        if (onAdded_) replaceWith(onAdded_());
    } catch (const std::exception& e) {
        if (alive) showMessage(QStringLiteral("Failed to add account: ") + detail::errorText(e));
    }
    // Asked again because replaceWith() above may have taken this screen away. A failure also
    // comes here, which makes the button usable again.
    if (alive) setSaving(false);
}

}  // namespace nuv::ui
