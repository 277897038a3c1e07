/*
 * Builds a bounded history of AI-predictions events from the newest finalized blocks and records
 * where that history falls short. Phase6bChainReconciler::reconcile starts walk, which asks its
 * source for the finalized head and then steps back one block at a time until the window ends or
 * the event bound is reached. A block that fails is listed and noted, and the walk goes on. Over a
 * node connection the source answers through readLatestFinalized and readBlockEvents, and event
 * fields become JSON in detail::jsonMap. The completeness texts are derived afterwards from the
 * result's unavailableBlocks and truncated alone.
 */
#include "predictions/reconciliation.h"

#include "base/decimal.h"
#include "base/errors.h"
#include "platform/crypto/hex.h"
#include "platform/iso_time.h"
#include "predictions/safe_map.h"
#include "rpc/rpc_errors.h"

#include <algorithm>
#include <utility>

namespace nuv::predictions {

namespace {

using types::nuv_runtime::RuntimeEvent;
using types::frame_system::Phase;

// The 150 is written out in the text, so it must change together with kReconciliationEventBound.
constexpr const char* kTruncationNote =
    "Result truncated at the visible 150-event bound before the requested finalized window was completely "
    "scanned. Increase the bound or use an indexer for more history.";
constexpr const char* kUnavailableNote =
    "The connected RPC could not provide every requested finalized block. This commonly occurs on a pruned "
    "node; history is marked incomplete and local records are not presented as canonical.";

// Recursive conversion, sharing the work with detail::jsonMap, which calls back here for each
// member. Big integers become decimal text because a JSON number could lose their digits.
Json jsonValue(const scale::JsonValue& value) {
    if (value.isNull()) return nullptr;
    if (value.isBool()) return value.asBool();
    if (value.isInt()) return value.asInt();
    if (value.isBigInt()) return value.asBigInt().str();
    if (value.isString()) return value.asString();
    if (value.isList()) {
        Json list = Json::array();
        for (const scale::JsonValue& element : value.asList()) list.push_back(jsonValue(element));
        return list;
    }
    if (value.isObject()) return detail::jsonMap(value);
    // What is none of the kinds above is taken as a held value, turned into its own JSON value and
    // sent through the same cases again.
    return jsonValue(value.asHeld().toJson());
}

// One node request; an error answer fails with `failure` (transport failures
// pass on as they are).
QCoro::Task<Json> ask(QPointer<rpc::RpcClient> client, std::string method, Json params, std::string failure) {
    // The QPointer turns null when the client is destroyed, so a source that outlives its client
    // gets a connection error here instead of using a dangling pointer.
    if (!client) {
        throw rpc::RpcConnectionError(rpc::RpcConnectionError::Kind::notOpen, method,
                                      rpc::ConnectionEnd{"no connection", ""});
    }
    rpc::RpcResponse answer = co_await client->call(method, std::move(params), chain::kNodeRequestTimeout);
    if (answer.error) throw StateError(failure);
    co_return std::move(answer.result);
}

// The header is requested by the hash just received, so number and hash describe the same block
// even if the chain finalizes another one between the two requests.
QCoro::Task<FinalizedBlockReference> readLatestFinalized(QPointer<rpc::RpcClient> client) {
    const std::string headFailure = "Unable to read the latest finalized block hash.";
    const std::string headerFailure = "Unable to read the latest finalized block header.";
    std::string headMethod = "chain_getFinalizedHead";
    const Json head = co_await ask(client, std::move(headMethod), Json::array(), headFailure);
    if (!head.is_string()) throw StateError(headFailure);
    const std::string hash = head.get<std::string>();
    std::string headerMethod = "chain_getHeader";
    Json headerParams = Json::array({hash});
    const Json header = co_await ask(client, std::move(headerMethod), std::move(headerParams), headerFailure);
    if (!header.is_object()) throw StateError(headerFailure);
    const auto number = header.find("number");
    if (number == header.end() || number->is_null()) throw StateError("Finalized header omitted its block number.");
    // A JSON number is written back to its digits so that both forms share one parser: "0x10" and
    // 16 both give 16.
    const std::string text = number->is_string() ? number->get<std::string>() : number->dump();
    FinalizedBlockReference latest;
    latest.number = detail::parseRpcInteger(text);
    latest.hash = hash;
    co_return latest;
}

// Malformed hex, a missing prefix and a length other than 32 bytes all end in the same StateError:
// the first two through the catch, the last by falling out of the try block.
Bytes hashBytes(const std::string& text) {
    try {
        Bytes bytes = crypto::fromHex(text, crypto::HexPrefix::Required);
        if (bytes.size() == 32) return bytes;
    } catch (const FormatError&) {
    }
    throw StateError("Block hash is unavailable.");
}

QCoro::Task<Phase6bBlockEvents> readBlockEvents(pallets::system::Queries system, pallets::timestamp::Queries timestamp,
                                                std::int64_t number, std::optional<std::string> knownHash) {
    // Must come before the cast to 32 bits below, which would otherwise wrap and ask for a
    // different block.
    if (number < 0 || number > kSafeBlockNumberMax) throw StateError("Block number is outside the wallet safe range.");
    Bytes hash;
    if (knownHash) {
        hash = hashBytes(*knownHash);
    } else {
        hash = co_await system.blockHash(static_cast<std::uint32_t>(number));
    }
    // The BlockHash map answers with 32 zero bytes for a block it holds no hash for, so zeros mean
    // "unknown" here. A zero hash handed in by the caller is refused as well.
    if (hash.empty() || std::all_of(hash.begin(), hash.end(), [](std::uint8_t b) { return b == 0; })) {
        throw StateError("Block hash is unavailable.");
    }
    const scale::BigInt millis = co_await timestamp.now(hash);
    // The range is checked on the big integer, before the conversion to 64 bits, and keeps the
    // time writable as ISO-8601.
    if (millis < 0 || millis > kMaxBlockTimeMillis) throw StateError("Timestamp pallet returned an invalid value.");
    const platform::WallTime time{std::chrono::milliseconds(millis.convert_to<std::int64_t>())};
    const std::vector<types::frame_system::EventRecord> records = co_await system.events(hash);

    Phase6bBlockEvents out;
    const std::string hashText = crypto::toHex(hash, true);
    // The index runs over the records of all pallets, so eventIndex keeps its place in the whole
    // block even though other pallets' events are skipped.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto* ai = records[i].event.as<RuntimeEvent::AiPredictions>();
        if (!ai) continue;
        const scale::JsonValue inner = ai->value.toJson();
        // One event of unexpected shape fails the whole block; walk then lists the block as
        // unavailable rather than showing part of its events.
        if (!inner.isObject() || inner.size() != 1) throw StateError("AI-predictions event has an unexpected shape.");
        const auto& [name, fields] = inner.onlyMember();
        std::optional<std::int64_t> extrinsicIndex;
        if (const auto* apply = records[i].phase.as<Phase::ApplyExtrinsic>()) extrinsicIndex = apply->value;
        out.events.push_back(Phase6bFinalizedEvent{.blockNumber = number,
                                                   .blockHash = hashText,
                                                   .timestamp = time,
                                                   .extrinsicIndex = extrinsicIndex,
                                                   .eventIndex = static_cast<std::int64_t>(i),
                                                   .pallet = "AiPredictions",
                                                   .event = name,
                                                   .fields = detail::jsonMap(fields)});
    }
    co_return out;
}

// Both ends of the window are included: a head at 1000 gives blocks 1000 down to 941, which is 60,
// and a head at 10 is cut off at block 0.
QCoro::Task<Phase6bReconciliationResult> walk(std::shared_ptr<const Phase6bFinalizedSource> source) {
    const FinalizedBlockReference latest = co_await source->latestFinalized();
    Phase6bReconciliationResult result;
    result.toBlock = latest.number;
    result.fromBlock = std::max<std::int64_t>(0, latest.number - (kReconciliationWindowBlocks - 1));
    for (std::int64_t n = result.toBlock; n >= result.fromBlock; --n) {
        Phase6bBlockEvents block;
        std::optional<std::string> failure;
        try {
            // The newest block's hash is the head's: the chain's BlockHash map
            // records a block's hash only from its child on.
            std::optional<std::string> known;
            if (n == result.toBlock) known = latest.hash;
            block = co_await source->eventsAt(n, std::move(known));
        } catch (const std::exception& e) {
            failure = safeErrorText(e, kNoteCut);
        } catch (...) {
            failure = safeErrorText(std::current_exception(), kNoteCut);
        }
        // A failed block adds no events, so it does not count towards the event bound, and older
        // blocks are still tried.
        if (failure) {
            result.unavailableBlocks.push_back(n);
            result.notes.push_back("Block " + std::to_string(n) + " unavailable: " + *failure);
            continue;
        }
        for (std::size_t k = 0; k < block.events.size(); ++k) {
            result.events.push_back(std::move(block.events[k]));
            if (result.events.size() < kReconciliationEventBound) continue;
            // Reaching the bound is a truncation only if something was left unlooked at. With a
            // window from 941, a 150th event in block 950 truncates, even if the older blocks hold
            // no events; as the last event of block 941 it does not.
            result.truncated = n > result.fromBlock || k + 1 < block.events.size();
            break;
        }
        if (result.truncated) {
            result.notes.emplace_back(kTruncationNote);
            break;
        }
        // Reached with a full list only at the oldest block's last event, where the window is
        // complete and no truncation note is due.
        if (result.events.size() >= kReconciliationEventBound) break;
    }
    // Added once after the walk, so it follows the notes of the single blocks and any truncation
    // note.
    if (!result.unavailableBlocks.empty()) result.notes.emplace_back(kUnavailableNote);
    co_return result;
}

}  // namespace

