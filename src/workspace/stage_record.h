/*
 * Holds the checks, call, fee, confirmation, receipt and chain verification that belong to one
 * lifecycle stage, as value types with getters and no setters. A caller fills a type's nested Args
 * and passes it to an explicit constructor (the fee estimate takes plain arguments instead); a
 * changed field means building a new object. The stage record owns its smaller records by value,
 * and toJson and fromJson pair up on each type to write and read it. The stage value links a
 * record to its row in the fixed lifecycle table, and the stored outcome is what the session
 * verdict is computed from.
 */
#pragma once

// The evidence of one stage of a controlled test session and the five value
// records inside it. Every record checks its invariants when it is built, and
// the readers call the same constructors, so stored evidence can never claim
// more than building it would allow.

#include "base/errors.h"
#include "workspace/session_values.h"
#include "workspace/test_lifecycle.h"

#include <optional>
#include <string>
#include <vector>

namespace nuv::workspace {

// Raised when one confirmation would cover more than one live transaction.
class Phase6bBatchAutomationException : public Error {
public:
    using Error::Error;
    // Puts the type name before the message, so an error built with "x" prints as
    // "Phase6bBatchAutomationException: x".
    std::string printed() const override { return std::string("Phase6bBatchAutomationException: ") + what(); }

    // Hands out a const reference that the caller does not own. Throwing through it copies the
    // object, so the referenced one is left as it was.
    static const Phase6bBatchAutomationException& utilityBatchForbidden();
};

class Phase6bPrerequisiteCheck {
public:
    struct Args {
        std::string name;
        // Starts as false, so a caller who leaves the flag out records a check that did not pass.
        bool passed = false;
        std::string evidence;
    };
    explicit Phase6bPrerequisiteCheck(Args args);

    // The reference points into this object; copy the string if it must outlive the check, above
    // all when the check is a temporary.
    const std::string& name() const { return name_; }
    bool passed() const { return passed_; }
    const std::string& evidence() const { return evidence_; }

    Json toJson() const;
    static Phase6bPrerequisiteCheck fromJson(const Json& value);

private:
    std::string name_;
    bool passed_;
    std::string evidence_;
};

class Phase6bFeeEstimate {
public:
    // The amount means nothing without its scale: 1500000 base units are 1.5 tokens at 6 decimals
    // but a tiny fraction at the default 18. Pass decimals whenever the token differs from the
    // default. Being explicit, the constructor also stops a bare BigInt from turning into a fee
    // unnoticed.
    explicit Phase6bFeeEstimate(BigInt baseUnits, std::string tokenSymbol = "NUVT", std::int64_t decimals = 18);

    const BigInt& baseUnits() const { return baseUnits_; }
    const std::string& tokenSymbol() const { return tokenSymbol_; }
    std::int64_t decimals() const { return decimals_; }
    // "0.0015" for 1.5 x 10^15 base units at 18 decimals; trailing zeros dropped.
    std::string decimalAmount() const;
    // "0.0015 NUVT".
    std::string display() const;

    Json toJson() const;
    static Phase6bFeeEstimate fromJson(const Json& value);

private:
    // A signed 64-bit integer ends near 9.2 x 10^18, which is only about 9.2 tokens at 18
    // decimals, so the amount needs a BigInt.
    BigInt baseUnits_;
    std::string tokenSymbol_;
    std::int64_t decimals_;
};

class Phase6bActionConfirmation {
public:
    struct Args {
        bool confirmed = false;
        std::string statement;
        // Address and time are optional, so a refused or still open confirmation can be described
        // without inventing either.
        std::optional<std::string> confirmedByPublicAddress{};
        std::optional<SessionTime> confirmedAt{};
    };
    explicit Phase6bActionConfirmation(Args args);

    bool confirmed() const { return confirmed_; }
    const std::string& statement() const { return statement_; }
    const std::optional<std::string>& confirmedByPublicAddress() const { return confirmedBy_; }
    const std::optional<SessionTime>& confirmedAt() const { return confirmedAt_; }

    Json toJson() const;
    static Phase6bActionConfirmation fromJson(const Json& value);

private:
    bool confirmed_;
    std::string statement_;
    std::optional<std::string> confirmedBy_;
    std::optional<SessionTime> confirmedAt_;
};

// Keeps inclusion and finalization apart, because a block that includes a transaction can still be
// dropped before it is final. The flags finalized and succeeded also answer different questions: a
// finalized transaction may have failed in dispatch, so read both.
class Phase6bTransactionReceiptRef {
public:
    struct Args {
        std::string referenceId;
        std::string transactionHash;
        // An empty optional means no block is recorded, which stays distinct from block number 0.
        std::optional<std::int64_t> inclusionBlockNumber{};
        std::optional<std::string> inclusionBlockHash{};
        std::optional<std::int64_t> finalizedBlockNumber{};
        std::optional<std::string> finalizedBlockHash{};
        std::string dispatchResult;
        std::vector<std::string> relevantEvents{};
        bool finalized = false;
        bool succeeded = false;
    };
    explicit Phase6bTransactionReceiptRef(Args args);

