#pragma once
// The persisted account of one live prediction-market transaction, from the
// user's start until the chain's answer is known. Records are immutable: a
// change of state makes a new record through transitionTo, which admits only
// the legal moves, and every record (made here or read from the journal)
// passes the same field invariants when it is constructed.
//
//   auto record = TransactionLifecycleRecord::preparing(intent, clock.now(), true);
//   record = record.transitionTo(TransactionLifecycleState::awaitingAuthentication);
//   record = record.transitionTo(TransactionLifecycleState::submitted,
//                                {.txHash = hash, .submittedAt = clock.now()});
//
// Texts are kept valid UTF-8 and maps pass the safe-map redaction, so a record
// can always be written as JSON (lifecycle_codec.h).

#include "platform/clock.h"
#include "predictions/enum_names.h"
#include "predictions/intent.h"
#include "predictions/safe_map.h"
#include "scale/bigint.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::predictions {

using platform::WallTime;
using scale::BigInt;

enum class TransactionLifecycleState {
    preparing,
    awaitingAuthentication,
    signing,
    submitting,
    submitted,
    inBlock,
    finalized,
    succeeded,
    failed,
    unknownNeedsVerification,
};

template <>
struct EnumNames<TransactionLifecycleState> {
    static constexpr std::string_view className = "TransactionLifecycleState";
    static constexpr std::array<std::string_view, 10> names = {
        "preparing", "awaitingAuthentication", "signing",   "submitting", "submitted",
        "inBlock",   "finalized",              "succeeded", "failed",     "unknownNeedsVerification"};
};

// Every state but succeeded and failed: such a record blocks another attempt
// of its intent until it is resolved.
bool protectsAgainstDuplicate(TransactionLifecycleState state);

// Whether `from` may move to `to` (never to itself).
bool isLegalTransition(TransactionLifecycleState from, TransactionLifecycleState to);

// A block as the engine refers to it: its number and its hash as asked for.
struct BlockReference {
    BigInt number;
    std::string hash;
    bool operator==(const BlockReference&) const = default;
};

// One event of the extrinsic; its fields pass the safe-map redaction.
class LifecycleRelevantEvent {
public:
    LifecycleRelevantEvent(std::string pallet, std::string event, const Json& fields);

    const std::string& pallet() const { return pallet_; }  // "System", "AiPredictions", ...
    const std::string& event() const { return event_; }    // "ExtrinsicFailed", ...
    const Json& fields() const { return fields_; }

private:
    std::string pallet_;
    std::string event_;
    Json fields_;
};

enum class DispatchResultStatus { success, failure, unknown };

template <>
struct EnumNames<DispatchResultStatus> {
    static constexpr std::string_view className = "DispatchResultStatus";
    static constexpr std::array<std::string_view, 3> names = {"success", "failure", "unknown"};
};

// A module error with the names found for it (dispatch_decoder.h).
struct DecodedModuleError {
    std::string pallet;
    std::string error;
    std::optional<std::int64_t> palletIndex;
    std::vector<std::int64_t> errorBytes;
    std::vector<std::string> docs;

    // "AiPredictions.StakeBelowMinimum"
    std::string qualifiedName() const { return pallet + "." + error; }
};

struct RuntimeDispatchError {
    // "Module" for a module error, else the variant name ("BadOrigin",
    // "Token", ...) or the text the chain gave.
    std::string kind;
    std::optional<DecodedModuleError> moduleError;
    std::optional<std::string> safeDetails;

    // Kind "UnknownDispatchError" with "The runtime returned an unrecognized
    // dispatch error.".
    static RuntimeDispatchError unrecognized();
};

// The inner result of a Sudo call: the error is there exactly on failure.
class SudoDispatchResult {
public:
    static SudoDispatchResult success() { return SudoDispatchResult(DispatchResultStatus::success, std::nullopt); }
    static SudoDispatchResult unknown() { return SudoDispatchResult(DispatchResultStatus::unknown, std::nullopt); }
    static SudoDispatchResult failure(RuntimeDispatchError error) {
        return SudoDispatchResult(DispatchResultStatus::failure, std::move(error));
    }

    // Why this status and error make no sudo result, or none when they do:
    // "A failed sudo dispatch requires a dispatch error." / "Only a failed
    // sudo dispatch may contain a dispatch error.".
    static std::optional<std::string> shapeError(DispatchResultStatus status, bool hasError);

    DispatchResultStatus status() const { return status_; }
    const std::optional<RuntimeDispatchError>& error() const { return error_; }

private:
    SudoDispatchResult(DispatchResultStatus status, std::optional<RuntimeDispatchError> error)
        : status_(status), error_(std::move(error)) {}

