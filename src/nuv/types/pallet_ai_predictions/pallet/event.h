/*
 * Describes the events of this pallet as one tagged union, which RuntimeEvent reaches through
 * index 12. The first byte selects the variant, and its fields are then read in NUV_FIELD order.
 * SCALE carries no field names or lengths for the variant as a whole, so a wrong codec or order
 * here also shifts whatever is read after the event. Ids are 64-bit and amounts 128-bit, both held
 * as BigInt; accounts are 32 bytes. Indexes run from 0 to 41 and are unrelated to those of the
 * calls.
 */
#pragma once

#include "nuv/types/pallet_ai_predictions/dispute_reason.h"
#include "nuv/types/pallet_ai_predictions/model_onboarding_settings.h"
#include "nuv/types/pallet_ai_predictions/prediction_domain.h"
#include "nuv/types/pallet_ai_predictions/prediction_outcome.h"
#include "nuv/types/pallet_ai_predictions/prediction_outcome_side.h"
#include "nuv/types/pallet_ai_predictions/settlement_outcome.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions::pallet {

// The pallet's events. Every variant has named fields; readers find them by the
// variant name and field keys of the JSON value.
struct Event {
    // Model registry.
    struct ModelRegistered {
        // The member names serve as lookup keys for readers of the JSON value, so renaming one
        // changes more than this struct.
        scale::BigInt modelId;
        sp_core::AccountId32 owner;
        NUV_VARIANT(ModelRegistered, 0,
                    NUV_FIELD(modelId, scale::U64Codec),
                    NUV_FIELD(owner, sp_core::AccountId32Codec));
    };
    // Same layout as ModelRegistered, 40 bytes after the index. It says which model changed but
    // not what changed; the new hash or metadata has to be read elsewhere.
    struct ModelUpdated {
        scale::BigInt modelId;
        sp_core::AccountId32 owner;
        NUV_VARIANT(ModelUpdated, 1,
                    NUV_FIELD(modelId, scale::U64Codec),
                    NUV_FIELD(owner, sp_core::AccountId32Codec));
    };
    // The three governance events that follow each other here hold only the model id and are told
    // apart by their indexes, 2, 3 and 4. None says which account made the decision.
    struct ModelApproved {
        scale::BigInt modelId;
        NUV_VARIANT(ModelApproved, 2,
                    NUV_FIELD(modelId, scale::U64Codec));
    };
    struct ModelSuspended {
        scale::BigInt modelId;
        NUV_VARIANT(ModelSuspended, 3,
                    NUV_FIELD(modelId, scale::U64Codec));
    };
    struct ModelRejected {
        scale::BigInt modelId;
        NUV_VARIANT(ModelRejected, 4,
                    NUV_FIELD(modelId, scale::U64Codec));
    };
    struct ModelSubmitterUpdated {
        scale::BigInt modelId;
        // Empty when the event reports no submitter, so readers must handle absence. It takes one
        // byte when empty and 33 when set.
        std::optional<sp_core::AccountId32> submitter;
        NUV_VARIANT(ModelSubmitterUpdated, 5,
                    NUV_FIELD(modelId, scale::U64Codec),
                    NUV_FIELD(submitter, scale::OptionCodec<sp_core::AccountId32Codec>));
    };
    struct ModelOnboardingConfigUpdated {
        // Nested without a length or tag, so a change to ModelOnboardingSettings also changes this
        // event. The default settings would arrive as 01 01 01 00 01 20 00 00 00: five flags, then
        // 32 as a four-byte integer.
        ModelOnboardingSettings config;
        NUV_VARIANT(ModelOnboardingConfigUpdated, 6,
                    NUV_FIELD(config, ModelOnboardingSettingsCodec));
    };

