/*
 * Maps a stored model to SCALE, where fields have no names or tags, so the order and codecs in the
 * NUV_RECORD list define the layout.
 */
#pragma once

#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// A registered AI model; registeredAt and updatedAt are block numbers.
struct AiModel {
    sp_core::AccountId32 owner;
    Bytes modelHash;
    Bytes metadataUri;
    std::uint32_t registeredAt;
    // One byte 00 when absent, or 01 and four bytes of block number.
    std::optional<std::uint32_t> updatedAt;
    bool active;
    NUV_RECORD(AiModel,
               NUV_FIELD(owner, sp_core::AccountId32Codec),
               NUV_FIELD(modelHash, scale::BytesCodec),
               NUV_FIELD(metadataUri, scale::BytesCodec),
               NUV_FIELD(registeredAt, scale::U32Codec),
               NUV_FIELD(updatedAt, scale::OptionCodec<scale::U32Codec>),
               NUV_FIELD(active, scale::BoolCodec));
};
using AiModelCodec = support::RecordCodec<AiModel>;

}  // namespace nuv::types::pallet_ai_predictions
