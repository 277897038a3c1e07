/*
 * Models the Grandpa pallet's events as a tagged union: the codec handles one index byte, then the
 * held variant's fields in declared order. Only NewAuthorities carries data; the other two are a
 * lone byte.
 */
#pragma once

#include "nuv/types/sp_consensus_grandpa/app.h"
#include "nuv/types/support/templates.h"
#include "nuv/types/tuples_1.h"

namespace nuv::types::pallet_grandpa::pallet {

// One authority: its key and its weight.
using Authority = Tuple2<sp_consensus_grandpa::Public, scale::BigInt>;
using AuthorityCodec = Tuple2Codec<sp_consensus_grandpa::PublicCodec, scale::U64Codec>;

// The Grandpa pallet's events (pallet index 8).
struct Event {
    struct NewAuthorities {
        // An entry is 32 key bytes plus a fixed 8-byte weight, so one authority makes a 42-byte
        // event: index, count, 40 bytes.
        std::vector<Authority> authoritySet;
        NUV_VARIANT(NewAuthorities, 0,
                    NUV_FIELD(authoritySet, scale::VecCodec<AuthorityCodec>));
    };
    struct Paused {
        NUV_VARIANT(Paused, 1);
    };
    struct Resumed {
        NUV_VARIANT(Resumed, 2);
    };
    NUV_DATA_ENUM(Event, NewAuthorities, Paused, Resumed);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::pallet_grandpa::pallet