    // Predictions.
    struct PredictionOpened {
        scale::BigInt predictionId;
        scale::BigInt modelId;
        NUV_VARIANT(PredictionOpened, 7,
                    NUV_FIELD(predictionId, scale::U64Codec),
                    NUV_FIELD(modelId, scale::U64Codec));
    };
    // Repeats the two ids of PredictionOpened and adds the account and the domain, so a reader
    // interested in the submitter needs this event and not index 7.
    struct PredictionSubmitted {
        scale::BigInt predictionId;
        scale::BigInt modelId;
        sp_core::AccountId32 submitter;
        PredictionDomain domain;
        NUV_VARIANT(PredictionSubmitted, 8,
                    NUV_FIELD(predictionId, scale::U64Codec),
                    NUV_FIELD(modelId, scale::U64Codec),
                    NUV_FIELD(submitter, sp_core::AccountId32Codec),
                    NUV_FIELD(domain, PredictionDomainCodec));
    };
    struct PredictionValidated {
        scale::BigInt predictionId;
        scale::BigInt modelId;
        sp_core::AccountId32 validator;
        // A PredictionOutcome, which is a different type from the SettlementOutcome used by the
        // settlement events below; their codecs are not interchangeable.
        PredictionOutcome outcome;
        NUV_VARIANT(PredictionValidated, 9,
                    NUV_FIELD(predictionId, scale::U64Codec),
                    NUV_FIELD(modelId, scale::U64Codec),
                    NUV_FIELD(validator, sp_core::AccountId32Codec),
                    NUV_FIELD(outcome, PredictionOutcomeCodec));
    };
    // Gives the prediction id only; the model has to be found through an earlier event or a
    // lookup.
    struct PredictionClosed {
        scale::BigInt predictionId;
        NUV_VARIANT(PredictionClosed, 10,
                    NUV_FIELD(predictionId, scale::U64Codec));
    };

    // Prediction tokens.
    struct TokenizationConfigUpdated {
        bool tokenizationEnabled;
        bool transfersEnabled;
        NUV_VARIANT(TokenizationConfigUpdated, 11,
                    NUV_FIELD(tokenizationEnabled, scale::BoolCodec),
                    NUV_FIELD(transfersEnabled, scale::BoolCodec));
    };
    // Links the two id spaces: later token events carry only tokenId, so this is the event that
    // ties a token to its prediction. The prediction id is first here, while most token events
    // start with tokenId.
    struct PredictionTokenized {
        scale::BigInt predictionId;
        scale::BigInt tokenId;
        sp_core::AccountId32 owner;
        NUV_VARIANT(PredictionTokenized, 12,
                    NUV_FIELD(predictionId, scale::U64Codec),
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(owner, sp_core::AccountId32Codec));
    };
    // Sender and recipient are both 32-byte accounts, so the order of the two fields alone decides
    // the direction of the transfer.
    struct PredictionTokenTransferred {
        scale::BigInt tokenId;
        sp_core::AccountId32 from;
        sp_core::AccountId32 to;
        NUV_VARIANT(PredictionTokenTransferred, 13,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(from, sp_core::AccountId32Codec),
                    NUV_FIELD(to, sp_core::AccountId32Codec));
    };
    struct PredictionTokenTransferApproved {
        scale::BigInt tokenId;
        sp_core::AccountId32 owner;
        // The account that received the approval. The matching revocation, index 15, reports only
        // the owner and not this account.
        sp_core::AccountId32 approved;
        NUV_VARIANT(PredictionTokenTransferApproved, 14,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(owner, sp_core::AccountId32Codec),
                    NUV_FIELD(approved, sp_core::AccountId32Codec));
    };
    struct PredictionTokenApprovalRevoked {
        scale::BigInt tokenId;
        sp_core::AccountId32 owner;
        NUV_VARIANT(PredictionTokenApprovalRevoked, 15,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(owner, sp_core::AccountId32Codec));
    };
    // Shares its shape, a lone token id, with the unfrozen and burned events; for token 5 the
    // bytes 10, 11 or 12 in hex before the id decide which one it is.
    struct PredictionTokenFrozen {
        scale::BigInt tokenId;
        NUV_VARIANT(PredictionTokenFrozen, 16,
                    NUV_FIELD(tokenId, scale::U64Codec));
    };
    struct PredictionTokenUnfrozen {
        scale::BigInt tokenId;
        NUV_VARIANT(PredictionTokenUnfrozen, 17,
                    NUV_FIELD(tokenId, scale::U64Codec));
    };
    struct PredictionTokenBurned {
        scale::BigInt tokenId;
        NUV_VARIANT(PredictionTokenBurned, 18,
                    NUV_FIELD(tokenId, scale::U64Codec));
    };
    // Signals a change without the new metadata, which a reader must fetch separately.
    struct PredictionTokenMetadataUpdated {
        scale::BigInt tokenId;
        sp_core::AccountId32 owner;
        NUV_VARIANT(PredictionTokenMetadataUpdated, 19,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(owner, sp_core::AccountId32Codec));
    };

