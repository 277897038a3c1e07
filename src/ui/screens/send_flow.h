#pragma once
// Sending NUVT: the send screen and the camera screen that reads the
// recipient from a QR code.

#include "ui/screen_state.h"
#include "wallet/account_manager.h"
#include "wallet/account_signer.h"
#include "wallet/amounts.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

namespace nuv::platform {
class QrCodeScanner;
}  // namespace nuv::platform

namespace nuv::ui {

class AppContext;

namespace detail {

// The recipient in a scanned or pasted text: the first non-empty of the
// query parameters "address", "to" and "recipient" of a URI, else the path of
// a URI with a scheme, else the text before its first white space. Not
// checked to be an address; empty when nothing is left.
QString normalizeScannedAddress(const QString& text);

}  // namespace detail

// Sends NUVT from the active account to a typed, pasted or scanned address,
// and estimates the fee on request. Pushed by the home screen; closes with
// true after a successful submission, with nothing when the user leaves.
class SendScreen : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(QString recipient READ recipient WRITE setRecipientText NOTIFY changed)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY changed)
    Q_PROPERTY(bool hasEstimatedFee READ hasEstimatedFee NOTIFY changed)
    Q_PROPERTY(QString estimatedFeeText READ estimatedFeeText NOTIFY changed)
    Q_PROPERTY(bool estimating READ estimating NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    // Either action runs: both buttons wait for it.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit SendScreen(AppContext& context, QObject* parent = nullptr);
    ~SendScreen() override;

    const QString& recipient() const { return recipient_; }
    // What the user types: changes the text only (the estimate stays).
    void setRecipientText(const QString& text);
    const QString& amount() const { return amount_; }
    void setAmount(const QString& text);

    const std::optional<wallet::Amount>& estimatedFee() const { return estimatedFee_; }
    bool hasEstimatedFee() const { return estimatedFee_.has_value(); }
    // "Estimated Fee: <amount> NUVT", empty without an estimate.
    QString estimatedFeeText() const;
    bool estimating() const { return estimating_; }
    bool sending() const { return sending_; }
    bool busy() const { return estimating_ || sending_; }

    // The actions as the page starts them (nobody awaits them)...
    Q_INVOKABLE void estimateFee() { runEstimateFee(); }
    Q_INVOKABLE void send() { runSend(); }
    Q_INVOKABLE void scanRecipientAddress() { runScanRecipientAddress(); }
    Q_INVOKABLE void pasteRecipientAddress() { runPasteRecipientAddress(); }
    Q_INVOKABLE void copyRecipientAddress() { runCopyRecipientAddress(); }

    // ... and as tasks, for whoever wants to wait for the end. None of them
    // throws: every failure ends as one message.
    QCoro::Task<> runEstimateFee();
    QCoro::Task<> runSend();
    QCoro::Task<> runScanRecipientAddress();
    QCoro::Task<> runPasteRecipientAddress();
    QCoro::Task<> runCopyRecipientAddress();

signals:
    void changed();
    // The recipient was replaced by a pasted or scanned one: the field puts
    // its cursor after the last character.
    void recipientReplaced();

protected:
    void onRemoved() override;

private:
    enum class Action { fee, send };
    struct Checked;

    // Account, amount, recipient and connection, in this order; each refusal
    // is one message.
    QCoro::Task<std::optional<Checked>> checkRequest(Action action);
    // False (with its message) when the free balance cannot pay the amount
    // and the estimated fee; nothing is signed then.
    QCoro::Task<bool> coversAmountAndFee(const Checked& checked);
    // Authentication, then the account's key.
    QCoro::Task<std::optional<wallet::SigningKey>> unlockKey(const wallet::WalletAccount& account);
    void replaceRecipient(const QString& text);
    void setEstimating(bool on);
    void setSending(bool on);

    AppContext& context_;
    QString recipient_;
    QString amount_;
    std::optional<wallet::Amount> estimatedFee_;
    bool estimating_ = false;
    bool sending_ = false;
};

// The camera screen that reads the recipient from a QR code: pops with the
// first non-empty raw value of the first detection that has one, or with
// nothing when the user leaves. Without a camera it says so; the user goes
// back and types or pastes.
class RecipientQrScannerScreen : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(bool cameraActive READ cameraActive NOTIFY changed)
    Q_PROPERTY(QString cameraMessage READ cameraMessage NOTIFY changed)

public:
    static const QString kNoCameraMessage;

    explicit RecipientQrScannerScreen(AppContext& context, QObject* parent = nullptr);
    ~RecipientQrScannerScreen() override;

    bool cameraActive() const;
    // Why there is no preview (no camera, a camera error); empty otherwise.
    const QString& cameraMessage() const { return cameraMessage_; }
    bool handled() const { return handled_; }

    // The page hands in its VideoOutput; the preview and the decoded frames
    // come from it.
    Q_INVOKABLE void attachVideoOutput(QObject* videoOutput);

    // One detection: the raw values of the codes found, in order.
    void handleDetection(const QStringList& rawValues);

signals:
    void changed();

protected:
    void onShown() override;
    void onRemoved() override;

private:
    std::unique_ptr<platform::QrCodeScanner> scanner_;
    QString cameraMessage_;
    bool handled_ = false;
};

}  // namespace nuv::ui
