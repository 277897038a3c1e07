#pragma once
// Small text helpers shared by the wallet screens.

#include "base/errors.h"
#include "wallet/text.h"

#include <QString>

#include <exception>
#include <string>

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

// What a message adds when the chain took a transaction but the local
// activity history could not record it: the user must not send again.
inline QString historyWarning(const std::exception& e) {
    return QStringLiteral("\nWarning: it could not be saved in the local activity history (") + errorText(e) +
           QStringLiteral(").");
}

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