// The extrinsicIndex key is kept with a null value when the event belongs to no extrinsic, so the
// set of keys is the same for every event.
Json Phase6bFinalizedEvent::toJson() const {
    return Json{
        {"blockNumber", blockNumber},
        {"blockHash", blockHash},
        {"timestamp", platform::formatUtcIso(timestamp)},
        {"extrinsicIndex", extrinsicIndex ? Json(*extrinsicIndex) : Json(nullptr)},
        {"eventIndex", eventIndex},
        {"pallet", pallet},
        {"event", event},
        {"fields", fields},
        {"provenance", "finalizedEvent"},
    };
}

std::string incompleteReasonText(Phase6bReconciliationIncompleteReason reason) {
    return reason == Phase6bReconciliationIncompleteReason::unavailableBlocks
               ? "Phase6bReconciliationIncompleteReason.unavailableBlocks"
               : "Phase6bReconciliationIncompleteReason.eventLimitTruncated";
}

// Derived from the two fields on each call, so it cannot disagree with them. The order is fixed,
// and incompletenessReason joins its phrases in that order.
std::vector<Phase6bReconciliationIncompleteReason> Phase6bReconciliationResult::incompleteReasons() const {
    std::vector<Phase6bReconciliationIncompleteReason> reasons;
    if (!unavailableBlocks.empty()) reasons.push_back(Phase6bReconciliationIncompleteReason::unavailableBlocks);
    if (truncated) reasons.push_back(Phase6bReconciliationIncompleteReason::eventLimitTruncated);
    return reasons;
}

