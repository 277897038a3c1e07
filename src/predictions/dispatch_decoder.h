#pragma once
// What a block's events say about one extrinsic's dispatch: success, a
// failure with a system error, or a failure inside a Sudo call, with the
// pallet error named for a module error (AI-predictions errors by their
// names, others generically). Tolerant of field-name spelling and key case;
// never fails: what it does not recognise is unknown or unrecognised.
//
//   std::vector<LifecycleRelevantEvent> events = ...;   // the extrinsic's, in block order
//   TransactionDispatchResult result = DispatchEventDecoder::decode(events);
//   if (auto error = result.moduleError()) error->qualifiedName();   // "AiPredictions.StakeBelowMinimum"

#include "predictions/lifecycle_record.h"
#include "predictions/pallet.h"
#include "scale/json_value.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::predictions {

struct DispatchEventDecoder {
    // The last System.ExtrinsicFailed decides (failure, even beside a
    // success); else without System.ExtrinsicSuccess the result is unknown;
    // else the last Sudo.Sudid's result, or success without one.
    static TransactionDispatchResult decode(const std::vector<LifecycleRelevantEvent>& events);

    // {"Ok": ...} success, {"Err": error} failure (keys in any case), else unknown.
    static SudoDispatchResult decodeSudoResult(const Json& value);
    // A text is its own kind; {"Module": {"index", "error"}} a module error;
    // any other one-key object the key; anything else unrecognised.
    static RuntimeDispatchError decodeDispatchError(const Json& value);
    // AI-predictions errors by the first error byte (UnknownError<byte> when
    // the byte names none); none for other pallets or without bytes.
    static std::optional<DecodedModuleError> resolveModuleError(std::int64_t palletIndex,
                                                                const std::vector<std::int64_t>& errorBytes);
};

namespace detail {

// The first entry whose key, lower-cased, equals the key lower-cased.
const Json* mapValueCaseInsensitive(const Json& map, std::string_view key);
// The value under the first of the keys the map holds (exact match).
const Json* firstPresent(const Json& map, std::initializer_list<std::string_view> keys);
// An integer as it is, a big integer saturated to 64 bits, else the text
// parsed as an integer (optional sign; decimal, or hex after "0x").
std::optional<std::int64_t> asInt(const Json* value);
// A list element by element (dropping what is no integer), an integer as a
// list of one, else hex text (one "0x" removed; odd, empty or non-hex text
// gives an empty list).
std::vector<std::int64_t> asBytes(const Json* value);

}  // namespace detail

// Event fields as plain JSON, the form a LifecycleRelevantEvent takes: an
// object's members (others become {"value": ...}); big integers as decimal
// text; held values (a dispatch error) as their JSON.
Json plainEventFields(const scale::JsonValue& value);

}  // namespace nuv::predictions
