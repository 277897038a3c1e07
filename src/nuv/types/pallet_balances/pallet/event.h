/*
 * Describes what a Balances event carries, one nested struct per variant. In SCALE an event is its
 * variant index in one byte, then the fields in the order given to NUV_VARIANT, with no lengths or
 * names. A decoder therefore picks the variant by index and relies on its field list to know where
 * the next data begins. NUV_DATA_ENUM joins the variants into Event, and EventCodec is the codec
 * for the result.
 */
#pragma once

#include "nuv/types/frame_support/traits/tokens/misc.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_balances::pallet {

// The Balances pallet's events (pallet index 2). Amounts are u128 base units.
struct Event {
    // A transfer that creates the receiving account reports Endowed as well as Transfer, so adding
    // up both would count the same amount twice.
    struct Endowed {
        sp_core::AccountId32 account;
        scale::BigInt freeBalance;
        NUV_VARIANT(Endowed, 0,
                    NUV_FIELD(account, sp_core::AccountId32Codec),
                    NUV_FIELD(freeBalance, scale::U128Codec));
    };
    // The amount is the remainder lost when an account is removed for falling below the
    // existential deposit.
    struct DustLost {
        sp_core::AccountId32 account;
        scale::BigInt amount;
        NUV_VARIANT(DustLost, 1,
                    NUV_FIELD(account, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    // Takes 1 + 32 + 32 + 16 = 81 bytes. Both accounts have the same type, so swapping from and to
    // would still decode, but with the direction reversed.
    struct Transfer {
        sp_core::AccountId32 from;
        sp_core::AccountId32 to;
        scale::BigInt amount;
        NUV_VARIANT(Transfer, 2,
                    NUV_FIELD(from, sp_core::AccountId32Codec),
                    NUV_FIELD(to, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct BalanceSet {
        sp_core::AccountId32 who;
        // The resulting free balance, not the change from the earlier one.
        scale::BigInt free;
        NUV_VARIANT(BalanceSet, 3,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(free, scale::U128Codec));
    };
    // Reserving moves funds from free to reserved within one account, so the account's total stays
    // the same; Unreserved reports the way back.
    struct Reserved {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Reserved, 4,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Unreserved {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Unreserved, 5,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct ReserveRepatriated {
        sp_core::AccountId32 from;
        sp_core::AccountId32 to;
        scale::BigInt amount;
        // Tells whether the amount arrives as free or as reserved balance at the receiving
        // account, so the amount alone is not enough to update a free balance.
        frame_support::traits::tokens::BalanceStatus destinationStatus;
        NUV_VARIANT(ReserveRepatriated, 6,
                    NUV_FIELD(from, sp_core::AccountId32Codec),
                    NUV_FIELD(to, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec),
                    NUV_FIELD(destinationStatus, frame_support::traits::tokens::BalanceStatusCodec));
    };
    struct Deposit {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Deposit, 7,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Withdraw {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Withdraw, 8,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Slashed {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Slashed, 9,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Minted {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Minted, 10,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    // Event and call indexes are separate number spaces: Burned is event 11, the Burn call is 10,
    // and event 10 is Minted.
    struct Burned {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Burned, 11,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Suspended {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Suspended, 12,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Restored {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Restored, 13,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    // Carries no amount, so code that reads an amount from each variant must leave this one out.
    struct Upgraded {
        sp_core::AccountId32 who;
        NUV_VARIANT(Upgraded, 14, NUV_FIELD(who, sp_core::AccountId32Codec));
    };
    // Concerns the total issuance, so it names no account; the same holds for Rescinded. Each
    // takes 1 + 16 = 17 bytes.
    struct Issued {
        scale::BigInt amount;
        NUV_VARIANT(Issued, 15, NUV_FIELD(amount, scale::U128Codec));
    };
    struct Rescinded {
        scale::BigInt amount;
        NUV_VARIANT(Rescinded, 16, NUV_FIELD(amount, scale::U128Codec));
    };
    // Has the same payload as Unlocked, so only the index, 17 or 18, tells the two apart on the
    // wire.
    struct Locked {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Locked, 17,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Unlocked {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Unlocked, 18,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Frozen {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Frozen, 19,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Thawed {
        sp_core::AccountId32 who;
        scale::BigInt amount;
        NUV_VARIANT(Thawed, 20,
                    NUV_FIELD(who, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    // Gives the totals before and after, not a difference. Both are unsigned on the wire, and the
    // issuance may have gone down as well as up.
    struct TotalIssuanceForced {
        scale::BigInt old;
        // The underscore is needed because new is a C++ keyword; NUV_FIELD_AS keeps the field's
        // outside name as "new".
        scale::BigInt new_;
        NUV_VARIANT(TotalIssuanceForced, 21,
                    NUV_FIELD(old, scale::U128Codec),
                    NUV_FIELD_AS(new_, "new", scale::U128Codec));
    };
    // Indexes run from 0 to 21 without gaps and the list follows that order. A new event needs its
    // struct above, its chain index and an entry here.
    NUV_DATA_ENUM(Event, Endowed, DustLost, Transfer, BalanceSet, Reserved, Unreserved, ReserveRepatriated, Deposit,
                  Withdraw, Slashed, Minted, Burned, Suspended, Restored, Upgraded, Issued,
                  Rescinded, Locked, Unlocked, Frozen, Thawed, TotalIssuanceForced);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::pallet_balances::pallet
