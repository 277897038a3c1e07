#pragma once
// AiPredictions pallet: storage readers (single-key and multi-key) and call
// builders.
//
// Every map key uses Blake2_128Concat. Readers with an `at` parameter read the
// state of that block (absent: the latest); the others always read the latest.
// Records and u64/u128 values come back as the bindings' types (u64 and u128
// as big integers, u32 as integers).

#include "nuv/chain/state_rpc.h"
#include "nuv/storage/storage_item.h"
#include "nuv/types/nuv_runtime/runtime_call.h"
#include "nuv/types/pallet_ai_predictions/ai_model.h"
#include "nuv/types/pallet_ai_predictions/model_governance.h"
#include "nuv/types/pallet_ai_predictions/model_onboarding_settings.h"
#include "nuv/types/pallet_ai_predictions/model_stats.h"
#include "nuv/types/pallet_ai_predictions/prediction.h"
#include "nuv/types/pallet_ai_predictions/prediction_market_accounting.h"
#include "nuv/types/pallet_ai_predictions/prediction_market_economics_settings.h"
#include "nuv/types/pallet_ai_predictions/prediction_outcome_side.h"
#include "nuv/types/pallet_ai_predictions/prediction_side_payout_claim.h"
#include "nuv/types/pallet_ai_predictions/prediction_side_stake.h"
#include "nuv/types/pallet_ai_predictions/prediction_token.h"
#include "nuv/types/pallet_ai_predictions/prediction_token_settlement.h"
#include "nuv/types/pallet_ai_predictions/settlement_economics_settings.h"
#include "nuv/types/pallet_ai_predictions/settlement_outcome.h"
#include "nuv/types/pallet_ai_predictions/settlement_settings.h"
#include "nuv/types/pallet_ai_predictions/staking_settings.h"
#include "nuv/types/pallet_ai_predictions/tokenization_settings.h"
#include "nuv/types/sp_core/crypto.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <vector>

namespace nuv::pallets::ai_predictions {

namespace ai = types::pallet_ai_predictions;

using IdKey = storage::Key<scale::U64Codec, storage::Hasher::blake2_128Concat>;
using AccountKey = storage::Key<types::sp_core::AccountId32Codec, storage::Hasher::blake2_128Concat>;
using SideKey = storage::Key<ai::PredictionOutcomeSideCodec, storage::Hasher::blake2_128Concat>;

using AccountId32 = types::sp_core::AccountId32;
using BigInt = scale::BigInt;
using chain::BlockHashArg;
using rpc::Timeout;
using types::nuv_runtime::RuntimeCall;
inline constexpr auto kTimeout = chain::kNodeRequestTimeout;

// One descriptor per storage item of "AiPredictions", in declaration order.
struct Items {
    storage::StorageValue<scale::U64Codec> nextModelId;
    storage::StorageValue<scale::U64Codec> nextPredictionId;
    storage::StorageMap<ai::AiModelCodec, IdKey> models;
    storage::StorageMap<ai::PredictionCodec, IdKey> predictions;
    storage::StorageMap<ai::ModelStatsCodec, IdKey> modelStatsById;
    storage::StorageMap<ai::ModelGovernanceCodec, IdKey> modelGovernanceById;
    storage::StorageValue<ai::ModelOnboardingSettingsCodec> modelOnboardingConfig;
    storage::StorageMap<scale::VecCodec<scale::U64Codec>, IdKey> predictionIdsByModel;
    storage::StorageMap<scale::U32Codec, IdKey> activePredictionCountByModel;
    storage::StorageMap<scale::BoolCodec, AccountKey> authorizedValidators;
    storage::StorageValue<scale::U64Codec> nextPredictionTokenId;
    storage::StorageMap<ai::PredictionTokenCodec, IdKey> predictionTokens;
    storage::StorageMap<scale::U64Codec, IdKey> predictionTokenByPrediction;
    storage::StorageValue<ai::TokenizationSettingsCodec> tokenizationConfig;
    storage::StorageValue<ai::StakingSettingsCodec> stakingConfig;
    storage::StorageValue<ai::SettlementSettingsCodec> settlementConfig;
    storage::StorageMap<ai::PredictionTokenSettlementCodec, IdKey> predictionTokenSettlements;
    storage::StorageValue<ai::SettlementEconomicsSettingsCodec> settlementEconomicsConfig;
    storage::StorageValue<ai::PredictionMarketEconomicsSettingsCodec> predictionMarketEconomicsConfig;
    storage::StorageDoubleMap<ai::PredictionSideStakeCodec, IdKey, AccountKey> predictionTokenSideStakes;
    storage::StorageDoubleMap<scale::U128Codec, IdKey, SideKey> predictionTokenSideTotals;
    storage::StorageDoubleMap<ai::PredictionSidePayoutClaimCodec, IdKey, AccountKey> predictionTokenSidePayoutClaims;
    storage::StorageMap<scale::BoolCodec, IdKey> predictionTokenMarketLocked;
    storage::StorageMap<ai::PredictionMarketAccountingCodec, IdKey> predictionTokenMarketAccounting;
};
const Items& items();

class Queries {
public:
    explicit Queries(const chain::StateRpc& state) : state_(state) {}

