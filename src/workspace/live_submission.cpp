#include "workspace/live_submission.h"

#include "platform/iso_time.h"
#include "predictions/enum_names.h"

#include <utility>

namespace nuv::workspace {

using S = predictions::TransactionLifecycleState;

namespace {

// "22:13:25 UTC": the time of day of the ISO-8601 text.
std::string clockText(platform::WallTime at) { return platform::formatUtcIso(at).substr(11, 8) + " UTC"; }

std::string activityOf(Phase6bLiveSubmission::Step step, const std::optional<S>& state) {
    using Step = Phase6bLiveSubmission::Step;
    switch (step) {
    case Step::secondAuthentication: return "Waiting for your second authentication.";
    case Step::runtimeRecheck: return "Re-checking the node's runtime identity before signing.";
    case Step::signing: return "Checking the chain at its latest finalized block, then signing.";
    case Step::receipt: return "Refreshing the workspace before the receipt.";
    case Step::following: break;
    }
    if (!state) return "Handing the signed transaction to the node.";
    switch (*state) {
    case S::submitting: return "Handing the signed transaction to the node.";
    case S::submitted: return "The node accepted the transaction; waiting for a block to include it.";
    case S::inBlock: return "Included in a block; waiting for that block to be finalized.";
    case S::finalized: return "Finalized; checking the chain state the transaction left.";
    default: break;
    }
    return "Writing the outcome to the journal.";
}

}  // namespace

Phase6bLiveSubmission::Phase6bLiveSubmission(QObject* parent) : QObject(parent) {}

bool Phase6bLiveSubmission::handedToNode() const {
    if (!recordState_) return false;
    switch (*recordState_) {
    case S::preparing:
    case S::awaitingAuthentication:
    case S::signing: return false;
    case S::failed: return deadline_.has_value();
    default: return true;
    }
}

void Phase6bLiveSubmission::begin(std::string callPath) {
    active_ = true;
    callPath_ = std::move(callPath);
    recordState_.reset();
    step_ = Step::secondAuthentication;
    deadline_.reset();
    connection_ = Connection::fine;
    emit changed();
}

void Phase6bLiveSubmission::setStep(Step step) {
    if (!active_ || step_ == step) return;
    step_ = step;
    emit changed();
}

void Phase6bLiveSubmission::setRecord(const predictions::TransactionLifecycleRecord& record) {
    if (!active_) return;
    recordState_ = record.state();
    if (record.state() == S::submitting) step_ = Step::following;
    emit changed();
}

void Phase6bLiveSubmission::setDeadline(platform::WallTime deadline) {
    if (!active_) return;
    deadline_ = deadline;
    emit changed();
}

void Phase6bLiveSubmission::setConnection(Connection connection, platform::WallTime since) {
    if (!active_ || connection_ == connection) return;
    // A closed connection does not open again under the same client.
    if (connection_ == Connection::lost) return;
    connection_ = connection;
    connectionSince_ = since;
    emit changed();
}

void Phase6bLiveSubmission::end() {
    if (!active_) return;
    active_ = false;
    emit changed();
    emit ended();
}

Phase6bLiveSubmissionView Phase6bLiveSubmission::view(platform::WallTime now) const {
    Phase6bLiveSubmissionView v;
    if (!active_) return v;
    v.title = "Submitting " + callPath_;
    v.record = "Journal record: " +
               (recordState_ ? std::string(predictions::enumName(*recordState_)) : std::string("not written yet"));
    v.activity = activityOf(step_, recordState_);
    if (deadline_) {
        v.timeLeft = now < *deadline_ ? "Time left before the deadline: " + durationText(*deadline_ - now) + "."
                                      : std::string("The deadline has passed; the record is being settled.");
    }
    const std::string since = clockText(connectionSince_);
    const std::string settle =
        " the record stays unknownNeedsVerification, and Verify in the Diagnostics tab settles it against the "
        "chain. Do not resubmit.";
    switch (connection_) {
    case Connection::fine: break;
    case Connection::lost:
        v.warning = handedToNode() ? "The connection to the node was lost at " + since +
                                         ". The watch cannot report the outcome any more: once the deadline passes," +
                                         settle
                                   : "The connection to the node was lost at " + since +
                                         ", before the transaction was handed to it. The submission stops.";
        break;
    case Connection::silent:
        v.warning = handedToNode() ? "The node has not answered since " + since +
                                         ". If it reports no outcome before the deadline," + settle
                                   : "The node has not answered since " + since +
                                         ". Nothing has been handed to it yet; the submission stops if it stays "
                                         "silent.";
        break;
    }
    return v;
}

std::string durationText(std::chrono::microseconds left) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    if (seconds < 60) return std::to_string(seconds) + " s";
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

}  // namespace nuv::workspace
