/*
 * Models the reward payee as a tagged union shared by the bond call and the Rewarded event.
 * Account takes 33 bytes, the rest one.
 */
#pragma once

#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_staking {

// Where a staker's rewards go; the wallet always bonds with Staked.
struct RewardDestination {
    struct Staked {
        NUV_VARIANT(Staked, 0);
    };
    struct Stash {
        NUV_VARIANT(Stash, 1);
    };
    struct Controller {
        NUV_VARIANT(Controller, 2);
    };
    struct Account {
        sp_core::AccountId32 value;
        NUV_VARIANT(Account, 3, NUV_VALUE(sp_core::AccountId32Codec));
    };
    // A real choice with index 4, not a missing value; an absent destination would need an
    // optional around the type.
    struct None {
        NUV_VARIANT(None, 4);
    };
    NUV_DATA_ENUM(RewardDestination, Staked, Stash, Controller, Account, None);
};
using RewardDestinationCodec = support::DataEnumCodec<RewardDestination>;

}  // namespace nuv::types::pallet_staking
