#pragma once

// The closing record of a controlled test session. Its JSON exists only in
// redacted form: toJson passes the whole map through Phase6bReportRedactor and
// nothing hands out the unredacted one.

#include "workspace/market_evidence.h"
#include "workspace/stage_record.h"

#include <optional>
#include <string>
#include <vector>

namespace nuv::workspace {

class Phase6bBalanceObservation {
public:
    Phase6bBalanceObservation(std::string publicAddress, BigInt beforeBaseUnits, BigInt afterBaseUnits,
                              std::string tokenSymbol);

    const std::string& publicAddress() const { return publicAddress_; }
    const BigInt& beforeBaseUnits() const { return before_; }
    const BigInt& afterBaseUnits() const { return after_; }
    BigInt deltaBaseUnits() const { return after_ - before_; }
    const std::string& tokenSymbol() const { return tokenSymbol_; }

    Json toJson() const;

private:
    std::string publicAddress_;
    BigInt before_, after_;
    std::string tokenSymbol_;
};

class Phase6bTreasuryFeeObservation {
public:
    Phase6bTreasuryFeeObservation(std::string label, std::string before, std::string after, std::string detail);

    const std::string& label() const { return label_; }
    const std::string& before() const { return before_; }
    const std::string& after() const { return after_; }
    const std::string& detail() const { return detail_; }

    Json toJson() const;

private:
    std::string label_, before_, after_, detail_;
};

// Scheme, host and a non-default port; anything unusable becomes "[REDACTED]".
// Only a blank endpoint fails.
std::string sanitizePhase6bEndpoint(std::string_view endpoint);

class Phase6bReportRedactor {
public:
    static constexpr const char* marker = "[REDACTED]";

    static Json redactMap(const EvidenceValue::Map& map);
    // One value as it would be redacted under contextKey (the key it stands under).
    static Json redact(const EvidenceValue& value, const std::optional<std::string>& contextKey);
    // Whether `reported` has the same JSON text as redact(value, contextKey).
    static bool matches(const Json& reported, const Json& value, const std::string& contextKey);
};

class Phase6bTestReport {
public:
    struct Args {
        std::string walletAppVersion;
        std::string platform;
        std::string endpoint;
        std::string genesisHash;
        std::string runtimeSpecName;
        std::int64_t runtimeSpecVersion = 0;
        std::optional<std::int64_t> transactionVersion{};
        std::optional<std::int64_t> metadataVersion{};
        std::string metadataFingerprint;
        std::optional<std::string> runtimeWasmHash{};
        std::optional<std::int64_t> aiStorageVersion{};
        std::optional<std::int64_t> aiPalletIndex{};
        std::string testSessionId;
        SessionTime startTimestamp;
        SessionTime endTimestamp;
        std::vector<std::string> participatingPublicAddresses{};
        std::optional<std::string> modelId{};
        std::optional<std::string> predictionId{};
        std::optional<std::string> marketId{};
        std::vector<Phase6bStageRecord> stages{};
        std::vector<Phase6bBalanceObservation> balancesBeforeAfter{};
        std::optional<Phase6bMarketTotalsObservation> yesNoTotalsBeforeAfter{};
        std::vector<Phase6bTreasuryFeeObservation> treasuryAndFeeObservations{};
        std::string settlementResult;
        std::string claimResult;
        std::string postStateVerification;
        std::vector<std::string> warnings{};
        Json additionalEvidence = Json::object();
    };
    explicit Phase6bTestReport(Args args);

    const Args& fields() const { return a_; }
    Phase6bTestOutcome overallResult() const { return aggregatePhase6bTestOutcome(a_.stages); }
    std::vector<std::string> callNames() const;
    std::vector<std::string> transactionHashes() const;

    // The redacted map; the only JSON form of a report.
    Json toJson() const;

private:
    EvidenceValue::Map unredactedJson() const;
    Args a_;
};

namespace detail {

// The report's per-stage lists, in stage order, as both the report and the
// checkpoint's consistency checks derive them from stage records.
Json reportCallNames(const std::vector<Phase6bStageRecord>& stages);
Json reportTransactionHashes(const std::vector<Phase6bStageRecord>& stages);
Json reportInclusionBlocks(const std::vector<Phase6bStageRecord>& stages);
Json reportFinalityBlocks(const std::vector<Phase6bStageRecord>& stages);
Json reportDispatchResults(const std::vector<Phase6bStageRecord>& stages);
Json reportRelevantEvents(const std::vector<Phase6bStageRecord>& stages);

// The report redactor's tests.
bool isSensitiveReportKey(std::string_view key);
bool containsSensitiveLabel(std::string_view text);
bool isPublicReportContextKey(std::optional<std::string_view> key);

}  // namespace detail

}  // namespace nuv::workspace
