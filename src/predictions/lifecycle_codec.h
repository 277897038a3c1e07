#pragma once
// The journal's text: one compact JSON envelope {"schemaVersion":4,
// "records":[...]} holding every lifecycle record. Records are written in
// schema 4 and read in schemas 1 to 4; every record read is rebuilt through
// the record's constructor, so its invariants and its intent key are checked
// again. Reading is strict about types but ignores keys it does not use;
// it never repairs or defaults a value, and it fails whole or not at all.
//
// Record object keys, in order (optional ones only when present):
//   schemaVersion, id, intentKey, state, pallet, call, argumentsSummary,
//   signer, createdAt, requiresPostStateVerification, [nonce], [genesisHash],
//   [mortalityReferenceBlock], [mortalityPeriod], [txHash], [submittedAt],
//   [inclusionBlock], [finalityBlock], [dispatchResult],
//   [decodedModuleError], relevantEvents, postStateVerification
// Big integers are decimal strings, times ISO text in UTC
// ("2024-01-01T00:00:00.000Z", three more digits when the microseconds are
// not zero), enum values their names.

#include "predictions/lifecycle_record.h"

#include <string>
#include <string_view>
#include <vector>

namespace nuv::predictions {

inline constexpr int kLifecycleSchemaVersion = 4;

class TransactionLifecycleCodec {
public:
    // The envelope text of the records, in the order given.
    static std::string encode(const std::vector<TransactionLifecycleRecord>& records);

    // All records in stored order. Throws nuv::FormatError for text that is
    // not JSON, an unsupported schema, unknown enum names, a wrong type or
    // missing key, a mismatched intent key or a broken dispatch shape, and
    // nuv::ArgumentError for a broken record invariant.
    static std::vector<TransactionLifecycleRecord> decode(std::string_view text);
};

// UTC ISO text of the journal's form.
std::string isoText(WallTime time);

// Exactly the form isoText writes (platform::parseUtcIsoAsWritten); anything
// else throws nuv::FormatError.
WallTime parseIsoText(std::string_view text);

// The JSON forms of the value records, for the receipt's copy and the
// workspace's strict readers.
Json toJson(const BlockReference& block);
Json toJson(const LifecycleRelevantEvent& event);
Json toJson(const DecodedModuleError& error);
Json toJson(const RuntimeDispatchError& error);
Json toJson(const SudoDispatchResult& result);
Json toJson(const TransactionDispatchResult& result);
Json toJson(const PostStateVerification& verification);

BlockReference blockReferenceFromJson(const Json& object);
LifecycleRelevantEvent relevantEventFromJson(const Json& object);
DecodedModuleError moduleErrorFromJson(const Json& object);
RuntimeDispatchError dispatchErrorFromJson(const Json& object);
SudoDispatchResult sudoResultFromJson(const Json& object);
TransactionDispatchResult dispatchResultFromJson(const Json& object);
PostStateVerification postStateVerificationFromJson(const Json& object);

// Whether records of schema 1 needed post-state evidence: not for
// AiPredictions stake and unstake, for every other call.
bool legacyCallRequiresPostStateVerification(std::string_view pallet, std::string_view call);

}  // namespace nuv::predictions
