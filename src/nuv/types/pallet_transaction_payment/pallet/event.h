/*
 * Models the pallet's one event, a fixed 65 bytes: the index, a 32-byte account and two u128
 * amounts.
 */
#pragma once

#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_transaction_payment::pallet {

// The TransactionPayment pallet's events (pallet index 3).
struct Event {
    struct TransactionFeePaid {
        sp_core::AccountId32 who;
        // In Substrate this already includes the tip, so adding the two would count the tip twice.
        scale::BigInt actualFee;
        scale::BigInt tip;
        NUV_VARIANT(TransactionFeePaid, 0,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(actualFee, scale::U128Codec),
                    NUV_FIELD(tip, scale::U128Codec));
    };
    NUV_DATA_ENUM(Event, TransactionFeePaid);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::pallet_transaction_payment::pallet
