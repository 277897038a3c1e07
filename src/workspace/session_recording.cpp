/*
 * Ties AiPredictions transactions to the open stage of a controlled test session and decides
 * whether a call completes that stage, waits as a pending descriptor or is refused. A run starts
 * in gate, which fixes the session and stage the later hooks use; the baseline and the descriptor
 * are checkpointed before sending. Afterwards the live, the uncertain and the stored-descriptor
 * paths all meet in recordTestTransactionEvidence. The methods share the session held by the
 * screen state, and a descriptor left pending there makes gate refuse further calls until it is
 * removed.
 */
#include "workspace/session_recording.h"

#include "base/errors.h"
#include "predictions/enum_names.h"
#include "predictions/intent.h"
#include "wallet/node_connection.h"
#include "workspace/evidence_guards.h"
#include "workspace/post_state.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace nuv::workspace {

using predictions::Phase6bCallIntent;
using predictions::TransactionLifecycleRecord;
using predictions::TransactionLifecycleState;
using S = Phase6bTestStage;

namespace {

// One call name serves both stake stages, so callMatchesStage needs the side argument to tell them
// apart, and the baseline capture needs the stage as well as the name.
constexpr std::string_view kStake = "stake_on_prediction_outcome_side";

// Failures whose text is shown as it stands (no kind prefix).
class SessionRefusal : public Error {
public:
    using Error::Error;
};

// The record's arguments summary as evidence arguments, in its key order.
EvidenceValue::Map argumentsMap(const Json& summary) {
    EvidenceValue::Map out;
    // A summary that is not an object gives an empty map rather than an error, so callers need no
    // check of their own.
    if (!summary.is_object()) return out;
    for (const auto& [key, value] : summary.items()) out.emplace_back(key, EvidenceValue(Json(value)));
    return out;
}

std::optional<std::int64_t> blockNumber(const std::optional<predictions::BlockReference>& block) {
    if (!block) return std::nullopt;
    return block->number.convert_to<std::int64_t>();
}

std::optional<std::string> blockHash(const std::optional<predictions::BlockReference>& block) {
    if (!block) return std::nullopt;
    return block->hash;
}

// The first id of the record's events under `field`, else the argument's.
std::optional<BigInt> idOf(const Json& arguments, const TransactionLifecycleRecord& record, std::string_view field,
                           std::string_view argument) {
    // The event wins over the argument because it reports what the chain did, and some calls are
    // matched without any id argument to fall back on. With an event field of 42 and an argument
    // of 7 the result is 42. An event field that does not parse counts as absent here, so the
    // argument is still tried.
    if (auto fromEvent = eventId(record, field)) return fromEvent;
    if (!arguments.is_object()) return std::nullopt;
    const auto at = arguments.find(std::string(argument));
    if (at == arguments.end()) return std::nullopt;
    return argumentId(*at);
}

}  // namespace

// Evidence and journal are compared with this equivalence rather than with the JSON type's own
// equality, so a change to it alters which records step 1 of the recording accepts.
bool publicEvidenceEquals(const Json& a, const Json& b) { return detail::publicJsonEquivalent(a, b); }

Phase6bSessionRecording::Phase6bSessionRecording(Phase6bWorkspaceScreenState& state) : state_(state) {}

// ---------------------------------------------------------------------------
// The stage tables

std::optional<Phase6bTestStage> Phase6bSessionRecording::openStage() const {
    // None has two meanings: there is no session, or the session has no stage left. gate tells
    // them apart by testing the session pointer first; recordTestTransactionEvidence treats both
    // as nothing to record.
    const auto& session = state_.session().testSession;
    if (!session) return std::nullopt;
    return session->nextStage();
}

// Compares by number, not by spelling: the argument is parsed and written back as decimal text, so
// "0x10" matches a session value of "16". An id the session has not learned yet matches nothing,
// which keeps calls that depend on it out until captureSessionIds has filled it.
bool Phase6bSessionRecording::matchesSessionArgument(const Json& arguments, std::string_view key,
                                                     const std::optional<std::string>& sessionValue) {
    if (!sessionValue || !arguments.is_object()) return false;
    const auto at = arguments.find(std::string(key));
    if (at == arguments.end()) return false;
    const std::optional<BigInt> id = argumentId(*at);
    return id && decimalText(*id) == *sessionValue;
}

