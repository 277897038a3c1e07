/*
 * Tracks one token's settlement, with proposal and finalization details held in separate optionals
 * next to a status. SCALE decodes the members one after another in NUV_RECORD order, so a wrong
 * codec or position shifts everything after it. With each optional absent the record takes 8 + 1 +
 * 8 * 1 + 16 + 4 = 37 bytes.
 */
#pragma once

#include "nuv/types/pallet_ai_predictions/settlement_outcome.h"
#include "nuv/types/pallet_ai_predictions/settlement_status.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// The settlement of a token's outcome.
struct PredictionTokenSettlement {
    scale::BigInt tokenId;
    SettlementStatus status;
    // Kept apart from finalOutcome, so the two can differ and one can be present without the
    // other.
    std::optional<SettlementOutcome> proposedOutcome;
    std::optional<SettlementOutcome> finalOutcome;
    std::optional<sp_core::AccountId32> proposedBy;
    std::optional<sp_core::AccountId32> finalizedBy;
    std::optional<std::uint32_t> proposedAt;
    std::optional<std::uint32_t> disputeUntil;
    std::optional<std::uint32_t> finalizedAt;
    // Absent and empty are different values: absent encodes as 00, an empty string as 01 00.
    std::optional<Bytes> evidenceUri;
    // Not optional, so a number is present here even while finalOutcome is absent.
    scale::BigInt totalStakeAtFinalization;
    std::uint32_t disputeCount;
    NUV_RECORD(PredictionTokenSettlement,
               NUV_FIELD(tokenId, scale::U64Codec),
               NUV_FIELD(status, SettlementStatusCodec),
               NUV_FIELD(proposedOutcome, scale::OptionCodec<SettlementOutcomeCodec>),
               NUV_FIELD(finalOutcome, scale::OptionCodec<SettlementOutcomeCodec>),
               NUV_FIELD(proposedBy, scale::OptionCodec<sp_core::AccountId32Codec>),
               NUV_FIELD(finalizedBy, scale::OptionCodec<sp_core::AccountId32Codec>),
               NUV_FIELD(proposedAt, scale::OptionCodec<scale::U32Codec>),
               NUV_FIELD(disputeUntil, scale::OptionCodec<scale::U32Codec>),
               NUV_FIELD(finalizedAt, scale::OptionCodec<scale::U32Codec>),
               NUV_FIELD(evidenceUri, scale::OptionCodec<scale::BytesCodec>),
               NUV_FIELD(totalStakeAtFinalization, scale::U128Codec),
               NUV_FIELD(disputeCount, scale::U32Codec));
};
using PredictionTokenSettlementCodec = support::RecordCodec<PredictionTokenSettlement>;

}  // namespace nuv::types::pallet_ai_predictions
