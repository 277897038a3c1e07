/*
 * Models the Sudo pallet's events as a tagged union whose dispatch outcomes nest a full Result.
 * Seeing Sudid alone does not mean the inner call succeeded: 00 00 is success, while 00 01 is
 * followed by the error.
 */
#pragma once

#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/sp_runtime/dispatch_error.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_sudo::pallet {

// The Sudo pallet's events (pallet index 4); a failed sudo dispatch holds its DispatchError under "Err".
struct Event {
    struct Sudid {
        sp_runtime::DispatchResult sudoResult;
        NUV_VARIANT(Sudid, 0, NUV_FIELD(sudoResult, sp_runtime::DispatchResultCodec));
    };
    struct KeyChanged {
        // Empty when no key was set before; it then encodes as the single byte 00.
        std::optional<sp_core::AccountId32> old;
        // The underscore avoids the C++ keyword; the JSON key stays "new".
        sp_core::AccountId32 new_;
        NUV_VARIANT(KeyChanged, 1,
                    NUV_FIELD(old, scale::OptionCodec<sp_core::AccountId32Codec>),
                    NUV_FIELD_AS(new_, "new", sp_core::AccountId32Codec));
    };
    struct KeyRemoved {
        NUV_VARIANT(KeyRemoved, 2);
    };
    struct SudoAsDone {
        sp_runtime::DispatchResult sudoResult;
        NUV_VARIANT(SudoAsDone, 3, NUV_FIELD(sudoResult, sp_runtime::DispatchResultCodec));
    };
    NUV_DATA_ENUM(Event, Sudid, KeyChanged, KeyRemoved, SudoAsDone);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::pallet_sudo::pallet