// Says whether a call is the one that can complete the stage. The name alone is not enough after
// onboarding: the call must also carry the id this session captured, so an approve_model for model
// 8 does not match a session working on model 7.
bool Phase6bSessionRecording::callMatchesStage(Phase6bTestStage stage, const Json& arguments,
                                               std::string_view callName) const {
    const Phase6bWorkspaceSession& s = state_.session();
    const auto model = [&] { return matchesSessionArgument(arguments, "model_id", s.modelId); };
    const auto prediction = [&] { return matchesSessionArgument(arguments, "prediction_id", s.predictionId); };
    const auto market = [&] { return matchesSessionArgument(arguments, "token_id", s.marketId); };
    // The side must be a JSON string with exactly this spelling; "yes" or an enum written as an
    // object does not match.
    const auto side = [&](std::string_view wanted) {
        if (!arguments.is_object()) return false;
        const auto at = arguments.find("side");
        return at != arguments.end() && at->is_string() && at->get<std::string>() == wanted;
    };
    switch (stage) {
    // This stage has no id to check, because the session's model id is only learned from this very
    // call.
    case S::onboardModel: return callName == "register_model";
    case S::approveModel: return callName == "approve_model" && model();
    case S::configureDelegation: return callName == "set_model_submitter" && model();
    case S::createPrediction: return callName == "submit_prediction" && model();
    case S::createOrTokenizeMarket: return callName == "tokenize_prediction" && prediction();
    case S::stakeYesFromAccountA: return callName == kStake && side("Yes") && market();
    case S::stakeNoFromAccountB: return callName == kStake && side("No") && market();
    case S::validateOrClosePrediction:
        return (callName == "validate_prediction" || callName == "close_prediction") && prediction();
    case S::settleMarket:
        return (callName == "finalize_prediction_outcome_after_dispute_window" ||
                callName == "admin_finalize_prediction_outcome") &&
               market();
    case S::claimWinningPayout: return callName == "claim_prediction_market_payout" && market();
    // A stage without a case here can never be matched, so a new stage that is completed by a call
    // needs its own entry above.
    default: return false;
    }
}

// Auxiliary calls may be sent while the settle stage is open but never complete it.
// close_prediction is the main call of the validate-or-close stage and auxiliary here, which
// leaves room for a prediction that was validated first and is closed later.
bool Phase6bSessionRecording::callIsAllowedAuxiliaryForStage(Phase6bTestStage stage, const Json& arguments,
                                                             std::string_view callName) const {
    if (stage != S::settleMarket) return false;
    const Phase6bWorkspaceSession& s = state_.session();
    if (callName == "propose_prediction_outcome") return matchesSessionArgument(arguments, "token_id", s.marketId);
    if (callName == "close_prediction") return matchesSessionArgument(arguments, "prediction_id", s.predictionId);
    return false;
}

bool Phase6bSessionRecording::intentMatchesStage(Phase6bTestStage stage, const Phase6bCallIntent& intent) const {
    return callMatchesStage(stage, intent.publicArguments(), intent.callName());
}

// This wider test is for letting a call through. Recording uses the two halves separately, because
// only a full match may close the stage.
bool Phase6bSessionRecording::intentAllowedDuringStage(Phase6bTestStage stage,
                                                       const Phase6bCallIntent& intent) const {
    return intentMatchesStage(stage, intent) ||
           callIsAllowedAuxiliaryForStage(stage, intent.publicArguments(), intent.callName());
}

// Only the two stake stages prescribe a signer, taken by position: the first participant stakes
// Yes, the second stakes No. None means no constraint, and both gate and the recording step read
// it that way, so the order of the participant list must stay fixed during a session.
std::optional<std::string> Phase6bSessionRecording::expectedSessionSigner(Phase6bTestStage stage) const {
    const auto& session = state_.session().testSession;
    if (!session) return std::nullopt;
    const std::vector<std::string>& participants = session->participatingPublicAddresses();
    if (stage == S::stakeYesFromAccountA && !participants.empty()) return participants[0];
    if (stage == S::stakeNoFromAccountB && participants.size() >= 2) return participants[1];
    return std::nullopt;
}

