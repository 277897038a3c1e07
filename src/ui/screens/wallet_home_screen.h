#pragma once

#include "ui/app_context.h"
#include "ui/screen_state.h"
#include "wallet/known_amount.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace nuv::wallet {
struct TransferHistoryEntry;
class NuvWalletProvider;
}  // namespace nuv::wallet

namespace nuv::ui {

namespace detail {

// One row of the home screen's activity card. `tone` names a NuvTheme colour
// ("danger", "success", "warning", "info"), `icon` a NuvIcon.
struct HistoryRow {
    QString label;
    QString counterparty;  // the full address, transfers only
    QString status;        // "Submitted" or "Block <n>"
    QString amount;        // sign, amount and " NUVT"
    QString tone;
    QString icon;
};

HistoryRow transferHistoryRow(const wallet::TransferHistoryEntry& entry);
extern const QString kHistoryDisconnectedMessage;
// Up to 14 characters unchanged, else the first 6, "..." and the last 6.
QString shortAddress(const QString& address);
// The base text, then " YES"/" NO" and " on #<id>" when the counterparty
// field holds a prediction reference.
QString aiPredictionActivityLabel(const std::string& counterparty, const QString& base);

}  // namespace detail

// "Nuv Wallet": the connection state, the active account with its address
// and NUVT balance, its newest activity, the device-login switch and the PIN
// change; its menu opens the accounts, send, staking and network and release
// screens. It connects after its first frame and refreshes on an account
// change, on the user's buttons and after a send; the balance is read once
// more whenever the screen learns that money of the account has moved: a
// history refresh that finds it, or a live submission's outcome told on any
// screen (at once when home is on top, else when it is next on top).
class WalletHomeScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(QString connectionText READ connectionText NOTIFY changed)
    // "muted", "warning", "success" or "danger".
    Q_PROPERTY(QString connectionTone READ connectionTone NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    // The account's name, or "No active account".
    Q_PROPERTY(QString accountName READ accountName NOTIFY changed)
    // The account's address, or "-".
    Q_PROPERTY(QString accountAddress READ accountAddress NOTIFY changed)
    // "Balance: <amount> NUVT"; never a number for a balance that is not known.
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    // Why the balance is not known, while it is not; else empty.
    Q_PROPERTY(QString balanceNote READ balanceNote NOTIFY changed)
    Q_PROPERTY(bool balanceLoading READ balanceLoading NOTIFY changed)
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY changed)
    // The line under the activity header after a failed refresh, or empty.
    Q_PROPERTY(QString historyError READ historyError NOTIFY changed)
    Q_PROPERTY(bool canRefreshHistory READ hasAccount NOTIFY changed)
    // One map per row (the fields of detail::HistoryRow), newest first, at most 8.
    Q_PROPERTY(QVariantList historyRows READ historyRows NOTIFY changed)
    // "No transfers or staking activity yet." without rows, else empty.
    Q_PROPERTY(QString historyPlaceholder READ historyPlaceholder NOTIFY changed)
    Q_PROPERTY(bool biometricEnabled READ biometricEnabled NOTIFY changed)
    // The switch as shown, as on the unlock screen: on only when enabled and
    // the device can authenticate.
    Q_PROPERTY(bool biometricSwitchOn READ biometricSwitchOn NOTIFY changed)
    Q_PROPERTY(bool biometricSwitchEnabled READ biometricSwitchEnabled NOTIFY changed)
    Q_PROPERTY(QString biometricSubtitle READ biometricSubtitle NOTIFY changed)
    // The actions menu: maps of value and label, in order.
    Q_PROPERTY(QVariantList actionItems READ actionItems CONSTANT)

public:
    static constexpr int kHistoryRows = 8;

    explicit WalletHomeScreen(AppContext& context);