    // Token staking.
    struct StakingConfigUpdated {
        bool stakingEnabled;
        // Comes after a one-byte flag, so the 128-bit value starts at the second byte of the
        // fields; SCALE adds no alignment padding.
        scale::BigInt minStake;
        NUV_VARIANT(StakingConfigUpdated, 20,
                    NUV_FIELD(stakingEnabled, scale::BoolCodec),
                    NUV_FIELD(minStake, scale::U128Codec));
    };
    // Carries both the change and a total, 72 bytes of fields: 8 for the token, 32 for the staker
    // and 16 for each amount.
    struct PredictionTokenStakeAdded {
        scale::BigInt tokenId;
        sp_core::AccountId32 staker;
        scale::BigInt amount;
        // Follows amount and has the same codec, so the two can be swapped without a decode error.
        // A display of what was just staked needs amount, not this.
        scale::BigInt totalStake;
        NUV_VARIANT(PredictionTokenStakeAdded, 21,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(staker, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec),
                    NUV_FIELD(totalStake, scale::U128Codec));
    };
    // Byte for byte the same layout as the added event, but the last field is named remainingStake
    // instead of totalStake, so code that handles both must use different keys.
    struct PredictionTokenStakeRemoved {
        scale::BigInt tokenId;
        sp_core::AccountId32 staker;
        scale::BigInt amount;
        scale::BigInt remainingStake;
        NUV_VARIANT(PredictionTokenStakeRemoved, 22,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(staker, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec),
                    NUV_FIELD(remainingStake, scale::U128Codec));
    };
    struct PredictionTokenStakeLocked {
        scale::BigInt tokenId;
        NUV_VARIANT(PredictionTokenStakeLocked, 23,
                    NUV_FIELD(tokenId, scale::U64Codec));
    };
    struct PredictionTokenStakeReleased {
        scale::BigInt tokenId;
        NUV_VARIANT(PredictionTokenStakeReleased, 24,
                    NUV_FIELD(tokenId, scale::U64Codec));
    };

