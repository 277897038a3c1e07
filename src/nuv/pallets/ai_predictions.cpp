/*
 * Turns typed pallet reads into storage requests and typed arguments into runtime calls. A reader
 * picks its descriptor from the shared table in items() and hands it, with the state client,
 * block, time-out and map keys, to a storage function: readOptional where absence must stay
 * visible, readOrDefault where the descriptor carries a fallback, readMany for a batch of ids. The
 * readers are plain functions that return the storage function's task and do no waiting or
 * decoding themselves. The call builders touch neither the table nor the client; they move their
 * arguments into a call value, and encoding or sending it is left to the caller.
 */
#include "nuv/pallets/ai_predictions.h"

namespace nuv::pallets::ai_predictions {

namespace {
// Part of every descriptor below, and so of the storage keys. It must match the runtime's pallet
// name exactly: under a wrong name the node finds nothing, which surfaces as an absent value or a
// default, not as an error.
constexpr const char* kPallet = "AiPredictions";
}  // namespace

// The third element of an entry is the fallback that readOrDefault returns for a missing value.
// Entries without one are read through readOptional or readMany, so a new item needs its fallback
// here before a reader may use readOrDefault on it.
const Items& items() {
    // Built on the first call, which C++ makes thread-safe, so the defaultValue() calls do not
    // depend on the start-up order of other globals. Designated initializers must follow the
    // declaration order of Items; a field left out would still compile where its type allows empty
    // initialization, leaving a descriptor without names.
    static const Items instance{
        .nextModelId = {kPallet, "NextModelId", scale::BigInt(0)},
        .nextPredictionId = {kPallet, "NextPredictionId", scale::BigInt(0)},
        .models = {kPallet, "Models"},
        .predictions = {kPallet, "Predictions"},
        .modelStatsById = {kPallet, "ModelStatsById"},
        .modelGovernanceById = {kPallet, "ModelGovernanceById"},
        .modelOnboardingConfig = {kPallet, "ModelOnboardingConfig", ai::ModelOnboardingSettings::defaultValue()},
        .predictionIdsByModel = {kPallet, "PredictionIdsByModel", std::vector<scale::BigInt>{}},
        .activePredictionCountByModel = {kPallet, "ActivePredictionCountByModel", std::uint32_t{0}},
        .authorizedValidators = {kPallet, "AuthorizedValidators", false},
        .nextPredictionTokenId = {kPallet, "NextPredictionTokenId", scale::BigInt(0)},
        .predictionTokens = {kPallet, "PredictionTokens"},
        .predictionTokenByPrediction = {kPallet, "PredictionTokenByPrediction"},
        .tokenizationConfig = {kPallet, "TokenizationConfig", ai::TokenizationSettings::defaultValue()},
        .stakingConfig = {kPallet, "StakingConfig", ai::StakingSettings::defaultValue()},
        .settlementConfig = {kPallet, "SettlementConfig", ai::SettlementSettings::defaultValue()},
        .predictionTokenSettlements = {kPallet, "PredictionTokenSettlements"},
        .settlementEconomicsConfig = {kPallet, "SettlementEconomicsConfig",
            ai::SettlementEconomicsSettings::defaultValue()},
        .predictionMarketEconomicsConfig = {kPallet, "PredictionMarketEconomicsConfig",
            ai::PredictionMarketEconomicsSettings::defaultValue()},
        .predictionTokenSideStakes = {kPallet, "PredictionTokenSideStakes"},
        .predictionTokenSideTotals = {kPallet, "PredictionTokenSideTotals", scale::BigInt(0)},
        .predictionTokenSidePayoutClaims = {kPallet, "PredictionTokenSidePayoutClaims"},
        .predictionTokenMarketLocked = {kPallet, "PredictionTokenMarketLocked", false},
        .predictionTokenMarketAccounting = {kPallet, "PredictionTokenMarketAccounting",
            ai::PredictionMarketAccounting::defaultValue()},
    };
    // The static outlives every Queries object, so a descriptor reference handed to a storage
    // function stays valid when the reader is dropped mid-request.
    return instance;
}

// Takes no block, so nullopt is passed and the latest state is read. Combining this counter with
// models() at an older block mixes two states: an id below the counter may not have existed at
// that block.
QCoro::Task<scale::BigInt> Queries::nextModelId(Timeout timeout) const {
    return storage::readOrDefault(state_, items().nextModelId, std::nullopt, timeout);
}

QCoro::Task<scale::BigInt> Queries::nextPredictionId(Timeout timeout) const {
    return storage::readOrDefault(state_, items().nextPredictionId, std::nullopt, timeout);
}

QCoro::Task<std::optional<ai::AiModel>> Queries::models(BigInt modelId, BlockHashArg at, Timeout timeout) const {
    // Map keys come last, after block and time-out, in the order of the descriptor's key types.
    // The moves take from separate parameters, so the order in which C++ evaluates the arguments
    // does not matter.
    return storage::readOptional(state_, items().models, std::move(at), timeout, std::move(modelId));
}

QCoro::Task<std::optional<ai::Prediction>> Queries::predictions(
    BigInt predictionId, BlockHashArg at, Timeout timeout) const {
    return storage::readOptional(state_, items().predictions, std::move(at), timeout, std::move(predictionId));
}

QCoro::Task<std::optional<ai::ModelStats>> Queries::modelStatsById(
    BigInt modelId, BlockHashArg at, Timeout timeout) const {
    return storage::readOptional(state_, items().modelStatsById, std::move(at), timeout, std::move(modelId));
}

QCoro::Task<std::optional<ai::ModelGovernance>> Queries::modelGovernanceById(
    BigInt modelId, BlockHashArg at, Timeout timeout) const {
    return storage::readOptional(state_, items().modelGovernanceById, std::move(at), timeout, std::move(modelId));
}

// The fallback replaces the whole record when nothing is stored; it does not fill in single fields
// of a stored one.
QCoro::Task<ai::ModelOnboardingSettings> Queries::modelOnboardingConfig(BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().modelOnboardingConfig, std::move(at), timeout);
}