    QString connectionText() const;
    QString connectionTone() const;
    bool hasAccount() const;
    QString accountName() const;
    QString accountAddress() const;
    QString balanceText() const;
    QString balanceNote() const;
    bool balanceLoading() const { return balanceLoading_; }
    bool historyLoading() const { return historyLoading_; }
    QString historyError() const { return historyError_.value_or(QString()); }
    QVariantList historyRows() const;
    QString historyPlaceholder() const;
    bool biometricEnabled() const { return biometricEnabled_; }
    bool biometricSwitchOn() const { return biometricEnabled_ && deviceAuthAvailable_ && !deviceAuthLoading_; }
    bool deviceAuthLoading() const { return deviceAuthLoading_; }
    bool deviceAuthAvailable() const { return deviceAuthAvailable_; }
    bool biometricSwitchEnabled() const { return !deviceAuthLoading_ && deviceAuthAvailable_; }
    QString biometricSubtitle() const;
    QVariantList actionItems() const;

    // The shown balance, or why it is not known, and the account it belongs
    // to (or was last asked for).
    const wallet::KnownAmount& balance() const { return balance_; }
    const std::optional<std::string>& balanceAccountId() const { return balanceAccountId_; }

    Q_INVOKABLE void refreshBalance();
    Q_INVOKABLE void refreshHistory();
    // Money of the active account has moved: the balance is read once more,
    // after a read under way rather than beside it.
    void moneyMoved();
    Q_INVOKABLE void copyAddress();
    Q_INVOKABLE void showAddressQr();
    // The device-login switch (ignored while it is disabled).
    Q_INVOKABLE void setBiometricLogin(bool enabled);
    Q_INVOKABLE void changePin();
    // An item of the actions menu, by its value.
    Q_INVOKABLE void chooseAction(const QString& value);
    Q_INVOKABLE void openAccounts();
    Q_INVOKABLE void openSend();
    Q_INVOKABLE void openStaking();
    // The prediction workspace; when it closes, whatever happened inside, the
    // balance and then the history are refreshed.
    Q_INVOKABLE void openAiPredictions();
    Q_INVOKABLE void openProductionInformation();

    // The flows behind the buttons, for callers that await them.
    QCoro::Task<> refreshBalanceFlow();
    QCoro::Task<> refreshHistoryFlow();

signals:
    void changed();

protected:
    void onShown() override;

private:
    void rebuild();
    void refreshOnceConnected();
    QCoro::Task<> initFlow();
    QCoro::Task<> toggleBiometricFlow(bool enabled);
    QCoro::Task<> changePinFlow();
    QCoro::Task<> openSendFlow();
    QCoro::Task<> openAiPredictionsFlow();
    QCoro::Task<> openStakingFlow();
    bool phraseAwaitsReveal() const;
    bool onTop() const;
    // A live submission's outcome was told; the signer's address, or empty.
    void outcomeTold(const std::string& signer);
    void topChanged();

    AppContext& context_;
    wallet::NuvWalletProvider& provider_;
    // Until a read succeeds, why it is not known: the last refresh's failure.
    wallet::KnownAmount balance_;
    std::optional<std::string> balanceAccountId_;
    bool balanceLoading_ = false;
    std::optional<std::string> balanceLoadingAccountId_;
    // Money moved while a read was under way: one more read once it ends.
    bool balanceReadAgain_ = false;
    // The last balance refresh found no connection: once one is made (by any
    // screen), it runs again (as the history's does after its disconnected
    // message).
    bool balanceAwaitsConnection_ = false;
    bool wasConnected_ = false;
    int balanceReadsStarted_ = 0;
    // An outcome of the account was told while another screen was on top:
    // the reads started by then (a read begun later shows the moved money).
    std::optional<int> outcomeToldAfterRead_;
    bool biometricEnabled_ = true;
    bool deviceAuthLoading_ = true;
    bool deviceAuthAvailable_ = false;
    bool historyLoading_ = false;
    std::optional<QString> historyError_;
};

}  // namespace nuv::ui