    // Settlement and disputes.
    struct SettlementConfigUpdated {
        bool settlementEnabled;
        std::uint32_t disputeWindowBlocks;
        scale::BigInt minDisputeBond;
        NUV_VARIANT(SettlementConfigUpdated, 25,
                    NUV_FIELD(settlementEnabled, scale::BoolCodec),
                    NUV_FIELD(disputeWindowBlocks, scale::U32Codec),
                    NUV_FIELD(minDisputeBond, scale::U128Codec));
    };
    // The proposed outcome is not the final one; that comes with PredictionOutcomeFinalized.
    struct PredictionOutcomeProposed {
        scale::BigInt tokenId;
        SettlementOutcome proposedOutcome;
        // Optional, so an outcome can be reported without a proposing account, and readers cannot
        // assume one. The flag byte also means disputeUntil has no fixed offset.
        std::optional<sp_core::AccountId32> proposedBy;
        // A 32-bit value, unlike the 64-bit ids in the same event; reading it with U64Codec would
        // consume four bytes too many.
        std::uint32_t disputeUntil;
        NUV_VARIANT(PredictionOutcomeProposed, 26,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(proposedOutcome, SettlementOutcomeCodec),
                    NUV_FIELD(proposedBy, scale::OptionCodec<sp_core::AccountId32Codec>),
                    NUV_FIELD(disputeUntil, scale::U32Codec));
    };
    // The token id comes first and the dispute id second. PredictionDisputeBondResolved has them
    // the other way round, and as both are 64-bit a mix-up would go unnoticed.
    struct PredictionOutcomeDisputed {
        scale::BigInt tokenId;
        scale::BigInt disputeId;
        sp_core::AccountId32 disputedBy;
        // A plain enum stored as one byte, so value 1 reads as InvalidSource. It stands between
        // the account and the bond.
        DisputeReason reason;
        scale::BigInt bond;
        NUV_VARIANT(PredictionOutcomeDisputed, 27,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(disputeId, scale::U64Codec),
                    NUV_FIELD(disputedBy, sp_core::AccountId32Codec),
                    NUV_FIELD(reason, DisputeReasonCodec),
                    NUV_FIELD(bond, scale::U128Codec));
    };
    struct PredictionOutcomeFinalized {
        scale::BigInt tokenId;
        SettlementOutcome finalOutcome;
        // Optional like proposedBy: a finalization may name no account, and the field is then the
        // single byte 00.
        std::optional<sp_core::AccountId32> finalizedBy;
        NUV_VARIANT(PredictionOutcomeFinalized, 28,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(finalOutcome, SettlementOutcomeCodec),
                    NUV_FIELD(finalizedBy, scale::OptionCodec<sp_core::AccountId32Codec>));
    };
    struct PredictionSettlementCancelled {
        scale::BigInt tokenId;
        NUV_VARIANT(PredictionSettlementCancelled, 29,
                    NUV_FIELD(tokenId, scale::U64Codec));
    };
    // This event and the removal below identify a validator by account and carry no token or model
    // id, although they sit among the settlement indexes.
    struct ValidatorAuthorized {
        sp_core::AccountId32 account;
        NUV_VARIANT(ValidatorAuthorized, 30,
                    NUV_FIELD(account, sp_core::AccountId32Codec));
    };
    struct ValidatorRemoved {
        sp_core::AccountId32 account;
        NUV_VARIANT(ValidatorRemoved, 31,
                    NUV_FIELD(account, sp_core::AccountId32Codec));
    };
    // Three consecutive flags, three bytes in total; only their order tells them apart.
    struct SettlementEconomicsConfigUpdated {
        bool economicsEnabled;
        bool slashIncorrect;
        bool slashFraudulent;
        NUV_VARIANT(SettlementEconomicsConfigUpdated, 32,
                    NUV_FIELD(economicsEnabled, scale::BoolCodec),
                    NUV_FIELD(slashIncorrect, scale::BoolCodec),
                    NUV_FIELD(slashFraudulent, scale::BoolCodec));
    };
    // Reports the result for one staker, not for the whole token, so totals per token need several
    // of these events added up.
    struct PredictionTokenSettlementClaimed {
        scale::BigInt tokenId;
        sp_core::AccountId32 staker;
        scale::BigInt refunded;
        // Separate from refunded, with the same width; the event gives both parts and not their
        // sum.
        scale::BigInt slashed;
        NUV_VARIANT(PredictionTokenSettlementClaimed, 33,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(staker, sp_core::AccountId32Codec),
                    NUV_FIELD(refunded, scale::U128Codec),
                    NUV_FIELD(slashed, scale::U128Codec));
    };
    // Starts with disputeId, then tokenId, the reverse of the event that opened the dispute. Keep
    // this order: it matches the bytes, not the habit of the other events.
    struct PredictionDisputeBondResolved {
        scale::BigInt disputeId;
        scale::BigInt tokenId;
        sp_core::AccountId32 disputedBy;
        // Whether the dispute was accepted. The bond amount follows in either case, so its
        // presence does not show that it was returned.
        bool accepted;
        scale::BigInt bond;
        NUV_VARIANT(PredictionDisputeBondResolved, 34,
                    NUV_FIELD(disputeId, scale::U64Codec),
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(disputedBy, sp_core::AccountId32Codec),
                    NUV_FIELD(accepted, scale::BoolCodec),
                    NUV_FIELD(bond, scale::U128Codec));
    };
    // Not to be confused with SettlementEconomicsConfigUpdated at index 32, which has three flags
    // where this one has two.
    struct PredictionMarketEconomicsConfigUpdated {
        bool marketEnabled;
        bool allowUnstakeBeforeSettlement;
        NUV_VARIANT(PredictionMarketEconomicsConfigUpdated, 35,
                    NUV_FIELD(marketEnabled, scale::BoolCodec),
                    NUV_FIELD(allowUnstakeBeforeSettlement, scale::BoolCodec));
    };