    DispatchResultStatus status_;
    std::optional<RuntimeDispatchError> error_;
};

// The decoded dispatch of an extrinsic, in one of three shapes: success (no
// system error; a sudo result only when it succeeded), failure (exactly one
// of a system error and a failed sudo result) and unknown (neither part).
class TransactionDispatchResult {
public:
    // Throws nuv::ArgumentError with shapeError's text for any other shape.
    TransactionDispatchResult(DispatchResultStatus status, std::optional<RuntimeDispatchError> systemError,
                              std::optional<SudoDispatchResult> sudoResult);

    static TransactionDispatchResult unknown() { return {DispatchResultStatus::unknown, std::nullopt, std::nullopt}; }

    // Why these parts make no dispatch result, or none when they do:
    // "A successful dispatch cannot contain failure or unknown evidence.",
    // "An unknown dispatch cannot contain definitive dispatch evidence.",
    // "A failed dispatch requires exactly one system or sudo error.".
    static std::optional<std::string> shapeError(DispatchResultStatus status, bool hasSystemError,
                                                 std::optional<DispatchResultStatus> sudoStatus);

    DispatchResultStatus status() const { return status_; }
    const std::optional<RuntimeDispatchError>& systemError() const { return systemError_; }
    const std::optional<SudoDispatchResult>& sudoResult() const { return sudoResult_; }

    // The module error of the system error, else of the sudo result's error.
    std::optional<DecodedModuleError> moduleError() const;

private:
    DispatchResultStatus status_;
    std::optional<RuntimeDispatchError> systemError_;
    std::optional<SudoDispatchResult> sudoResult_;
};

enum class PostStateVerificationStatus { notRun, confirmed, contradicted, inconclusive };

template <>
struct EnumNames<PostStateVerificationStatus> {
    static constexpr std::string_view className = "PostStateVerificationStatus";
    static constexpr std::array<std::string_view, 4> names = {"notRun", "confirmed", "contradicted",
                                                              "inconclusive"};
};

// The workspace's evidence about the chain state after a transaction; the
// details pass the safe-map redaction.
class PostStateVerification {
public:
    // Status notRun, no check time, no details.
    PostStateVerification() = default;
    PostStateVerification(PostStateVerificationStatus status, std::optional<WallTime> checkedAt, const Json& details);

    PostStateVerificationStatus status() const { return status_; }
    const std::optional<WallTime>& checkedAt() const { return checkedAt_; }
    const Json& details() const { return details_; }

private:
    PostStateVerificationStatus status_ = PostStateVerificationStatus::notRun;
    std::optional<WallTime> checkedAt_;
    Json details_ = Json::object();
};

class TransactionLifecycleRecord {
public:
    // Every field, in the record's order. The first nine are required.
    struct Fields {
        std::string id;
        std::string intentKey;
        TransactionLifecycleState state = TransactionLifecycleState::preparing;
        std::string pallet;
        std::string call;
        Json argumentsSummary = Json::object();
        std::string signer;
        WallTime createdAt{};
        bool requiresPostStateVerification = true;
        std::optional<BigInt> nonce;
        std::optional<std::string> genesisHash;
        std::optional<BigInt> mortalityReferenceBlock;
        std::optional<std::int64_t> mortalityPeriod;
        std::optional<std::string> txHash;
        std::optional<WallTime> submittedAt;
        std::optional<BlockReference> inclusionBlock;
        std::optional<BlockReference> finalityBlock;
        std::optional<TransactionDispatchResult> dispatchResult;
        std::optional<DecodedModuleError> decodedModuleError;
        std::vector<LifecycleRelevantEvent> relevantEvents;
        PostStateVerification postStateVerification;
    };

    // The values a move may bring; an absent value keeps the current one (a
    // value cannot be cleared).
    struct Changes {
        std::optional<BigInt> nonce;
        std::optional<std::string> genesisHash;
        std::optional<BigInt> mortalityReferenceBlock;
        std::optional<std::int64_t> mortalityPeriod;
        std::optional<std::string> txHash;
        std::optional<WallTime> submittedAt;
        std::optional<BlockReference> inclusionBlock;
        std::optional<BlockReference> finalityBlock;
        std::optional<TransactionDispatchResult> dispatchResult;
        // Taken only together with a dispatch result; without one given here,
        // the result's own module error is taken.
        std::optional<DecodedModuleError> decodedModuleError;
        std::optional<std::vector<LifecycleRelevantEvent>> relevantEvents;
        std::optional<PostStateVerification> postStateVerification;
    };

