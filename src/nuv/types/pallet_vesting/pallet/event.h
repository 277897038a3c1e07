/*
 * Models the progress of an account's vesting as a tagged union. Each variant begins with the
 * account id, but the length differs: 37 bytes for created, 49 for updated, 33 for completed.
 */
#pragma once

#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_vesting::pallet {

// The Vesting pallet's events (pallet index 11).
struct Event {
    struct VestingCreated {
        sp_core::AccountId32 account;
        std::uint32_t scheduleIndex;
        NUV_VARIANT(VestingCreated, 0,
                    NUV_FIELD(account, sp_core::AccountId32Codec),
                    NUV_FIELD(scheduleIndex, scale::U32Codec));
    };
    struct VestingUpdated {
        sp_core::AccountId32 account;
        // A fixed 16-byte amount, where VestingCreated has a 4-byte index after the account, so
        // the variant must be known before reading on.
        scale::BigInt unvested;
        NUV_VARIANT(VestingUpdated, 1,
                    NUV_FIELD(account, sp_core::AccountId32Codec),
                    NUV_FIELD(unvested, scale::U128Codec));
    };
    struct VestingCompleted {
        sp_core::AccountId32 account;
        NUV_VARIANT(VestingCompleted, 2, NUV_FIELD(account, sp_core::AccountId32Codec));
    };
    NUV_DATA_ENUM(Event, VestingCreated, VestingUpdated, VestingCompleted);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::pallet_vesting::pallet
