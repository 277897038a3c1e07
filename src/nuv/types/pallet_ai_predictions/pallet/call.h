/*
 * Describes the calls of this pallet as one encode-only tagged union, which RuntimeCall wraps
 * under index 12. An encoded call is the pallet index, the variant index, then the fields in
 * NUV_FIELD order, with no names or padding. Ids are 64-bit and amounts 128-bit, both
 * little-endian. Variant indexes run from 0 to 39 without gaps, and each variant gives its runtime
 * name in snake case, since the struct name differs from it.
 */
#pragma once

#include "nuv/types/pallet_ai_predictions/prediction_outcome_side.h"
#include "nuv/types/pallet_ai_predictions/settlement_outcome.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions::pallet {

// The pallet's calls (encode only). The participant and settlement calls, and a
// few governance calls, carry their fields; the others exist by index and
// runtime name so the enum matches the runtime, and refuse to encode.
struct Call {
    // These call indexes are separate from the event indexes of the same pallet: 0 is
    // register_model here and ModelRegistered there, but approve_model is 36 while ModelApproved
    // is 2.
    struct RegisterModel {
        NUV_PLACEHOLDER_VARIANT(RegisterModel, 0, "register_model");
    };
    struct UpdateModel {
        NUV_PLACEHOLDER_VARIANT(UpdateModel, 1, "update_model");
    };
    // Only the call is a placeholder; the matching PredictionSubmitted event decodes with its
    // fields. To make a placeholder usable, give it members and switch it to NUV_VARIANT_AS with
    // the same index and name.
    struct SubmitPrediction {
        NUV_PLACEHOLDER_VARIANT(SubmitPrediction, 2, "submit_prediction");
    };
    struct ValidatePrediction {
        NUV_PLACEHOLDER_VARIANT(ValidatePrediction, 3, "validate_prediction");
    };
    struct ClosePrediction {
        NUV_PLACEHOLDER_VARIANT(ClosePrediction, 4, "close_prediction");
    };
    struct AuthorizeValidator {
        NUV_PLACEHOLDER_VARIANT(AuthorizeValidator, 5, "authorize_validator");
    };
    struct RemoveValidator {
        NUV_PLACEHOLDER_VARIANT(RemoveValidator, 6, "remove_validator");
    };
    struct SetTokenizationConfig {
        NUV_PLACEHOLDER_VARIANT(SetTokenizationConfig, 7, "set_tokenization_config");
    };
    struct TokenizePrediction {
        NUV_PLACEHOLDER_VARIANT(TokenizePrediction, 8, "tokenize_prediction");
    };
    struct ApprovePredictionTokenTransfer {
        NUV_PLACEHOLDER_VARIANT(ApprovePredictionTokenTransfer, 9, "approve_prediction_token_transfer");
    };
    struct RevokePredictionTokenApproval {
        NUV_PLACEHOLDER_VARIANT(RevokePredictionTokenApproval, 10, "revoke_prediction_token_approval");
    };
    struct TransferPredictionToken {
        NUV_PLACEHOLDER_VARIANT(TransferPredictionToken, 11, "transfer_prediction_token");
    };
    struct FreezePredictionToken {
        NUV_PLACEHOLDER_VARIANT(FreezePredictionToken, 12, "freeze_prediction_token");
    };
    struct UnfreezePredictionToken {
        NUV_PLACEHOLDER_VARIANT(UnfreezePredictionToken, 13, "unfreeze_prediction_token");
    };
    struct BurnPredictionToken {
        NUV_PLACEHOLDER_VARIANT(BurnPredictionToken, 14, "burn_prediction_token");
    };
    struct UpdatePredictionTokenMetadata {
        NUV_PLACEHOLDER_VARIANT(UpdatePredictionTokenMetadata, 15, "update_prediction_token_metadata");
    };
    struct SetStakingConfig {
        NUV_PLACEHOLDER_VARIANT(SetStakingConfig, 16, "set_staking_config");
    };
    // Distinct from StakeOnPredictionOutcomeSide at index 31, which names a side and can be
    // encoded.
    struct StakeOnPredictionToken {
        NUV_PLACEHOLDER_VARIANT(StakeOnPredictionToken, 17, "stake_on_prediction_token");
    };
    struct UnstakePredictionToken {
        NUV_PLACEHOLDER_VARIANT(UnstakePredictionToken, 18, "unstake_prediction_token");
    };
    struct LockPredictionTokenStake {
        NUV_PLACEHOLDER_VARIANT(LockPredictionTokenStake, 19, "lock_prediction_token_stake");
    };
    struct ReleasePredictionTokenStake {
        NUV_PLACEHOLDER_VARIANT(ReleasePredictionTokenStake, 20, "release_prediction_token_stake");
    };
    struct SetSettlementConfig {
        NUV_PLACEHOLDER_VARIANT(SetSettlementConfig, 21, "set_settlement_config");
    };
    // With tokenId 5 the encoding within RuntimeCall starts 0c 16 05 00 00 00 00 00 00 00: pallet
    // 12, call 22, then the id in eight bytes. The outcome and the evidence follow.
    struct ProposePredictionOutcome {
        scale::BigInt tokenId;
        SettlementOutcome proposedOutcome;
        // Written with a compact length prefix, so three bytes "abc" become 0c 61 62 63 and an
        // empty value becomes the single byte 00.
        Bytes evidenceUri;
        NUV_VARIANT_AS(ProposePredictionOutcome, 22, "propose_prediction_outcome",
                       NUV_FIELD(tokenId, scale::U64Codec),
                       NUV_FIELD(proposedOutcome, SettlementOutcomeCodec),
                       NUV_FIELD(evidenceUri, scale::BytesCodec));
    };
    // Disputes can be read through the PredictionOutcomeDisputed event but not raised through this
    // type.
    struct DisputePredictionOutcome {
        NUV_PLACEHOLDER_VARIANT(DisputePredictionOutcome, 23, "dispute_prediction_outcome");
    };
    // Has the same field codecs in the same order as ProposePredictionOutcome, so only the index,
    // 24 against 22, tells the two encodings apart.
    struct AdminFinalizePredictionOutcome {
        scale::BigInt tokenId;
        SettlementOutcome finalOutcome;
        Bytes evidenceUri;
        NUV_VARIANT_AS(AdminFinalizePredictionOutcome, 24, "admin_finalize_prediction_outcome",
                       NUV_FIELD(tokenId, scale::U64Codec),
                       NUV_FIELD(finalOutcome, SettlementOutcomeCodec),
                       NUV_FIELD(evidenceUri, scale::BytesCodec));
    };
    // Takes the token alone, with no outcome or evidence, unlike the admin call above. The payload
    // is nine bytes: the index 19 in hex and the eight-byte id.
    struct FinalizePredictionOutcomeAfterDisputeWindow {
        scale::BigInt tokenId;
        NUV_VARIANT_AS(FinalizePredictionOutcomeAfterDisputeWindow, 25,
                       "finalize_prediction_outcome_after_dispute_window",
                       NUV_FIELD(tokenId, scale::U64Codec));
    };
    struct CancelPredictionSettlement {
        NUV_PLACEHOLDER_VARIANT(CancelPredictionSettlement, 26, "cancel_prediction_settlement");
    };
    struct SetSettlementEconomicsConfig {
        NUV_PLACEHOLDER_VARIANT(SetSettlementEconomicsConfig, 27, "set_settlement_economics_config");
    };
    // Not the same call as ClaimPredictionMarketPayout at index 33, which does carry its field.
    struct ClaimPredictionTokenSettlement {
        NUV_PLACEHOLDER_VARIANT(ClaimPredictionTokenSettlement, 28, "claim_prediction_token_settlement");
    };
    struct ResolvePredictionDisputeBond {
        NUV_PLACEHOLDER_VARIANT(ResolvePredictionDisputeBond, 29, "resolve_prediction_dispute_bond");
    };
    struct SetMarketEconomicsConfig {
        NUV_PLACEHOLDER_VARIANT(SetMarketEconomicsConfig, 30, "set_market_economics_config");
    };
    // Field order matters to the runtime: token, then side, then amount. The side sits between two
    // integers of different widths, so moving it shifts the bytes after it.
    struct StakeOnPredictionOutcomeSide {
        scale::BigInt tokenId;
        PredictionOutcomeSide side;
        // BigInt itself does not show the width; U128Codec fixes it at 16 bytes, so 1000 is
        // written as e8 03 and fourteen zero bytes.
        scale::BigInt amount;
        NUV_VARIANT_AS(StakeOnPredictionOutcomeSide, 31, "stake_on_prediction_outcome_side",
                       NUV_FIELD(tokenId, scale::U64Codec),
                       NUV_FIELD(side, PredictionOutcomeSideCodec),
                       NUV_FIELD(amount, scale::U128Codec));
    };
    // Mirrors the stake call field for field; index 32 instead of 31 is the only difference in the
    // encoding, so a wrong index would turn one into the other.
    struct UnstakeFromPredictionOutcomeSide {
        scale::BigInt tokenId;
        PredictionOutcomeSide side;
        // An explicit amount, so the type can express withdrawing part of a stake.
        scale::BigInt amount;
        NUV_VARIANT_AS(UnstakeFromPredictionOutcomeSide, 32, "unstake_from_prediction_outcome_side",
                       NUV_FIELD(tokenId, scale::U64Codec),
                       NUV_FIELD(side, PredictionOutcomeSideCodec),
                       NUV_FIELD(amount, scale::U128Codec));
    };
    // Names neither side nor amount; those appear in the PredictionMarketPayoutClaimed event.
    struct ClaimPredictionMarketPayout {
        scale::BigInt tokenId;
        NUV_VARIANT_AS(ClaimPredictionMarketPayout, 33, "claim_prediction_market_payout",
                       NUV_FIELD(tokenId, scale::U64Codec));
    };
    struct SetMarketFeeConfig {
        NUV_PLACEHOLDER_VARIANT(SetMarketFeeConfig, 34, "set_market_fee_config");
    };
    struct SetModelOnboardingConfig {
        NUV_PLACEHOLDER_VARIANT(SetModelOnboardingConfig, 35, "set_model_onboarding_config");
    };
    // Approve, suspend and reject share one shape, a single 64-bit model id, and differ only in
    // their indexes 36, 37 and 38. Model 7 is approved by 24 07 and seven zero bytes, after the
    // pallet index.
    struct ApproveModel {
        scale::BigInt modelId;
        NUV_VARIANT_AS(ApproveModel, 36, "approve_model",
                       NUV_FIELD(modelId, scale::U64Codec));
    };
    struct SuspendModel {
        scale::BigInt modelId;
        NUV_VARIANT_AS(SuspendModel, 37, "suspend_model",
                       NUV_FIELD(modelId, scale::U64Codec));
    };
    struct RejectModel {
        scale::BigInt modelId;
        NUV_VARIANT_AS(RejectModel, 38, "reject_model",
                       NUV_FIELD(modelId, scale::U64Codec));
    };
    // The payload is 10 bytes without a submitter (index, eight-byte id, 00) and 42 with one
    // (index, id, 01, 32-byte account).
    struct SetModelSubmitter {
        scale::BigInt modelId;
        // An empty optional is a value in its own right and is still written, as 00; it does not
        // leave the field out of the call.
        std::optional<sp_core::AccountId32> submitter;
        NUV_VARIANT_AS(SetModelSubmitter, 39, "set_model_submitter",
                       NUV_FIELD(modelId, scale::U64Codec),
                       NUV_FIELD(submitter, scale::OptionCodec<sp_core::AccountId32Codec>));
    };

