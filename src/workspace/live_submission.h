#pragma once
// The live submission of this process as its user follows it: the call, the
// state its journal record is in, what it waits for now, the deadline once it
// was handed to the node, and whether the node connection failed meanwhile.
// The guarded action path writes it from the second authentication to the
// receipt, shown or not; every workspace screen shows it (one opened again
// while the submission runs too) and refreshes when it ends.
//
//   Phase6bLiveSubmission& live = ...;          // one per program
//   live.begin("AiPredictions.stake_on_prediction_outcome_side");
//   live.setRecord(record);                     // each journaled record
//   live.setStep(Phase6bLiveSubmission::Step::signing);
//   live.setConnection(Phase6bLiveSubmission::Connection::lost, clock.now());
//   live.end();
//   Phase6bLiveSubmissionView shown = live.view(clock.now());

#include "platform/clock.h"
#include "predictions/lifecycle_record.h"

#include <QObject>

#include <optional>
#include <string>

namespace nuv::workspace {

// What a screen shows of the live submission at one moment.
struct Phase6bLiveSubmissionView {
    std::string title;     // "Submitting AiPredictions.<call>"
    std::string record;    // "Journal record: <state>"
    std::string activity;  // what it waits for
    std::string timeLeft;  // once handed to the node; empty before
    std::string warning;   // the connection's failure and what follows from it; empty while it answers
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

    bool active() const { return active_; }
    const std::string& callPath() const { return callPath_; }
    const std::optional<predictions::TransactionLifecycleState>& recordState() const { return recordState_; }
    Step step() const { return step_; }
    const std::optional<platform::WallTime>& deadline() const { return deadline_; }
    Connection connection() const { return connection_; }
    // The record reached submitting: bytes may have reached the node.
    bool handedToNode() const;

    // A new submission (the previous one, if any, has ended).
    void begin(std::string callPath);
    void setStep(Step step);
    void setRecord(const predictions::TransactionLifecycleRecord& record);
    void setDeadline(platform::WallTime deadline);
    void setConnection(Connection connection, platform::WallTime since);
    void end();

    Phase6bLiveSubmissionView view(platform::WallTime now) const;

signals:
    void changed();
    void ended();

private:
    bool active_ = false;
    std::string callPath_;
    std::optional<predictions::TransactionLifecycleState> recordState_;
    Step step_ = Step::secondAuthentication;
    std::optional<platform::WallTime> deadline_;
    Connection connection_ = Connection::fine;
    platform::WallTime connectionSince_{};
};

// "2 min 57 s", "45 s": whole seconds, rounded up.
std::string durationText(std::chrono::microseconds left);

}  // namespace nuv::workspace