    // NextModelId: the next model id; 0 when never written.
    QCoro::Task<scale::BigInt> nextModelId(Timeout timeout = kTimeout) const;
    // NextPredictionId: the next prediction id; 0 when never written.
    QCoro::Task<scale::BigInt> nextPredictionId(Timeout timeout = kTimeout) const;
    // Models: nothing when absent.
    QCoro::Task<std::optional<ai::AiModel>> models(
        BigInt modelId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // Predictions: nothing when absent.
    QCoro::Task<std::optional<ai::Prediction>> predictions(
        BigInt predictionId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // ModelStatsById: nothing when absent.
    QCoro::Task<std::optional<ai::ModelStats>> modelStatsById(
        BigInt modelId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // ModelGovernanceById: nothing when absent.
    QCoro::Task<std::optional<ai::ModelGovernance>> modelGovernanceById(
        BigInt modelId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // ModelOnboardingConfig: ModelOnboardingSettings::defaultValue() when absent (registration,
    // submission and market creation on, public registration off, approval
    // required, 32 active predictions per model).
    QCoro::Task<ai::ModelOnboardingSettings> modelOnboardingConfig(
        BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // PredictionIdsByModel: the model's prediction ids in stored order; empty when absent.
    QCoro::Task<std::vector<scale::BigInt>> predictionIdsByModel(
        BigInt modelId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // ActivePredictionCountByModel: 0 when absent.
    QCoro::Task<std::uint32_t> activePredictionCountByModel(
        BigInt modelId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // AuthorizedValidators: false when absent.
    QCoro::Task<bool> authorizedValidators(
        AccountId32 account, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // NextPredictionTokenId: the next token id; 0 when never written.
    QCoro::Task<scale::BigInt> nextPredictionTokenId(Timeout timeout = kTimeout) const;
    // PredictionTokens: nothing when absent.
    QCoro::Task<std::optional<ai::PredictionToken>> predictionTokens(
        BigInt tokenId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // PredictionTokenByPrediction: the prediction's token (market) id; nothing when not tokenized.
    QCoro::Task<std::optional<scale::BigInt>> predictionTokenByPrediction(
        BigInt predictionId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // TokenizationConfig: TokenizationSettings::defaultValue() when absent (all off).
    QCoro::Task<ai::TokenizationSettings> tokenizationConfig(
        BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // StakingConfig: StakingSettings::defaultValue() when absent (off, minStake 0).
    QCoro::Task<ai::StakingSettings> stakingConfig(BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // SettlementConfig: SettlementSettings::defaultValue() when absent (off, window 0, bond 0).
    QCoro::Task<ai::SettlementSettings> settlementConfig(
        BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // PredictionTokenSettlements: nothing when absent.
    QCoro::Task<std::optional<ai::PredictionTokenSettlement>> predictionTokenSettlements(
        BigInt tokenId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // SettlementEconomicsConfig: SettlementEconomicsSettings::defaultValue() when absent (all off).
    QCoro::Task<ai::SettlementEconomicsSettings> settlementEconomicsConfig(
        BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // PredictionMarketEconomicsConfig: PredictionMarketEconomicsSettings::defaultValue() when absent
    // (market off, unstake before settlement allowed, fees off at 0 bps, treasury on).
    QCoro::Task<ai::PredictionMarketEconomicsSettings> predictionMarketEconomicsConfig(
        BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // PredictionTokenSideStakes: the staker's stake on the token; nothing when absent.
    QCoro::Task<std::optional<ai::PredictionSideStake>> predictionTokenSideStakes(
        BigInt tokenId, AccountId32 staker, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // PredictionTokenSideTotals: the total staked on that side; 0 when absent.
    QCoro::Task<scale::BigInt> predictionTokenSideTotals(
        BigInt tokenId, ai::PredictionOutcomeSide side, BlockHashArg at = std::nullopt,
        Timeout timeout = kTimeout) const;
    // PredictionTokenSidePayoutClaims: the claimant's payout claim; nothing when absent.
    QCoro::Task<std::optional<ai::PredictionSidePayoutClaim>> predictionTokenSidePayoutClaims(
        BigInt tokenId, AccountId32 claimant, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // PredictionTokenMarketLocked: false when absent.
    QCoro::Task<bool> predictionTokenMarketLocked(
        BigInt tokenId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;
    // PredictionTokenMarketAccounting: PredictionMarketAccounting::defaultValue() when absent (five zeros).
    QCoro::Task<ai::PredictionMarketAccounting> predictionTokenMarketAccounting(
        BigInt tokenId, BlockHashArg at = std::nullopt, Timeout timeout = kTimeout) const;

    // Models, Predictions and PredictionTokens for many ids in one
    // "state_queryStorageAt" at the latest block. The result is empty when the
    // node reports no change set; otherwise it has exactly one element per id,
    // in the order of the ids, nothing where the node has no value (or gave no
    // change) for that id. Changes are matched to ids by key, never by position.
    // With MultiKeyAnswer::exact the node must list every id's key once, in
    // order (storage::readMany).
    QCoro::Task<std::vector<std::optional<ai::AiModel>>> multiModels(
        std::vector<BigInt> ids, Timeout timeout = kTimeout,
        storage::MultiKeyAnswer answer = storage::MultiKeyAnswer::matchByKey) const;
    QCoro::Task<std::vector<std::optional<ai::Prediction>>> multiPredictions(
        std::vector<BigInt> ids, Timeout timeout = kTimeout,
        storage::MultiKeyAnswer answer = storage::MultiKeyAnswer::matchByKey) const;
    QCoro::Task<std::vector<std::optional<ai::PredictionToken>>> multiPredictionTokens(
        std::vector<BigInt> ids, Timeout timeout = kTimeout,
        storage::MultiKeyAnswer answer = storage::MultiKeyAnswer::matchByKey) const;

private:
    chain::StateRpc state_;
};

// Call builders (pure): each returns a new AiPredictions RuntimeCall (pallet
// index 12) with the arguments in the call's field order, unchecked.
class Txs {
public:
    // 31 stake_on_prediction_outcome_side(token_id u64, side, amount u128)
    RuntimeCall stakeOnPredictionOutcomeSide(BigInt tokenId, ai::PredictionOutcomeSide side,
                                                                 scale::BigInt amount) const;
    // 32 unstake_from_prediction_outcome_side(token_id u64, side, amount u128)
    RuntimeCall unstakeFromPredictionOutcomeSide(BigInt tokenId,
                                                                     ai::PredictionOutcomeSide side,
                                                                     scale::BigInt amount) const;
    // 33 claim_prediction_market_payout(token_id u64)
    RuntimeCall claimPredictionMarketPayout(BigInt tokenId) const;
    // 22 propose_prediction_outcome(token_id u64, proposed_outcome, evidence_uri Vec<u8>)
    RuntimeCall proposePredictionOutcome(BigInt tokenId, ai::SettlementOutcome proposedOutcome,
                                                             Bytes evidenceUri) const;
    // 24 admin_finalize_prediction_outcome(token_id u64, final_outcome, evidence_uri Vec<u8>)
    RuntimeCall adminFinalizePredictionOutcome(BigInt tokenId,
                                                                   ai::SettlementOutcome finalOutcome,
                                                                   Bytes evidenceUri) const;
};

}  // namespace nuv::pallets::ai_predictions