QCoro::Task<std::vector<scale::BigInt>> Queries::predictionIdsByModel(
    BigInt modelId, BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionIdsByModel, std::move(at), timeout, std::move(modelId));
}

QCoro::Task<std::uint32_t> Queries::activePredictionCountByModel(
    BigInt modelId, BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().activePredictionCountByModel,
        std::move(at), timeout, std::move(modelId));
}

// A missing entry and a stored false give the same answer, so the result cannot tell whether the
// account was ever listed.
QCoro::Task<bool> Queries::authorizedValidators(AccountId32 account, BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().authorizedValidators, std::move(at), timeout, std::move(account));
}

QCoro::Task<scale::BigInt> Queries::nextPredictionTokenId(Timeout timeout) const {
    return storage::readOrDefault(state_, items().nextPredictionTokenId, std::nullopt, timeout);
}

QCoro::Task<std::optional<ai::PredictionToken>> Queries::predictionTokens(
    BigInt tokenId, BlockHashArg at, Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokens, std::move(at), timeout, std::move(tokenId));
}

// Stays optional because 0 cannot stand for "no token": the token id counter itself falls back to
// 0, so 0 may be a real id.
QCoro::Task<std::optional<scale::BigInt>> Queries::predictionTokenByPrediction(
    BigInt predictionId, BlockHashArg at, Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokenByPrediction,
        std::move(at), timeout, std::move(predictionId));
}

QCoro::Task<ai::TokenizationSettings> Queries::tokenizationConfig(BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().tokenizationConfig, std::move(at), timeout);
}

QCoro::Task<ai::StakingSettings> Queries::stakingConfig(BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().stakingConfig, std::move(at), timeout);
}

QCoro::Task<ai::SettlementSettings> Queries::settlementConfig(BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().settlementConfig, std::move(at), timeout);
}

QCoro::Task<std::optional<ai::PredictionTokenSettlement>> Queries::predictionTokenSettlements(
    BigInt tokenId, BlockHashArg at, Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokenSettlements,
        std::move(at), timeout, std::move(tokenId));
}

QCoro::Task<ai::SettlementEconomicsSettings> Queries::settlementEconomicsConfig(
    BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().settlementEconomicsConfig, std::move(at), timeout);
}

QCoro::Task<ai::PredictionMarketEconomicsSettings> Queries::predictionMarketEconomicsConfig(
    BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionMarketEconomicsConfig, std::move(at), timeout);
}

// The key is token then staker, without the side, so an account has at most one stake record per
// token.
QCoro::Task<std::optional<ai::PredictionSideStake>> Queries::predictionTokenSideStakes(
    BigInt tokenId, AccountId32 staker, BlockHashArg at, Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokenSideStakes,
        std::move(at), timeout, std::move(tokenId), std::move(staker));
}

// Here the side is part of the key, unlike in the stake records, so the totals of both sides take
// two reads. A side without an entry reads as 0.
QCoro::Task<scale::BigInt> Queries::predictionTokenSideTotals(
    BigInt tokenId, ai::PredictionOutcomeSide side, BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionTokenSideTotals,
        std::move(at), timeout, std::move(tokenId), std::move(side));
}

