#pragma once

// The one durable record of a controlled test session between runs: the
// session, the participants' balances, the session's ids, market evidence,
// pending live calls and, once finished, the completed report. Every cross-field
// rule is checked whenever one is built, from live state or from stored text,
// and its text holds public data only, at most 1,048,576 bytes of UTF-8.

#include "workspace/market_evidence.h"
#include "workspace/test_session.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::workspace {

// A live session call whose outcome is not yet definitive.
class Phase6bPendingCallEvidence {
public:
    struct Args {
        EvidenceValue::Map arguments{};
        std::string callName;
        std::string callPath;
        std::optional<BigInt> feeBaseUnits{};
        std::string recordId;
        std::optional<std::string> typedConfirmation{};
    };
    explicit Phase6bPendingCallEvidence(Args args);

    const std::string& recordId() const { return recordId_; }
    const std::string& callName() const { return callName_; }
    const std::string& callPath() const { return callPath_; }
    // Public JSON, in the given key order.
    const Json& arguments() const { return arguments_; }
    const std::optional<BigInt>& feeBaseUnits() const { return feeBaseUnits_; }
    const std::optional<std::string>& typedConfirmation() const { return typedConfirmation_; }

    Json toJson() const;
    static Phase6bPendingCallEvidence fromJson(const Json& value);

private:
    std::string recordId_, callName_, callPath_;
    Json arguments_;
    std::optional<BigInt> feeBaseUnits_;
    std::optional<std::string> typedConfirmation_;
};

// The completed report's redacted JSON object, validated.
class Phase6bCompletedReportSnapshot {
public:
    static Phase6bCompletedReportSnapshot fromJson(const Json& value);
    Json toJson() const;

    const Json& map() const { return map_; }

private:
    explicit Phase6bCompletedReportSnapshot(Json map) : map_(std::move(map)) {}
    Json map_;
};

using Phase6bBalanceMap = std::vector<std::pair<std::string, BigInt>>;

class Phase6bTestSessionCheckpoint {
public:
    static constexpr std::size_t maxEncodedBytes = 1048576;

    struct Args {
        SessionTime savedAt;
        Phase6bTestSession session;
        Phase6bBalanceMap startingBalances{};
        Phase6bBalanceMap latestBalances{};
        std::optional<std::string> modelId{};
        std::optional<std::string> predictionId{};
        std::optional<std::string> marketId{};
        std::optional<Phase6bPersistedMarketTotals> marketTotals{};
        std::optional<Phase6bPersistedMarketEvidence> baselineMarket{};
        std::optional<Phase6bPersistedMarketEvidence> latestMarket{};
        std::optional<Phase6bPersistedPositionEvidence> claimPosition{};
        std::vector<Phase6bPendingCallEvidence> pendingCalls{};
        std::optional<Phase6bCompletedReportSnapshot> completedReport{};
    };
    explicit Phase6bTestSessionCheckpoint(Args args);

    const Args& fields() const { return a_; }
    const Phase6bTestSession& session() const { return a_.session; }

    // Validation, the public evidence guards over the whole JSON, compact text
    // within the size limit.
    std::string encode() const;
    static Phase6bTestSessionCheckpoint decode(std::string_view text);

    Json toJson() const;
    static Phase6bTestSessionCheckpoint fromJson(const Json& value);

private:
    void validate() const;
    Args a_;
};

}  // namespace nuv::workspace
