#include "predictions/input_validation.h"

#include "predictions/safe_map.h"
#include "base/utf_text.h"
#include "wallet/amounts.h"
#include "wallet/text.h"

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

std::string exceedsChainText() {
    return "The amount exceeds the largest balance the chain can hold, " + wallet::formatNuv(wallet::kMaxChainAmount()) +
           " NUVT.";
}

// The sensitive-label rule of the safe maps, with "biometric" widened to
// biometrics, biometric data and biometric information (the forms with a
// separator already match there as "biometric" alone).
bool containsWidenedSensitiveLabel(std::string_view text) {
    static const std::regex widened("(^|[^a-z0-9])biometric(s|data|information)([^a-z0-9]|$)",
                                    std::regex::ECMAScript | std::regex::icase);
    return containsSensitiveLabel(text) || std::regex_search(text.begin(), text.end(), widened);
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
    // More whole digits than any chain amount has: refused unread (reading
    // them costs the square of their count).
    const std::size_t significant = whole.size() - std::min(whole.find_first_not_of('0'), whole.size());
    if (significant > wallet::kMaxNuvWholeDigits) refuse(kAmount, exceedsChainText());
    // The form is checked and has at most 18 fraction digits, so the wallet's
    // parser gives the exact value and cuts nothing.
    const BigInt value = *wallet::parseNuvToUnits(trimmed);
    if (value == 0) refuse(kAmount, "Amount must be greater than zero.");
    if (value > wallet::kMaxChainAmount()) refuse(kAmount, exceedsChainText());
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
    const std::string raw = toString(bytes);
    if (!isValidUtf8(raw)) refuse(kEvidence, "This is not valid UTF-8 text and cannot be published on chain.");
    const std::string_view text = wallet::trimWhitespace(raw);
    if (text.empty()) return;
    if (containsWidenedSensitiveLabel(text) || looksLikeCredentialBearingUri(text)) {
        refuse(kEvidence, "Do not place credentials, recovery material, or sensitive labels in public on-chain data.");
    }
    if (looksLikeMnemonic(text)) refuse(kEvidence, "This resembles a recovery phrase and cannot be published on chain.");
    if (looksLikePrivateHexMaterial(text)) {
        refuse(kEvidence, "This resembles private key material and cannot be published on chain.");
    }
}

}  // namespace nuv::predictions
