// What a block says about an extrinsic, and chain recovery of unresolved
// records (Phase6bTransactionRunner::verifyUnknown).

#include "base/errors.h"
#include "nuv/nuv.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "predictions/compatibility.h"
#include "predictions/dispatch_decoder.h"
#include "predictions/runner.h"
#include "predictions/runner_core.h"

#include <algorithm>
#include <utility>

namespace nuv::predictions {

namespace {

using S = TransactionLifecycleState;
using Record = TransactionLifecycleRecord;
using rpc::Json;
using types::frame_system::Phase;

// Upper limit for block numbers here. Values are compared with it as big integers before they are
// narrowed to 64 or 32 bits.
constexpr std::int64_t kSafeBlockMax = 2147483647;
// Number of blocks searched, the finalized head included, for a record without a mortality
// reference block.
constexpr std::int64_t kLegacyLookback = 120;

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The events of the extrinsic at `index`, as lifecycle events.
std::vector<LifecycleRelevantEvent> eventsOf(const std::vector<types::frame_system::EventRecord>& records,
                                             std::uint32_t index) {
    // Events of block initialization and finalization have no extrinsic index and are dropped
    // along with those of other extrinsics. Block order is kept.
    std::vector<LifecycleRelevantEvent> out;
    for (const auto& record : records) {
        const auto* apply = record.phase.as<Phase::ApplyExtrinsic>();
        if (!apply || apply->value != index) continue;
        // The expected JSON is nested as {pallet: {event: fields}}, with one member at each level.
        const scale::JsonValue outer = record.event.toJson();
        if (!outer.isObject() || outer.size() != 1) throw StateError("Event JSON must name exactly one pallet.");
        const auto& [pallet, inner] = outer.onlyMember();
        // A pallet entry that names no event is skipped rather than treated as an error.
        if (inner.isNull() || (inner.isObject() && inner.size() == 0)) continue;
        // An event without fields may appear as its bare name instead of an object; it gets the
        // fields made from a null value.
        if (inner.isString()) {
            out.emplace_back(pallet, inner.asString(), plainEventFields(scale::JsonValue(nullptr)));
            continue;
        }
        if (!inner.isObject() || inner.size() != 1) throw StateError("Event JSON must name exactly one event.");
        const auto& [event, fields] = inner.onlyMember();
        out.emplace_back(pallet, event, plainEventFields(fields));
    }
    return out;
}

}  // namespace

namespace detail {

// Finds the extrinsic's position in the block, which is also the index its events carry in their
// phase. A well-formed block without the transaction is no error: the block reference is returned
// with an empty index. A malformed block throws.
InclusionBlock readInclusionBlock(const rpc::Json& result, const std::string& blockHash, const std::string& txHash,
                                  const std::optional<Bytes>& encodedExtrinsic) {
    const auto block = result.find("block");
    if (block == result.end() || !block->is_object()) throw StateError("Inclusion block response is malformed.");
    const auto header = block->find("header");
    const auto extrinsics = block->find("extrinsics");
    if (header == block->end() || !header->is_object() || extrinsics == block->end() || !extrinsics->is_array()) {
        throw StateError("Inclusion block response is malformed.");
    }
    const auto number = header->find("number");
    // The number comes from the returned header and the hash from the caller, so callers that
    // expect a certain number compare it themselves.
    InclusionBlock read{BlockReference{rpcInteger(number == header->end() ? Json() : *number), blockHash}, {}};

    const std::string wanted = lowered(txHash);
    for (std::size_t i = 0; i < extrinsics->size() && !read.index; ++i) {
        const Json& item = (*extrinsics)[i];
        const Bytes bytes = rpcHex(item.is_string() ? item.get_ref<const std::string&>() : std::string());
        // Identical bytes settle the match without hashing. Otherwise the hash decides, compared
        // without regard to letter case, and the loop ends at the first match.
        if (encodedExtrinsic && bytes == *encodedExtrinsic) read.index = std::uint32_t(i);
        else if (lowered(extrinsicHash(bytes)) == wanted) read.index = std::uint32_t(i);
    }
    return read;
}

// Reads the block first and its events only if the extrinsic is in it. When it is not, the result
// has found unset but still carries the block reference. Read failures are thrown, so the caller
// can tell "not in this block" from "could not look".
QCoro::Task<ExtrinsicEvidence> evidenceAt(std::shared_ptr<Phase6bTransactionRunner::Core> core,
                                          std::string blockHash, std::string txHash,
                                          std::optional<Bytes> encodedExtrinsic,
                                          std::optional<platform::WallTime> deadline) {
    const std::string method = "chain_getBlock";
    const Json params = Json::array({blockHash});
    const rpc::Timeout blockTimeout = core->requestTimeout(deadline);
    const rpc::RpcResponse answer = co_await core->provider->call(method, params, blockTimeout);
    if (answer.error || !answer.result.is_object()) {
        throw StateError("Unable to read inclusion block " + blockHash + ".");
    }
    const InclusionBlock read = readInclusionBlock(answer.result, blockHash, txHash, encodedExtrinsic);
    ExtrinsicEvidence evidence;
    evidence.block = read.block;
    const std::optional<std::uint32_t> index = read.index;
    if (!index) co_return evidence;

    const Bytes hashBytes = rpcHex(blockHash);
    const chain::BlockHashArg at = hashBytes;
    // Worked out again rather than reused, because the block request has already used up part of
    // any deadline.
    const rpc::Timeout eventsTimeout = core->requestTimeout(deadline);
    const std::vector<types::frame_system::EventRecord> records =
        co_await core->api->queries.system.events(at, eventsTimeout);
    evidence.found = true;
    evidence.relevantEvents = eventsOf(records, *index);
    evidence.dispatchResult = DispatchEventDecoder::decode(evidence.relevantEvents);
    co_return evidence;
}

}  // namespace detail

namespace {

using Core = Phase6bTransactionRunner::Core;

// finalizedHead fills in rawNumber and hash only. verify sets number and hashBytes once rawNumber
// has passed the range check, and the head must not be handed to canonicalHash or
// isCanonicalFinalizedBlock before that.
struct Head {
    std::int64_t number = 0;
    BigInt rawNumber;
    std::string hash;
    Bytes hashBytes;
};

QCoro::Task<Head> finalizedHead(std::shared_ptr<Core> core) {
    const rpc::Timeout timeout = Phase6bTransactionRunner::kRequestTimeout;
    const std::string headMethod = "chain_getFinalizedHead";
    const Json none = Json::array();
    const rpc::RpcResponse head = co_await core->provider->call(headMethod, none, timeout);
    if (head.error || !head.result.is_string()) throw StateError("Unable to read finalized head.");
    Head out;
    out.hash = head.result.get<std::string>();
    const std::string headerMethod = "chain_getHeader";
    const Json params = Json::array({out.hash});
    const rpc::RpcResponse header = co_await core->provider->call(headerMethod, params, timeout);
    if (header.error || !header.result.is_object()) throw StateError("Unable to read finalized header.");
    const auto number = header.result.find("number");
    // A missing number is passed on as JSON null, so the integer reader judges both cases.
    out.rawNumber = detail::rpcInteger(number == header.result.end() ? Json() : *number);
    co_return out;
}

// The canonical hash of block `number` as the finalized head's state records
// it; the runtime keeps only the newest block hashes, so an older one (32
// zero bytes) is asked of the node's own canonical index instead. Failures
// are thrown.
QCoro::Task<std::string> canonicalHash(std::shared_ptr<Core> core, std::int64_t number, Bytes headHash) {
    const rpc::Timeout timeout = Phase6bTransactionRunner::kRequestTimeout;
    const chain::BlockHashArg at = headHash;
    // The state is read at the finalized head, so the answer belongs to the finalized chain. The
    // cast relies on the callers keeping the number within kSafeBlockMax.
    const Bytes stored = co_await core->api->queries.system.blockHash(std::uint32_t(number), at, timeout);
    if (!std::all_of(stored.begin(), stored.end(), [](std::uint8_t b) { return b == 0; })) {
        co_return crypto::toHex(stored);
    }
    const std::string method = "chain_getBlockHash";
    const Json params = Json::array({number});
    const rpc::RpcResponse answer = co_await core->provider->call(method, params, timeout);
    if (answer.error || !answer.result.is_string()) throw StateError("Canonical block hash is unavailable.");
    co_return answer.result.get<std::string>();
}

// Tells whether the candidate lies on the finalized chain: not above the head, and with the same
// hash as the canonical block of its number. A failed lookup throws instead of answering false.
QCoro::Task<bool> isCanonicalFinalizedBlock(std::shared_ptr<Core> core, BlockReference candidate, Head head) {
    if (candidate.number > head.number || candidate.number > kSafeBlockMax) co_return false;
    // The head's own state does not yet hold the head's hash, so at equal height the two hashes
    // are compared directly.
    if (candidate.number == head.number) co_return normalizedHash(candidate.hash) == normalizedHash(head.hash);
    const std::int64_t number = candidate.number.convert_to<std::int64_t>();
    const std::string canonical = co_await canonicalHash(core, number, head.hashBytes);
    co_return normalizedHash(canonical) == normalizedHash(candidate.hash);
}

// Any state other than succeeded or failed counts as unsettled.
ChainVerificationStatus statusOf(const Record& record) {
    if (record.state() == S::succeeded) return ChainVerificationStatus::succeeded;
    if (record.state() == S::failed) return ChainVerificationStatus::failed;
    return ChainVerificationStatus::inconclusive;
}

// Settles a record from evidence in a finalized block: moves it to finalized with that evidence,
// then to its outcome, and writes the outcome to the journal. The caller must have established
// that the block is canonical, since it is entered as both inclusion and finality block.
QCoro::Task<ChainVerificationResult> reconcileFoundEvidence(std::shared_ptr<Core> core, Record record,
                                                            ExtrinsicEvidence evidence, PostStateVerifier verify) {
    if (evidence.dispatchResult.status() == DispatchResultStatus::unknown) {
        // Without a known dispatch result the record is handed back unchanged and nothing is
        // written.
        co_return ChainVerificationResult{ChainVerificationStatus::inconclusive, record};
    }
    // These two states take the detour through unknownNeedsVerification so that the branch below
    // accepts them and finalized is entered with the fresh evidence. Without it they would end in
    // the inconclusive return.
    if (record.state() == S::submitting || record.state() == S::finalized) {
        record = record.transitionTo(S::unknownNeedsVerification);
    }
    Record::Changes changes;
    changes.inclusionBlock = evidence.block;
    changes.finalityBlock = evidence.block;
    changes.relevantEvents = evidence.relevantEvents;
    changes.dispatchResult = evidence.dispatchResult;
    if (record.state() == S::submitted || record.state() == S::unknownNeedsVerification) {
        changes.txHash = record.txHash();
        // A record that was interrupted before its submission time was stored uses its creation
        // time instead.
        changes.submittedAt = record.submittedAt().value_or(record.createdAt());
    } else if (record.state() != S::inBlock) {
        co_return ChainVerificationResult{ChainVerificationStatus::inconclusive, record};
    }
    const Record finalized = record.transitionTo(S::finalized, std::move(changes));
    Record resolved = finalized;
    if (evidence.dispatchResult.status() == DispatchResultStatus::success) {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine, so
        // the error arises when the task is awaited and not at the call itself.
        if (!verify) verify = [](const Record&) -> QCoro::Task<PostStateVerification> {
            throw StateError("No post-state verifier was given.");
            co_return PostStateVerification();
        };
        resolved = co_await TransactionFinalizationPolicy::resolveSuccessfulDispatch(finalized, verify, *core->clock);
    } else {
        resolved = finalized.transitionTo(S::failed);
    }
    // This function writes only the resolved record; the finalized step in between is not stored
    // here.
    co_await core->journal.upsert(resolved);
    co_return ChainVerificationResult{statusOf(resolved), resolved};
}

ChainVerificationResult inconclusive() { return ChainVerificationResult{ChainVerificationStatus::inconclusive, std::nullopt}; }

// Whether the pool holds the transaction; none when the pool could not be read.
QCoro::Task<std::optional<bool>> poolHolds(std::shared_ptr<Core> core, std::string txHash) {
    // Three answers: true and false come from a pool that was read in full, none from an error
    // answer or an exception. The difference matters because verify may declare a transaction not
    // found only after a readable pool.
    std::optional<bool> held;
    try {
        const std::string method = "author_pendingExtrinsics";
        const Json none = Json::array();
        const rpc::Timeout timeout = Phase6bTransactionRunner::kRequestTimeout;
        const rpc::RpcResponse answer = co_await core->provider->call(method, none, timeout);
        if (answer.error || !answer.result.is_array()) co_return held;
        bool found = false;
        for (const Json& item : answer.result) {
            const Bytes bytes = detail::rpcHex(item.is_string() ? item.get_ref<const std::string&>() : std::string("?"));
            if (lowered(detail::extrinsicHash(bytes)) == lowered(txHash)) found = true;
        }
        held = found;
    } catch (const std::exception&) {
        held.reset();
    }
    co_return held;
}

// Looks for the transaction from the cheapest evidence to the dearest: genesis hash, pool, the
// blocks named by the record, then each block of its validity window. The first block found to
// hold it ends the search. The record is failed as not found only when the window has closed and
// every block in the searched range was read.
QCoro::Task<ChainVerificationResult> verify(std::shared_ptr<Core> core, Record record, PostStateVerifier verifier) {
    if (!record.protectsAgainstDuplicate()) {
        throw StateError("Chain recovery accepts only unresolved transaction records.");
    }
    // Its runner still writes the record: settling it here would race that.
    if (core->engine->activeIntents().contains(record.intentKey())) {
        throw StateError("The submission of this transaction is still running; verify it once it has ended.");
    }
    // Without the hash there is nothing to search for, and without the genesis hash the chain
    // cannot be checked.
    if (!record.txHash() || !record.genesisHash()) co_return inconclusive();
    const std::string txHash = *record.txHash();

    // The chain the transaction was signed on, or nothing at all.
    try {
        const std::string method = "chain_getBlockHash";
        const Json params = Json::array({0});
        const rpc::Timeout timeout = Phase6bTransactionRunner::kRequestTimeout;
        const rpc::RpcResponse genesis = co_await core->provider->call(method, params, timeout);
        if (genesis.error || !genesis.result.is_string()) co_return inconclusive();
        if (normalizedHash(genesis.result.get<std::string>()) != normalizedHash(*record.genesisHash())) {
            co_return inconclusive();
        }
    } catch (const std::exception&) {
        co_return inconclusive();
    }

    const std::optional<bool> pooled = co_await poolHolds(core, txHash);
    // Compared with true because the optional also holds a value when the pool was read and lacks
    // the transaction.
    if (pooled == true) co_return ChainVerificationResult{ChainVerificationStatus::pending, std::nullopt};
    const bool poolChecked = pooled.has_value();

    // Read after the pool, so a transaction that left the pool for a block before this point is
    // not missed because of an older head.
    Head head = co_await finalizedHead(core);
    if (head.rawNumber > kSafeBlockMax) co_return inconclusive();
    head.number = head.rawNumber.convert_to<std::int64_t>();
    head.hashBytes = detail::rpcHex(head.hash);

    // The blocks the record already names, each once.
    std::vector<BlockReference> stored;
    // The finality block is tried first. If it is also the inclusion block, it is read once.
    for (const auto& block : {record.finalityBlock(), record.inclusionBlock()}) {
        if (!block) continue;
        const bool seen = std::any_of(stored.begin(), stored.end(),
                                      [&](const BlockReference& b) { return lowered(b.hash) == lowered(block->hash); });
        if (!seen) stored.push_back(*block);
    }
    for (const BlockReference& block : stored) {
        // A block above the finalized head is not final yet and proves nothing.
        if (block.number > head.number) continue;
        std::optional<ExtrinsicEvidence> evidence;
        try {
            const bool canonical = co_await isCanonicalFinalizedBlock(core, block, head);
            if (canonical) {
                const std::optional<Bytes> noBytes;
                const std::optional<platform::WallTime> noDeadline;
                ExtrinsicEvidence read = co_await detail::evidenceAt(core, block.hash, txHash, noBytes, noDeadline);
                // Thrown into the catch below, so a block whose header disagrees with the record
                // is passed over like one that could not be read.
                if (read.block.number != block.number) throw StateError("Stored block evidence has a mismatched header.");
                evidence = std::move(read);
            }
        } catch (const std::exception&) {
            // A failure here does not end the recovery: the next stored block is tried, and then
            // the window scan.
            evidence.reset();
        }
        if (evidence && evidence->found) {
            co_return co_await reconcileFoundEvidence(core, record, std::move(*evidence), verifier);
        }
    }

    // Guards the conversions to 64 bits below.
    if (record.mortalityReferenceBlock() && *record.mortalityReferenceBlock() > kSafeBlockMax) co_return inconclusive();
    std::optional<std::int64_t> birth;
    std::optional<std::int64_t> death;
    if (record.mortalityReferenceBlock() && record.mortalityPeriod()) {
        const std::int64_t b = record.mortalityReferenceBlock()->convert_to<std::int64_t>();
        const std::int64_t p = *record.mortalityPeriod();
        // Follows the rounding of Substrate's mortal eras, where the phase within the period is
        // stored in steps for long periods. Period 64 and block 1000: step 1, phase 40, birth
        // 1000, death 1064. Period 8192 and block 10001: step 2, phase 1809 rounded down to 1808,
        // birth 10000, death 18192.
        const std::int64_t quantize = p > 4095 ? p / 4096 : 1;
        const std::int64_t phase = ((b % p) + p) % p;
        birth = b - phase + quantize * (phase / quantize);
        death = *birth + p;
    }
    // True once the finalized head has reached the first block in which the transaction is no
    // longer valid. A record without a mortality period has no death block, so its window does not
    // close.
    const bool windowClosed = death && head.number >= *death && poolChecked;
    // Without a reference block the search covers the newest 120 finalized blocks: a head at 500
    // gives 381 to 500.
    const std::int64_t lower = record.mortalityReferenceBlock()
                                   ? record.mortalityReferenceBlock()->convert_to<std::int64_t>()
                                   : std::max<std::int64_t>(0, head.number - (kLegacyLookback - 1));
    // The death block itself is excluded: with death at 1064 the last block searched is 1063, or
    // the head if that is lower.
    const std::int64_t upper = death ? std::min(head.number, *death - 1) : head.number;

    bool unread = false;
    for (std::int64_t i = upper; i >= lower; --i) {
        std::optional<ExtrinsicEvidence> evidence;
        try {
            std::string hash = head.hash;
            // The head's hash is already known and is not recorded in its own state, so only older
            // blocks are looked up.
            if (i != head.number) hash = co_await canonicalHash(core, i, head.hashBytes);
            const std::optional<Bytes> noBytes;
            const std::optional<platform::WallTime> noDeadline;
            ExtrinsicEvidence read = co_await detail::evidenceAt(core, hash, txHash, noBytes, noDeadline);
            if (read.block.number != i) throw StateError("Canonical block evidence has a mismatched header.");
            evidence = std::move(read);
        } catch (const std::exception&) {
            // The scan goes on, as another block may still hold the transaction, but one unread
            // block is enough to rule out the verdict "not found" below.
            unread = true;
        }
        if (evidence && evidence->found) {
            co_return co_await reconcileFoundEvidence(core, record, std::move(*evidence), verifier);
        }
    }

    // Absence is proven only by a closed window, a readable pool and a scan without gaps. The
    // record then becomes failed in the journal; in all other cases it is left as it was and can
    // be verified again.
    if (windowClosed && !unread) {
        Record failed = record.transitionTo(S::failed);
        co_await core->journal.upsert(failed);
        co_return ChainVerificationResult{ChainVerificationStatus::notFound, failed};
    }
    co_return inconclusive();
}

}  // namespace

// The coroutine is given the core itself and does not refer to the runner.
QCoro::Task<ChainVerificationResult> Phase6bTransactionRunner::verifyUnknown(TransactionLifecycleRecord record,
                                                                             PostStateVerifier verifyPostState) {
    return verify(core_, std::move(record), std::move(verifyPostState));
}

}  // namespace nuv::predictions
