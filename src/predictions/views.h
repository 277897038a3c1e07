#pragma once
// The read-only values in which the engine hands the AI-predictions pallet's
// state to the rest of the program: one view per model, prediction, market
// and position, the pallet's configuration as one flat record, and a bounded
// page of views.
//
// A view owns plain values only: account ids are already SS58 text, byte
// strings already text (hexBytes or humanBytes), enum values already their
// runtime variant names ("Approved", "Finalized", "Yes"). Nothing refers back
// to the chain bindings' records, so a view outlives the connection it was
// read over. Views are built once and then only copied.

#include "base/bytes.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::predictions {

using BigInt = boost::multiprecision::cpp_int;
using Json = nlohmann::ordered_json;

// Where a value came from; every view here is read from chain storage.
enum class Phase6bDataProvenance { canonicalStorage };

// "canonicalStorage".
std::string_view provenanceName(Phase6bDataProvenance provenance);
// "Phase6bDataProvenance.canonicalStorage".
std::string provenanceText(Phase6bDataProvenance provenance);

// "0x" and two lower-case hex digits per byte; "0x" for no bytes.
std::string hexBytes(ByteView bytes);

// Text when the bytes are strict UTF-8 without control characters other than
// tab, line feed and carriage return; otherwise hexBytes. No bytes give "".
std::string humanBytes(ByteView bytes);

struct Phase6bModel {
    BigInt id{};
    std::string owner{};
    std::string modelHash{};          // hex rule
    std::string metadataReference{};  // human rule
    std::uint32_t registeredAt = 0;
    std::optional<std::uint32_t> updatedAt{};
    bool active = false;
    std::string governanceStatus{};  // "Pending" without a governance record
    std::optional<std::string> authorizedSubmitter{};
    std::uint32_t governanceUpdatedAt = 0;  // registeredAt without a governance record
    BigInt totalPredictions{};
    std::uint32_t activePredictions = 0;
    std::vector<BigInt> predictionIds{};  // in stored order
    Phase6bDataProvenance provenance = Phase6bDataProvenance::canonicalStorage;

    Json toJson() const;
    bool operator==(const Phase6bModel&) const = default;
};

struct Phase6bPrediction {
    BigInt id{};
    BigInt modelId{};
    std::string submitter{};
    std::string domain{};
    std::string categoryCode{};       // human rule
    std::string predictionHash{};     // hex rule
    std::string metadataReference{};  // human rule
    std::uint8_t confidence = 0;
    std::uint32_t createdAt = 0;
    std::uint32_t expiresAt = 0;
    std::string status{};
    std::optional<std::string> outcome{};
    std::optional<std::string> validator{};
    std::optional<std::uint32_t> validatedAt{};
    std::optional<BigInt> tokenId{};  // the market, when the prediction is tokenized
    Phase6bDataProvenance provenance = Phase6bDataProvenance::canonicalStorage;

    Json toJson() const;
    bool operator==(const Phase6bPrediction&) const = default;
};

// One prediction market, identified by its prediction token.
struct Phase6bMarket {
    BigInt tokenId{};
    BigInt predictionId{};
    std::string owner{};
    std::string metadataReference{};  // human rule
    std::uint32_t createdAt = 0;
    bool transferable = false;
    bool frozen = false;
    bool burned = false;
    bool locked = false;
    BigInt yesTotal{};
    BigInt noTotal{};
    std::string settlementStatus{};  // "NotStarted" without a settlement record
    std::optional<std::string> proposedOutcome{};
    std::optional<std::string> finalOutcome{};
    std::optional<std::uint32_t> disputeUntil{};
    BigInt totalStakeAtFinalization{};
    BigInt feesCollected{};
    BigInt remaindersCollected{};
    BigInt totalPaid{};
    BigInt totalRefunded{};
    BigInt totalSlashed{};
    Phase6bDataProvenance provenance = Phase6bDataProvenance::canonicalStorage;

    bool isSettled() const { return settlementStatus == "Finalized"; }
    BigInt totalStake() const { return yesTotal + noTotal; }

    Json toJson() const;
    bool operator==(const Phase6bMarket&) const = default;
};

// One account's position in one market.
struct Phase6bPosition {
    BigInt tokenId{};
    BigInt predictionId{};
    std::string account{};
    std::string side{};  // "Yes", "No", or "Unknown" without a side stake
    BigInt amount{};
    std::uint32_t stakedAt = 0;
    std::optional<std::uint32_t> updatedAt{};
    bool claimed = false;  // a payout claim record exists
    BigInt stakeReturned{};
    BigInt rewardPaid{};
    BigInt slashed{};
    Phase6bDataProvenance provenance = Phase6bDataProvenance::canonicalStorage;

    Json toJson() const;
    bool operator==(const Phase6bPosition&) const = default;
};

// The pallet's switches and limits at one block, plus one validator lookup.
struct Phase6bChainConfiguration {
    bool modelRegistrationEnabled = false;
    bool predictionSubmissionEnabled = false;
    bool marketCreationEnabled = false;
    bool publicModelRegistrationEnabled = false;
    bool requireModelApproval = false;
    std::uint32_t maxActivePredictionsPerModel = 0;
    bool tokenizationEnabled = false;
    bool transfersEnabled = false;
    bool stakingEnabled = false;
    BigInt minStake{};
    bool settlementEnabled = false;
    bool settlementEconomicsEnabled = false;
    bool marketEconomicsEnabled = false;
    bool allowUnstakeBeforeSettlement = false;
    bool marketFeesEnabled = false;
    std::uint16_t marketFeeBps = 0;
    std::optional<std::string> validatorAccount{};  // trimmed; none when no account was looked up
    bool validatorAccountAuthorized = false;

    // True only for the looked-up account itself (the signer trimmed, exact
    // text), and only when the pallet authorizes it. Without a looked-up
    // account nobody counts as a validator.
    bool isAuthorizedValidator(std::string_view signer) const;

    bool operator==(const Phase6bChainConfiguration&) const = default;
};

inline constexpr int kPhase6bPageSize = 25;

// One bounded page of views, in ascending id order.
template <class T>
struct Phase6bPage {
    std::vector<T> items{};
    std::int64_t offset = 0;  // the first id of the page's range
    int pageSize = kPhase6bPageSize;
    std::int64_t total = 0;  // the pallet's next-id counter read for this page
    std::optional<std::int64_t> scanned{};  // ids scanned; positions pages only
    bool complete = true;
    std::optional<std::string> note{};  // why the page is incomplete

    std::int64_t coveredCount() const { return scanned ? *scanned : static_cast<std::int64_t>(items.size()); }
    bool hasMore() const { return offset + coveredCount() < total; }

    bool operator==(const Phase6bPage&) const = default;
};

}  // namespace nuv::predictions
