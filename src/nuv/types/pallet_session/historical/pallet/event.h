/*
 * Models two events that carry one u32 each, so either takes five bytes and only the index byte
 * tells them apart.
 */
#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_session::historical::pallet {

// The session pallet's historical module's events (pallet index 6).
struct Event {
    struct RootStored {
        std::uint32_t index;
        NUV_VARIANT(RootStored, 0, NUV_FIELD(index, scale::U32Codec));
    };
    struct RootsPruned {
        // Pruning up to 5 encodes as 01 05 00 00 00, little-endian.
        std::uint32_t upTo;
        NUV_VARIANT(RootsPruned, 1, NUV_FIELD(upTo, scale::U32Codec));
    };
    NUV_DATA_ENUM(Event, RootStored, RootsPruned);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::pallet_session::historical::pallet
