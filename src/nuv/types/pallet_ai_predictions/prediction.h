/*
 * Models one prediction both in memory and in SCALE form. NUV_RECORD pairs each member with its
 * codec, and PredictionCodec is built on that list. SCALE writes neither field names nor tags, so
 * the list's order has to match the chain's.
 */
#pragma once

#include "nuv/types/pallet_ai_predictions/prediction_domain.h"
#include "nuv/types/pallet_ai_predictions/prediction_outcome.h"
#include "nuv/types/pallet_ai_predictions/prediction_status.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// One prediction submitted for a model; createdAt, expiresAt and validatedAt are block numbers.
struct Prediction {
    // BigInt in memory but a fixed 8 bytes on the wire, so values must fit 0 to 2^64 - 1.
    scale::BigInt modelId;
    sp_core::AccountId32 submitter;
    PredictionDomain domain;
    Bytes categoryCode;
    Bytes predictionHash;
    Bytes metadataUri;
    // One byte on the wire, which limits it to 0 to 255.
    std::uint8_t confidence;
    std::uint32_t createdAt;
    std::uint32_t expiresAt;
    PredictionStatus status;
    // Absent encodes as a single 0 byte and a present value follows a 1 byte, so a failed outcome
    // becomes 01 01.
    std::optional<PredictionOutcome> outcome;
    std::optional<sp_core::AccountId32> validator;
    std::optional<std::uint32_t> validatedAt;
    NUV_RECORD(Prediction,
               NUV_FIELD(modelId, scale::U64Codec),
               NUV_FIELD(submitter, sp_core::AccountId32Codec),
               NUV_FIELD(domain, PredictionDomainCodec),
               NUV_FIELD(categoryCode, scale::BytesCodec),
               NUV_FIELD(predictionHash, scale::BytesCodec),
               NUV_FIELD(metadataUri, scale::BytesCodec),
               NUV_FIELD(confidence, scale::U8Codec),
               NUV_FIELD(createdAt, scale::U32Codec),
               NUV_FIELD(expiresAt, scale::U32Codec),
               NUV_FIELD(status, PredictionStatusCodec),
               NUV_FIELD(outcome, scale::OptionCodec<PredictionOutcomeCodec>),
               NUV_FIELD(validator, scale::OptionCodec<sp_core::AccountId32Codec>),
               NUV_FIELD(validatedAt, scale::OptionCodec<scale::U32Codec>));
};
using PredictionCodec = support::RecordCodec<Prediction>;

}  // namespace nuv::types::pallet_ai_predictions
