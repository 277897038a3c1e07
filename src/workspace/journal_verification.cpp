/*
 * Settles one journal record and turns the result into at most one message for the user. verify
 * hands its own copies to verifyRecord, which checks whether a run may start, sets the host's
 * action flag and passes any exception text on as a message. settle takes one of two paths: a
 * terminal record with pending evidence is recorded straight away, and any other goes through the
 * runner's chain recovery first. Both paths refresh the workspace after recording. After each wait
 * the host is used again only if shown() still answers true.
 */
#include "workspace/journal_verification.h"

#include "base/errors.h"
#include "predictions/journal.h"
#include "predictions/runner.h"
#include "workspace/post_state.h"

namespace nuv::workspace {

using namespace predictions;

namespace {

// Lives in verifyRecord's coroutine frame. settle may keep a reference to it across its waits
// because verifyRecord awaits settle before the frame ends.
struct VerifyRun {
    Phase6bVerificationServices services;
    Phase6bVerificationHost& host;
    std::function<bool()> shown;
};

// The message to show at the end, or none (nothing to say, or the screen is gone).
QCoro::Task<std::optional<std::string>> settle(VerifyRun& run, TransactionLifecycleRecord record,
                                               std::optional<Phase6bPendingCallEvidence> evidence) {
    // Both conditions are needed: a terminal record without pending evidence has nothing to apply,
    // so it still goes to the chain below.
    if (evidence && !record.protectsAgainstDuplicate()) {
        // Already terminal: the chain has nothing more to say about it.
        auto recording = run.services.recordEvidence(*evidence, record);
        const Phase6bEvidenceOutcome outcome = co_await std::move(recording);
        // The screen may have gone during the wait and the host with it, so this test must come
        // before the next host call. An empty result then means silence.
        if (!run.shown()) co_return std::nullopt;
        auto refreshing = run.host.refresh();
        co_await std::move(refreshing);
        if (!run.shown()) co_return std::nullopt;
        // Anything else said its own words (or had nothing to apply).
        if (outcome != Phase6bEvidenceOutcome::recorded && outcome != Phase6bEvidenceOutcome::cleared) {
            co_return std::nullopt;
        }
        co_return std::string(Phase6bJournalVerification::kTerminalApplied);
    }

    // Looked up once for this run; the shared pointers keep both objects alive through the waits
    // below, even if the workspace connects anew. If either is null, the throw becomes the failure
    // message in verifyRecord.
    std::shared_ptr<rpc::RpcClient> client = run.services.client();
    std::shared_ptr<const Nuv> api = run.services.api();
    if (!client || !api) throw StateError(std::string(Phase6bPostStateVerifier::kNotConnected));
    Phase6bTransactionRunner runner(client, api, Phase6bTransactionJournal(run.services.store, run.services.engine),
                                    run.services.engine, run.services.clock);
    const PostStateVerifier verifier = run.services.postState
                                           ? run.services.postState(api)
                                           : Phase6bPostStateVerifier(api, run.services.clock).forRecords();
    auto recovering = runner.verifyUnknown(record, verifier);
    const ChainVerificationResult result = co_await std::move(recovering);
    if (!run.shown()) co_return std::nullopt;

    Phase6bEvidenceOutcome outcome = Phase6bEvidenceOutcome::none;
    // Read again, because the evidence passed in dates from before the chain query and may have
    // been settled or replaced since.
    evidence = run.host.pendingEvidence(record.id());
    // Without evidence or a returned record the outcome stays none, and the chain's status is
    // still shown at the end.
    if (evidence && result.record) {
        auto recording = run.services.recordEvidence(*evidence, *result.record);
        outcome = co_await std::move(recording);
        if (!run.shown()) co_return std::nullopt;
    }
    auto refreshing = run.host.refresh();
    co_await std::move(refreshing);
    if (!run.shown()) co_return std::nullopt;
    // A refusal's own message stays.
    if (outcome == Phase6bEvidenceOutcome::refused) co_return std::nullopt;
    co_return Phase6bJournalVerification::resultSentence(result.status);
}

QCoro::Task<> verifyRecord(Phase6bVerificationServices services, Phase6bVerificationHost& host,
                           TransactionLifecycleRecord record) {
    if (host.actionInProgress()) co_return;
    std::optional<Phase6bPendingCallEvidence> evidence = host.pendingEvidence(record.id());
    // Only evidence touches the session, so a record without any is verified even while the
    // checkpoint is unsettled. The flag is not set yet, so returning here leaves nothing to clear.
    if (evidence && host.sessionCheckpointUnsettled()) {
        host.showMessage(std::string(Phase6bJournalVerification::kResolveCheckpoint));
        co_return;
    }
    VerifyRun run{std::move(services), host, host.hold()};
    // No wait lies between the actionInProgress test and this line, so a second call on the same
    // thread cannot slip in between.
    host.setActionInProgress(true);
    std::optional<std::string> message;
    try {
        auto settling = settle(run, std::move(record), std::move(evidence));
        message = co_await std::move(settling);
    } catch (const std::exception& e) {
        message = Phase6bJournalVerification::failureSentence(e);
    }
    // With the screen gone the flag is left alone too, since clearing it would use the host.
    // Otherwise success and failure both reach the clearing below.
    if (!run.shown()) co_return;
    if (message) host.showMessage(*message);
    host.setActionInProgress(false);
}

}  // namespace

// With this recorder the terminal path ends without a message, while the chain path still shows
// its status.
Phase6bEvidenceRecorder recordNoEvidence() {
    return [](const Phase6bPendingCallEvidence&,
              const TransactionLifecycleRecord&) -> QCoro::Task<Phase6bEvidenceOutcome> {
        co_return Phase6bEvidenceOutcome::none;
    };
}

Phase6bJournalVerification::Phase6bJournalVerification(Phase6bVerificationServices services,
                                                       Phase6bVerificationHost& host)
    : services_(std::move(services)), host_(host) {}

QCoro::Task<> Phase6bJournalVerification::verify(TransactionLifecycleRecord record) {
    // The run keeps its own copies: this object may go with the screen.
    auto running = verifyRecord(services_, host_, std::move(record));
    co_await std::move(running);
}

std::string Phase6bJournalVerification::resultSentence(ChainVerificationStatus status) {
    if (status == ChainVerificationStatus::inconclusive) return std::string(kInconclusive);
    return "Chain verification result: " + std::string(enumName(status)) + ".";
}

std::string Phase6bJournalVerification::failureSentence(const std::exception& error) {
    // "Node closed." loses its stop and gives "Chain verification failed: Node closed. Do not
    // resubmit." The empty test matters because back() on an empty string is undefined.
    std::string text = errorText(error);
    // Most failures end their sentence already; one full stop is enough.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return "Chain verification failed: " + text + ". Do not resubmit.";
}

}  // namespace nuv::workspace
