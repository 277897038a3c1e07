#pragma once
// A bounded, honest view of recent AI-predictions history: the pallet's
// events in the latest finalized blocks, read directly from the node, with a
// statement of whether the window could be read completely.
//
//   auto source = std::make_shared<RpcPhase6bFinalizedSource>(client, api);
//   Phase6bReconciliationResult result = co_await Phase6bChainReconciler(source).reconcile();
//   result.completenessLabel();   // "Finalized on-chain history (bounded window complete)"
//
// The result never claims more than it saw: a pruned node, a failing block or
// the event bound mark the history incomplete, with the reasons in words.

#include "nuv/nuv.h"
#include "platform/clock.h"
#include "predictions/views.h"
#include "rpc/rpc_client.h"
#include "scale/json_value.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::predictions {

inline constexpr std::int64_t kReconciliationWindowBlocks = 60;
inline constexpr std::size_t kReconciliationEventBound = 150;
inline constexpr std::int64_t kSafeBlockNumberMax = 2147483647;
// 9999-12-31T23:59:59.999Z: a later block time has no ISO-8601 form that the
// stored formats could write and read back.
inline constexpr std::int64_t kMaxBlockTimeMillis = 253402300799999;

struct FinalizedBlockReference {
    std::int64_t number = 0;
    std::string hash;  // exactly as the node returned it
    bool operator==(const FinalizedBlockReference&) const = default;
};

struct Phase6bFinalizedEvent {
    std::int64_t blockNumber = 0;
    std::string blockHash;  // "0x" and lower-case hex
    platform::WallTime timestamp;
    std::optional<std::int64_t> extrinsicIndex;  // none for initialization or finalization
    std::int64_t eventIndex = 0;                 // position in the block's whole event list
    std::string pallet = "AiPredictions";
    std::string event;  // the variant name
    Json fields;        // the event's fields, JSON-safe (an object)

    Json toJson() const;
    bool operator==(const Phase6bFinalizedEvent&) const = default;
};

struct Phase6bBlockEvents {
    std::vector<Phase6bFinalizedEvent> events;  // the AI-predictions events of one block, in order
};

enum class Phase6bReconciliationIncompleteReason { unavailableBlocks, eventLimitTruncated };

// "Phase6bReconciliationIncompleteReason." and the value's name.
std::string incompleteReasonText(Phase6bReconciliationIncompleteReason reason);

struct Phase6bReconciliationResult {
    std::vector<Phase6bFinalizedEvent> events;  // newest block first, event order within a block
    std::int64_t fromBlock = 0;
    std::int64_t toBlock = 0;
    std::vector<std::int64_t> unavailableBlocks;  // in the order they failed, newest first
    bool truncated = false;
    std::vector<std::string> notes;

    std::vector<Phase6bReconciliationIncompleteReason> incompleteReasons() const;
    bool historyComplete() const { return incompleteReasons().empty(); }
    // The reasons' phrases joined by "; "; none when complete.
    std::optional<std::string> incompletenessReason() const;
    std::string completenessLabel() const;
};

// Where the reconciler reads finalized blocks from.
class Phase6bFinalizedSource {
public:
    virtual ~Phase6bFinalizedSource() = default;
    virtual QCoro::Task<FinalizedBlockReference> latestFinalized() const = 0;
    // The AI-predictions events of block `number`. `hash`, when given, is the
    // block's hash as already known (the finalized head's): the chain's
    // BlockHash map never holds the newest block's own hash.
    virtual QCoro::Task<Phase6bBlockEvents> eventsAt(std::int64_t number,
                                                     std::optional<std::string> hash = std::nullopt) const = 0;
};

// Over the node connection. Copies what it needs into every request, so the
// source may go away while requests run; they then need only the client.
class RpcPhase6bFinalizedSource : public Phase6bFinalizedSource {
public:
    RpcPhase6bFinalizedSource(rpc::RpcClient& provider, const Nuv& api)
        : provider_(&provider), system_(api.queries.system), timestamp_(api.queries.timestamp) {}

    // "chain_getFinalizedHead", then "chain_getHeader" of it. StateErrors:
    // "Unable to read the latest finalized block hash.", "Unable to read the
    // latest finalized block header.", "Finalized header omitted its block
    // number.", "Block number is outside the wallet safe range."; FormatError
    // for a number that does not parse.
    QCoro::Task<FinalizedBlockReference> latestFinalized() const override;
    // System BlockHash (unless given), Timestamp Now and System Events at that
    // hash. StateErrors "Block hash is unavailable." and "Timestamp pallet
    // returned an invalid value."; reading and decoding errors pass on.
    QCoro::Task<Phase6bBlockEvents> eventsAt(std::int64_t number,
                                             std::optional<std::string> hash = std::nullopt) const override;

private:
    QPointer<rpc::RpcClient> provider_;
    pallets::system::Queries system_;
    pallets::timestamp::Queries timestamp_;
};

class Phase6bChainReconciler {
public:
    explicit Phase6bChainReconciler(std::shared_ptr<const Phase6bFinalizedSource> source)
        : source_(std::move(source)) {}

    // Walks back from the latest finalized block over 60 blocks, up to 150
    // events. Fails only when the latest finalized block cannot be read; a
    // block that fails is listed and noted.
    QCoro::Task<Phase6bReconciliationResult> reconcile() const;

private:
    std::shared_ptr<const Phase6bFinalizedSource> source_;
};

namespace detail {

// Block numbers from the node: "0x" hex or decimal text, within 0 to 2^31 - 1.
// Text of more digits than kMaxHexDigits or kMaxDecimalDigits does not parse.
std::int64_t parseRpcInteger(std::string_view text);
// An event's fields as JSON: a non-object becomes {"value": ...}; big
// integers decimal text; held values their JSON.
Json jsonMap(const scale::JsonValue& value);

}  // namespace detail

}  // namespace nuv::predictions
