/*
 * Keeps one controlled test session as a run of stage records that grows in table order.
 * recordStage accepts just the stage that nextStage derives from the number of records, and finish
 * closes the session once the run is complete; both make their checks before they change anything.
 * toJson writes the session with its derived overall result. fromJson rebuilds it by replaying the
 * stored stages through the same two methods, so stored data meets the same rules as live data.
 */
#include "workspace/test_session.h"

#include "base/keyed_hash.h"
#include "workspace/strict_json.h"

#include <algorithm>
#include <unordered_set>

namespace nuv::workspace {

using namespace detail;

namespace {

// Keeps the first appearance of an address, in the given order: A, B, A gives A, B. Duplicates are
// judged on the text requireReportText returns and are dropped silently; an empty list throws.
std::vector<std::string> uniqueParticipants(const std::vector<std::string>& addresses) {
    std::vector<std::string> out;
    // A restored session may name many: each seen one found at once.
    std::unordered_set<std::string, KeyedTextHash, std::equal_to<>> seen;
    for (const auto& address : addresses) {
        auto trimmed = requireReportText(address, "participatingPublicAddresses");
        if (seen.insert(trimmed).second) out.push_back(std::move(trimmed));
    }
    if (out.empty()) throw ArgumentError("At least one participating public address is required.");
    return out;
}

}  // namespace

Phase6bTestSession::Phase6bTestSession(Args args)
    : id_(requireReportText(args.sessionId, "sessionId")),
      startedAt_(args.startedAt),
      participants_(uniqueParticipants(args.participatingPublicAddresses)) {}

// Records fill the stage table from its start, so their count is the index of the next stage: with
// three records it is stages().at(3), the fourth. The guard comes first because a complete session
// has no entry left to index.
std::optional<Phase6bTestStage> Phase6bTestSession::nextStage() const {
    if (isFinished() || isComplete()) return std::nullopt;
    return Phase6bTestLifecycle::stages().at(records_.size()).stage;
}

void Phase6bTestSession::recordStage(Phase6bStageRecord record) {
    if (isFinished()) throw StateError("A finished test session cannot be changed.");
    const auto next = nextStage();
    if (!next || *next != record.stage()) {
        throw StateError("Expected stage " + std::string(next ? name(*next) : "none") + ", got " +
                         std::string(name(record.stage())) + ".");
    }
    // A record without a signer passes here; a signer must equal a stored participant exactly.
    const auto& signer = record.publicSigner();
    if (signer && std::find(participants_.begin(), participants_.end(), *signer) == participants_.end()) {
        throw ArgumentError("The selected signer must be a participating public address.");
    }
    // A prerequisite is met by an earlier record of that stage with the result pass. A BLOCKED
    // stage therefore forces BLOCKED on the stages that depend on it, while BLOCKED itself is
    // accepted whether or not the prerequisites passed.
    for (auto prerequisite : record.definition().prerequisites) {
        const bool passed = std::any_of(records_.begin(), records_.end(), [&](const Phase6bStageRecord& r) {
            return r.stage() == prerequisite && r.result() == Phase6bTestOutcome::pass;
        });
        if (!passed && record.result() != Phase6bTestOutcome::blocked) {
            throw StateError("A stage with unmet lifecycle prerequisites must be BLOCKED.");
        }
    }
    records_.push_back(std::move(record));
}

void Phase6bTestSession::finish(SessionTime endedAt) {
    if (isFinished()) throw StateError("The test session is already finished.");
    // An end equal to the start is accepted.
    if (endedAt < startedAt_) throw ArgumentError("endedAt", "Must not be before startedAt", utcIsoText(endedAt));
    if (!isComplete()) throw StateError("A test session can finish only after all lifecycle stages are recorded.");
    endedAt_ = endedAt;
}

Json Phase6bTestSession::toJson() const {
    Json addresses = Json::array();
    for (const auto& a : participants_) addresses.push_back(a);
    Json stages = Json::array();
    for (const auto& r : records_) stages.push_back(r.toJson());
    Json out = Json::object();
    out["testSessionId"] = id_;
    out["startedAt"] = utcIsoText(startedAt_);
    out["endedAt"] = endedAt_ ? Json(utcIsoText(*endedAt_)) : Json();
    out["participatingPublicAddresses"] = std::move(addresses);
    // This value and the next are constants rather than session state; fromJson refuses a stored
    // session in which either differs.
    out["batchAutomationAllowed"] = false;
    out["maximumTransactionsPerConfirmation"] = 1;
    out["stages"] = std::move(stages);
    out["overallResult"] = std::string(label(overallOutcome()));
    return out;
}

Phase6bTestSession Phase6bTestSession::fromJson(const Json& value) {
    const Json& map = strictMap(value, "test session",
                               {"testSessionId", "startedAt", "endedAt", "participatingPublicAddresses",
                                "batchAutomationAllowed", "maximumTransactionsPerConfirmation", "stages",
                                "overallResult"});
    if (requiredBool(map, "batchAutomationAllowed") || requiredInt(map, "maximumTransactionsPerConfirmation") != 1) {
        throw FormatError("Persisted session safety policy does not match this wallet build.");
    }
    auto id = requiredString(map, "testSessionId");
    const auto startedAt = requiredDateTime(map, "startedAt");
    auto participants = stringList(map.at("participatingPublicAddresses"), "participatingPublicAddresses");
    Phase6bTestSession session({.participatingPublicAddresses = std::move(participants),
                                .sessionId = std::move(id),
                                .startedAt = startedAt});
    // The end is applied after the stages because finish needs the full set: a stored endedAt with
    // fourteen of the fifteen stages throws StateError.
    for (const auto& element : objectList(map.at("stages"), "stages")) {
        session.recordStage(Phase6bStageRecord::fromJson(element));
    }
    if (const auto endedAt = nullableDateTime(map, "endedAt")) session.finish(*endedAt);
    // The stored result is not adopted, just compared with the one aggregated from the replayed
    // records.
    if (requiredString(map, "overallResult") != label(session.overallOutcome())) {
        throw FormatError("Persisted overall result does not match its stage records.");
    }
    return session;
}

}  // namespace nuv::workspace
