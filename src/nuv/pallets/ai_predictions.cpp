#include "nuv/pallets/ai_predictions.h"

namespace nuv::pallets::ai_predictions {

namespace {
constexpr const char* kPallet = "AiPredictions";
}  // namespace

const Items& items() {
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
        .settlementEconomicsConfig = {kPallet, "SettlementEconomicsConfig", ai::SettlementEconomicsSettings::defaultValue()},
        .predictionMarketEconomicsConfig = {kPallet, "PredictionMarketEconomicsConfig", ai::PredictionMarketEconomicsSettings::defaultValue()},
        .predictionTokenSideStakes = {kPallet, "PredictionTokenSideStakes"},
        .predictionTokenSideTotals = {kPallet, "PredictionTokenSideTotals", scale::BigInt(0)},
        .predictionTokenSidePayoutClaims = {kPallet, "PredictionTokenSidePayoutClaims"},
        .predictionTokenMarketLocked = {kPallet, "PredictionTokenMarketLocked", false},
        .predictionTokenMarketAccounting = {kPallet, "PredictionTokenMarketAccounting", ai::PredictionMarketAccounting::defaultValue()},
    };
    return instance;
}

QCoro::Task<scale::BigInt> Queries::nextModelId(rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().nextModelId, std::nullopt, timeout);
}

QCoro::Task<scale::BigInt> Queries::nextPredictionId(rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().nextPredictionId, std::nullopt, timeout);
}

QCoro::Task<std::optional<ai::AiModel>> Queries::models(scale::BigInt modelId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().models, std::move(at), timeout, std::move(modelId));
}

QCoro::Task<std::optional<ai::Prediction>> Queries::predictions(scale::BigInt predictionId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().predictions, std::move(at), timeout, std::move(predictionId));
}

QCoro::Task<std::optional<ai::ModelStats>> Queries::modelStatsById(scale::BigInt modelId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().modelStatsById, std::move(at), timeout, std::move(modelId));
}

QCoro::Task<std::optional<ai::ModelGovernance>> Queries::modelGovernanceById(scale::BigInt modelId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().modelGovernanceById, std::move(at), timeout, std::move(modelId));
}

QCoro::Task<ai::ModelOnboardingSettings> Queries::modelOnboardingConfig(chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().modelOnboardingConfig, std::move(at), timeout);
}

QCoro::Task<std::vector<scale::BigInt>> Queries::predictionIdsByModel(scale::BigInt modelId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionIdsByModel, std::move(at), timeout, std::move(modelId));
}

QCoro::Task<std::uint32_t> Queries::activePredictionCountByModel(scale::BigInt modelId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().activePredictionCountByModel, std::move(at), timeout, std::move(modelId));
}

QCoro::Task<bool> Queries::authorizedValidators(types::sp_core::AccountId32 account, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().authorizedValidators, std::move(at), timeout, std::move(account));
}

QCoro::Task<scale::BigInt> Queries::nextPredictionTokenId(rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().nextPredictionTokenId, std::nullopt, timeout);
}

QCoro::Task<std::optional<ai::PredictionToken>> Queries::predictionTokens(scale::BigInt tokenId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokens, std::move(at), timeout, std::move(tokenId));
}

QCoro::Task<std::optional<scale::BigInt>> Queries::predictionTokenByPrediction(scale::BigInt predictionId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokenByPrediction, std::move(at), timeout, std::move(predictionId));
}

QCoro::Task<ai::TokenizationSettings> Queries::tokenizationConfig(chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().tokenizationConfig, std::move(at), timeout);
}

QCoro::Task<ai::StakingSettings> Queries::stakingConfig(chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().stakingConfig, std::move(at), timeout);
}

QCoro::Task<ai::SettlementSettings> Queries::settlementConfig(chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().settlementConfig, std::move(at), timeout);
}

QCoro::Task<std::optional<ai::PredictionTokenSettlement>> Queries::predictionTokenSettlements(scale::BigInt tokenId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokenSettlements, std::move(at), timeout, std::move(tokenId));
}

QCoro::Task<ai::SettlementEconomicsSettings> Queries::settlementEconomicsConfig(chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().settlementEconomicsConfig, std::move(at), timeout);
}

QCoro::Task<ai::PredictionMarketEconomicsSettings> Queries::predictionMarketEconomicsConfig(chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionMarketEconomicsConfig, std::move(at), timeout);
}

