#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::frame_system {

// When in its block an event happened.
struct Phase {
    // During the extrinsic at this index of the block.
    struct ApplyExtrinsic {
        std::uint32_t value;
        NUV_VARIANT(ApplyExtrinsic, 0, NUV_VALUE(scale::U32Codec));
    };
    struct Finalization {
        NUV_VARIANT(Finalization, 1);
    };
    struct Initialization {
        NUV_VARIANT(Initialization, 2);
    };
    NUV_DATA_ENUM(Phase, ApplyExtrinsic, Finalization, Initialization);
};
using PhaseCodec = support::DataEnumCodec<Phase>;

}  // namespace nuv::types::frame_system
