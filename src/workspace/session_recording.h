#pragma once
// The restored controlled test session's side of the workspace: which calls
// belong to its open stage (and may therefore be signed while it is open),
// the capture of the session's model, prediction and market ids and of the
// market's totals before the first stake, and the recording step that turns
// a journaled transaction into the open stage's record, into pending call
// evidence that waits for chain verification, or clears the pending evidence
// of an auxiliary call. It submits nothing; every change of session evidence
// is followed by a checkpoint write.
//
//   Phase6bSessionRecording recording(state);          // per workspace state
//   services.session = recording.hooks();                // the guarded action path
//   state.setVerifyAction(journalVerificationAction(recording.evidenceRecorder()));
//
// A session exists only when a stored checkpoint was restored: without one
// every gate passes and nothing is recorded.

#include "predictions/call_factory.h"
#include "predictions/lifecycle_record.h"
#include "workspace/action_path.h"
#include "workspace/journal_verification.h"
#include "workspace/workspace_state.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::workspace {

// The session evidence guards' structural equivalence: equal plain values
// (numbers by value), lists by length and index, maps by size and by every
// key of the first present in the second with an equivalent value.
bool publicEvidenceEquals(const Json& a, const Json& b);

class Phase6bSessionRecording {
public:
    static constexpr std::string_view kSessionComplete =
        "The controlled session is complete and frozen. Export it or explicitly restart before submitting another "
        "live action.";
    static constexpr std::string_view kPendingEvidence =
        "A prior controlled transaction still needs its session evidence reconciled. Use Verify in Diagnostics; do "
        "not resubmit.";
    static constexpr std::string_view kCheckpointWriting =
        "Wait for the secure session checkpoint to finish before the next controlled action.";
    static constexpr std::string_view kSessionBlocked =
        "This controlled session is blocked until its public evidence is saved successfully to secure local storage.";
    static constexpr std::string_view kNotParticipant =
        "The active account is not one of this controlled session's two approved public signers. Select Account A "
        "or Account B.";
    static constexpr std::string_view kPrerequisiteFailed =
        "This session cannot submit another live transaction because a prerequisite stage did not pass. Export or "
        "restart the session.";
    static constexpr std::string_view kSessionChanged =
        "The controlled session changed before submission. Nothing was broadcast.";
    static constexpr std::string_view kDescriptorNotSaved =
        "The controlled transaction descriptor could not be saved. Nothing was broadcast.";
    static constexpr std::string_view kNoMarketTokenId = "The controlled session has no market token ID.";
    static constexpr std::string_view kBaselineFailedPrefix = "Unable to capture pre-stake market totals: ";
    static constexpr std::string_view kEvidenceMismatch =
        "Session evidence does not match the journaled transaction. Nothing was advanced or resubmitted.";
    static constexpr std::string_view kNoHash = "The stage remains open because this uncertain submission has no hash.";
    static constexpr std::string_view kStageRefusedPrefix = "Transaction evidence could not advance the session: ";
    static constexpr std::string_view kRemainsOpen =
        "The controlled stage remains open until this transaction has a definitive dispatch and canonical "
        "post-state result. Do not resubmit; use Verify against chain from the transaction journal.";
    static constexpr std::string_view kAuxiliaryNotCleared =
        "The auxiliary transaction is terminal, but its pending descriptor could not be cleared durably. Signing "
        "remains blocked.";
    static constexpr std::string_view kDefaultConfirmation =
        "I reviewed and confirmed this single live NUV transaction.";
    static constexpr std::string_view kRecordedNotes = "Recorded from the reusable finalized transaction service.";

    // The state must outlive the object (the workspace screen owns both).
    explicit Phase6bSessionRecording(Phase6bWorkspaceScreenState& state);

    // --- the stage tables ---------------------------------------------------

