#pragma once
// User input that goes into a prediction-market call, checked before anything
// is built or signed: NUVT amounts without any rounding, a stake against the
// spendable balance, and evidence references (free text a settlement call
// publishes on chain for everyone to read).

#include "base/bytes.h"
#include "base/errors.h"
#include "predictions/views.h"

#include <string>
#include <string_view>

namespace nuv::predictions {

// A refused input. what() is the field, ": " and the message, e.g.
// "Amount: Amount must be greater than zero.".
class Phase6bValidationException : public Error {
public:
    Phase6bValidationException(std::string field, std::string message);

    // "Amount", "Balance" or "Evidence reference".
    const std::string& field() const { return field_; }
    // One fixed sentence.
    const std::string& message() const { return message_; }

private:
    std::string field_;
    std::string message_;
};

class Phase6bAmount {
public:
    // Decimal NUVT ("12", "0.5", white space around it ignored) to base
    // units; at most 18 fraction digits, never rounded; above zero and at
    // most the chain's 128-bit balance (text of more whole digits than such
    // an amount has is refused before it is read).
    static BigInt parseStrict(std::string_view text);

    // The stake must be above zero, at least the minimum stake, and at most
    // what the free balance leaves after the fee and the reserve (an amount
    // equal to that passes). All in base units.
    static void validateStake(const BigInt& amount, const BigInt& fee, const BigInt& reserve,
                              const BigInt& freeBalance, const BigInt& minimumStake);
};

inline constexpr std::size_t kEvidenceReferenceMaxBytes = 256;

class Phase6bPublicInputSafety {
public:
    // Present, at most 256 bytes, then validateBytes.
    static void validateEvidenceReference(ByteView bytes);
    // The content checks alone: valid UTF-8, no credential, recovery phrase,
    // sensitive label or private-key hex. A text that is blank after trimming
    // passes.
    static void validateBytes(ByteView bytes);
};

}  // namespace nuv::predictions
