#pragma once
// Small text helpers shared by the wallet screens.

#include "base/errors.h"
#include "wallet/amounts.h"
#include "wallet/text.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace nuv::platform {
class Clipboard;
}

namespace nuv::wallet {
class NuvWalletProvider;
}

namespace nuv::ui {
class ScreenState;
}

namespace nuv::ui::detail {

// White space trimmed at both ends (also the Unicode spaces).
inline QString trimmedText(const QString& text) {
    const std::string utf8 = text.toStdString();
    const std::string_view trimmed = wallet::trimWhitespace(utf8);
    return QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()));
}

inline std::string trimmedUtf8(const QString& text) { return std::string(wallet::trimWhitespace(text.toStdString())); }

// The error's text as screens show it ("Bad state: ...").
inline QString errorText(const std::exception& e) { return QString::fromStdString(printedText(e)); }
// The same inside another sentence ("... (<cause>)."): without its full stop.
inline QString causeText(const std::exception& e) { return QString::fromStdString(withoutFullStop(printedText(e))); }

// Awaits the history write of a transaction that the chain already has. A
// failed write must not read as a failed transaction, or the user would pay
// twice: it is logged under `logArea` ("SEND: ") and comes back as the
// warning that the submission's message adds. Empty when it was recorded.
QCoro::Task<QString> recordSubmitted(QCoro::Task<> record, const char* logArea);

// Puts an address on the clipboard (an address is no secret: it is not
// wiped later), then shows `done` on the screen, or the failure's text.
QCoro::Task<> copyAddressFlow(QPointer<ScreenState> screen, platform::Clipboard& clipboard, QString address,
                              QString done);

// How the node connection stands, in the words of home's connection line,
// and its tone ("muted", "warning", "success" or "danger"). Every screen that
// says it uses these, so that a connection that closes reads the same
// everywhere, at once.
struct ConnectionLine {
    QString text;
    QString tone;
    // Connected (a client and an API root), slow or not.
    bool connected = false;
};
ConnectionLine connectionLine(const wallet::NuvWalletProvider& provider);

// "<amount> NUVT".
QString nuvtText(const wallet::Amount& amount);

// The refusal of an amount that the free balance cannot pay together with
// its estimated fee (none counts as 0), before anything is signed; nothing
// when the balance covers both.
std::optional<QString> insufficientBalanceMessage(const wallet::Amount& amount, const std::optional<wallet::Amount>& fee,
                                                  const wallet::Amount& free);

// Messages of both signing screens (send and staking).
inline const QString kNoAccountMessage = QStringLiteral("No active account selected");
inline const QString kNotConnectedMessage = QStringLiteral("Not connected to Nuv node");
inline const QString kInvalidMnemonicMessage = QStringLiteral(
    "Stored seed phrase for this account is not a valid BIP39 mnemonic.\nPlease remove this account and re-import "
    "it with the correct phrase.");
inline const QString kMnemonicMismatchMessage = QStringLiteral(
    "Stored mnemonic for this account does not match its address.\nPlease remove and re-add the account with the "
    "correct seed.");

}  // namespace nuv::ui::detail
