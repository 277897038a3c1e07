/*
 * Models the Session pallet's events as a tagged union: an index byte selects the variant, and its
 * fields, if it has some, follow.
 */
#pragma once

#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_session::pallet {

// The Session pallet's events (pallet index 5).
struct Event {
    struct NewSession {
        std::uint32_t sessionIndex;
        NUV_VARIANT(NewSession, 0, NUV_FIELD(sessionIndex, scale::U32Codec));
    };
    // Carries no data, so the whole event is the byte 01.
    struct NewQueued {
        NUV_VARIANT(NewQueued, 1);
    };
    // Same 33-byte shape as ValidatorReenabled; only the index, 2 against 3, separates disabling
    // from re-enabling.
    struct ValidatorDisabled {
        sp_core::AccountId32 validator;
        NUV_VARIANT(ValidatorDisabled, 2, NUV_FIELD(validator, sp_core::AccountId32Codec));
    };
    struct ValidatorReenabled {
        sp_core::AccountId32 validator;
        NUV_VARIANT(ValidatorReenabled, 3, NUV_FIELD(validator, sp_core::AccountId32Codec));
    };
    NUV_DATA_ENUM(Event, NewSession, NewQueued, ValidatorDisabled, ValidatorReenabled);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::pallet_session::pallet
