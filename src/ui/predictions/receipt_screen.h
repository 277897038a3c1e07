#pragma once
// The finalized receipt of one lifecycle record: its state at a glance, the
// exact call, the chain evidence and the decoded events, and "Copy receipt",
// which puts the record's journal JSON (two-space indented) on the
// clipboard. It reads nothing from the node and changes nothing: everything
// comes from the record, whose maps are already redacted.
//
//   co_await navigator()->push(std::make_unique<FinalizedTransactionReceiptScreen>(record, clipboard));

#include "platform/clipboard.h"
#include "predictions/lifecycle_record.h"
#include "ui/screen_state.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::ui {

// A titled card of label / value rows, in order.
struct ReceiptCard {
    QString title;
    std::vector<std::pair<QString, QString>> rows;

    // {"title": ..., "rows": [{"label": ..., "value": ...}, ...]}
    QVariantMap toVariant() const;
};

class FinalizedTransactionReceiptScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(QString statusText READ statusText CONSTANT)
    // "success" (green), "danger" (red), "warning" (orange) or "muted" (grey,
    // a record the user stopped before signing): NuvTheme's colours.
    Q_PROPERTY(QString statusTone READ statusTone CONSTANT)
    // NuvIcon names: "verified", "error_outline", "help_outline", "cancel".
    Q_PROPERTY(QString statusIcon READ statusIcon CONSTANT)
    // Why the record ended where it cannot say so itself, or empty.
    Q_PROPERTY(QString note READ note CONSTANT)
    Q_PROPERTY(bool needsVerification READ needsVerification CONSTANT)
    Q_PROPERTY(QString warningText READ warningText CONSTANT)
    Q_PROPERTY(QVariantList cards READ cardList CONSTANT)
    // [{"title": "AiPredictions.PredictionOutcomeSideStaked", "fields": compact JSON}]
    Q_PROPERTY(QVariantList events READ eventList CONSTANT)

public:
    static constexpr const char* kWarning =
        "Do not resubmit until this transaction is verified against the chain. An ambiguous timeout does not prove "
        "failure.";
    static constexpr const char* kNoEvents = "No decoded events are available.";
    static constexpr const char* kCopied = "Redacted receipt copied.";

    // The clipboard must outlive the screen (the program's one instance). A
    // note says why the record ended where the record cannot: the user
    // cancelled the second authentication, or the workspace was closed then.
    FinalizedTransactionReceiptScreen(predictions::TransactionLifecycleRecord record, platform::Clipboard& clipboard,
                                      std::optional<std::string> note = std::nullopt);

    const predictions::TransactionLifecycleRecord& record() const { return record_; }
    QString note() const;
    // A failed record that the user stopped at the second authentication.
    bool cancelledByUser() const;

    QString statusText() const;
    QString statusTone() const;
    QString statusIcon() const;
    bool needsVerification() const;
    QString warningText() const { return needsVerification() ? QString::fromUtf8(kWarning) : QString(); }

    // "Call" and "Chain evidence".
    std::vector<ReceiptCard> cards() const;
    QVariantList cardList() const;
    QVariantList eventList() const;

    // What "Copy receipt" copies: the record's journal JSON, indented by two.
    QString recordJson() const;

    Q_INVOKABLE void copy();
    // The copy itself, then "Redacted receipt copied." while the screen is shown.
    QCoro::Task<> copyReceipt();

    // "<number> (<hash>)", or "Unavailable".
    static QString blockText(const std::optional<predictions::BlockReference>& block);

private:
    predictions::TransactionLifecycleRecord record_;
    platform::Clipboard& clipboard_;
    std::optional<std::string> note_;
};

class Navigator;

// Shows the record's receipt on top of the navigator's stack and completes
// when it is closed. Nothing is refreshed afterwards.
QCoro::Task<> openReceipt(Navigator& navigator, platform::Clipboard& clipboard,
                          predictions::TransactionLifecycleRecord record);

}  // namespace nuv::ui
