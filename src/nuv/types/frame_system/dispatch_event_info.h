/*
 * Pairs the dispatch details carried by extrinsic events with a codec that handles them in
 * field-list order.
 */
#pragma once

#include "nuv/types/frame_support/dispatch.h"
#include "nuv/types/sp_weights/weight_v2.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::frame_system {

// Weight, class and fee liability of a dispatched extrinsic.
struct DispatchEventInfo {
    sp_weights::Weight weight;
    // The underscore is needed because class is a C++ keyword; NUV_FIELD_AS below gives the field
    // the name "class".
    frame_support::DispatchClass class_;
    frame_support::Pays paysFee;
    NUV_RECORD(DispatchEventInfo,
               NUV_FIELD(weight, sp_weights::WeightCodec),
               NUV_FIELD_AS(class_, "class", frame_support::DispatchClassCodec),
               NUV_FIELD(paysFee, frame_support::PaysCodec));
};
using DispatchEventInfoCodec = support::RecordCodec<DispatchEventInfo>;

}  // namespace nuv::types::frame_system
