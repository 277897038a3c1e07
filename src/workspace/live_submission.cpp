/*
 * Holds the state of the one submission in progress and puts it into words for the screens. begin
 * resets the progress fields, the setters change them only while the submission is active, and
 * finish stores the outcome. That outcome is either held by a claim or announced as waiting; a
 * claim ends by told(), which removes the outcome, or by release(), which offers it again. view
 * builds its text afresh from these fields and the time it is given, so screens read it again on
 * changed().
 */
#include "workspace/live_submission.h"

#include "platform/iso_time.h"
#include "predictions/enum_names.h"

#include <utility>

namespace nuv::workspace {

namespace {

// The file's own short name: in a unity unit, other files' are there too.
using LiveRecordState = predictions::TransactionLifecycleState;

// "22:13:25 UTC": the time of day of the ISO-8601 text.
std::string clockText(platform::WallTime at) { return platform::formatUtcIso(at).substr(11, 8) + " UTC"; }

// finalized is not among them: the post-state check and the journal's last entry still follow, so
// the deadline keeps counting. unknownNeedsVerification is, because this run does nothing more for
// it.
bool isFinal(LiveRecordState state) {
    return state == LiveRecordState::succeeded || state == LiveRecordState::failed ||
           state == LiveRecordState::unknownNeedsVerification;
}

// Before submitting nothing can have left the device; a failed record says
// nothing either way.
bool marksHandedToNode(LiveRecordState state) {
    // The states not listed, unknownNeedsVerification among them, count as handed over. That is
    // the cautious side: a lost connection is then described as an uncertain outcome, not as a
    // submission that simply stops.
    switch (state) {
    case LiveRecordState::preparing:
    case LiveRecordState::awaitingAuthentication:
    case LiveRecordState::signing:
    case LiveRecordState::failed: return false;
    default: return true;
    }
}

std::string activityOf(Phase6bLiveSubmission::Step step, const std::optional<LiveRecordState>& state) {
    using Step = Phase6bLiveSubmission::Step;
    // The step decides alone except while following, where the record's state picks the sentence.
    switch (step) {
    case Step::secondAuthentication: return "Waiting for your second authentication.";
    case Step::runtimeRecheck: return "Re-checking the node's runtime identity before signing.";
    case Step::signing: return "Checking the chain at its latest finalized block, then signing.";
    case Step::receipt: return "Refreshing the workspace before the receipt.";
    case Step::following: break;
    }
    // Following without a journaled state reads the same as submitting.
    if (!state) return "Handing the signed transaction to the node.";
    switch (*state) {
    case LiveRecordState::submitting: return "Handing the signed transaction to the node.";
    case LiveRecordState::submitted: return "The node accepted the transaction; waiting for a block to include it.";
    case LiveRecordState::inBlock: return "Included in a block; waiting for that block to be finalized.";
    case LiveRecordState::finalized: return "Finalized; checking the chain state the transaction left.";
    default: break;
    }
    return "Writing the outcome to the journal.";
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a state without
// a text. The empty string is for values outside the enum.
std::string lifecycleStatusText(LiveRecordState state) {
    switch (state) {
    case LiveRecordState::preparing: return "Preparing";
    case LiveRecordState::awaitingAuthentication: return "Awaiting authentication";
    case LiveRecordState::signing: return "Signing";
    case LiveRecordState::submitting: return "Submitting";
    case LiveRecordState::submitted: return "Submitted";
    case LiveRecordState::inBlock: return "In block";
    case LiveRecordState::finalized: return "Finalized";
    case LiveRecordState::succeeded: return "Succeeded and finalized";
    case LiveRecordState::failed: return "Failed";
    case LiveRecordState::unknownNeedsVerification: return "Unknown \u2014 needs verification";
    }
    return {};
}

// A failed record with the note "Stake refused." gives "Live transaction <callPath>: Failed. Stake
// refused." Without a record the note stands alone after the call path, and only an unknown record
// adds the warning against resubmitting.
std::string Phase6bSubmissionOutcome::sentence() const {
    std::string text = "Live transaction " + callPath + ": ";
    if (!record) return text + note.value_or("it ended without a receipt.");
    text += lifecycleStatusText(record->state()) + ".";
    if (note) text += " " + *note;
    if (record->state() == LiveRecordState::unknownNeedsVerification) {
        text += " Do not resubmit until it is verified against the chain: use Verify in the AI Predictions "
                "Diagnostics tab.";
    }
    return text;
}

// ---------------------------------------------------------------------------
// Claims

Phase6bOutcomeClaim::Phase6bOutcomeClaim(Phase6bLiveSubmission* live, Phase6bSubmissionOutcome outcome)
    : live_(live), outcome_(std::move(outcome)) {}

// A claim dropped untold, by an early return or an exception for instance, gives the outcome back
// here.
Phase6bOutcomeClaim::~Phase6bOutcomeClaim() { release(); }

Phase6bOutcomeClaim::Phase6bOutcomeClaim(Phase6bOutcomeClaim&& other) noexcept
    : live_(std::move(other.live_)), outcome_(std::move(other.outcome_)) {
    // A moved-from optional still holds a value. Without these resets the source's destructor
    // could release an outcome that the new claim is holding.
    other.live_.clear();
    other.outcome_.reset();
}

Phase6bOutcomeClaim& Phase6bOutcomeClaim::operator=(Phase6bOutcomeClaim&& other) noexcept {
    if (this != &other) {
        // Whatever this claim held before goes back to waiting before it takes over the other one.
        release();
        live_ = std::move(other.live_);
        outcome_ = std::move(other.outcome_);
        other.live_.clear();
        other.outcome_.reset();
    }
    return *this;
}

void Phase6bOutcomeClaim::told() {
    // live_ turns null when the submission object is destroyed, so a claim may outlive it.
    // Clearing both members afterwards makes the destructor's release() do nothing.
    if (live_ && outcome_) live_->told();
    live_.clear();
    outcome_.reset();
}

void Phase6bOutcomeClaim::release() {
    if (live_ && outcome_) live_->released();
    live_.clear();
    outcome_.reset();
}

// ---------------------------------------------------------------------------
// The submission

Phase6bLiveSubmission::Phase6bLiveSubmission(QObject* parent) : QObject(parent) {}

// Nothing else resets a lost connection, the hand-over mark or an old deadline, so each submission
// has to start here or it would show those of the one before.
void Phase6bLiveSubmission::begin(std::string callPath) {
    active_ = true;
    callPath_ = std::move(callPath);
    recordState_.reset();
    step_ = Step::secondAuthentication;
    deadline_.reset();
    connection_ = Connection::fine;
    handedToNode_ = false;
    emit changed();
}

void Phase6bLiveSubmission::setStep(Step step) {
    if (!active_ || step_ == step) return;
    step_ = step;
    emit changed();
}

// Unlike setStep, this emits changed() even when the state is the same as before.
void Phase6bLiveSubmission::setRecord(const predictions::TransactionLifecycleRecord& record) {
    if (!active_) return;
    recordState_ = record.state();
    // Set but not cleared here: a record that goes from submitting to failed keeps the mark,
    // because the transaction may have left the device.
    if (marksHandedToNode(record.state())) handedToNode_ = true;
    if (record.state() == LiveRecordState::submitting) step_ = Step::following;
    emit changed();
}

// No timer runs here. The remaining time moves on only when a screen calls view again with a later
// time.
void Phase6bLiveSubmission::setDeadline(platform::WallTime deadline) {
    if (!active_) return;
    deadline_ = deadline;
    emit changed();
}

void Phase6bLiveSubmission::setConnection(Connection connection, platform::WallTime since) {
    // A repeated report keeps the first time: silent at 22:13:25 and again at 22:14:00 still shows
    // 22:13:25.
    if (!active_ || connection_ == connection) return;
    // A closed connection does not open again under the same client.
    if (connection_ == Connection::lost) return;
    connection_ = connection;
    connectionSince_ = since;
    emit changed();
}

// All fields are set before the first signal, so a slot that calls claim() during changed() or
// ended() gets nothing if the caller has claimed the outcome. The outcome is copied into outcome_
// because the returned claim needs its own.
Phase6bOutcomeClaim Phase6bLiveSubmission::finish(Phase6bSubmissionOutcome outcome, bool claim) {
    active_ = false;
    // Without a record the last journaled state stays, and view goes by the missing record
    // instead.
    if (outcome.record) recordState_ = outcome.record->state();
    step_ = Step::receipt;
    outcome_ = outcome;
    outcomeClaimed_ = claim;
    emit changed();
    emit ended();
    if (!claim) {
        emit outcomeWaiting();
        return {};
    }
    return Phase6bOutcomeClaim(this, std::move(outcome));
}

// Does nothing after finish. Listeners get ended() but no outcomeWaiting(), as there is nothing to
// tell.
void Phase6bLiveSubmission::end() {
    if (!active_) return;
    active_ = false;
    emit changed();
    emit ended();
}

// The pointer leads into outcome_ and is good only until that outcome is told or replaced.
const Phase6bSubmissionOutcome* Phase6bLiveSubmission::waitingOutcome() const {
    return outcome_ && !outcomeClaimed_ ? &*outcome_ : nullptr;
}

// outcome_ stays in place while claimed, so view goes on showing the ended submission and
// released() can offer it again.
Phase6bOutcomeClaim Phase6bLiveSubmission::claim() {
    if (!waitingOutcome()) return {};
    outcomeClaimed_ = true;
    return Phase6bOutcomeClaim(this, *outcome_);
}

void Phase6bLiveSubmission::told() {
    // Copied first, because the reset below destroys the record that holds the address.
    const std::string signer = outcome_ && outcome_->record ? outcome_->record->signer() : std::string();
    outcome_.reset();
    outcomeClaimed_ = false;
    emit changed();
    emit outcomeTold(signer);
}

void Phase6bLiveSubmission::released() {
    if (!outcome_ || !outcomeClaimed_) return;
    outcomeClaimed_ = false;
    emit outcomeWaiting();
}

Phase6bLiveSubmissionView Phase6bLiveSubmission::view(platform::WallTime now) const {
    Phase6bLiveSubmissionView v;
    if (!inView()) return v;
    // Past the inView test, a submission that is not active must have an outcome, which is what
    // allows the plain outcome_-> reads below.
    const bool ended = !active_;
    // Can be true while still active: the record has reached its last state but finish has not
    // been called yet.
    const bool final = ended || (recordState_ && isFinal(*recordState_));
    v.record = "Journal record: " +
               (recordState_ ? std::string(predictions::enumName(*recordState_)) : std::string("not written yet"));
    // Once ended without a record, the title says so even if recordState_ still holds an earlier
    // journaled state.
    if (!final) {
        v.title = "Submitting " + callPath_;
    } else if (recordState_ && (!ended || outcome_->record)) {
        v.title = callPath_ + ": " + lifecycleStatusText(*recordState_);
    } else {
        v.title = callPath_ + ": ended without a receipt";
    }
    v.activity = ended && !outcome_->record ? std::string("Refreshing the workspace before saying how it ended.")
                                            : activityOf(step_, recordState_);
    // The deadline counts only while the outcome is open.
    if (deadline_ && !final) {
        v.timeLeft = now < *deadline_ ? "Time left before the deadline: " + durationText(*deadline_ - now) + "."
                                      : std::string("The deadline has passed; the record is being settled.");
    }
    // Connection warnings are for a running submission only; an ended one is told by its outcome.
    if (ended) return v;
    const std::string since = clockText(connectionSince_);
    // A sentence tail that starts with a space; both users put it directly after a comma.
    const std::string settle =
        " the record stays unknownNeedsVerification, and Verify in the Diagnostics tab settles it against the "
        "chain. Do not resubmit.";
    switch (connection_) {
    case Connection::fine: break;
    case Connection::lost: {
        // The mark decides here, not the present state, since a failed record alone does not show
        // whether the transaction went out.
        if (!handedToNode_) {
            v.warning = "The connection to the node was lost at " + since +
                        ", before the transaction was handed to it. The submission stops.";
            break;
        }
        // What settles the record: the runner at once while it still waits
        // for the node's answer to the hand-over (the record is submitting;
        // that request fails with the connection), the deadline once the
        // watch is open (the runner does not listen for its end).
        std::string next;
        if (recordState_ == LiveRecordState::unknownNeedsVerification) {
            next = "The record is unknownNeedsVerification: Verify in the Diagnostics tab settles it against the "
                   "chain. Do not resubmit.";
        } else if (recordState_ == LiveRecordState::submitting) {
            next = "The node's answer to the hand-over never came, so the record is made unknownNeedsVerification "
                   "now, and Verify in the Diagnostics tab settles it against the chain. Do not resubmit.";
        } else {
            next = "The watch cannot report it any more: once the deadline passes," + settle;
        }
        v.warning = "The connection to the node was lost at " + since +
                    ", after the transaction was handed to it: its outcome is uncertain. " + next;
        break;
    }
    case Connection::silent:
        v.warning = handedToNode_ ? "The node has not answered since " + since +
                                        ". If it reports no outcome before the deadline," + settle
                                  : "The node has not answered since " + since +
                                        ". Nothing has been handed to it yet; the submission stops if it stays "
                                        "silent.";
        break;
    }
    return v;
}

std::string durationText(std::chrono::microseconds left) {
    // Rounded up before the split, so 59.2 s becomes 60 and reads "1 min 0 s", and 176.3 s becomes
    // 177 and reads "2 min 57 s". Time that is left never shows as "0 s".
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    if (seconds < 60) return std::to_string(seconds) + " s";
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

}  // namespace nuv::workspace