// Builds one check for each prerequisite of the stage from the session's own records. The result
// is used twice: gate refuses a call when a check has not passed, and recordStage stores the
// checks with the finished stage.
std::vector<Phase6bPrerequisiteCheck> Phase6bSessionRecording::sessionPrerequisiteChecks(
    Phase6bTestStage stage) const {
    const auto& session = state_.session().testSession;
    // Both callers have a session by the time they get here, so this guards the precondition
    // rather than an expected case.
    if (!session) throw StateError("The prerequisite checks need a restored controlled session.");
    const Phase6bTestStageDefinition& definition = Phase6bTestLifecycle::definitionFor(stage);
    // A stage without prerequisites still gets one passed check, with the session id as evidence,
    // so its record does not carry an empty list.
    if (definition.prerequisites.empty()) {
        return {Phase6bPrerequisiteCheck({.name = "Controlled session active",
                                          .passed = true,
                                          .evidence = session->testSessionId()})};
    }
    std::vector<Phase6bPrerequisiteCheck> checks;
    for (const Phase6bTestStage prerequisite : definition.prerequisites) {
        const std::string title(Phase6bTestLifecycle::definitionFor(prerequisite).title);
        const auto& records = session->records();
        // Takes the first record of the prerequisite stage. A missing record and a record whose
        // outcome is not a pass both give a failed check, with different evidence texts.
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&](const Phase6bStageRecord& r) { return r.stage() == prerequisite; });
        if (found == records.end()) {
            checks.emplace_back(Phase6bPrerequisiteCheck::Args{title, false, "No stage record."});
            continue;
        }
        checks.emplace_back(Phase6bPrerequisiteCheck::Args{
            title, found->result() == Phase6bTestOutcome::pass,
            std::string(label(found->result())) + " at " + utcIsoText(found->completedAt())});
    }
    return checks;
}

// ---------------------------------------------------------------------------
// Ids and the market baseline

void Phase6bSessionRecording::captureSessionIds(const Json& arguments, const TransactionLifecycleRecord& record) {
    Phase6bWorkspaceSession& s = state_.mutableSession();
    // An id is written once: a field that already has a value is left alone, so later calls cannot
    // move the session to another model, prediction or market. The stage matching depends on this.
    const auto fill = [&](std::optional<std::string>& field, std::string_view eventField, std::string_view argument) {
        if (field) return;
        if (const auto id = idOf(arguments, record, eventField, argument)) field = decimalText(*id);
    };
    fill(s.modelId, "modelId", "model_id");
    fill(s.predictionId, "predictionId", "prediction_id");
    fill(s.marketId, "tokenId", "token_id");
}