    // Each struct above must also be named here. The list follows the index order, which makes a
    // missing entry easy to spot, but the index itself comes from the variant's own macro.
    NUV_ENCODE_ONLY_DATA_ENUM(Call, RegisterModel, UpdateModel, SubmitPrediction, ValidatePrediction,
                              ClosePrediction, AuthorizeValidator, RemoveValidator, SetTokenizationConfig,
                              TokenizePrediction, ApprovePredictionTokenTransfer,
                              RevokePredictionTokenApproval, TransferPredictionToken, FreezePredictionToken,
                              UnfreezePredictionToken, BurnPredictionToken, UpdatePredictionTokenMetadata,
                              SetStakingConfig, StakeOnPredictionToken, UnstakePredictionToken,
                              LockPredictionTokenStake, ReleasePredictionTokenStake, SetSettlementConfig,
                              ProposePredictionOutcome, DisputePredictionOutcome,
                              AdminFinalizePredictionOutcome, FinalizePredictionOutcomeAfterDisputeWindow,
                              CancelPredictionSettlement, SetSettlementEconomicsConfig,
                              ClaimPredictionTokenSettlement, ResolvePredictionDisputeBond,
                              SetMarketEconomicsConfig, StakeOnPredictionOutcomeSide,
                              UnstakeFromPredictionOutcomeSide, ClaimPredictionMarketPayout,
                              SetMarketFeeConfig, SetModelOnboardingConfig, ApproveModel, SuspendModel,
                              RejectModel, SetModelSubmitter);
};
using CallCodec = support::DataEnumCodec<Call>;

}  // namespace nuv::types::pallet_ai_predictions::pallet