// With both reasons the text is "RPC pruning or gaps; event limit truncated the requested window".
std::optional<std::string> Phase6bReconciliationResult::incompletenessReason() const {
    std::string text;
    for (const auto reason : incompleteReasons()) {
        if (!text.empty()) text += "; ";
        text += reason == Phase6bReconciliationIncompleteReason::unavailableBlocks
                    ? "RPC pruning or gaps"
                    : "event limit truncated the requested window";
    }
    if (text.empty()) return std::nullopt;
    return text;
}

std::string Phase6bReconciliationResult::completenessLabel() const {
    const auto reason = incompletenessReason();
    if (!reason) return "Finalized on-chain history (bounded window complete)";
    return "Finalized on-chain history (incomplete: " + *reason + ")";
}

QCoro::Task<FinalizedBlockReference> RpcPhase6bFinalizedSource::latestFinalized() const {
    return readLatestFinalized(provider_);
}

// The query objects are passed by value, so the running coroutine does not refer back to this
// source.
QCoro::Task<Phase6bBlockEvents> RpcPhase6bFinalizedSource::eventsAt(std::int64_t number,
                                                                    std::optional<std::string> hash) const {
    return readBlockEvents(system_, timestamp_, number, std::move(hash));
}

// walk receives its own shared pointer to the source, which keeps the source alive even if the
// reconciler was a temporary.
QCoro::Task<Phase6bReconciliationResult> Phase6bChainReconciler::reconcile() const {
    return walk(source_);
}

namespace detail {

// Text that does not parse is a FormatError, while a number that parses but lies outside the range
// is a StateError. A minus sign is recognised in decimal text alone, so "-5" is read as a number
// and then refused by the range check; "0x1f" gives 31.
std::int64_t parseRpcInteger(std::string_view text) {
    const bool hex = text.starts_with("0x");
    const std::string_view digits = hex ? text.substr(2) : text;
    const bool negative = !hex && digits.starts_with('-');
    const std::string_view body = negative ? digits.substr(1) : digits;
    // Digits beyond the shared bound are not read: no block number is written so.
    const std::optional<scale::BigInt> magnitude = hex ? parseHexDigits(body) : parseDecimalDigits(body);
    if (!magnitude) throw FormatError("Invalid block number.");
    const scale::BigInt value = negative ? scale::BigInt(-*magnitude) : *magnitude;
    if (value < 0 || value > kSafeBlockNumberMax) throw StateError("Block number is outside the wallet safe range.");
    return value.convert_to<std::int64_t>();
}

// Guarantees an object at the top level: a bare 7 becomes {"value": 7}, and an empty object stays
// empty. Nested values go through jsonValue, which does not wrap lists or scalars.
Json jsonMap(const scale::JsonValue& value) {
    if (!value.isObject()) return Json{{"value", jsonValue(value)}};
    Json out = Json::object();
    for (const auto& [key, member] : value.asObject()) out[key] = jsonValue(member);
    return out;
}

}  // namespace detail

}  // namespace nuv::predictions
