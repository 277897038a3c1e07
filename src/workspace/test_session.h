#pragma once

// The controlled live test in progress: its participants, start, the stage
// records gathered so far (strictly in table order, one per stage) and, once
// all fifteen are recorded, its end. Changed only through recordStage and
// finish; every failure leaves it as it was.

#include "workspace/stage_record.h"

#include <optional>
#include <string>
#include <vector>

namespace nuv::workspace {

class Phase6bTestSession {
public:
    struct Args {
        std::vector<std::string> participatingPublicAddresses;
        std::string sessionId;
        SessionTime startedAt;
    };
    explicit Phase6bTestSession(Args args);

    const std::string& testSessionId() const { return id_; }
    SessionTime startedAt() const { return startedAt_; }
    const std::optional<SessionTime>& endedAt() const { return endedAt_; }
    const std::vector<std::string>& participatingPublicAddresses() const { return participants_; }
    // In stage-table order.
    const std::vector<Phase6bStageRecord>& records() const { return records_; }

    bool isFinished() const { return endedAt_.has_value(); }
    bool isComplete() const { return records_.size() == Phase6bTestLifecycle::stageCount; }
    // The first stage without a record; none when finished or complete.
    std::optional<Phase6bTestStage> nextStage() const;
    Phase6bTestOutcome overallOutcome() const { return aggregatePhase6bTestOutcome(records_); }

    void recordStage(Phase6bStageRecord record);
    void finish(SessionTime endedAt);

    Json toJson() const;
    static Phase6bTestSession fromJson(const Json& value);

private:
    std::string id_;
    SessionTime startedAt_;
    std::vector<std::string> participants_;
    std::vector<Phase6bStageRecord> records_;
    std::optional<SessionTime> endedAt_;
};

}  // namespace nuv::workspace
