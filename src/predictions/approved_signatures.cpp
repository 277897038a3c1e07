/*
 * Builds two constant tables, the calls and the storage entries expected of the AI-predictions
 * pallet, out of small helpers that fill in names, type texts and type ids. The two public
 * functions each build their table on first use and hand out the same object afterwards. In the
 * call table an entry's position becomes its call index, so the order of the lines is data;
 * storage entries are given no position. Texts and ids shared by several entries sit in one helper
 * or constant, so a change there reaches each entry that uses it.
 */
#include "predictions/approved_signatures.h"

#include <utility>

namespace nuv::predictions {

namespace {

using Arg = RuntimeCallArgumentSignature;
using Type = RuntimeTypeSignature;

// Takes the texts before the id, while Type takes the id first. For example tokenId() ends up as
// name token_id, declared PredictionTokenId, resolved u64, id 12.
Arg arg(const char* name, const char* typeName, const char* resolved, std::uint32_t id) {
    // The middle value is the declared type name. The storage helpers further down pass
    // std::nullopt in the same place.
    return Arg(name, Type(id, std::string(typeName), resolved));
}

// The argument kinds of the reviewed calls, by their declared type names.
Arg bytesArg(const char* name) { return arg(name, "Vec<u8>", "Vec<u8>", 14); }
Arg boolArg(const char* name) { return arg(name, "bool", "bool", 8); }
// Declared and resolved texts differ here. Id 6 belongs to the resolved u128 and is the same id
// the storage table uses for its u128 values.
Arg balanceArg(const char* name) { return arg(name, "BalanceOf<T>", "u128", 6); }
Arg blockArg(const char* name) { return arg(name, "BlockNumberFor<T>", "u32", 4); }
// Id 0 is an ordinary type id, not a mark for a missing one; accountType in the storage table uses
// it too.
Arg accountArg(const char* name) { return arg(name, "T::AccountId", "AccountId32", 0); }
// The three id helpers resolve to the same u64 with id 12. What tells them apart is the argument
// name and the declared type name, so those texts must be exact.
Arg modelId() { return arg("model_id", "ModelId", "u64", 12); }
Arg predictionId() { return arg("prediction_id", "PredictionId", "u64", 12); }
Arg tokenId() { return arg("token_id", "PredictionTokenId", "u64", 12); }
Arg side() { return arg("side", "PredictionOutcomeSide", "PredictionOutcomeSide", 59); }
// The name is a parameter because one call names this argument proposed_outcome and another
// final_outcome, with the same type id 57.
Arg settlementOutcome(const char* name) { return arg(name, "SettlementOutcome", "SettlementOutcome", 57); }

// Append new calls at the end. A line inserted, removed or moved in the middle shifts the index of
// each call after it.
std::vector<RuntimeCallSignature> makeCalls() {
    std::vector<RuntimeCallSignature> calls;
    auto add = [&](const char* name, std::vector<Arg> args) {
        // The size is read before the new element is added, so the first call gets 0, the second
        // 1, and so on.
        calls.emplace_back(name, static_cast<int>(calls.size()), std::move(args));
    };
    add("register_model", {bytesArg("model_hash"), bytesArg("metadata_uri")});
    add("update_model", {modelId(), bytesArg("model_hash"), bytesArg("metadata_uri")});
    // Types needed by a single call, such as PredictionDomain and u8 here, are written out with
    // arg() and have no helper.
    add("submit_prediction",
        {modelId(), arg("domain", "PredictionDomain", "PredictionDomain", 55), bytesArg("category_code"),
         bytesArg("prediction_hash"), bytesArg("metadata_uri"), arg("confidence", "u8", "u8", 2),
         blockArg("expires_at")});
    // PredictionOutcome (56) is a different type from the SettlementOutcome (57) of the settlement
    // calls, so settlementOutcome() cannot stand in here.
    add("validate_prediction", {predictionId(), arg("outcome", "PredictionOutcome", "PredictionOutcome", 56)});
    add("close_prediction", {predictionId()});
    add("authorize_validator", {accountArg("account")});
    add("remove_validator", {accountArg("account")});
    add("set_tokenization_config", {boolArg("tokenization_enabled"), boolArg("transfers_enabled")});
    add("tokenize_prediction", {predictionId(), bytesArg("metadata_uri"), boolArg("transferable")});
    add("approve_prediction_token_transfer", {tokenId(), accountArg("approved")});
    add("revoke_prediction_token_approval", {tokenId()});
    add("transfer_prediction_token", {tokenId(), accountArg("to")});
    add("freeze_prediction_token", {tokenId()});
    add("unfreeze_prediction_token", {tokenId()});
    add("burn_prediction_token", {tokenId()});
    add("update_prediction_token_metadata", {tokenId(), bytesArg("metadata_uri")});
    add("set_staking_config", {boolArg("staking_enabled"), balanceArg("min_stake")});
    add("stake_on_prediction_token", {tokenId(), balanceArg("amount")});
    add("unstake_prediction_token", {tokenId(), balanceArg("amount")});
    add("lock_prediction_token_stake", {tokenId()});
    add("release_prediction_token_stake", {tokenId()});
    add("set_settlement_config",
        {boolArg("settlement_enabled"), blockArg("dispute_window_blocks"), balanceArg("min_dispute_bond")});
    // Twenty-two calls stand before this one, which gives it index 22, the number the call factory
    // passes for the same name.
    add("propose_prediction_outcome", {tokenId(), settlementOutcome("proposed_outcome"), bytesArg("evidence_uri")});
    add("dispute_prediction_outcome", {tokenId(), arg("reason", "DisputeReason", "DisputeReason", 58),
                                       bytesArg("evidence_uri"), balanceArg("bond")});
    add("admin_finalize_prediction_outcome",
        {tokenId(), settlementOutcome("final_outcome"), bytesArg("evidence_uri")});
    add("finalize_prediction_outcome_after_dispute_window", {tokenId()});
    add("cancel_prediction_settlement", {tokenId(), bytesArg("evidence_uri")});
    add("set_settlement_economics_config",
        {boolArg("economics_enabled"), boolArg("slash_incorrect"), boolArg("slash_fraudulent")});
    add("claim_prediction_token_settlement", {tokenId()});
    add("resolve_prediction_dispute_bond", {arg("dispute_id", "DisputeId", "u64", 12), boolArg("accepted")});
    add("set_market_economics_config", {boolArg("market_enabled"), boolArg("allow_unstake_before_settlement")});
    // This call and the two after it land on 31, 32 and 33, which kPhase6aParticipantCallIndices
    // and the call factory both rely on.
    add("stake_on_prediction_outcome_side", {tokenId(), side(), balanceArg("amount")});
    add("unstake_from_prediction_outcome_side", {tokenId(), side(), balanceArg("amount")});
    add("claim_prediction_market_payout", {tokenId()});
    add("set_market_fee_config",
        {boolArg("fees_enabled"), arg("fee_bps", "u16", "u16", 60), boolArg("treasury_enabled")});
    // Id 54 also appears in the storage entry ModelOnboardingConfig, but there the text is
    // qualified with the pallet path.
    add("set_model_onboarding_config",
        {arg("config", "ModelOnboardingSettings", "ModelOnboardingSettings", 54)});
    add("approve_model", {modelId()});
    add("suspend_model", {modelId()});
    add("reject_model", {modelId()});
    // Only the inner type is resolved; the Option wrapper stays in both texts and has its own id
    // 38, not the account's 0.
    add("set_model_submitter",
        {modelId(), arg("submitter", "Option<T::AccountId>", "Option<AccountId32>", 38)});
    return calls;
}

Type storageType(const char* resolved, std::uint32_t id) { return Type(id, std::nullopt, resolved); }
// Adds the pallet path, so callers pass the bare type name: "Prediction" with 216 becomes
// "pallet_ai_predictions::Prediction".
Type palletType(const char* name, std::uint32_t id) {
    return Type(id, std::nullopt, std::string("pallet_ai_predictions::") + name);
}


// Plain entries have neither key nor hashers, and the modifier is fixed to defaultValue. An
// optional plain entry would need the modifier as a parameter, as mapEntry has.
RuntimeStorageSignature plainEntry(const char* name, Type value) {
    return RuntimeStorageSignature(name, RuntimeStorageModifier::defaultValue, RuntimeStorageShape::plain,
                                   std::move(value));
}

// Maps with one key can leave out the hashers; maps keyed by a pair must pass two.
RuntimeStorageSignature mapEntry(const char* name, RuntimeStorageModifier modifier, Type key, Type value,
                                 std::vector<std::string> hashers = {"Blake2_128Concat"}) {
    // The constructor takes the value before the key, the reverse of this helper. Both are of type
    // Type, so a swap would compile and silently exchange them.
    return RuntimeStorageSignature(name, modifier, RuntimeStorageShape::map, std::move(value), std::move(hashers),
                                   std::move(key));
}

std::vector<RuntimeStorageSignature> makeStorage() {
    constexpr auto D = RuntimeStorageModifier::defaultValue;
    constexpr auto O = RuntimeStorageModifier::optional;
    // One hasher for each part of a two-part key.
    const std::vector<std::string> twoHashers{"Blake2_128Concat", "Blake2_128Concat"};
    const Type u64Type = storageType("u64", 12);
    const Type u128Type = storageType("u128", 6);
    const Type boolType = storageType("bool", 8);
    const Type accountType = storageType("AccountId32", 0);
    // A two-part key is still a single tuple type with its own id, 229, and not two separate key
    // types.
    const Type u64AccountType = storageType("(u64, AccountId32)", 229);
    // Equal texts can have different ids: BoundedVec<u64> is 223 in ModelIdsByOwner and 225 in
    // PredictionIdsByModel, so the two entries must not share one constant.
    return {
        plainEntry("NextModelId", u64Type),
        plainEntry("NextPredictionId", u64Type),
        mapEntry("Models", O, u64Type, palletType("AiModel", 213)),
        mapEntry("Predictions", O, u64Type, palletType("Prediction", 216)),
        mapEntry("ModelStatsById", O, u64Type, palletType("ModelStats", 220)),
        mapEntry("ModelGovernanceById", O, u64Type, palletType("ModelGovernance", 221)),
        plainEntry("ModelOnboardingConfig", palletType("ModelOnboardingSettings", 54)),
        mapEntry("ModelIdsByOwner", D, accountType, storageType("BoundedVec<u64>", 223)),
        mapEntry("PredictionIdsByModel", D, u64Type, storageType("BoundedVec<u64>", 225)),
        mapEntry("ActivePredictionCountByModel", D, u64Type, storageType("u32", 4)),
        mapEntry("AuthorizedValidators", D, accountType, boolType),
        plainEntry("NextPredictionTokenId", u64Type),
        mapEntry("PredictionTokens", O, u64Type, palletType("PredictionToken", 226)),
        mapEntry("PredictionTokenByPrediction", O, u64Type, u64Type),
        mapEntry("PredictionTokenApprovals", O, u64Type, accountType),
        plainEntry("TokenizationConfig", palletType("TokenizationSettings", 227)),
        plainEntry("StakingConfig", palletType("StakingSettings", 228)),
        mapEntry("PredictionTokenStakes", O, u64AccountType, palletType("PredictionTokenStake", 230), twoHashers),
        mapEntry("PredictionTokenTotalStake", D, u64Type, u128Type),
        mapEntry("PredictionTokenStakeLocked", D, u64Type, boolType),
        plainEntry("SettlementConfig", palletType("SettlementSettings", 231)),
        mapEntry("PredictionTokenSettlements", O, u64Type, palletType("PredictionTokenSettlement", 232)),
        plainEntry("NextDisputeId", u64Type),
        mapEntry("PredictionTokenDisputes", O, u64Type, palletType("PredictionTokenDispute", 236)),
        plainEntry("SettlementEconomicsConfig", palletType("SettlementEconomicsSettings", 238)),
        mapEntry("PredictionTokenSettlementClaims", O, u64AccountType,
                 palletType("PredictionTokenSettlementClaim", 239), twoHashers),
        plainEntry("PredictionMarketEconomicsConfig", palletType("PredictionMarketEconomicsSettings", 240)),
        mapEntry("PredictionTokenSideStakes", O, u64AccountType, palletType("PredictionSideStake", 241), twoHashers),
        mapEntry("PredictionTokenSideTotals", D, storageType("(u64, PredictionOutcomeSide)", 242), u128Type,
                 twoHashers),
        mapEntry("PredictionTokenSidePayoutClaims", O, u64AccountType, palletType("PredictionSidePayoutClaim", 243),
                 twoHashers),
        mapEntry("PredictionTokenMarketLocked", D, u64Type, boolType),
        mapEntry("PredictionTokenMarketAccounting", D, u64Type, palletType("PredictionMarketAccounting", 244)),
    };
}

}  // namespace

const std::vector<RuntimeCallSignature>& approvedCalls() {
    // A function-local static is initialised once, even with concurrent first callers, and the
    // returned reference stays valid until the program's static objects are destroyed.
    static const std::vector<RuntimeCallSignature> calls = makeCalls();
    return calls;
}

const std::vector<RuntimeStorageSignature>& approvedStorage() {
    static const std::vector<RuntimeStorageSignature> storage = makeStorage();
    return storage;
}

}  // namespace nuv::predictions