QCoro::Task<std::optional<ai::PredictionSidePayoutClaim>> Queries::predictionTokenSidePayoutClaims(
    BigInt tokenId, AccountId32 claimant, BlockHashArg at, Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokenSidePayoutClaims,
        std::move(at), timeout, std::move(tokenId), std::move(claimant));
}

QCoro::Task<bool> Queries::predictionTokenMarketLocked(BigInt tokenId, BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionTokenMarketLocked,
        std::move(at), timeout, std::move(tokenId));
}

QCoro::Task<ai::PredictionMarketAccounting> Queries::predictionTokenMarketAccounting(
    BigInt tokenId, BlockHashArg at, Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionTokenMarketAccounting,
        std::move(at), timeout, std::move(tokenId));
}

// Check the result's size before indexing, since it may be empty even when ids were given. For ids
// {5, 9} where the node reports a change set with a value for 9 alone, the result is {nothing,
// model 9}.
QCoro::Task<std::vector<std::optional<ai::AiModel>>> Queries::multiModels(
    std::vector<BigInt> ids, Timeout timeout, storage::MultiKeyAnswer answer) const {
    return storage::readMany(state_, items().models, std::move(ids), std::nullopt, timeout, answer);
}

QCoro::Task<std::vector<std::optional<ai::Prediction>>> Queries::multiPredictions(
    std::vector<BigInt> ids, Timeout timeout, storage::MultiKeyAnswer answer) const {
    return storage::readMany(state_, items().predictions, std::move(ids), std::nullopt, timeout, answer);
}

QCoro::Task<std::vector<std::optional<ai::PredictionToken>>> Queries::multiPredictionTokens(
    std::vector<BigInt> ids, Timeout timeout, storage::MultiKeyAnswer answer) const {
    return storage::readMany(state_, items().predictionTokens, std::move(ids), std::nullopt, timeout, answer);
}

namespace {
using AiCall = ai::pallet::Call;
}  // namespace

// The inner struct selects the call and the outer RuntimeCall::AiPredictions the pallet. The
// amount is not checked against the u128 range here, nor the token id against u64.
RuntimeCall Txs::stakeOnPredictionOutcomeSide(BigInt tokenId, ai::PredictionOutcomeSide side,
                                              scale::BigInt amount) const {
    return RuntimeCall::AiPredictions{AiCall::StakeOnPredictionOutcomeSide{
        .tokenId = std::move(tokenId),
        .side = side,
        .amount = std::move(amount),
    }};
}

// Same arguments as the staking call, so the struct type alone separates the two: staking 100 on
// token 7 and unstaking it differ in nothing else.
RuntimeCall Txs::unstakeFromPredictionOutcomeSide(BigInt tokenId, ai::PredictionOutcomeSide side,
                                                  scale::BigInt amount) const {
    return RuntimeCall::AiPredictions{AiCall::UnstakeFromPredictionOutcomeSide{
        .tokenId = std::move(tokenId),
        .side = side,
        .amount = std::move(amount),
    }};
}

// Names no account and no side; the token id is all the call carries.
RuntimeCall Txs::claimPredictionMarketPayout(BigInt tokenId) const {
    return RuntimeCall::AiPredictions{AiCall::ClaimPredictionMarketPayout{.tokenId = std::move(tokenId)}};
}

// The evidence is raw bytes, moved in as given, with no check that they form a URI or valid text.
RuntimeCall Txs::proposePredictionOutcome(BigInt tokenId, ai::SettlementOutcome proposedOutcome,
                                          Bytes evidenceUri) const {
    return RuntimeCall::AiPredictions{AiCall::ProposePredictionOutcome{
        .tokenId = std::move(tokenId),
        .proposedOutcome = proposedOutcome,
        .evidenceUri = std::move(evidenceUri),
    }};
}

// Parallel to the proposal but a separate call, with the outcome in finalOutcome instead of
// proposedOutcome. Building it needs no special rights, as nothing here looks at who will sign.
RuntimeCall Txs::adminFinalizePredictionOutcome(BigInt tokenId, ai::SettlementOutcome finalOutcome,
                                                Bytes evidenceUri) const {
    return RuntimeCall::AiPredictions{AiCall::AdminFinalizePredictionOutcome{
        .tokenId = std::move(tokenId),
        .finalOutcome = finalOutcome,
        .evidenceUri = std::move(evidenceUri),
    }};
}

}  // namespace nuv::pallets::ai_predictions