    // Outcome-side market.
    struct PredictionOutcomeSideStaked {
        scale::BigInt tokenId;
        sp_core::AccountId32 staker;
        PredictionOutcomeSide side;
        scale::BigInt amount;
        // The name limits this to one side, so a total for the token needs the figures of the
        // other sides as well.
        scale::BigInt totalForSide;
        NUV_VARIANT(PredictionOutcomeSideStaked, 36,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(staker, sp_core::AccountId32Codec),
                    NUV_FIELD(side, PredictionOutcomeSideCodec),
                    NUV_FIELD(amount, scale::U128Codec),
                    NUV_FIELD(totalForSide, scale::U128Codec));
    };
    // Reuses the layout of the staked event, but the last amount is remainingStake here and
    // totalForSide there. Same position and codec, different key and meaning.
    struct PredictionOutcomeSideUnstaked {
        scale::BigInt tokenId;
        sp_core::AccountId32 staker;
        PredictionOutcomeSide side;
        scale::BigInt amount;
        scale::BigInt remainingStake;
        NUV_VARIANT(PredictionOutcomeSideUnstaked, 37,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(staker, sp_core::AccountId32Codec),
                    NUV_FIELD(side, PredictionOutcomeSideCodec),
                    NUV_FIELD(amount, scale::U128Codec),
                    NUV_FIELD(remainingStake, scale::U128Codec));
    };
    // Separate from PredictionTokenStakeLocked at index 23; both hold a lone token id, so the
    // index is what distinguishes them.
    struct PredictionTokenMarketLocked {
        scale::BigInt tokenId;
        NUV_VARIANT(PredictionTokenMarketLocked, 38,
                    NUV_FIELD(tokenId, scale::U64Codec));
    };
    // Splits one staker's payout into three amounts of 16 bytes each. They share a codec, so their
    // order is what keeps returned stake, reward and slashed amount apart.
    struct PredictionMarketPayoutClaimed {
        scale::BigInt tokenId;
        sp_core::AccountId32 staker;
        PredictionOutcomeSide side;
        scale::BigInt stakeReturned;
        // Kept apart from stakeReturned, so a reader who wants the whole sum paid must add the
        // two.
        scale::BigInt rewardPaid;
        scale::BigInt slashed;
        NUV_VARIANT(PredictionMarketPayoutClaimed, 39,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(staker, sp_core::AccountId32Codec),
                    NUV_FIELD(side, PredictionOutcomeSideCodec),
                    NUV_FIELD(stakeReturned, scale::U128Codec),
                    NUV_FIELD(rewardPaid, scale::U128Codec),
                    NUV_FIELD(slashed, scale::U128Codec));
    };
    struct PredictionMarketFeeConfigUpdated {
        bool feesEnabled;
        // The only 16-bit field among these events: 250 is read from fa 00. With fees on and the
        // treasury off, the fields are 01 fa 00 00. The type admits values up to 65535 and no
        // range check happens here.
        std::uint16_t feeBps;
        bool treasuryEnabled;
        NUV_VARIANT(PredictionMarketFeeConfigUpdated, 40,
                    NUV_FIELD(feesEnabled, scale::BoolCodec),
                    NUV_FIELD(feeBps, scale::U16Codec),
                    NUV_FIELD(treasuryEnabled, scale::BoolCodec));
    };
    // One token id and five amounts, 8 + 5 × 16 = 88 bytes of fields. It names no staker, unlike
    // the payout event.
    struct PredictionMarketAccountingUpdated {
        scale::BigInt tokenId;
        scale::BigInt feesCollected;
        scale::BigInt remaindersCollected;
        scale::BigInt totalPaid;
        scale::BigInt totalRefunded;
        scale::BigInt totalSlashed;
        NUV_VARIANT(PredictionMarketAccountingUpdated, 41,
                    NUV_FIELD(tokenId, scale::U64Codec),
                    NUV_FIELD(feesCollected, scale::U128Codec),
                    NUV_FIELD(remaindersCollected, scale::U128Codec),
                    NUV_FIELD(totalPaid, scale::U128Codec),
                    NUV_FIELD(totalRefunded, scale::U128Codec),
                    NUV_FIELD(totalSlashed, scale::U128Codec));
    };

    // An event must be listed here as well as declared above, or its index has no variant to
    // decode into. Adding one at the end with index 42 leaves the existing indexes untouched.
    NUV_DATA_ENUM(Event, ModelRegistered, ModelUpdated, ModelApproved, ModelSuspended, ModelRejected,
                  ModelSubmitterUpdated, ModelOnboardingConfigUpdated, PredictionOpened, PredictionSubmitted,
                  PredictionValidated, PredictionClosed, TokenizationConfigUpdated, PredictionTokenized,
                  PredictionTokenTransferred, PredictionTokenTransferApproved, PredictionTokenApprovalRevoked,
                  PredictionTokenFrozen, PredictionTokenUnfrozen, PredictionTokenBurned,
                  PredictionTokenMetadataUpdated, StakingConfigUpdated, PredictionTokenStakeAdded,
                  PredictionTokenStakeRemoved, PredictionTokenStakeLocked, PredictionTokenStakeReleased,
                  SettlementConfigUpdated, PredictionOutcomeProposed, PredictionOutcomeDisputed,
                  PredictionOutcomeFinalized, PredictionSettlementCancelled, ValidatorAuthorized,
                  ValidatorRemoved, SettlementEconomicsConfigUpdated, PredictionTokenSettlementClaimed,
                  PredictionDisputeBondResolved, PredictionMarketEconomicsConfigUpdated,
                  PredictionOutcomeSideStaked, PredictionOutcomeSideUnstaked, PredictionTokenMarketLocked,
                  PredictionMarketPayoutClaimed, PredictionMarketFeeConfigUpdated,
                  PredictionMarketAccountingUpdated);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::pallet_ai_predictions::pallet
