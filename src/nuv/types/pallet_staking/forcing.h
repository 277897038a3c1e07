#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_staking {

// The era-forcing mode.
NUV_PLAIN_ENUM(Forcing,
               (notForcing, 0, "NotForcing"),
               (forceNew, 1, "ForceNew"),
               (forceNone, 2, "ForceNone"),
               (forceAlways, 3, "ForceAlways"));
using ForcingCodec = support::PlainEnumCodec<Forcing>;

}  // namespace nuv::types::pallet_staking
