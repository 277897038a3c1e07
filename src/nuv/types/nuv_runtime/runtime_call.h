#pragma once

#include "nuv/types/pallet_ai_predictions/pallet/call.h"
#include "nuv/types/pallet_balances/pallet/call.h"
#include "nuv/types/pallet_staking/pallet/pallet/call.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::nuv_runtime {

// The call of one pallet, tagged with the pallet's index: what a transaction
// carries. Encode only. The wallet builds Balances, Staking and AiPredictions
// calls; the other pallets exist by index and name. Pallets 3, 6 and 9 take no
// calls.
struct RuntimeCall {
    struct System {
        NUV_PLACEHOLDER_VARIANT(System, 0, "System");
    };
    struct Timestamp {
        NUV_PLACEHOLDER_VARIANT(Timestamp, 1, "Timestamp");
    };
    struct Balances {
        pallet_balances::pallet::Call value;
        NUV_VARIANT(Balances, 2, NUV_VALUE(pallet_balances::pallet::CallCodec));
    };
    struct Sudo {
        NUV_PLACEHOLDER_VARIANT(Sudo, 4, "Sudo");
    };
    struct Session {
        NUV_PLACEHOLDER_VARIANT(Session, 5, "Session");
    };
    struct Babe {
        NUV_PLACEHOLDER_VARIANT(Babe, 7, "Babe");
    };
    struct Grandpa {
        NUV_PLACEHOLDER_VARIANT(Grandpa, 8, "Grandpa");
    };
    struct Staking {
        pallet_staking::pallet::pallet::Call value;
        NUV_VARIANT(Staking, 10, NUV_VALUE(pallet_staking::pallet::pallet::CallCodec));
    };
    struct Vesting {
        NUV_PLACEHOLDER_VARIANT(Vesting, 11, "Vesting");
    };
    struct AiPredictions {
        pallet_ai_predictions::pallet::Call value;
        NUV_VARIANT(AiPredictions, 12, NUV_VALUE(pallet_ai_predictions::pallet::CallCodec));
    };
    NUV_ENCODE_ONLY_DATA_ENUM(RuntimeCall, System, Timestamp, Balances, Sudo, Session, Babe, Grandpa, Staking, Vesting,
                              AiPredictions);
};
using RuntimeCallCodec = support::DataEnumCodec<RuntimeCall>;

}  // namespace nuv::types::nuv_runtime
