#include "predictions/input_validation.h"

#include "predictions/utf8.h"
#include "wallet/amounts.h"
#include "wallet/text.h"

#include <cctype>
#include <regex>
#include <utility>

namespace nuv::predictions {

namespace {

constexpr const char* kAmount = "Amount";
constexpr const char* kBalance = "Balance";
constexpr const char* kEvidence = "Evidence reference";

[[noreturn]] void refuse(const char* field, std::string message) {
    throw Phase6bValidationException(field, std::move(message));
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!isAsciiDigit(c)) return false;
    }
    return true;
}

// The sensitive-label rule of the safe maps, with "biometric" widened to
// biometrics, biometric data and biometric information.
bool containsWidenedSensitiveLabel(const std::string& text) {
    static const std::regex pattern(
        "(^|[^a-z0-9])(mnemonic|seed([ _-]?phrase)?|recovery[ _-]?phrase|private[ _-]?key|secret[ _-]?key|"
        "pin([ _-]?code)?|passcode|password|passphrase|secure[ _-]?storage|"
        "biometric(s|[ _-]?(data|information))?|api[ _-]?key|access[ _-]?token|auth[ _-]?token|bearer[ _-]?token|"
        "refresh[ _-]?token|authorization([ _-]?header)?|client[ _-]?secret|credentials?)([^a-z0-9]|$)",
        std::regex::ECMAScript | std::regex::icase);
    return std::regex_search(text, pattern);
}

bool credentialBearingUri(const std::string& text) {
    static const std::regex pattern(
        "(^[a-z][a-z0-9+.-]*://[^/@\\s]+@)|([?&](api[_-]?key|access[_-]?token|auth[_-]?token|token|"
        "client[_-]?secret)=)",
        std::regex::ECMAScript | std::regex::icase);
    return std::regex_search(text, pattern);
}

bool mnemonicShaped(std::string_view text) {
    static const std::regex word("^[a-z]{2,12}$");
    std::size_t words = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i == text.size()) break;
        std::size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (!std::regex_match(std::string(text.substr(i, end - i)), word)) return false;
        ++words;
        i = end;
    }
    return words == 12 || words == 15 || words == 18 || words == 21 || words == 24;
}

bool privateKeyShaped(const std::string& text) {
    static const std::regex pattern("^(0x)?[0-9a-fA-F]{64,128}$");
    return std::regex_match(text, pattern);
}

}  // namespace

Phase6bValidationException::Phase6bValidationException(std::string field, std::string message)
    : Error(field + ": " + message), field_(std::move(field)), message_(std::move(message)) {}

BigInt Phase6bAmount::parseStrict(std::string_view text) {
    const std::string_view trimmed = wallet::trimWhitespace(text);
    const std::size_t point = trimmed.find('.');
    const std::string_view whole = trimmed.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : trimmed.substr(point + 1);
    if (!allDigits(whole) || (point != std::string_view::npos && !allDigits(fraction))) {
        refuse(kAmount, "Enter a positive NUVT amount using digits and an optional decimal.");
    }
    if (fraction.size() > 18) refuse(kAmount, "NUVT supports at most 18 decimal places; the value was not rounded.");
    // The form is checked and has at most 18 fraction digits, so the wallet's
    // parser gives the exact value and cuts nothing.
    const BigInt value = *wallet::parseNuvToUnits(trimmed);
    if (value == 0) refuse(kAmount, "Amount must be greater than zero.");
    return value;
}

void Phase6bAmount::validateStake(const BigInt& amount, const BigInt& fee, const BigInt& reserve,
                                  const BigInt& freeBalance, const BigInt& minimumStake) {
    if (amount <= 0) refuse(kAmount, "Amount must be greater than zero.");
    if (amount < minimumStake) refuse(kAmount, "Minimum on-chain stake is " + minimumStake.str() + " base units.");
    if (freeBalance < 0 || fee < 0 || reserve < 0) {
        refuse(kBalance, "Balance, fee, and reserve inputs must not be negative.");
    }
    if (freeBalance - fee - reserve < amount) refuse(kBalance, "Insufficient spendable balance after fee and reserve.");
}

void Phase6bPublicInputSafety::validateEvidenceReference(ByteView bytes) {
    if (bytes.empty()) refuse(kEvidence, "This field is required.");
    if (bytes.size() > kEvidenceReferenceMaxBytes) {
        refuse(kEvidence, "Maximum encoded length is " + std::to_string(kEvidenceReferenceMaxBytes) +
                              " bytes; received " + std::to_string(bytes.size()) + ".");
    }
    validateBytes(bytes);
}

void Phase6bPublicInputSafety::validateBytes(ByteView bytes) {
    // Bytes that are not text would otherwise skip every check below: a
    // phrase or key with one stray byte must not reach the chain.
    if (!decodeUtf8Strict(bytes)) refuse(kEvidence, "This is not valid UTF-8 text and cannot be published on chain.");
    const std::string text(wallet::trimWhitespace(toString(bytes)));
    if (text.empty()) return;
    if (containsWidenedSensitiveLabel(text) || credentialBearingUri(text)) {
        refuse(kEvidence, "Do not place credentials, recovery material, or sensitive labels in public on-chain data.");
    }
    if (mnemonicShaped(text)) refuse(kEvidence, "This resembles a recovery phrase and cannot be published on chain.");
    if (privateKeyShaped(text)) {
        refuse(kEvidence, "This resembles private key material and cannot be published on chain.");
    }
}

}  // namespace nuv::predictions