    // Redacts the arguments, makes the texts valid UTF-8 and checks the
    // invariants; a broken one throws nuv::ArgumentError with its fixed
    // message (such as "inBlock requires an inclusion block.") and no record
    // exists.
    explicit TransactionLifecycleRecord(Fields fields);

    // The first record of an attempt: id = intent key, ":" and the creation
    // time in microseconds since the Unix epoch; state preparing.
    static TransactionLifecycleRecord preparing(const TransactionIntent& intent, WallTime createdAt,
                                                bool requiresPostStateVerification);

    // The record moved to `next`. Throws LifecycleTransitionException for a
    // move the table does not allow, nuv::ArgumentError for a broken invariant.
    TransactionLifecycleRecord transitionTo(TransactionLifecycleState next, Changes changes = {}) const;

    bool protectsAgainstDuplicate() const { return predictions::protectsAgainstDuplicate(s_->fields.state); }

    const Fields& fields() const { return s_->fields; }
    const std::string& id() const { return s_->fields.id; }
    const std::string& intentKey() const { return s_->fields.intentKey; }
    TransactionLifecycleState state() const { return s_->fields.state; }
    const std::string& pallet() const { return s_->fields.pallet; }
    const std::string& call() const { return s_->fields.call; }
    const Json& argumentsSummary() const { return s_->fields.argumentsSummary; }
    const std::string& signer() const { return s_->fields.signer; }
    WallTime createdAt() const { return s_->fields.createdAt; }
    bool requiresPostStateVerification() const { return s_->fields.requiresPostStateVerification; }
    const std::optional<BigInt>& nonce() const { return s_->fields.nonce; }
    const std::optional<std::string>& genesisHash() const { return s_->fields.genesisHash; }
    const std::optional<BigInt>& mortalityReferenceBlock() const { return s_->fields.mortalityReferenceBlock; }
    const std::optional<std::int64_t>& mortalityPeriod() const { return s_->fields.mortalityPeriod; }
    const std::optional<std::string>& txHash() const { return s_->fields.txHash; }
    const std::optional<WallTime>& submittedAt() const { return s_->fields.submittedAt; }
    const std::optional<BlockReference>& inclusionBlock() const { return s_->fields.inclusionBlock; }
    const std::optional<BlockReference>& finalityBlock() const { return s_->fields.finalityBlock; }
    const std::optional<TransactionDispatchResult>& dispatchResult() const { return s_->fields.dispatchResult; }
    const std::optional<DecodedModuleError>& decodedModuleError() const { return s_->fields.decodedModuleError; }
    const std::vector<LifecycleRelevantEvent>& relevantEvents() const { return s_->fields.relevantEvents; }
    const PostStateVerification& postStateVerification() const { return s_->fields.postStateVerification; }

    // The journal form (lifecycle_codec.h).
    Json toJson() const;
    static TransactionLifecycleRecord fromJson(const Json& object);
    // toJson() as compact text, made once per record (records live on one
    // thread).
    const std::string& compactJson() const;

private:
    // For arguments that already passed the redaction (an intent's, another
    // record's): the redaction is idempotent, so it is not run again.
    struct ArgumentsAreSafe {};
    TransactionLifecycleRecord(Fields fields, ArgumentsAreSafe);

    // Shared by the copies of a record, which never change it: copying a
    // journal's worth of records costs no copy of their maps.
    struct Shared {
        Fields fields;
        mutable std::optional<std::string> compactJson;
    };
    std::shared_ptr<const Shared> s_;
};

enum class ChainVerificationStatus { succeeded, failed, pending, notFound, inconclusive };

template <>
struct EnumNames<ChainVerificationStatus> {
    static constexpr std::string_view className = "ChainVerificationStatus";
    static constexpr std::array<std::string_view, 5> names = {"succeeded", "failed", "pending", "notFound",
                                                              "inconclusive"};
};

// What chain recovery found for one record (never persisted).
struct ChainVerificationResult {
    ChainVerificationStatus status;
    std::optional<TransactionLifecycleRecord> record;
};

// A move the table does not allow: "Illegal transaction lifecycle
// transition: <from> -> <to>."
class LifecycleTransitionException : public Error {
public:
    LifecycleTransitionException(TransactionLifecycleState from, TransactionLifecycleState to);
    TransactionLifecycleState from() const { return from_; }
    TransactionLifecycleState to() const { return to_; }

private:
    TransactionLifecycleState from_;
    TransactionLifecycleState to_;
};

// "A transaction for this intent is already active or needs verification."
class DuplicateSubmissionException : public Error {
public:
    DuplicateSubmissionException();
};

// Microseconds since the Unix epoch, in decimal ("1704067200000001").
std::string epochMicrosText(WallTime time);

}  // namespace nuv::predictions