// Stores the market's totals as they stand before the first stake, so that later totals have
// something to be compared with. True means the run may go on, which includes the cases where no
// baseline is needed; false means the reason has been shown or the checkpoint was not saved.
QCoro::Task<bool> Phase6bSessionRecording::captureSessionMarketBaseline(Phase6bCallIntent intent) {
    Phase6bHold alive = state_.hold();
    const Phase6bWorkspaceSession& s = state_.session();
    // An existing baseline is never replaced, since a reading taken after a stake would no longer
    // show the starting totals.
    if (!s.testSession || s.testSession->nextStage() != S::stakeYesFromAccountA || intent.callName() != kStake ||
        s.marketTotalsBaseline) {
        co_return true;
    }
    // The reference stays valid across the waits below because the intent was taken by value and
    // lives in the coroutine's frame.
    const Json& arguments = intent.publicArguments();
    const auto at = arguments.find("token_id");
    const std::optional<BigInt> tokenId = at == arguments.end() ? std::nullopt : argumentId(*at);
    if (!tokenId) {
        state_.showMessage(std::string(kNoMarketTokenId));
        co_return false;
    }

    std::optional<std::string> failure;
    try {
        wallet::NuvWalletProvider& provider = state_.services().provider;
        const std::shared_ptr<Phase6bWorkspaceChainReads> reads =
            state_.services().chainReads(provider.provider(), provider.api());
        auto loading = reads->loadMarket(*tokenId);
        const std::optional<predictions::Phase6bMarket> market = co_await std::move(loading);
        // The state may have been let go during the chain read, so this is tested before the
        // session is touched or a message is shown.
        if (!alive) co_return false;
        // Thrown only to reach the handler below, which puts the baseline prefix in front of the
        // text. The refusal type keeps errorText from adding a second prefix.
        if (!market) throw SessionRefusal("Canonical market #" + decimalText(*tokenId) + " was not found.");

        Phase6bWorkspaceSession& session = state_.mutableSession();
        session.baselineMarket = *market;
        session.latestMarket = *market;
        // Each total is entered twice, so the observation starts with no movement: a Yes total of
        // 500 and a No total of 200 are stored as 500, 500, 200, 200.
        session.marketTotalsBaseline = Phase6bMarketTotalsObservation{market->yesTotal, market->yesTotal,
                                                                      market->noTotal, market->noTotal, "NUVT"};
        state_.sessionChanged();
        auto persisting = state_.persistTestSessionCheckpoint();
        const bool saved = co_await std::move(persisting);
        co_return saved;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (alive) state_.showMessage(std::string(kBaselineFailedPrefix) + *failure);
    co_return false;
}

// ---------------------------------------------------------------------------
// The recording step

QCoro::Task<Phase6bEvidenceOutcome> Phase6bSessionRecording::recordTestTransactionStage(
    Phase6bCallIntent intent, TransactionLifecycleRecord record, std::optional<BigInt> feeBaseUnits) {
    // Takes the values from the live intent; evidenceRecorder feeds the same method from a stored
    // descriptor, so both paths obey the same rules.
    auto recording = recordTestTransactionEvidence(intent.publicArguments(), intent.callName(), intent.callPath(),
                                                   std::move(feeBaseUnits), std::move(record), intent.confirmation());
    co_return co_await std::move(recording);
}

// Sorts one transaction into an outcome. The order matters: the evidence is checked against the
// journal before anything is changed, calls foreign to the stage leave without a trace, ids are
// captured before the stage is judged, and only a conclusive result leaves the pending state.
QCoro::Task<Phase6bEvidenceOutcome> Phase6bSessionRecording::recordTestTransactionEvidence(
    Json arguments, std::string callName, std::string callPath, std::optional<BigInt> feeBaseUnits,
    TransactionLifecycleRecord record, std::optional<std::string> typedConfirmation) {
    Phase6bHold alive = state_.hold();

    // 1. The evidence must describe the journaled record.
    const bool describes = record.pallet() == "AiPredictions" && record.call() == callName &&
                           callPath == record.pallet() + "." + record.call() &&
                           publicEvidenceEquals(record.argumentsSummary(), arguments);
    // A mismatch sets the session's block reason, not just a message, and gate then refuses every
    // further call while that reason stands.
    if (!describes) {
        if (alive) {
            state_.setSessionBlockReason(mismatchBlockText(record.id()));
            state_.showMessage(std::string(kEvidenceMismatch));
        }
        co_return Phase6bEvidenceOutcome::refused;
    }

    // 2, 3, 4. The open stage and what this call is to it.
    const std::optional<Phase6bTestStage> stage = openStage();
    if (!stage) co_return Phase6bEvidenceOutcome::none;
    const bool matches = callMatchesStage(*stage, arguments, callName);
    const bool auxiliary = callIsAllowedAuxiliaryForStage(*stage, arguments, callName);
    const bool terminal =
        record.state() == TransactionLifecycleState::succeeded || record.state() == TransactionLifecycleState::failed;
    // Ordinary calls made while a session is open, such as one for another model, end here and
    // leave the session unchanged.
    if (!matches && !auxiliary) co_return Phase6bEvidenceOutcome::none;

    // 5. A terminal auxiliary call only clears its descriptor.
    if (!matches && terminal) {
        // An auxiliary call that is not terminal goes past this point and is kept pending like a
        // matching one.
        auto clearing = clearAuxiliary(std::move(record));
        co_return co_await std::move(clearing);
    }

    // 6, 7.
    captureSessionIds(arguments, record);
    // Returns without removing any stored descriptor, so gate keeps blocking. It also protects
    // recordStage, which dereferences the hash without a test of its own.
    if (!record.txHash() || record.txHash()->empty()) {
        if (alive) state_.showMessage(std::string(kNoHash));
        co_return Phase6bEvidenceOutcome::keptPending;
    }

    // 8. A pass, or a failed dispatch, is the stage's record; anything else waits.
    const bool confirmed =
        record.postStateVerification().status() == predictions::PostStateVerificationStatus::confirmed;
    const std::optional<std::string> expected = expectedSessionSigner(*stage);
    const bool signerMatches = !expected || *expected == record.signer();
    // The fee is tested for presence, not size, so a fee of 0 passes. A succeeded call that lacks
    // any one of these conditions is not recorded as a failure: it goes to keepPending and can be
    // judged again, for example once its post-state is confirmed.
    const bool pass =
        record.state() == TransactionLifecycleState::succeeded && confirmed && signerMatches && feeBaseUnits;
    // A failed dispatch needs no confirmed post-state, known fee or matching signer to be final;
    // it is recorded with pass false and the gaps become warnings.
    if (matches && terminal && (pass || record.state() == TransactionLifecycleState::failed)) {
        auto recording = recordStage(*stage, std::move(callPath), std::move(feeBaseUnits), std::move(record),
                                     std::move(typedConfirmation), pass, confirmed, signerMatches);
        co_return co_await std::move(recording);
    }
    auto keeping = keepPending(std::move(callName), std::move(callPath), std::move(feeBaseUnits), std::move(record),
                               std::move(typedConfirmation));
    co_return co_await std::move(keeping);
}

// Removes the descriptor of a finished auxiliary call, whether it succeeded or failed, and puts it
// back when the checkpoint cannot be written, so memory does not claim more than was saved.
QCoro::Task<Phase6bEvidenceOutcome> Phase6bSessionRecording::clearAuxiliary(TransactionLifecycleRecord record) {
    Phase6bHold alive = state_.hold();
    Phase6bPendingCalls& pending = state_.mutableSession().pendingCallEvidence;
    const Phase6bPendingCallEvidence* entry = pending.find(record.id());
    if (!entry) co_return Phase6bEvidenceOutcome::none;
    // Copied before the erase, because the pointer refers into the collection and the copy is
    // needed for the rollback.
    const Phase6bPendingCallEvidence removed = *entry;
    pending.erase(record.id());
    if (alive) state_.sessionChanged();
    auto persisting = state_.persistTestSessionCheckpoint();
    const bool saved = co_await std::move(persisting);
    // With the state let go there is no rollback and no message; the outcome alone reports whether
    // the write succeeded.
    if (!alive) co_return saved ? Phase6bEvidenceOutcome::cleared : Phase6bEvidenceOutcome::refused;
    if (saved) {
        state_.showMessage("The auxiliary " + record.call() +
                           " transaction is terminal. Its pending descriptor was cleared; the settle-market stage "
                           "remains open.");
        co_return Phase6bEvidenceOutcome::cleared;
    }
    state_.mutableSession().pendingCallEvidence.put(record.id(), removed);
    state_.sessionChanged();
    state_.showMessage(std::string(kAuxiliaryNotCleared));
    co_return Phase6bEvidenceOutcome::refused;
}

// Writes the permanent record of a stage. The caller has already decided that the result is final
// and that the transaction hash is present; this method assembles the evidence, adds it to the
// session and saves.
QCoro::Task<Phase6bEvidenceOutcome> Phase6bSessionRecording::recordStage(
    Phase6bTestStage stage, std::string callPath, std::optional<BigInt> fee, TransactionLifecycleRecord record,
    std::optional<std::string> typedConfirmation, bool pass, bool confirmed, bool signerMatches) {
    Phase6bHold alive = state_.hold();
    std::optional<std::string> failure;
    try {
        std::vector<std::string> warnings;
        // A pass has a fee, a confirmed post-state and a matching signer, so these warnings only
        // appear on the record of a failed transaction.
        if (!fee) warnings.emplace_back("Fee estimate was unavailable.");
        if (!confirmed) warnings.emplace_back("Canonical post-state was not conclusively verified.");
        if (!signerMatches) warnings.emplace_back("The selected signer does not match this stage.");

        std::vector<std::string> events;
        for (const auto& event : record.relevantEvents()) events.push_back(event.pallet() + "." + event.event());
        const auto& dispatch = record.dispatchResult();
        // Without a dispatch result the lifecycle state's name is used as text, while the
        // receipt's succeeded flag stays false, since it requires an explicit dispatch success.
        const std::string dispatchResult(dispatch ? predictions::enumName(dispatch->status())
                                                  : predictions::enumName(record.state()));
        Phase6bTransactionReceiptRef receipt({
            .referenceId = record.id(),
            .transactionHash = *record.txHash(),
            .inclusionBlockNumber = blockNumber(record.inclusionBlock()),
            .inclusionBlockHash = blockHash(record.inclusionBlock()),
            .finalizedBlockNumber = blockNumber(record.finalityBlock()),
            .finalizedBlockHash = blockHash(record.finalityBlock()),
            .dispatchResult = dispatchResult,
            .relevantEvents = std::move(events),
            .finalized = record.finalityBlock().has_value(),
            .succeeded = dispatch && dispatch->status() == predictions::DispatchResultStatus::success,
        });
        Phase6bChainStateVerification verification(
            {.verified = confirmed,
             .summary = confirmed ? "Canonical storage confirmed the expected post-state."
                                  : "Canonical post-state is not yet conclusive.",
             .evidence = record.postStateVerification().details()});
        // A missing fee is stored as 0, and the warning above is what distinguishes it from a real
        // fee of 0. The confirmation time is the record's creation, whereas the completion time is
        // read from the clock now.
        Phase6bStageRecord stageRecord({
            .stage = stage,
            .prerequisiteChecks = sessionPrerequisiteChecks(stage),
            .exactCall = callPath,
            .publicSigner = record.signer(),
            .feeEstimate = Phase6bFeeEstimate(fee.value_or(BigInt(0))),
            .confirmation = Phase6bActionConfirmation(
                {.confirmed = true,
                 .statement = typedConfirmation.value_or(std::string(kDefaultConfirmation)),
                 .confirmedByPublicAddress = record.signer(),
                 .confirmedAt = record.createdAt()}),
            .receiptReference = std::move(receipt),
            .chainStateVerification = std::move(verification),
            .outcome = pass ? Phase6bTestOutcome::pass : Phase6bTestOutcome::fail,
            .notes = std::string(kRecordedNotes),
            .warnings = std::move(warnings),
            .isLiveTransaction = true,
            .completedAt = state_.services().clock.now(),
        });
        // The session is changed only after every part has been built, so an exception in the
        // assembly leaves it as it was. The descriptor is erased last: if the session refuses the
        // stage record, the descriptor stays and gate keeps blocking.
        Phase6bWorkspaceSession& session = state_.mutableSession();
        session.testSession->recordStage(std::move(stageRecord));
        session.pendingCallEvidence.erase(record.id());
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure) {
        if (alive) state_.showMessage(std::string(kStageRefusedPrefix) + *failure);
        co_return Phase6bEvidenceOutcome::refused;
    }
    if (alive) state_.sessionChanged();
    auto persisting = state_.persistTestSessionCheckpoint();
    const bool saved = co_await std::move(persisting);
    // A failed write has set its block text: the stage is not durably recorded.
    co_return saved ? Phase6bEvidenceOutcome::recorded : Phase6bEvidenceOutcome::refused;
}

// Leaves the stage open and stores what is needed to judge the transaction again later. The
// descriptor sits under the journal record's id, the same key beforeBroadcast uses and the one
// recordStage and clearAuxiliary erase.
QCoro::Task<Phase6bEvidenceOutcome> Phase6bSessionRecording::keepPending(
    std::string callName, std::string callPath, std::optional<BigInt> fee, TransactionLifecycleRecord record,
    std::optional<std::string> typedConfirmation) {
    Phase6bHold alive = state_.hold();
    std::optional<Phase6bPendingCallEvidence> evidence;
    std::optional<std::string> failure;
    try {
        // The arguments come from the journal record, not from the caller; step 1 has already
        // shown the two to be equivalent.
        evidence.emplace(Phase6bPendingCallEvidence::Args{argumentsMap(record.argumentsSummary()), std::move(callName),
                                                          std::move(callPath), std::move(fee), record.id(),
                                                          std::move(typedConfirmation)});
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (evidence) {
        state_.mutableSession().pendingCallEvidence.put(record.id(), *evidence);
        if (alive) state_.sessionChanged();
        auto persisting = state_.persistTestSessionCheckpoint();
        co_await std::move(persisting);
    } else if (alive) {
        // Without a descriptor nothing in the pending collection would hold back the next call, so
        // the block reason takes over that task in gate.
        state_.setSessionBlockReason(
            "The uncertain transaction could not be checkpointed safely. Do not resubmit: " + *failure);
    }
    if (alive) state_.showMessage(std::string(kRemainsOpen));
    co_return evidence ? Phase6bEvidenceOutcome::keptPending : Phase6bEvidenceOutcome::refused;
}

// ---------------------------------------------------------------------------
// The action path's hooks and Verify's recorder

std::string Phase6bSessionRecording::expectedSignerText(Phase6bTestStage stage, const std::string& address) {
    // Meant only for the two stake stages: any stage other than the Yes stake is worded as Account
    // B. That holds because expectedSessionSigner gives an address for no other stage.
    return std::string("This test stage requires ") +
           (stage == S::stakeYesFromAccountA ? "Account A" : "Account B") + ": " + address;
}

std::string Phase6bSessionRecording::outOfSequenceText(Phase6bTestStage stage) {
    return "The active controlled session is waiting for " +
           std::string(Phase6bTestLifecycle::definitionFor(stage).title) +
           ". This call is out of sequence or targets different session IDs.";
}

std::string Phase6bSessionRecording::mismatchBlockText(const std::string& recordId) {
    return "Controlled-session call evidence does not match transaction journal record " + recordId +
           ". Signing remains blocked.";
}

// Decides whether a run may start; none lets it through, a text is the reason for refusal. It must
// run before the other hooks, because it stores the session and stage they rely on.
std::optional<std::string> Phase6bSessionRecording::gate(const Phase6bCallIntent& intent,
                                                         const wallet::WalletAccount& account) {
    // Set before any check, so that a run outside a session also clears what an earlier run left
    // behind. Holding the session pointer lets beforeBroadcast notice a replaced session.
    runSession_ = state_.session().testSession;
    runStage_ = openStage();
    if (!runSession_) return std::nullopt;
    if (runSession_->isFinished() || !runStage_) return std::string(kSessionComplete);

    const Phase6bTestStage stage = *runStage_;
    // Only one call may be unresolved at a time. These three checks come before the call itself is
    // examined, because the stage shown by the session cannot be relied on while evidence or a
    // write is outstanding.
    if (!state_.session().pendingCallEvidence.empty()) return std::string(kPendingEvidence);
    if (state_.checkpointWritesInFlight() > 0) return std::string(kCheckpointWriting);
    if (state_.sessionBlockReason()) return std::string(kSessionBlocked);
    const auto& participants = runSession_->participatingPublicAddresses();
    if (std::find(participants.begin(), participants.end(), account.address) == participants.end()) {
        return std::string(kNotParticipant);
    }
    if (!intentAllowedDuringStage(stage, intent)) return outOfSequenceText(stage);
    const std::vector<Phase6bPrerequisiteCheck> checks = sessionPrerequisiteChecks(stage);
    if (std::any_of(checks.begin(), checks.end(), [](const auto& c) { return !c.passed(); })) {
        return std::string(kPrerequisiteFailed);
    }
    // The participant check above admits every account of the session; this one narrows it to the
    // single account a stake stage prescribes.
    if (const auto expected = expectedSessionSigner(stage); expected && *expected != account.address) {
        return expectedSignerText(stage, *expected);
    }
    return std::nullopt;
}

// Saves a pending descriptor before the transaction goes out, so that a run cut short can still be
// matched to its journal record. It reports refusal by throwing; returning normally means the
// descriptor is saved.
QCoro::Task<> Phase6bSessionRecording::beforeBroadcast(std::shared_ptr<Phase6bTestSession> startedWith,
                                                       Phase6bTestStage stage, std::string callPath,
                                                       std::optional<BigInt> fee,
                                                       std::optional<std::string> confirmation,
                                                       TransactionLifecycleRecord record) {
    Phase6bHold alive = state_.hold();
    const auto& session = state_.session().testSession;
    // Time passes between gate and this point, so the session must still be the same object and at
    // the same stage. The pointer comparison comes first and also covers a session that is gone,
    // because the hook never passes a null one.
    if (!alive || session != startedWith || session->isFinished() || session->nextStage() != stage) {
        throw SessionRefusal(std::string(kSessionChanged));
    }
    Phase6bPendingCallEvidence evidence({.arguments = argumentsMap(record.argumentsSummary()),
                                         .callName = record.call(),
                                         .callPath = std::move(callPath),
                                         .feeBaseUnits = std::move(fee),
                                         .recordId = record.id(),
                                         .typedConfirmation = std::move(confirmation)});
    state_.mutableSession().pendingCallEvidence.put(record.id(), std::move(evidence));
    state_.sessionChanged();
    auto persisting = state_.persistTestSessionCheckpoint();
    const bool saved = co_await std::move(persisting);
    if (saved) co_return;
    if (alive) {
        // The descriptor is withdrawn from memory when it could not be saved; otherwise it would
        // block the session for a call that is being refused here.
        state_.mutableSession().pendingCallEvidence.erase(record.id());
        state_.sessionChanged();
    }
    throw SessionRefusal(std::string(kDescriptorNotSaved));
}

// For a run that ended without a usable record in hand: finds the journal entry by the
// transaction's intent key and sends it through the normal recording step. No open stage or no
// such entry means there is nothing to do.
QCoro::Task<> Phase6bSessionRecording::recordUncertain(Phase6bCallIntent intent,
                                                       predictions::TransactionIntent transaction, BigInt fee) {
    Phase6bHold alive = state_.hold();
    if (!alive || !openStage()) co_return;
    const auto& records = state_.journalRecords();
    const auto found = std::find_if(records.begin(), records.end(), [&](const TransactionLifecycleRecord& r) {
        // The key alone could also find an earlier, settled attempt at the same intent, so the
        // entry must still be guarding against a duplicate.
        return r.intentKey() == transaction.intentKey() && r.protectsAgainstDuplicate();
    });
    if (found == records.end()) co_return;
    // Copied, because the journal list may change while the recording below is suspended.
    const TransactionLifecycleRecord record = *found;
    auto recording = recordTestTransactionEvidence(intent.publicArguments(), intent.callName(), intent.callPath(),
                                                   std::move(fee), record, intent.confirmation());
    co_await std::move(recording);
}

// The callbacks hold a plain pointer to this object, so it must outlive them and the tasks they
// start. All but gate and the baseline act on the run that gate prepared or on the stage still
// open.
Phase6bSessionHooks Phase6bSessionRecording::hooks() {
    Phase6bSessionHooks h;
    h.gate = [this](const Phase6bCallIntent& intent, const wallet::WalletAccount& account) {
        return gate(intent, account);
    };
    h.intentMatchesStage = [this](const Phase6bCallIntent& intent) {
        // False for auxiliary calls as well as outside a session, although gate lets both through.
        return runSession_ && runStage_ && intentMatchesStage(*runStage_, intent);
    };
    h.captureBaseline = [this](Phase6bCallIntent intent) { return captureSessionMarketBaseline(std::move(intent)); };
    h.beforeBroadcast = [this](const Phase6bCallIntent& intent,
                               const BigInt& fee) -> std::function<QCoro::Task<>(TransactionLifecycleRecord)> {
        // An empty function tells the caller that there is no descriptor to save, since the run
        // does not belong to a session.
        if (!runSession_ || !runStage_) return {};
        // Session, stage and call values are copied now, so a later gate call that changes the
        // members cannot alter what this run is checked against.
        return [this, session = runSession_, stage = *runStage_, path = intent.callPath(), fee,
                confirmation = intent.confirmation()](TransactionLifecycleRecord record) {
            return beforeBroadcast(session, stage, path, fee, confirmation, std::move(record));
        };
    };
    h.recordStage = [this](Phase6bCallIntent intent, TransactionLifecycleRecord record, BigInt fee) -> QCoro::Task<> {
        // The inner lambda is the coroutine and captures nothing; its parameters are moved into
        // its own frame. A coroutine that used captures would depend on the closure object still
        // existing after the first suspension.
        return [](Phase6bSessionRecording* self, Phase6bCallIntent i, TransactionLifecycleRecord r,
                  BigInt f) -> QCoro::Task<> {
            auto recording = self->recordTestTransactionStage(std::move(i), std::move(r), std::move(f));
            co_await std::move(recording);
        }(this, std::move(intent), std::move(record), std::move(fee));
    };
    h.recordUncertain = [this](Phase6bCallIntent intent, predictions::TransactionIntent transaction, BigInt fee) {
        return recordUncertain(std::move(intent), std::move(transaction), std::move(fee));
    };
    return h;
}

Phase6bEvidenceRecorder Phase6bSessionRecording::evidenceRecorder() {
    // The fee and confirmation come from the stored descriptor, because the journal record is not
    // used as their source. The descriptor's arguments pass the same comparison with the record as
    // those of a live run, so a stale or altered descriptor blocks the session instead of closing
    // a stage.
    return [this](const Phase6bPendingCallEvidence& evidence, const TransactionLifecycleRecord& record) {
        return recordTestTransactionEvidence(evidence.arguments(), evidence.callName(), evidence.callPath(),
                                             evidence.feeBaseUnits(), record, evidence.typedConfirmation());
    };
}

}  // namespace nuv::workspace
