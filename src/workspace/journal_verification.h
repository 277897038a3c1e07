#pragma once
// What the Diagnostics tab's Verify runs for one journal record. A record
// that already reached succeeded or failed and still has pending session
// evidence is applied to the controlled session without asking the node;
// any other is settled by the runner's chain recovery with the post-state
// verifier (the record's own call and arguments), and then the workspace
// refreshes and says what came out. One verification, review or submission
// at a time (the workspace's action flag); nothing here ever fails to its
// caller: every failure ends in one message that says not to resubmit.
//
//   Phase6bJournalVerification verification(services, host);
//   co_await verification.verify(record);
//
// The session side (recording evidence) is the workspace's: it comes in as a
// callback that reports what it did, so that the success sentence is shown
// only when the evidence was really recorded or cleared.

#include "platform/clock.h"
#include "platform/secure_store.h"
#include "predictions/engine_state.h"
#include "predictions/lifecycle_policies.h"
#include "predictions/lifecycle_record.h"
#include "workspace/checkpoint.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv {
class Nuv;
}
namespace nuv::rpc {
class RpcClient;
}

namespace nuv::workspace {

// How recording a record's session evidence ended.
enum class Phase6bEvidenceOutcome {
    none,         // no session, no open stage, or a call of no concern to it: nothing done, nothing shown
    recorded,     // the open stage's record was made
    cleared,      // an auxiliary call's pending entry was removed
    keptPending,  // still not conclusive: stored again (the recorder said so)
    refused,      // evidence and record disagree, no hash, stage refused, write failed (the recorder said why)
};

// Records the pending evidence against the record as it now stands.
using Phase6bEvidenceRecorder = std::function<QCoro::Task<Phase6bEvidenceOutcome>(
    const Phase6bPendingCallEvidence& evidence, const predictions::TransactionLifecycleRecord& record)>;

// Records nothing: Phase6bEvidenceOutcome::none.
Phase6bEvidenceRecorder recordNoEvidence();

using Phase6bRecordVerifierFactory = std::function<predictions::PostStateVerifier(std::shared_ptr<const Nuv> api)>;

// What a verification needs of the workspace that runs it.
class Phase6bVerificationHost {
public:
    virtual ~Phase6bVerificationHost() = default;
    // Says, after each wait, whether the workspace's screen is still shown;
    // while it says so the host may be used.
    virtual std::function<bool()> hold() = 0;
    // The flag that admits one review, submission or verification.
    virtual bool actionInProgress() const = 0;
    virtual void setActionInProgress(bool inProgress) = 0;
    // The session evidence still waiting for this record's outcome.
    virtual std::optional<Phase6bPendingCallEvidence> pendingEvidence(std::string_view recordId) const = 0;
    // A checkpoint write is in flight or the session is blocked.
    virtual bool sessionCheckpointUnsettled() const = 0;
    // The workspace refresh (catches its own failures).
    virtual QCoro::Task<> refresh() = 0;
    virtual void showMessage(const std::string& text) = 0;
};

// The shared objects a verification works with; all outlive it.
struct Phase6bVerificationServices {
    platform::SecureStore& store;
    platform::Clock& clock;
    predictions::EngineState& engine;
    // The present connection, looked up when the verification needs it
    // (either may be null).
    std::function<std::shared_ptr<rpc::RpcClient>()> client;
    std::function<std::shared_ptr<const Nuv>()> api;
    // The workspace's session recording (records nothing when not given).
    Phase6bEvidenceRecorder recordEvidence = recordNoEvidence();
    // The post-state check chain recovery runs, over the connection's API
    // root; when empty, the workspace's verifier with the record's own call
    // and arguments (tests give a scripted one).
    Phase6bRecordVerifierFactory postState{};
};

class Phase6bJournalVerification {
public:
    static constexpr std::string_view kResolveCheckpoint =
        "Resolve the secure session checkpoint before reconciling this controlled-session transaction.";
    static constexpr std::string_view kTerminalApplied =
        "The durable terminal journal record was applied to the controlled session without resubmitting.";
    static constexpr std::string_view kInconclusive = "Verification is inconclusive. Do not resubmit.";

    // The host must outlive the object; a running verification uses it only
    // while its hold says the screen is shown.
    Phase6bJournalVerification(Phase6bVerificationServices services, Phase6bVerificationHost& host);

    // Nothing while another action runs; otherwise sets the action flag for
    // the whole run and clears it at the end (while the screen is shown).
    QCoro::Task<> verify(predictions::TransactionLifecycleRecord record);

    // "Chain verification result: notFound." / the inconclusive sentence.
    static std::string resultSentence(predictions::ChainVerificationStatus status);
    // "Chain verification failed: <text>. Do not resubmit."
    static std::string failureSentence(const std::exception& error);

private:
    Phase6bVerificationServices services_;
    Phase6bVerificationHost& host_;
};

}  // namespace nuv::workspace
