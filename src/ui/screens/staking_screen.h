#pragma once
// Staking the active account's NUVT: its bonded amount and nomination
// targets, the current validators, bond (or bond extra) and nominate in one
// action, unbond.

#include "ui/screen_state.h"
#include "wallet/known_amount.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>

namespace nuv::wallet {
class StakingService;
struct WalletAccount;
}  // namespace nuv::wallet

namespace nuv::ui {

class AppContext;

namespace detail {

// An address of up to 18 characters as it is, a longer one as its first 8
// characters, "..." and its last 8.
QString shortStakingAddress(const QString& address);

}  // namespace detail

// Opened from the home screen's actions menu; returns no result.
class StakingScreen : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(bool hasActiveAccount READ hasActiveAccount NOTIFY changed)
    Q_PROPERTY(QString accountName READ accountName NOTIFY changed)
    Q_PROPERTY(QString accountAddress READ accountAddress NOTIFY changed)
    Q_PROPERTY(QString bondedText READ bondedText NOTIFY changed)
    // Why the bonded amount is not known, while it is not; else empty.
    Q_PROPERTY(QString bondedNote READ bondedNote NOTIFY changed)
    Q_PROPERTY(QStringList nominations READ nominations NOTIFY changed)
    // "<n> nominations"; never a number for targets that were not read.
    Q_PROPERTY(QString nominationsText READ nominationsText NOTIFY changed)
    // Beneath the targets: that a list read empty has none, or why the
    // targets are not known (unless the bonded note says it already); else
    // empty.
    Q_PROPERTY(QString nominationsNote READ nominationsNote NOTIFY changed)
    Q_PROPERTY(bool statusLoading READ statusLoading NOTIFY changed)
    Q_PROPERTY(QStringList validators READ validators NOTIFY changed)
    Q_PROPERTY(QStringList validatorLabels READ validatorLabels NOTIFY changed)
    Q_PROPERTY(QString selectedValidator READ selectedValidator NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool validatorsLoading READ validatorsLoading NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool canBond READ canBond NOTIFY changed)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY changed)

public:
    static constexpr std::chrono::seconds kStatusReloadDelay{6};

    explicit StakingScreen(AppContext& context, QObject* parent = nullptr);
    ~StakingScreen() override;

    bool hasActiveAccount() const;
    QString accountName() const;
    QString accountAddress() const;
    // The active account's bonded amount as the card shows it, or why it is
    // not known: the active amount of a ledger found is shown even when
    // another read failed; no ledger is 0 only when every read answered.
    wallet::KnownAmount shownBonded() const;
    // The active account's whole bonded amount: known only when every read
    // behind it answered (no ledger then is 0). An unbond above it is refused
    // and a bond is priced with it; one not known blocks nothing.
    wallet::KnownAmount completeBonded() const;
    // formatNuv of the shown amount, "NUVT" and " bonded"; never a number
    // that is not known.
    QString bondedText() const;
    QString bondedNote() const;
    // The targets shown: read for the active account (none while not known).
    QStringList nominations() const;
    // Read for the active account: every read behind them answered, or
    // targets were found all the same.
    bool nominationsKnown() const;
    QString nominationsText() const;
    QString nominationsNote() const;
    bool statusLoading() const { return statusLoading_; }
    const QStringList& validators() const { return validators_; }
    QStringList validatorLabels() const;
    // Empty when none is selected.
    QString selectedValidator() const { return selectedValidator_.value_or(QString()); }
    // Its index in the list, -1 when none or not listed.
    int selectedIndex() const;
    bool validatorsLoading() const { return validatorsLoading_; }
    bool submitting() const { return submitting_; }
    // An active account and a selected validator that is listed.
    bool canBond() const;
    const QString& amount() const { return amount_; }
    void setAmount(const QString& text);

    Q_INVOKABLE void selectValidator(int index);

    Q_INVOKABLE void loadStakingStatus() { runLoadStakingStatus(); }
    Q_INVOKABLE void loadValidators() { runLoadValidators(); }
    Q_INVOKABLE void bondAndNominate() { runBondAndNominate(); }
    Q_INVOKABLE void unbond() { runUnbond(); }

    // The same as tasks. None of them throws.
    QCoro::Task<> runLoadStakingStatus();
    QCoro::Task<> runLoadValidators();
    QCoro::Task<> runBondAndNominate();
    QCoro::Task<> runUnbond();

signals:
    void changed();

protected:
    void onShown() override;
    void onRemoved() override;

private:
    struct Signer;
    enum class Action { bond, unbond };

    // The shown status was read for the account that is active now.
    bool statusIsForActiveAccount() const;
    // The status of the active account could not be read: an amount or
    // targets read before for it stay; else they are not known, for this
    // reason.
    void statusNotRead(const QString& reason);
    QCoro::Task<std::optional<Signer>> prepareSigner(Action action, const OutcomeMessages& messenger);
    // False (with its message) when the free balance, where it can be read,
    // cannot pay the bond and the fees of it and its nomination.
    QCoro::Task<bool> balanceCoversBond(wallet::StakingService& staking, const wallet::WalletAccount& account,
                                        const wallet::Amount& amount, const QString& validator);
    QCoro::Task<> reloadStatusLater();
    void setSubmitting(bool on);

    AppContext& context_;
    QString amount_;
    bool submitting_ = false;
    // The account the bonded amounts were read for, and the amounts of
    // shownBonded() and completeBonded().
    std::optional<std::string> statusAddress_;
    wallet::KnownAmount shownBonded_;
    wallet::KnownAmount completeBonded_;
    // The targets read for statusAddress_, or why they are not known (and
    // then none are shown).
    QStringList nominations_;
    std::optional<QString> nominationsUnknown_;
    bool statusLoading_ = false;
    QStringList validators_;
    std::optional<QString> selectedValidator_;
    bool validatorsLoading_ = false;
};

}  // namespace nuv::ui
