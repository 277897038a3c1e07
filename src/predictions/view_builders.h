#pragma once
// Views from the chain bindings' storage records. Pure: the repository reads
// the records, these turn them into plain values.

#include "nuv/types/pallet_ai_predictions/ai_model.h"
#include "nuv/types/pallet_ai_predictions/model_governance.h"
#include "nuv/types/pallet_ai_predictions/model_onboarding_settings.h"
#include "nuv/types/pallet_ai_predictions/model_stats.h"
#include "nuv/types/pallet_ai_predictions/prediction.h"
#include "nuv/types/pallet_ai_predictions/prediction_market_accounting.h"
#include "nuv/types/pallet_ai_predictions/prediction_market_economics_settings.h"
#include "nuv/types/pallet_ai_predictions/prediction_side_payout_claim.h"
#include "nuv/types/pallet_ai_predictions/prediction_side_stake.h"
#include "nuv/types/pallet_ai_predictions/prediction_token.h"
#include "nuv/types/pallet_ai_predictions/prediction_token_settlement.h"
#include "nuv/types/pallet_ai_predictions/settlement_economics_settings.h"
#include "nuv/types/pallet_ai_predictions/settlement_settings.h"
#include "nuv/types/pallet_ai_predictions/staking_settings.h"
#include "nuv/types/pallet_ai_predictions/tokenization_settings.h"
#include "predictions/views.h"

#include <optional>
#include <string>
#include <vector>

namespace nuv::predictions {

namespace ai = types::pallet_ai_predictions;

// SS58 text (prefix 42) of a 32-byte account id.
std::string accountText(const Bytes& accountId);

// Without a governance record the view reads "Pending" and governanceUpdatedAt equals
// registeredAt. The count of active predictions and the id list are supplied by the caller.
Phase6bModel modelView(const BigInt& id, const ai::AiModel& record,
                       const std::optional<ai::ModelGovernance>& governance,
                       const std::optional<ai::ModelStats>& stats, std::uint32_t activePredictions,
                       std::vector<BigInt> predictionIds);

// An empty tokenId means that the prediction has no market yet.
Phase6bPrediction predictionView(const BigInt& id, const ai::Prediction& record, std::optional<BigInt> tokenId);

// A missing settlement gives the status "NotStarted". The accounting is a plain reference, so the
// caller must supply a record even for a market without any payments.
Phase6bMarket marketView(const BigInt& tokenId, const ai::PredictionToken& token, const BigInt& yesTotal,
                         const BigInt& noTotal, const std::optional<ai::PredictionTokenSettlement>& settlement,
                         bool locked, const ai::PredictionMarketAccounting& accounting);

// Nothing without a side stake and a payout claim: the account has no
// position there.
std::optional<Phase6bPosition> positionView(const BigInt& tokenId, const ai::PredictionToken& token,
                                            const std::string& account,
                                            const std::optional<ai::PredictionSideStake>& stake,
                                            const std::optional<ai::PredictionSidePayoutClaim>& claim);

// The six records that make up one configuration. Nothing here checks that they belong together:
// whoever fills it must read them at the same block, or the view mixes two states.
struct ChainSettings {
    ai::ModelOnboardingSettings onboarding;
    ai::TokenizationSettings tokenization;
    ai::StakingSettings staking;
    ai::SettlementSettings settlement;
    ai::SettlementEconomicsSettings settlementEconomics;
    ai::PredictionMarketEconomicsSettings marketEconomics;
};

// The account and its flag belong to one lookup. The account must arrive trimmed, because
// isAuthorizedValidator trims the signer and not the stored text.
Phase6bChainConfiguration configurationView(const ChainSettings& settings,
                                            std::optional<std::string> validatorAccount,
                                            bool validatorAccountAuthorized);

}  // namespace nuv::predictions
