#pragma once

#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::sp_runtime {

// The address form of call arguments; the wallet only builds Id.
struct MultiAddress {
    struct Id {
        sp_core::AccountId32 value;
        NUV_VARIANT(Id, 0, NUV_VALUE(sp_core::AccountId32Codec));
    };
    // An account index: Compact<AccountIndex>, a u32 in this runtime.
    struct Index {
        scale::BigInt value;
        NUV_VARIANT(Index, 1, NUV_VALUE(scale::CompactU32Codec));
    };
    struct Raw {
        Bytes value;
        NUV_VARIANT(Raw, 2, NUV_VALUE(scale::BytesCodec));
    };
    struct Address32 {
        Bytes value;
        NUV_VARIANT(Address32, 3, NUV_VALUE(scale::FixedBytesCodec<32>));
    };
    struct Address20 {
        Bytes value;
        NUV_VARIANT(Address20, 4, NUV_VALUE(scale::FixedBytesCodec<20>));
    };

    NUV_DATA_ENUM(MultiAddress, Id, Index, Raw, Address32, Address20);
};
using MultiAddressCodec = support::DataEnumCodec<MultiAddress>;

}  // namespace nuv::types::sp_runtime
