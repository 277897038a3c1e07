#pragma once
// What the user wants done, independent of any attempt: pallet, call, public
// arguments and signer, with the intent key that fingerprints exactly these
// four. The key ties the lifecycle records of one intent together across
// restarts, lets the duplicate guard refuse a second submission while one is
// unresolved, and is derived again from every record read back, so stored
// evidence that no longer matches its key is refused.
//
//   Json args = Json::object();
//   args["token_id"] = "7";
//   TransactionIntent intent("AiPredictions", "claim_prediction_market_payout", args, signerAddress);
//   intent.intentKey();   // "nuv-intent-v1:" and 16 lower-case hex digits
//
// The key is the 64-bit FNV-1a hash of the canonical JSON (sorted keys, no
// white space) of {"arguments": the redacted arguments, "call", "pallet",
// "signer"}; two intents that differ only in a redacted value share a key.

#include "predictions/safe_map.h"

#include <string>
#include <string_view>

namespace nuv::predictions {

inline constexpr std::string_view kIntentKeyPrefix = "nuv-intent-v1:";

class TransactionIntent {
public:
    // Redacts the arguments (a JSON object; anything else throws
    // nuv::ArgumentError), makes every text valid UTF-8, derives the key.
    TransactionIntent(std::string pallet, std::string call, const Json& arguments, std::string signer);

    const std::string& pallet() const { return pallet_; }
    const std::string& call() const { return call_; }
    // The safe map of the arguments given.
    const Json& arguments() const { return arguments_; }
    const std::string& signer() const { return signer_; }
    const std::string& intentKey() const { return intentKey_; }

private:
    std::string pallet_;
    std::string call_;
    Json arguments_;
    std::string signer_;
    std::string intentKey_;
};

// Canonical JSON text: no white space; object keys sorted in ascending order
// of UTF-16 code units; strings escaped only where JSON must be (quotation
// mark, reverse solidus, control characters: \b \t \n \f \r, else \u00xx in
// lower-case hex); integers as their digits; big integers as quoted digits.
std::string canonicalJson(const Json& value);

// The 64-bit FNV-1a hash of the bytes, 16 lower-case hex digits.
std::string fnv1a64Hex(std::string_view bytes);

}  // namespace nuv::predictions
