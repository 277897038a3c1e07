/*
 * Turns staking calls into bytes for an extrinsic and into JSON keyed by the snake_case call name.
 * A caller builds one variant struct, which converts implicitly to Call, and the codec writes the
 * variant's index byte followed by its fields. The pallet index is not written here, so the
 * enclosing call has to supply it. Amounts use the compact form, unlike the fixed-width amounts in
 * this pallet's events.
 */
#pragma once

#include "nuv/types/pallet_staking/reward_destination.h"
#include "nuv/types/sp_runtime/multiaddress.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_staking::pallet::pallet {

// The Staking pallet's calls (pallet index 10). Encode only; the wallet builds
// bond, bond_extra, unbond and nominate. Variants without data encode as their
// index byte; the others exist by index and name.
struct Call {
    // Bonding 10^18 base units to Staked gives 11 bytes: index 00, then the compact amount 13 00
    // 00 64 a7 b3 b6 e0 0d (a length prefix and eight little-endian bytes), then payee 00.
    struct Bond {
        scale::BigInt value;
        pallet_staking::RewardDestination payee;
        NUV_VARIANT_AS(Bond, 0, "bond",
                       NUV_FIELD(value, scale::CompactU128Codec),
                       NUV_FIELD(payee, pallet_staking::RewardDestinationCodec));
    };
    struct BondExtra {
        // Compact width grows with the value: 100 becomes 91 01, so the call is 01 91 01.
        scale::BigInt maxAdditional;
        NUV_VARIANT_AS(BondExtra, 1, "bond_extra", NUV_FIELD(maxAdditional, scale::CompactU128Codec));
    };
    struct Unbond {
        // An amount of 63 still fits one byte (fc), while 64 needs two (01 01); code must not
        // assume a fixed call length.
        scale::BigInt value;
        NUV_VARIANT_AS(Unbond, 2, "unbond", NUV_FIELD(value, scale::CompactU128Codec));
    };
    // A placeholder has no fields to write, so encoding it fails instead of producing a call that
    // lacks its arguments. To make one encodable, declare its members and switch it to
    // NUV_VARIANT_AS with the same index and name.
    struct WithdrawUnbonded {
        NUV_PLACEHOLDER_VARIANT(WithdrawUnbonded, 3, "withdraw_unbonded");
    };
    struct Validate {
        NUV_PLACEHOLDER_VARIANT(Validate, 4, "validate");
    };
    struct Nominate {
        // A compact count comes first, then each target with its own address tag. Two Id targets
        // take 68 bytes: index 05, count 08, and twice 33 bytes (tag 00 plus the account id).
        std::vector<sp_runtime::MultiAddress> targets;
        NUV_VARIANT_AS(Nominate, 5, "nominate", NUV_FIELD(targets, scale::VecCodec<sp_runtime::MultiAddressCodec>));
    };
    // Not a placeholder: the call takes no arguments, so the single byte 06 is its complete
    // encoding.
    struct Chill {
        NUV_VARIANT_AS(Chill, 6, "chill");
    };
    struct SetPayee {
        NUV_PLACEHOLDER_VARIANT(SetPayee, 7, "set_payee");
    };
    struct SetController {
        NUV_VARIANT_AS(SetController, 8, "set_controller");
    };
    struct SetValidatorCount {
        NUV_PLACEHOLDER_VARIANT(SetValidatorCount, 9, "set_validator_count");
    };
    struct IncreaseValidatorCount {
        NUV_PLACEHOLDER_VARIANT(IncreaseValidatorCount, 10, "increase_validator_count");
    };
    struct ScaleValidatorCount {
        NUV_PLACEHOLDER_VARIANT(ScaleValidatorCount, 11, "scale_validator_count");
    };
    struct ForceNoEras {
        NUV_VARIANT_AS(ForceNoEras, 12, "force_no_eras");
    };
    struct ForceNewEra {
        NUV_VARIANT_AS(ForceNewEra, 13, "force_new_era");
    };
    struct SetInvulnerables {
        NUV_PLACEHOLDER_VARIANT(SetInvulnerables, 14, "set_invulnerables");
    };
    struct ForceUnstake {
        NUV_PLACEHOLDER_VARIANT(ForceUnstake, 15, "force_unstake");
    };
    struct ForceNewEraAlways {
        NUV_VARIANT_AS(ForceNewEraAlways, 16, "force_new_era_always");
    };
    struct CancelDeferredSlash {
        NUV_PLACEHOLDER_VARIANT(CancelDeferredSlash, 17, "cancel_deferred_slash");
    };
    struct PayoutStakers {
        NUV_PLACEHOLDER_VARIANT(PayoutStakers, 18, "payout_stakers");
    };
    struct Rebond {
        NUV_PLACEHOLDER_VARIANT(Rebond, 19, "rebond");
    };
    struct ReapStash {
        NUV_PLACEHOLDER_VARIANT(ReapStash, 20, "reap_stash");
    };
    struct Kick {
        NUV_PLACEHOLDER_VARIANT(Kick, 21, "kick");
    };
    struct SetStakingConfigs {
        NUV_PLACEHOLDER_VARIANT(SetStakingConfigs, 22, "set_staking_configs");
    };
    struct ChillOther {
        NUV_PLACEHOLDER_VARIANT(ChillOther, 23, "chill_other");
    };
    struct ForceApplyMinCommission {
        NUV_PLACEHOLDER_VARIANT(ForceApplyMinCommission, 24, "force_apply_min_commission");
    };
    struct SetMinCommission {
        NUV_PLACEHOLDER_VARIANT(SetMinCommission, 25, "set_min_commission");
    };
    struct PayoutStakersByPage {
        NUV_PLACEHOLDER_VARIANT(PayoutStakersByPage, 26, "payout_stakers_by_page");
    };
    struct UpdatePayee {
        NUV_PLACEHOLDER_VARIANT(UpdatePayee, 27, "update_payee");
    };
    struct DeprecateControllerBatch {
        NUV_PLACEHOLDER_VARIANT(DeprecateControllerBatch, 28, "deprecate_controller_batch");
    };
    struct RestoreLedger {
        NUV_PLACEHOLDER_VARIANT(RestoreLedger, 29, "restore_ledger");
    };
    struct MigrateCurrency {
        NUV_PLACEHOLDER_VARIANT(MigrateCurrency, 30, "migrate_currency");
    };
    // The index jumps from 30 to 33. Indices are given explicitly, so the gap does not shift
    // anything, and renumbering this to 31 would change the byte sent to the chain.
    struct ManualSlash {
        NUV_PLACEHOLDER_VARIANT(ManualSlash, 33, "manual_slash");
    };
    // A variant struct missing from this list can neither be held by Call nor convert to it. Being
    // encode-only is what permits the placeholders, and it leaves CallCodec::decode unavailable at
    // compile time.
    NUV_ENCODE_ONLY_DATA_ENUM(Call, Bond, BondExtra, Unbond, WithdrawUnbonded, Validate, Nominate, Chill, SetPayee,
                              SetController, SetValidatorCount, IncreaseValidatorCount, ScaleValidatorCount,
                              ForceNoEras, ForceNewEra, SetInvulnerables, ForceUnstake, ForceNewEraAlways,
                              CancelDeferredSlash, PayoutStakers, Rebond, ReapStash, Kick, SetStakingConfigs,
                              ChillOther, ForceApplyMinCommission, SetMinCommission, PayoutStakersByPage,
                              UpdatePayee, DeprecateControllerBatch, RestoreLedger, MigrateCurrency, ManualSlash);
};
using CallCodec = support::DataEnumCodec<Call>;

}  // namespace nuv::types::pallet_staking::pallet::pallet