QCoro::Task<std::optional<ai::PredictionSideStake>> Queries::predictionTokenSideStakes(scale::BigInt tokenId, types::sp_core::AccountId32 staker, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokenSideStakes, std::move(at), timeout, std::move(tokenId), std::move(staker));
}

QCoro::Task<scale::BigInt> Queries::predictionTokenSideTotals(scale::BigInt tokenId, ai::PredictionOutcomeSide side, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionTokenSideTotals, std::move(at), timeout, std::move(tokenId), std::move(side));
}

QCoro::Task<std::optional<ai::PredictionSidePayoutClaim>> Queries::predictionTokenSidePayoutClaims(scale::BigInt tokenId, types::sp_core::AccountId32 claimant, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOptional(state_, items().predictionTokenSidePayoutClaims, std::move(at), timeout, std::move(tokenId), std::move(claimant));
}

QCoro::Task<bool> Queries::predictionTokenMarketLocked(scale::BigInt tokenId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionTokenMarketLocked, std::move(at), timeout, std::move(tokenId));
}

QCoro::Task<ai::PredictionMarketAccounting> Queries::predictionTokenMarketAccounting(scale::BigInt tokenId, chain::BlockHashArg at, rpc::Timeout timeout) const {
    return storage::readOrDefault(state_, items().predictionTokenMarketAccounting, std::move(at), timeout, std::move(tokenId));
}

QCoro::Task<std::vector<std::optional<ai::AiModel>>> Queries::multiModels(std::vector<scale::BigInt> ids, rpc::Timeout timeout) const {
    return storage::readMany(state_, items().models, std::move(ids), std::nullopt, timeout);
}

QCoro::Task<std::vector<std::optional<ai::Prediction>>> Queries::multiPredictions(std::vector<scale::BigInt> ids, rpc::Timeout timeout) const {
    return storage::readMany(state_, items().predictions, std::move(ids), std::nullopt, timeout);
}

QCoro::Task<std::vector<std::optional<ai::PredictionToken>>> Queries::multiPredictionTokens(std::vector<scale::BigInt> ids, rpc::Timeout timeout) const {
    return storage::readMany(state_, items().predictionTokens, std::move(ids), std::nullopt, timeout);
}

namespace {
using types::nuv_runtime::RuntimeCall;
using AiCall = ai::pallet::Call;
}  // namespace

RuntimeCall Txs::stakeOnPredictionOutcomeSide(scale::BigInt tokenId, ai::PredictionOutcomeSide side,
                                              scale::BigInt amount) const {
    return RuntimeCall::AiPredictions{AiCall::StakeOnPredictionOutcomeSide{
        .tokenId = std::move(tokenId),
        .side = side,
        .amount = std::move(amount),
    }};
}

RuntimeCall Txs::unstakeFromPredictionOutcomeSide(scale::BigInt tokenId, ai::PredictionOutcomeSide side,
                                                  scale::BigInt amount) const {
    return RuntimeCall::AiPredictions{AiCall::UnstakeFromPredictionOutcomeSide{
        .tokenId = std::move(tokenId),
        .side = side,
        .amount = std::move(amount),
    }};
}

RuntimeCall Txs::claimPredictionMarketPayout(scale::BigInt tokenId) const {
    return RuntimeCall::AiPredictions{AiCall::ClaimPredictionMarketPayout{.tokenId = std::move(tokenId)}};
}

RuntimeCall Txs::proposePredictionOutcome(scale::BigInt tokenId, ai::SettlementOutcome proposedOutcome,
                                          Bytes evidenceUri) const {
    return RuntimeCall::AiPredictions{AiCall::ProposePredictionOutcome{
        .tokenId = std::move(tokenId),
        .proposedOutcome = proposedOutcome,
        .evidenceUri = std::move(evidenceUri),
    }};
}

RuntimeCall Txs::adminFinalizePredictionOutcome(scale::BigInt tokenId, ai::SettlementOutcome finalOutcome,
                                                Bytes evidenceUri) const {
    return RuntimeCall::AiPredictions{AiCall::AdminFinalizePredictionOutcome{
        .tokenId = std::move(tokenId),
        .finalOutcome = finalOutcome,
        .evidenceUri = std::move(evidenceUri),
    }};
}

}  // namespace nuv::pallets::ai_predictions
