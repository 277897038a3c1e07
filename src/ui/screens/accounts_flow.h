#pragma once

#include "ui/app_context.h"
#include "ui/screen_state.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nuv::wallet {
struct WalletAccount;
}

namespace nuv::ui {

// "Accounts": one card per account of the manager, in its order, with copy,
// QR, reveal (active account only) and delete; under an account whose phrase
// awaits backup, the phrase itself with a guarded copy. Holds nothing of its
// own: it follows the account manager. Leaving the screen forgets every
// phrase shown for backup.
class AccountsScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    // One map per account: id, name, address, active (bool) and
    // pendingMnemonic (the phrase awaiting backup, or empty).
    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY changed)

public:
    // onAddAccount builds the add-account screen that the "Add Account"
    // button pushes.
    AccountsScreen(AppContext& context, ScreenBuilder onAddAccount);

    QVariantList accounts() const;

    // A tap on a card: makes the account active.
    Q_INVOKABLE void selectAccount(const QString& id);
    // A double tap: makes it active, then goes back.
    Q_INVOKABLE void selectAccountAndGoBack(const QString& id);
    Q_INVOKABLE void copyAddress(const QString& id);
    Q_INVOKABLE void showAddressQr(const QString& id);
    // "Show mnemonic (requires PIN/biometric)", for the active account.
    Q_INVOKABLE void revealMnemonic(const QString& id);
    // "Copy seed phrase", behind a confirmation.
    Q_INVOKABLE void copySeedPhrase(const QString& id);
    // "Delete account", behind a confirmation.
    Q_INVOKABLE void deleteAccount(const QString& id);
    // The "Add Account" button.
    Q_INVOKABLE void addAccount();

signals:
    void changed();

protected:
    void onRemoved() override;

private:
    std::optional<wallet::WalletAccount> find(const QString& id) const;
    QCoro::Task<> selectFlow(QString id, bool thenGoBack);
    QCoro::Task<> revealFlow(QString id);
    QCoro::Task<> copySeedPhraseFlow(QString id);
    QCoro::Task<> deleteFlow(QString id);

    AppContext& context_;
    ScreenBuilder onAddAccount_;
};

// "Create Account": a name and either a new phrase made in the background or
// an imported BIP-39 phrase. After success the screen that onAdded builds
// takes this one's place.
class AddAccountScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString mnemonic READ mnemonic WRITE setMnemonic NOTIFY mnemonicChanged)
    Q_PROPERTY(bool importExisting READ importExisting WRITE setImportExisting NOTIFY importExistingChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    AddAccountScreen(AppContext& context, ScreenBuilder onAdded);
    ~AddAccountScreen() override;

    const QString& name() const { return name_; }
    void setName(const QString& name);
    // The phrase field; emptied once it has been used, when the switch is
    // turned off and when the screen goes.
    const QString& mnemonic() const { return mnemonic_; }
    void setMnemonic(const QString& mnemonic);
    bool importExisting() const { return importExisting_; }
    void setImportExisting(bool importExisting);
    bool saving() const { return saving_; }

    // The "Create Account" button.
    Q_INVOKABLE void create();

signals:
    void nameChanged();
    void mnemonicChanged();
    void importExistingChanged();
    void savingChanged();

protected:
    void onRemoved() override { clearMnemonic(); }

private:
    QCoro::Task<> createFlow(QString name);
    void setSaving(bool saving);
    void clearMnemonic();

    AppContext& context_;
    ScreenBuilder onAdded_;
    QString name_;
    QString mnemonic_;
    bool importExisting_ = false;
    bool saving_ = false;
};

}  // namespace nuv::ui