    const std::string& referenceId() const { return a_.referenceId; }
    const std::string& transactionHash() const { return a_.transactionHash; }
    const std::optional<std::int64_t>& inclusionBlockNumber() const { return a_.inclusionBlockNumber; }
    const std::optional<std::string>& inclusionBlockHash() const { return a_.inclusionBlockHash; }
    const std::optional<std::int64_t>& finalizedBlockNumber() const { return a_.finalizedBlockNumber; }
    const std::optional<std::string>& finalizedBlockHash() const { return a_.finalizedBlockHash; }
    const std::string& dispatchResult() const { return a_.dispatchResult; }
    const std::vector<std::string>& relevantEvents() const { return a_.relevantEvents; }
    bool finalized() const { return a_.finalized; }
    bool succeeded() const { return a_.succeeded; }

    Json toJson() const;
    static Phase6bTransactionReceiptRef fromJson(const Json& value);

private:
    // The whole Args is the state, so a new field in Args is stored at once, yet it still needs a
    // getter and handling in both JSON directions.
    Args a_;
};

class Phase6bChainStateVerification {
public:
    struct Args {
        bool verified = false;
        std::string summary;
        // Starts as an empty JSON object; a default-constructed Json would be null instead.
        Json evidence = Json::object();
    };
    explicit Phase6bChainStateVerification(Args args);

    bool verified() const { return verified_; }
    const std::string& summary() const { return summary_; }
    const Json& evidence() const { return evidence_; }

    Json toJson() const;
    static Phase6bChainStateVerification fromJson(const Json& value);

private:
    bool verified_;
    std::string summary_;
    Json evidence_;
};

class Phase6bStageRecord {
public:
    struct Args {
        // Has no initializer of its own: left out of a braced Args it becomes value 0, which the
        // lifecycle table treats as selectTestAccounts. Name the stage each time.
        Phase6bTestStage stage;
        std::vector<Phase6bPrerequisiteCheck> prerequisiteChecks{};
        std::string exactCall;
        std::optional<std::string> publicSigner{};
        std::optional<Phase6bFeeEstimate> feeEstimate{};
        // This type and the chain verification have no default constructor, so Args cannot be
        // built without supplying both.
        Phase6bActionConfirmation confirmation;
        std::optional<Phase6bTransactionReceiptRef> receiptReference{};
        Phase6bChainStateVerification chainStateVerification;
        Phase6bTestOutcome outcome;
        std::string notes{};
        std::vector<std::string> warnings{};
        bool isLiveTransaction = false;
        // 1 for a live transaction and 0 otherwise when not given.
        std::optional<std::int64_t> transactionCount{};
        SessionTime completedAt;
    };
    explicit Phase6bStageRecord(Args args);

    Phase6bTestStage stage() const { return stage_; }
    // Looked up on each call from the stage, so title, number and action kind are not copied into
    // the record. The reference is into a static table and outlives the record; a stage value
    // without a row makes the lookup throw.
    const Phase6bTestStageDefinition& definition() const { return Phase6bTestLifecycle::definitionFor(stage_); }
    const std::vector<Phase6bPrerequisiteCheck>& prerequisiteChecks() const { return prerequisiteChecks_; }
    const std::string& exactCall() const { return exactCall_; }
    const std::optional<std::string>& publicSigner() const { return publicSigner_; }
    const std::optional<Phase6bFeeEstimate>& feeEstimate() const { return feeEstimate_; }
    const Phase6bActionConfirmation& perActionConfirmation() const { return confirmation_; }
    const std::optional<Phase6bTransactionReceiptRef>& receiptReference() const { return receipt_; }
    const Phase6bChainStateVerification& chainStateVerification() const { return verification_; }
    // Carries what Args calls outcome; likewise perActionConfirmation returns what Args calls
    // confirmation.
    Phase6bTestOutcome result() const { return result_; }
    const std::string& notes() const { return notes_; }
    const std::vector<std::string>& warnings() const { return warnings_; }
    bool isLiveTransaction() const { return isLive_; }
    std::int64_t transactionCount() const { return transactionCount_; }
    SessionTime completedAt() const { return completedAt_; }

    Json toJson() const;
    static Phase6bStageRecord fromJson(const Json& value);

private:
    Phase6bTestStage stage_;
    std::vector<Phase6bPrerequisiteCheck> prerequisiteChecks_;
    std::string exactCall_;
    std::optional<std::string> publicSigner_;
    std::optional<Phase6bFeeEstimate> feeEstimate_;
    Phase6bActionConfirmation confirmation_;
    std::optional<Phase6bTransactionReceiptRef> receipt_;
    Phase6bChainStateVerification verification_;
    Phase6bTestOutcome result_;
    std::string notes_;
    std::vector<std::string> warnings_;
    // Members are initialized in declaration order, whatever order a constructor lists them in.
    // Keep this above transactionCount_, so that a count derived from the member finds it already
    // set.
    bool isLive_;
    // Always a plain number here: a live record given a count of 1 and one given no count look the
    // same afterwards.
    std::int64_t transactionCount_;
    SessionTime completedAt_;
};

namespace detail {

// One confirmation, one live call: a count of exactly 1, no utility batch, and
// one exact pallet.call (or pallet::call) path without arguments.
void validateSingleLiveCall(const std::string& exactCall, std::int64_t transactionCount);

// "0x" and exactly 64 hex digits of either case.
bool isPublicChainHash(std::string_view text);

}  // namespace detail

}  // namespace nuv::workspace
