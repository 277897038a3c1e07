#pragma once

#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_staking {

// A nominator's current targets (Staking Nominators); the staking screen reads `targets`.
struct Nominations {
    std::vector<sp_core::AccountId32> targets;
    std::uint32_t submittedIn;
    bool suppressed;
    NUV_RECORD(Nominations,
               NUV_FIELD(targets, scale::VecCodec<sp_core::AccountId32Codec>),
               NUV_FIELD(submittedIn, scale::U32Codec),
               NUV_FIELD(suppressed, scale::BoolCodec));
};
using NominationsCodec = support::RecordCodec<Nominations>;

}  // namespace nuv::types::pallet_staking
