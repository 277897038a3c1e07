/*
 * Decodes the Staking pallet's events into a tagged union that callers query with is and as. The
 * index byte picks the variant, whose fields are then read back to back with no names or lengths
 * between them. A wrong codec or field order therefore misreads the rest of the event and whatever
 * follows it. Reward destination, validator preferences and forcing mode come from their own
 * headers and nest in place.
 */
#pragma once

#include "nuv/types/pallet_staking/forcing.h"
#include "nuv/types/pallet_staking/reward_destination.h"
#include "nuv/types/pallet_staking/validator_prefs.h"
#include "nuv/types/sp_core/crypto.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_staking::pallet::pallet {

// The Staking pallet's events (pallet index 10). Amounts are u128 base units.
struct Event {
    // Fixed width throughout: 1 index byte, 4 for the era and 16 for each amount, 37 bytes in all.
    struct EraPaid {
        std::uint32_t eraIndex;
        scale::BigInt validatorPayout;
        scale::BigInt remainder;
        NUV_VARIANT(EraPaid, 0,
                    NUV_FIELD(eraIndex, scale::U32Codec),
                    NUV_FIELD(validatorPayout, scale::U128Codec),
                    NUV_FIELD(remainder, scale::U128Codec));
    };
    struct Rewarded {
        sp_core::AccountId32 stash;
        // This field varies in width and sits before the amount. The event takes 50 bytes with a
        // one-byte destination such as Staked, but 82 with Account, which adds a 32-byte id.
        pallet_staking::RewardDestination dest;
        scale::BigInt amount;
        NUV_VARIANT(Rewarded, 1,
                    NUV_FIELD(stash, sp_core::AccountId32Codec),
                    NUV_FIELD(dest, pallet_staking::RewardDestinationCodec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Slashed {
        sp_core::AccountId32 staker;
        scale::BigInt amount;
        NUV_VARIANT(Slashed, 2,
                    NUV_FIELD(staker, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct SlashReported {
        sp_core::AccountId32 validator;
        // A Substrate Perbill, held as its raw parts per billion: 100000000 stands for 10%.
        std::uint32_t fraction;
        std::uint32_t slashEra;
        NUV_VARIANT(SlashReported, 3,
                    NUV_FIELD(validator, sp_core::AccountId32Codec),
                    NUV_FIELD(fraction, scale::U32Codec),
                    NUV_FIELD(slashEra, scale::U32Codec));
    };
    struct OldSlashingReportDiscarded {
        std::uint32_t sessionIndex;
        NUV_VARIANT(OldSlashingReportDiscarded, 4, NUV_FIELD(sessionIndex, scale::U32Codec));
    };
    struct StakersElected {
        NUV_VARIANT(StakersElected, 5);
    };
    // Bonded, Unbonded and Withdrawn share one layout, a stash and a 16-byte amount. Only the
    // index (6, 7 or 8) tells which way the funds moved, so code reading the amount must check the
    // variant first.
    struct Bonded {
        sp_core::AccountId32 stash;
        scale::BigInt amount;
        NUV_VARIANT(Bonded, 6,
                    NUV_FIELD(stash, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Unbonded {
        sp_core::AccountId32 stash;
        scale::BigInt amount;
        NUV_VARIANT(Unbonded, 7,
                    NUV_FIELD(stash, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    struct Withdrawn {
        sp_core::AccountId32 stash;
        scale::BigInt amount;
        NUV_VARIANT(Withdrawn, 8,
                    NUV_FIELD(stash, sp_core::AccountId32Codec),
                    NUV_FIELD(amount, scale::U128Codec));
    };
    // Both ids are 32 raw bytes, so swapping the two fields would still decode without an error
    // and silently exchange nominator and stash.
    struct Kicked {
        sp_core::AccountId32 nominator;
        sp_core::AccountId32 stash;
        NUV_VARIANT(Kicked, 9,
                    NUV_FIELD(nominator, sp_core::AccountId32Codec),
                    NUV_FIELD(stash, sp_core::AccountId32Codec));
    };
    struct StakingElectionFailed {
        NUV_VARIANT(StakingElectionFailed, 10);
    };
    struct Chilled {
        sp_core::AccountId32 stash;
        NUV_VARIANT(Chilled, 11, NUV_FIELD(stash, sp_core::AccountId32Codec));
    };
    struct PayoutStarted {
        std::uint32_t eraIndex;
        sp_core::AccountId32 validatorStash;
        std::uint32_t page;
        // Encoded as 00 when there is no next page, or as 01 and the u32: a next page of 2 reads
        // 01 02 00 00 00. Page 0 and no page are thus distinct.
        std::optional<std::uint32_t> next;
        NUV_VARIANT(PayoutStarted, 12,
                    NUV_FIELD(eraIndex, scale::U32Codec),
                    NUV_FIELD(validatorStash, sp_core::AccountId32Codec),
                    NUV_FIELD(page, scale::U32Codec),
                    NUV_FIELD(next, scale::OptionCodec<scale::U32Codec>));
    };
    struct ValidatorPrefsSet {
        sp_core::AccountId32 stash;
        // The nested commission is compact, unlike the amounts here, so this event has no fixed
        // length.
        pallet_staking::ValidatorPrefs prefs;
        NUV_VARIANT(ValidatorPrefsSet, 13,
                    NUV_FIELD(stash, sp_core::AccountId32Codec),
                    NUV_FIELD(prefs, pallet_staking::ValidatorPrefsCodec));
    };
    // Identical in layout to SnapshotTargetsSizeExceeded; index 14 means voters and 15 means
    // targets.
    struct SnapshotVotersSizeExceeded {
        std::uint32_t size;
        NUV_VARIANT(SnapshotVotersSizeExceeded, 14, NUV_FIELD(size, scale::U32Codec));
    };
    struct SnapshotTargetsSizeExceeded {
        std::uint32_t size;
        NUV_VARIANT(SnapshotTargetsSizeExceeded, 15, NUV_FIELD(size, scale::U32Codec));
    };
    struct ForceEra {
        // One byte on the wire: a switch to forceNone arrives as 10 02, the event index 16 and
        // then the mode.
        pallet_staking::Forcing mode;
        NUV_VARIANT(ForceEra, 16, NUV_FIELD(mode, pallet_staking::ForcingCodec));
    };
    struct ControllerBatchDeprecated {
        std::uint32_t failures;
        NUV_VARIANT(ControllerBatchDeprecated, 17, NUV_FIELD(failures, scale::U32Codec));
    };
    struct CurrencyMigrated {
        sp_core::AccountId32 stash;
        scale::BigInt forceWithdraw;
        NUV_VARIANT(CurrencyMigrated, 18,
                    NUV_FIELD(stash, sp_core::AccountId32Codec),
                    NUV_FIELD(forceWithdraw, scale::U128Codec));
    };
    // The order here does not affect decoding, since each struct carries its own index. A new
    // event needs both its struct and an entry in this list.
    NUV_DATA_ENUM(Event, EraPaid, Rewarded, Slashed, SlashReported, OldSlashingReportDiscarded, StakersElected,
                  Bonded, Unbonded, Withdrawn, Kicked, StakingElectionFailed, Chilled, PayoutStarted,
                  ValidatorPrefsSet, SnapshotVotersSizeExceeded, SnapshotTargetsSizeExceeded, ForceEra,
                  ControllerBatchDeprecated, CurrencyMigrated);
};
using EventCodec = support::DataEnumCodec<Event>;

}  // namespace nuv::types::pallet_staking::pallet::pallet
