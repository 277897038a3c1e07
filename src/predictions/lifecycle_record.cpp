/*
 * Builds, checks and advances the immutable record of one transaction attempt, along with the
 * value types for its dispatch outcome and evidence. A record starts from an intent in preparing,
 * and each later state comes from transitionTo, which copies the fields, merges the changes and
 * constructs a new record. Both constructors end in the same invariant check, so a record cannot
 * exist in a state whose evidence is missing. Dispatch results check their own shape in a similar
 * way before a record can hold them.
 */
#include "predictions/lifecycle_record.h"

#include "base/utf_text.h"

#include <algorithm>
#include <initializer_list>

namespace nuv::predictions {

namespace {

using S = TransactionLifecycleState;

bool isOneOf(S state, std::initializer_list<S> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

std::optional<std::string> validText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return validUtf8(*text);
}

// The length is 2 characters of prefix plus 64 digits for 32 bytes. Checking it first keeps
// begin() + 2 within the text. Digits may be in either case, but the prefix must be a lowercase
// 0x.
bool isGenesisHash(const std::string& text) {
    if (text.size() != 66 || !text.starts_with("0x")) return false;
    return std::all_of(text.begin() + 2, text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// A power of two has a single bit set, so 64 & 63 is 0 and passes, while 48 & 47 is 32 and fails.
// The lower bound also keeps out 0, which would pass the bit test.
bool isMortalPeriod(std::int64_t period) {
    return period >= 4 && period <= 65536 && (period & (period - 1)) == 0;
}

void require(bool condition, const std::string& message) {
    if (!condition) throw ArgumentError(message);
}

// Requirements accumulate along the normal path: submitted needs a hash and time, inBlock adds the
// inclusion block, finalized the finality block, and succeeded the dispatch result. The failed and
// unknownNeedsVerification states add none of these, because they can be entered before such
// evidence exists.
void checkInvariants(const TransactionLifecycleRecord::Fields& f) {
    const std::string state(enumName(f.state));
    require(f.mortalityReferenceBlock.has_value() == f.mortalityPeriod.has_value(),
            "Mortality reference block and period must be recorded together.");
    require(!f.genesisHash || isGenesisHash(*f.genesisHash), "Genesis hash evidence must be a 32-byte hex hash.");
    require(!f.mortalityReferenceBlock || *f.mortalityReferenceBlock >= 0, "Invalid mortal-era evidence.");
    require(!f.mortalityPeriod || isMortalPeriod(*f.mortalityPeriod), "Invalid mortal-era evidence.");
    if (isOneOf(f.state, {S::submitted, S::inBlock, S::finalized, S::succeeded})) {
        require(f.txHash && !f.txHash->empty() && f.submittedAt,
                state + " requires both a transaction hash and submission time.");
    }
    // A submitted record may go straight to finalized, and this still applies, so that transition
    // must bring the inclusion block together with the finality block.
    if (isOneOf(f.state, {S::inBlock, S::finalized, S::succeeded})) {
        require(f.inclusionBlock.has_value(), state + " requires an inclusion block.");
    }
    if (isOneOf(f.state, {S::finalized, S::succeeded})) {
        require(f.finalityBlock.has_value(), state + " requires a finality block.");
    }
    if (f.state == S::succeeded) {
        require(f.dispatchResult && f.dispatchResult->status() == DispatchResultStatus::success,
                "succeeded requires a successful dispatch result.");
        require(!f.requiresPostStateVerification ||
                    f.postStateVerification.status() == PostStateVerificationStatus::confirmed,
                "succeeded requires confirmed canonical post-state evidence.");
    }
}

// An absent change keeps the old value, so a transition can add or replace evidence but cannot
// clear it.
template <class T>
void take(std::optional<T>& field, std::optional<T>& change) {
    if (change) field = std::move(change);
}

}  // namespace

// An unknown outcome counts as protecting, because the earlier attempt may have reached the chain;
// only the two terminal states release the intent.
bool protectsAgainstDuplicate(TransactionLifecycleState state) {
    return state != S::succeeded && state != S::failed;
}

// States before submitting can only advance one step or fail. From submitting on, the outcome may
// become unknown, and an unknown record can return to a watched state or settle directly. No state
// may transition to itself, and the two terminal states lead nowhere.
bool isLegalTransition(TransactionLifecycleState from, TransactionLifecycleState to) {
    switch (from) {
    case S::preparing: return isOneOf(to, {S::awaitingAuthentication, S::failed});
    case S::awaitingAuthentication: return isOneOf(to, {S::signing, S::failed});
    case S::signing: return isOneOf(to, {S::submitting, S::failed});
    case S::submitting: return isOneOf(to, {S::submitted, S::failed, S::unknownNeedsVerification});
    case S::submitted: return isOneOf(to, {S::inBlock, S::finalized, S::failed, S::unknownNeedsVerification});
    case S::inBlock: return isOneOf(to, {S::finalized, S::failed, S::unknownNeedsVerification});
    case S::finalized: return isOneOf(to, {S::succeeded, S::failed, S::unknownNeedsVerification});
    case S::succeeded:
    case S::failed: return false;
    case S::unknownNeedsVerification:
        return isOneOf(to, {S::submitted, S::inBlock, S::finalized, S::succeeded, S::failed});
    }
    return false;
}

LifecycleRelevantEvent::LifecycleRelevantEvent(std::string pallet, std::string event, const Json& fields)
    : pallet_(validUtf8(pallet)), event_(validUtf8(event)), fields_(safeMap(fields)) {}

RuntimeDispatchError RuntimeDispatchError::unrecognized() {
    return {"UnknownDispatchError", std::nullopt, "The runtime returned an unrecognized dispatch error."};
}

// An error is present exactly when the status is failure; an unknown sudo outcome must not carry
// one either.
std::optional<std::string> SudoDispatchResult::shapeError(DispatchResultStatus status, bool hasError) {
    if (status == DispatchResultStatus::failure && !hasError) return "A failed sudo dispatch requires a dispatch error.";
    if (status != DispatchResultStatus::failure && hasError) {
        return "Only a failed sudo dispatch may contain a dispatch error.";
    }
    return std::nullopt;
}

TransactionDispatchResult::TransactionDispatchResult(DispatchResultStatus status,
                                                     std::optional<RuntimeDispatchError> systemError,
                                                     std::optional<SudoDispatchResult> sudoResult)
    : status_(status), systemError_(std::move(systemError)), sudoResult_(std::move(sudoResult)) {
    // An absent sudo result stays distinct from one with status unknown, which the shape check
    // relies on.
    const auto sudoStatus = sudoResult_ ? std::optional(sudoResult_->status()) : std::nullopt;
    if (auto problem = shapeError(status_, systemError_.has_value(), sudoStatus)) throw ArgumentError(*problem);
}

std::optional<std::string> TransactionDispatchResult::shapeError(DispatchResultStatus status, bool hasSystemError,
                                                                 std::optional<DispatchResultStatus> sudoStatus) {
    switch (status) {
    case DispatchResultStatus::success:
        if (hasSystemError || (sudoStatus && *sudoStatus != DispatchResultStatus::success)) {
            return "A successful dispatch cannot contain failure or unknown evidence.";
        }
        return std::nullopt;
    case DispatchResultStatus::unknown:
        // Even a sudo result whose own status is unknown is refused here.
        if (hasSystemError || sudoStatus) return "An unknown dispatch cannot contain definitive dispatch evidence.";
        return std::nullopt;
    case DispatchResultStatus::failure:
        // Equality means both errors are present or neither is. An empty sudoStatus compares
        // unequal to failure, so a system error alone gives true against false and passes, while
        // no error at all gives false against false and is rejected.
        if (hasSystemError == (sudoStatus == DispatchResultStatus::failure)) {
            return "A failed dispatch requires exactly one system or sudo error.";
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The shape rules allow at most one of the two errors, so the order of the lookups does not choose
// between rival answers. An error without module details gives nothing.
std::optional<DecodedModuleError> TransactionDispatchResult::moduleError() const {
    if (systemError_ && systemError_->moduleError) return systemError_->moduleError;
    if (sudoResult_ && sudoResult_->error() && sudoResult_->error()->moduleError) {
        return sudoResult_->error()->moduleError;
    }
    return std::nullopt;
}

PostStateVerification::PostStateVerification(PostStateVerificationStatus status, std::optional<WallTime> checkedAt,
                                             const Json& details)
    : status_(status), checkedAt_(checkedAt), details_(safeMap(details)) {}

// Passes the arguments through safeMap and then delegates, so records built from outside fields
// meet the same checks as those built internally.
TransactionLifecycleRecord::TransactionLifecycleRecord(Fields fields)
    : TransactionLifecycleRecord(
          [](Fields f) {
              f.argumentsSummary = safeMap(f.argumentsSummary);
              return f;
          }(std::move(fields)),
          ArgumentsAreSafe{}) {}

// The tag states that argumentsSummary has already been through safeMap; it is stored here as
// given, so a caller with raw arguments must use the other constructor.
TransactionLifecycleRecord::TransactionLifecycleRecord(Fields f, ArgumentsAreSafe) {
    f.id = validUtf8(f.id);
    f.intentKey = validUtf8(f.intentKey);
    f.pallet = validUtf8(f.pallet);
    f.call = validUtf8(f.call);
    f.signer = validUtf8(f.signer);
    f.genesisHash = validText(f.genesisHash);
    f.txHash = validText(f.txHash);
    // The check runs on the normalized text, which is what gets stored, and before the shared
    // block is created, so a violation leaves no record behind.
    checkInvariants(f);
    s_ = std::make_shared<const Shared>(Shared{std::move(f), std::nullopt});
}

// The text is produced on first use and kept in the block that copies of this record share. It
// cannot go stale, because a transition creates a new block with an empty cache.
const std::string& TransactionLifecycleRecord::compactJson() const {
    if (!s_->compactJson) s_->compactJson = toJson().dump();
    return *s_->compactJson;
}

TransactionLifecycleRecord TransactionLifecycleRecord::preparing(const TransactionIntent& intent, WallTime createdAt,
                                                                 bool requiresPostStateVerification) {
    Fields f;
    // The id combines intent and creation time: key k and a count of 1500 give k:1500. Later
    // transitions keep it, which lets DuplicateSubmissionGuard recognize the same attempt.
    f.id = intent.intentKey() + ":" + epochMicrosText(createdAt);
    f.intentKey = intent.intentKey();
    f.state = S::preparing;
    f.pallet = intent.pallet();
    f.call = intent.call();
    f.argumentsSummary = intent.arguments();
    f.signer = intent.signer();
    f.createdAt = createdAt;
    f.requiresPostStateVerification = requiresPostStateVerification;
    return TransactionLifecycleRecord(std::move(f), ArgumentsAreSafe{});
}

// The current record is never altered. An illegal step throws before anything is copied, and a
// legal step with insufficient evidence throws ArgumentError from the constructor.
TransactionLifecycleRecord TransactionLifecycleRecord::transitionTo(TransactionLifecycleState next,
                                                                    Changes changes) const {
    if (!isLegalTransition(state(), next)) throw LifecycleTransitionException(state(), next);
    Fields f = s_->fields;
    f.state = next;
    take(f.nonce, changes.nonce);
    take(f.genesisHash, changes.genesisHash);
    take(f.mortalityReferenceBlock, changes.mortalityReferenceBlock);
    take(f.mortalityPeriod, changes.mortalityPeriod);
    take(f.txHash, changes.txHash);
    take(f.submittedAt, changes.submittedAt);
    take(f.inclusionBlock, changes.inclusionBlock);
    take(f.finalityBlock, changes.finalityBlock);
    // The module error is replaced along with the dispatch result, even by nothing, so it cannot
    // describe an earlier result. An explicitly supplied error wins over the derived one, and
    // deriving must happen before the result is moved away.
    if (changes.dispatchResult) {
        f.decodedModuleError =
            changes.decodedModuleError ? std::move(changes.decodedModuleError) : changes.dispatchResult->moduleError();
        f.dispatchResult = std::move(changes.dispatchResult);
    }
    if (changes.relevantEvents) f.relevantEvents = std::move(*changes.relevantEvents);
    if (changes.postStateVerification) f.postStateVerification = std::move(*changes.postStateVerification);
    return TransactionLifecycleRecord(std::move(f), ArgumentsAreSafe{});
}

LifecycleTransitionException::LifecycleTransitionException(TransactionLifecycleState from,
                                                           TransactionLifecycleState to)
    : Error("Illegal transaction lifecycle transition: " + std::string(enumName(from)) + " -> " +
            std::string(enumName(to)) + "."),
      from_(from),
      to_(to) {}

DuplicateSubmissionException::DuplicateSubmissionException()
    : Error("A transaction for this intent is already active or needs verification.") {}

// Writes the raw tick count with no conversion, so the unit is that of WallTime itself.
std::string epochMicrosText(WallTime time) { return std::to_string(time.time_since_epoch().count()); }

}  // namespace nuv::predictions
