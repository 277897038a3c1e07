/*
 * Models the system events as a tagged union. Each nested struct holds one event's fields and
 * states its variant index and field codecs, and the list at the end joins the structs into Event.
 * The encoded form is an index byte followed by the fields in listed order, so both must match the
 * runtime.
 */
#pragma once

#include "nuv/types/frame_system/dispatch_event_info.h"
#include "nuv/types/primitive_types/h256.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/sp_runtime/dispatch_error.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::frame_system::pallet {

// The System pallet's events (pallet index 0).
struct Event {
    struct ExtrinsicSuccess {
        DispatchEventInfo dispatchInfo;
        NUV_VARIANT(ExtrinsicSuccess, 0, NUV_FIELD(dispatchInfo, DispatchEventInfoCodec));
    };
    struct ExtrinsicFailed {
        sp_runtime::DispatchError dispatchError;
        DispatchEventInfo dispatchInfo;
        NUV_VARIANT(ExtrinsicFailed, 1,
                    NUV_FIELD(dispatchError, sp_runtime::DispatchErrorCodec),
                    NUV_FIELD(dispatchInfo, DispatchEventInfoCodec));
    };
    // Without fields, the index byte 2 is the whole encoding.
    struct CodeUpdated {
        NUV_VARIANT(CodeUpdated, 2);
    };
    struct NewAccount {
        sp_core::AccountId32 account;
        NUV_VARIANT(NewAccount, 3, NUV_FIELD(account, sp_core::AccountId32Codec));
    };
    struct KilledAccount {
        sp_core::AccountId32 account;
        NUV_VARIANT(KilledAccount, 4, NUV_FIELD(account, sp_core::AccountId32Codec));
    };
    struct Remarked {
        sp_core::AccountId32 sender;
        primitive_types::H256 hash;
        // Both fields are 32 bytes, so swapping them would still decode, but with sender and hash
        // exchanged.
        NUV_VARIANT(Remarked, 5,
                    NUV_FIELD(sender, sp_core::AccountId32Codec),
                    NUV_FIELD(hash, primitive_types::H256Codec));
    };
    struct UpgradeAuthorized {
        primitive_types::H256 codeHash;
        bool checkVersion;
        // Encodes to 1 + 32 + 1 = 34 bytes: the index, the hash and one byte for the bool.
        NUV_VARIANT(UpgradeAuthorized, 6,
                    NUV_FIELD(codeHash, primitive_types::H256Codec),
                    NUV_FIELD(checkVersion, scale::BoolCodec));
    };
    struct RejectedInvalidAuthorizedUpgrade {
        primitive_types::H256 codeHash;
        sp_runtime::DispatchError error;
        NUV_VARIANT(RejectedInvalidAuthorizedUpgrade, 7,
                    NUV_FIELD(codeHash, primitive_types::H256Codec),
                    NUV_FIELD(error, sp_runtime::DispatchErrorCodec));
    };
    // A variant left out here is unknown to the codec, and one undecodable event fails the block's
    // whole event list.
    NUV_DATA_ENUM(Event, ExtrinsicSuccess, ExtrinsicFailed, CodeUpdated, NewAccount, KilledAccount, Remarked,
                  UpgradeAuthorized, RejectedInvalidAuthorizedUpgrade);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::frame_system::pallet
