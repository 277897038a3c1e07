#pragma once
// The live submission of this process as its user follows it: the call, the
// state its journal record is in, what it waits for now, the deadline once it
// was handed to the node, and whether the node connection failed meanwhile;
// then, once the runner let go of it, its outcome until that was told. The
// guarded action path writes it from the second authentication to the
// receipt, shown or not; every workspace screen shows it (one opened again
// while the submission runs too) and refreshes when it ends.
//
//   Phase6bLiveSubmission& live = ...;          // one per program
//   live.begin("AiPredictions.stake_on_prediction_outcome_side");
//   live.setRecord(record);                     // each journaled record
//   live.setStep(Phase6bLiveSubmission::Step::signing);
//   live.setConnection(Phase6bLiveSubmission::Connection::lost, clock.now());
//   Phase6bOutcomeClaim claim = live.finish(outcome, screenShown);
//   ... claim.told();                           // its receipt opened, or its message shown
//   Phase6bLiveSubmissionView shown = live.view(clock.now());
//
// Every outcome is told once: by the screen that ran the submission when it
// is still shown (it claims the outcome as it finishes), else by the next
// screen the user sees (SubmissionOutcomeTeller in the user interface), whether
// that screen was left, opened again or locked in between.

#include "platform/clock.h"
#include "predictions/lifecycle_record.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

namespace nuv::workspace {

// What a screen shows of the live submission at one moment.
struct Phase6bLiveSubmissionView {
    std::string title;     // "Submitting AiPredictions.<call>", then the outcome
    std::string record;    // "Journal record: <state>"
    std::string activity;  // what it waits for
    std::string timeLeft;  // once handed to the node and until its outcome; empty otherwise
    std::string warning;   // the connection's failure and what follows from it; empty while it answers
};

// How one submission ended, for whoever tells it.
struct Phase6bSubmissionOutcome {
    std::string callPath;
    // The final record when the runner returned one: its receipt tells it.
    std::optional<predictions::TransactionLifecycleRecord> record;
    // With a record: why it ended where it cannot say so itself (shown on the
    // receipt). Without one: the failure's one message.
    std::optional<std::string> note;

    // The message that tells it where no receipt opens: the call and how it
    // ended ("Live transaction AiPredictions.<call>: Succeeded and finalized.").
    std::string sentence() const;
};

class Phase6bLiveSubmission;

// One teller's hold on a finished submission's outcome: while it lives no
// other teller takes the outcome; told() ends it for good, and dropping it
// untold hands the outcome to the next screen the user sees.
class Phase6bOutcomeClaim {
public:
    Phase6bOutcomeClaim() = default;
    ~Phase6bOutcomeClaim();
    Phase6bOutcomeClaim(Phase6bOutcomeClaim&& other) noexcept;
    Phase6bOutcomeClaim& operator=(Phase6bOutcomeClaim&& other) noexcept;
    Phase6bOutcomeClaim(const Phase6bOutcomeClaim&) = delete;
    Phase6bOutcomeClaim& operator=(const Phase6bOutcomeClaim&) = delete;

    explicit operator bool() const { return outcome_.has_value(); }
    const Phase6bSubmissionOutcome& outcome() const { return *outcome_; }
    // The user has been told (the receipt opened, the message shown).
    void told();

private:
    friend class Phase6bLiveSubmission;
    Phase6bOutcomeClaim(Phase6bLiveSubmission* live, Phase6bSubmissionOutcome outcome);
    void release();
    QPointer<Phase6bLiveSubmission> live_;
    std::optional<Phase6bSubmissionOutcome> outcome_;
};

class Phase6bLiveSubmission : public QObject {
    Q_OBJECT
public:
    // What the submission waits for; the record's state refines it.
    enum class Step { secondAuthentication, runtimeRecheck, signing, following, receipt };
    // fine; lost: the connection closed; silent: open, but the node answers
    // no health check in time.
    enum class Connection { fine, lost, silent };

    explicit Phase6bLiveSubmission(QObject* parent = nullptr);

    // The runner has the submission (from begin to finish).
    bool active() const { return active_; }
    // Something to show: a submission that runs, or one whose outcome has
    // not been told yet.
    bool inView() const { return active_ || outcome_.has_value(); }
    const std::string& callPath() const { return callPath_; }
    const std::optional<predictions::TransactionLifecycleState>& recordState() const { return recordState_; }
    Step step() const { return step_; }
    const std::optional<platform::WallTime>& deadline() const { return deadline_; }
    Connection connection() const { return connection_; }
    // The record reached submitting: bytes may have reached the node. Kept
    // until the next begin, also when the record then failed.
    bool handedToNode() const { return handedToNode_; }

    // A new submission (the previous one, if any, has ended).
    void begin(std::string callPath);
    void setStep(Step step);
    void setRecord(const predictions::TransactionLifecycleRecord& record);
    void setDeadline(platform::WallTime deadline);
    void setConnection(Connection connection, platform::WallTime since);
    // The runner let go: the submission has this outcome. With `claim` the
    // caller tells it (through the claim returned); otherwise it waits for
    // the next screen the user sees.
    Phase6bOutcomeClaim finish(Phase6bSubmissionOutcome outcome, bool claim);
    // Ends a submission without an outcome to tell (its run was torn down
    // with the program).
    void end();

    // The outcome no teller holds, if any.
    const Phase6bSubmissionOutcome* waitingOutcome() const;
    // Takes the waiting outcome for telling; an empty claim when none waits.
    Phase6bOutcomeClaim claim();

    Phase6bLiveSubmissionView view(platform::WallTime now) const;

signals:
    void changed();
    // The runner let go of the submission.
    void ended();
    // An outcome waits for a teller.
    void outcomeWaiting();
    // An outcome was told (its receipt opened, or its message shown), on
    // whichever screen: the signer's balance has moved. The signer's address,
    // empty when no record names it.
    void outcomeTold(const std::string& signer);

private:
    friend class Phase6bOutcomeClaim;
    void told();
    void released();

    bool active_ = false;
    std::string callPath_;
    std::optional<predictions::TransactionLifecycleState> recordState_;
    Step step_ = Step::secondAuthentication;
    std::optional<platform::WallTime> deadline_;
    Connection connection_ = Connection::fine;
    platform::WallTime connectionSince_{};
    bool handedToNode_ = false;
    std::optional<Phase6bSubmissionOutcome> outcome_;
    bool outcomeClaimed_ = false;
};

// The receipt's status text of a lifecycle state ("Succeeded and finalized",
// "Unknown — needs verification", ...).
std::string lifecycleStatusText(predictions::TransactionLifecycleState state);

// "2 min 57 s", "45 s": whole seconds, rounded up.
std::string durationText(std::chrono::microseconds left);

}  // namespace nuv::workspace