    // The session's next stage; none without a session or when it has none.
    std::optional<Phase6bTestStage> openStage() const;
    // The call is listed for the stage and its ids equal the session's.
    bool callMatchesStage(Phase6bTestStage stage, const Json& arguments, std::string_view callName) const;
    // Only during settleMarket: a proposal on the session market or the
    // closing of the session prediction. Signed, but never the stage's record.
    bool callIsAllowedAuxiliaryForStage(Phase6bTestStage stage, const Json& arguments,
                                        std::string_view callName) const;
    bool intentMatchesStage(Phase6bTestStage stage, const predictions::Phase6bCallIntent& intent) const;
    bool intentAllowedDuringStage(Phase6bTestStage stage, const predictions::Phase6bCallIntent& intent) const;
    // False for an unset session value or a missing argument; otherwise the
    // argument read as an integer, compared by its decimal text.
    static bool matchesSessionArgument(const Json& arguments, std::string_view key,
                                       const std::optional<std::string>& sessionValue);
    // Account A (the first participant) for the YES stake, Account B (the
    // second) for the NO stake; none for every other stage.
    std::optional<std::string> expectedSessionSigner(Phase6bTestStage stage) const;
    // One check per prerequisite stage, decided by the session's record of
    // it; stage 1 has the one check "Controlled session active". Needs a
    // restored session.
    std::vector<Phase6bPrerequisiteCheck> sessionPrerequisiteChecks(Phase6bTestStage stage) const;

    // --- evidence ------------------------------------------------------------

    // Fills the session ids still unset from the record's events, else from
    // the arguments. A set id is never overwritten.
    void captureSessionIds(const Json& arguments, const predictions::TransactionLifecycleRecord& record);
    // Before the first session stake: the session market's totals and view,
    // then a checkpoint write. False stops the run (the message was shown).
    QCoro::Task<bool> captureSessionMarketBaseline(predictions::Phase6bCallIntent intent);
    // The recording step for a submission's final record.
    QCoro::Task<Phase6bEvidenceOutcome> recordTestTransactionStage(predictions::Phase6bCallIntent intent,
                                                                   predictions::TransactionLifecycleRecord record,
                                                                   std::optional<BigInt> feeBaseUnits);
    // The recording step: the evidence must describe the journaled record;
    // then the record becomes the open stage's record (a pass, or a failed
    // dispatch), stays pending evidence (not yet conclusive), or clears an
    // auxiliary call's pending entry (terminal). Says what it did; every
    // refusal or open end has shown its message.
    QCoro::Task<Phase6bEvidenceOutcome> recordTestTransactionEvidence(
        Json arguments, std::string callName, std::string callPath, std::optional<BigInt> feeBaseUnits,
        predictions::TransactionLifecycleRecord record, std::optional<std::string> typedConfirmation);

    // --- what the action path and Verify get --------------------------------

    // The session's gates for one run, in their order; none when all pass.
    // Also fixes the session and stage the run started with, which the
    // before-broadcast hook and the post-state requirement then use.
    std::optional<std::string> gate(const predictions::Phase6bCallIntent& intent,
                                    const wallet::WalletAccount& account);
    // "This test stage requires Account A: <address>" and so on.
    static std::string expectedSignerText(Phase6bTestStage stage, const std::string& address);
    // "The active controlled session is waiting for <title>. ..."
    static std::string outOfSequenceText(Phase6bTestStage stage);
    // "Controlled-session call evidence does not match transaction journal record <id>. Signing remains blocked."
    static std::string mismatchBlockText(const std::string& recordId);

    Phase6bSessionHooks hooks();
    Phase6bEvidenceRecorder evidenceRecorder();

private:
    QCoro::Task<> beforeBroadcast(std::shared_ptr<Phase6bTestSession> startedWith, Phase6bTestStage stage,
                                  std::string callPath, std::optional<BigInt> fee,
                                  std::optional<std::string> confirmation,
                                  predictions::TransactionLifecycleRecord record);
    QCoro::Task<> recordUncertain(predictions::Phase6bCallIntent intent, predictions::TransactionIntent transaction,
                                  BigInt fee);
    QCoro::Task<Phase6bEvidenceOutcome> clearAuxiliary(predictions::TransactionLifecycleRecord record);
    QCoro::Task<Phase6bEvidenceOutcome> recordStage(Phase6bTestStage stage, std::string callPath,
                                                    std::optional<BigInt> fee,
                                                    predictions::TransactionLifecycleRecord record,
                                                    std::optional<std::string> typedConfirmation, bool pass,
                                                    bool confirmed, bool signerMatches);
    QCoro::Task<Phase6bEvidenceOutcome> keepPending(std::string callName, std::string callPath,
                                                    std::optional<BigInt> fee,
                                                    predictions::TransactionLifecycleRecord record,
                                                    std::optional<std::string> typedConfirmation);

    Phase6bWorkspaceScreenState& state_;
    // What the run now in the guarded path started with (one run at a time).
    std::shared_ptr<Phase6bTestSession> runSession_;
    std::optional<Phase6bTestStage> runStage_;
};

}  // namespace nuv::workspace
