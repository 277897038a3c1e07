/*
 * Ties a token to its prediction, owner and state flags, encoded in NUV_RECORD order.
 */
#pragma once

#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// The token of a tokenized prediction, on which its market runs.
struct PredictionToken {
    // The link between the two records is kept here, since Prediction has no id member of its own.
    scale::BigInt predictionId;
    sp_core::AccountId32 owner;
    Bytes metadataUri;
    std::uint32_t createdAt;
    // Takes 1 byte when absent and 5 when present: the marker, then the u32.
    std::optional<std::uint32_t> updatedAt;
    // The three flags are separate bytes, so each combination of them can be represented.
    bool transferable;
    bool frozen;
    bool burned;
    NUV_RECORD(PredictionToken,
               NUV_FIELD(predictionId, scale::U64Codec),
               NUV_FIELD(owner, sp_core::AccountId32Codec),
               NUV_FIELD(metadataUri, scale::BytesCodec),
               NUV_FIELD(createdAt, scale::U32Codec),
               NUV_FIELD(updatedAt, scale::OptionCodec<scale::U32Codec>),
               NUV_FIELD(transferable, scale::BoolCodec),
               NUV_FIELD(frozen, scale::BoolCodec),
               NUV_FIELD(burned, scale::BoolCodec));
};
using PredictionTokenCodec = support::RecordCodec<PredictionToken>;

}  // namespace nuv::types::pallet_ai_predictions
