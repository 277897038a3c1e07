/*
 * Joins the event types of the separate pallets into one tagged union for decoding. The first byte
 * picks the pallet variant, and that pallet's own EventCodec reads the rest, starting with its own
 * variant index. For example 0c 02 07 00 00 00 00 00 00 00 is pallet 12, AiPredictions, then event
 * 2, ModelApproved, with modelId 7.
 */
#pragma once

#include "nuv/types/frame_system/pallet/event.h"
#include "nuv/types/pallet_ai_predictions/pallet/event.h"
#include "nuv/types/pallet_balances/pallet/event.h"
#include "nuv/types/pallet_grandpa/pallet/event.h"
#include "nuv/types/pallet_session/historical/pallet/event.h"
#include "nuv/types/pallet_session/pallet/event.h"
#include "nuv/types/pallet_staking/pallet/pallet/event.h"
#include "nuv/types/pallet_sudo/pallet/event.h"
#include "nuv/types/pallet_transaction_payment/pallet/event.h"
#include "nuv/types/pallet_vesting/pallet/event.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::nuv_runtime {

// The event of one pallet, tagged with the pallet's index. Pallets 1, 7 and 9
// emit no events; an index without a variant fails the decode.
struct RuntimeEvent {
    struct System {
        frame_system::pallet::Event value;
        NUV_VARIANT(System, 0, NUV_VALUE(frame_system::pallet::EventCodec));
    };
    struct Balances {
        pallet_balances::pallet::Event value;
        NUV_VARIANT(Balances, 2, NUV_VALUE(pallet_balances::pallet::EventCodec));
    };
    // Index 3 appears here but not in RuntimeCall: this pallet emits events and takes no calls.
    struct TransactionPayment {
        pallet_transaction_payment::pallet::Event value;
        NUV_VARIANT(TransactionPayment, 3, NUV_VALUE(pallet_transaction_payment::pallet::EventCodec));
    };
    struct Sudo {
        pallet_sudo::pallet::Event value;
        NUV_VARIANT(Sudo, 4, NUV_VALUE(pallet_sudo::pallet::EventCodec));
    };
    struct Session {
        pallet_session::pallet::Event value;
        NUV_VARIANT(Session, 5, NUV_VALUE(pallet_session::pallet::EventCodec));
    };
    // Shares the pallet_session namespace with Session but has its own index, 6, and its own event
    // type, so the two must not be merged.
    struct Historical {
        pallet_session::historical::pallet::Event value;
        NUV_VARIANT(Historical, 6, NUV_VALUE(pallet_session::historical::pallet::EventCodec));
    };
    struct Grandpa {
        pallet_grandpa::pallet::Event value;
        NUV_VARIANT(Grandpa, 8, NUV_VALUE(pallet_grandpa::pallet::EventCodec));
    };
    // The index is 10, not 9: the gap before it belongs to a pallet without events, and closing it
    // would misread staking events.
    struct Staking {
        pallet_staking::pallet::pallet::Event value;
        NUV_VARIANT(Staking, 10, NUV_VALUE(pallet_staking::pallet::pallet::EventCodec));
    };
    struct Vesting {
        pallet_vesting::pallet::Event value;
        NUV_VARIANT(Vesting, 11, NUV_VALUE(pallet_vesting::pallet::EventCodec));
    };
    struct AiPredictions {
        pallet_ai_predictions::pallet::Event value;
        NUV_VARIANT(AiPredictions, 12, NUV_VALUE(pallet_ai_predictions::pallet::EventCodec));
    };
    // A new pallet event needs both a struct above and an entry in this list.
    NUV_DATA_ENUM(RuntimeEvent, System, Balances, TransactionPayment, Sudo, Session, Historical, Grandpa, Staking,
                  Vesting, AiPredictions);
};
using RuntimeEventCodec = support::DataEnumCodec<RuntimeEvent>;

}  // namespace nuv::types::nuv_runtime
