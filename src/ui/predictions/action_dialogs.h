#pragma once
// The amount dialog and the review dialog of a live action, as dialogs over
// the workspace screen. Their rules are the workspace's state objects
// (workspace/action_dialogs.h); these only carry them to QML.
//
//   auto amount = std::make_unique<StakeAmountDialog>(request);
//   QVariant units = co_await screen.openDialog(std::move(amount));   // decimal base units, or invalid
//   auto review = std::make_unique<LiveCallConfirmationDialog>(request);
//   bool confirmed = (co_await screen.openDialog(std::move(review))).toBool();

#include "ui/dialogs.h"
// moc cannot read the chain bindings' macros, and needs none of them.
#ifndef Q_MOC_RUN
#include "workspace/action_dialogs.h"
#endif

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace nuv::ui {

// "Stake NUVT" / "Unstake Yes": closes with the accepted amount as decimal
// base units, or with nothing (Cancel, a tap outside, Escape).
class StakeAmountDialog : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialogs are made in C++.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString balanceLine READ balanceLine CONSTANT)
    Q_PROPERTY(QString minimumLine READ minimumLine CONSTANT)
    Q_PROPERTY(QString notice READ notice CONSTANT)
    Q_PROPERTY(QString fieldLabel READ fieldLabel CONSTANT)
    // The chips' labels ("0.01 NUVT", ...), in order.
    Q_PROPERTY(QStringList quickAmounts READ quickAmounts CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit StakeAmountDialog(workspace::Phase6bStakeAmountDialog request, QObject* parent = nullptr);

    const workspace::Phase6bStakeAmountDialogState& state() const { return state_; }
    QString title() const;
    QString balanceLine() const;
    QString minimumLine() const;
    QString notice() const;
    QString fieldLabel() const;
    QStringList quickAmounts() const;
    QString text() const;
    QString error() const;

    // The field's text as typed.
    Q_INVOKABLE void setText(const QString& text);
    Q_INVOKABLE void chooseQuickAmount(int index);
    // "Review": closes with the amount, or shows why not and stays open.
    Q_INVOKABLE void review();
    Q_INVOKABLE void cancel() { close(); }

signals:
    void changed();

private:
    workspace::Phase6bStakeAmountDialogState state_;
};

// "Review live NUV transaction": closes with true once confirmed, false on
// Cancel; a tap outside does not close it.
class LiveCallConfirmationDialog : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialogs are made in C++.")
    Q_PROPERTY(QString title READ title CONSTANT)
    // [{"label": ..., "value": ...}] in the order shown.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(QString warning READ warning CONSTANT)
    Q_PROPERTY(bool needsPhrase READ needsPhrase CONSTANT)
    Q_PROPERTY(QString phrasePrompt READ phrasePrompt CONSTANT)
    Q_PROPERTY(QString phraseText READ phraseText NOTIFY changed)
    Q_PROPERTY(QString reviewedLabel READ reviewedLabel CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(bool reviewed READ reviewed NOTIFY changed)
    // "Authenticate and submit once" is enabled.
    Q_PROPERTY(bool valid READ valid NOTIFY changed)

public:
    explicit LiveCallConfirmationDialog(workspace::Phase6bLiveCallConfirmationDialog request, QObject* parent = nullptr);

    const workspace::Phase6bLiveCallConfirmationDialogState& state() const { return state_; }
    QString title() const;
    QVariantList rows() const;
    QString warning() const;
    bool needsPhrase() const { return state_.needsPhrase(); }
    QString phrasePrompt() const;
    QString phraseText() const;
    QString reviewedLabel() const;
    QString confirmLabel() const;
    bool reviewed() const { return state_.reviewed(); }
    bool valid() const { return state_.valid(); }

    Q_INVOKABLE void setPhraseText(const QString& text);
    Q_INVOKABLE void setReviewed(bool reviewed);
    // Closes with true, only while valid.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel() { close(false); }

signals:
    void changed();

private:
    workspace::Phase6bLiveCallConfirmationDialogState state_;
};

// "Administrative final outcome" / "Propose settlement outcome": closes with
// {"outcome": index in outcomes, "evidence": trimmed text}, or with nothing on
// Cancel; a tap outside does not close it.
class SettlementDialog : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialogs are made in C++.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList outcomes READ outcomes CONSTANT)
    Q_PROPERTY(int outcomeIndex READ outcomeIndex NOTIFY changed)
    Q_PROPERTY(QString outcomeLabel READ outcomeLabel CONSTANT)
    Q_PROPERTY(QString evidenceLabel READ evidenceLabel CONSTANT)
    Q_PROPERTY(QString notice READ notice CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit SettlementDialog(bool finalize, QObject* parent = nullptr);

    QString title() const;
    QStringList outcomes() const;
    int outcomeIndex() const;
    QString outcomeLabel() const;
    QString evidenceLabel() const;
    QString notice() const;
    QString confirmLabel() const;
    QString error() const;

    // -1 (a cleared choice) changes nothing.
    Q_INVOKABLE void chooseOutcome(int index);
    Q_INVOKABLE void setEvidenceText(const QString& text);
    // "Review exact call": closes with the choice, or shows why not.
    Q_INVOKABLE void review();
    Q_INVOKABLE void cancel() { close(); }

signals:
    void changed();

private:
    workspace::Phase6bSettlementDialogState state_;
};

}  // namespace nuv::ui
