/*
 * Checks the bytes and JSON that balances and staking calls produce, and the cases in which they
 * refuse to encode. Tables pair a call with its expected hex and JSON and pass them to
 * expectRoundTrips; the hex is the call index byte followed by the fields in order, with amounts
 * in SCALE compact form. The other tests expect errors for variants without modelled fields, for
 * account ids that are not 32 bytes long and for amounts above u128.
 */
#include "base/errors.h"
#include "nuv/types/pallet_balances/pallet/call.h"
#include "nuv/types/pallet_staking/pallet/pallet/call.h"
#include "unit/nuv/type_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallet_calls_test {

namespace {

using namespace nuv;
using namespace nuv::types;
using namespace nuv::types::test;
using nuv::scale::test::sequence;
using sp_runtime::MultiAddress;

namespace balances = pallet_balances::pallet;
namespace staking = pallet_staking::pallet::pallet;

// A and B differ in content, so a swapped or repeated account shows up in the expected hex.
const Bytes A = sequence(32, 1);
const Bytes B = sequence(32, 0x81);
const BigInt kNuv = boost::multiprecision::pow(BigInt(10), 18);

// Giving either codec a decoder stops the build here, so these tables would then have to be
// reconsidered.
static_assert(!scale::Decoder<balances::CallCodec> && !scale::Decoder<staking::CallCodec>, "calls are encode only");

JsonValue id(const Bytes& account) {
    return one("Id", bytesJson(account));
}

TEST(BalancesCall, TransferAllowDeathEncodesItsFields) {
    using C = balances::Call;
    // The first two hex digits are the call index and the next two the address variant, 00 for Id
    // and 04 for Address20. 10^18 needs eight bytes, so its compact prefix is ((8 - 4) << 2) | 3 =
    // 0x13; the u128 maximum needs sixteen, which gives 0x33.
    expectRoundTrips<balances::CallCodec>({
        {C::TransferAllowDeath{.dest = MultiAddress::Id{A}, .value = kNuv}, "0000" + hex(A) + "13000064a7b3b6e00d",
         one("transfer_allow_death", obj({{"dest", id(A)}, {"value", kNuv}}))},
        {C::TransferAllowDeath{.dest = MultiAddress::Id{A}, .value = 0}, "0000" + hex(A) + "00",
         one("transfer_allow_death", obj({{"dest", id(A)}, {"value", BigInt(0)}}))},
        {C::TransferAllowDeath{.dest = MultiAddress::Address20{sequence(20, 0)}, .value = (BigInt(1) << 128) - 1},
         "0004" + hex(sequence(20, 0)) + "33" + std::string(32, 'f'),
         one("transfer_allow_death",
             obj({{"dest", one("Address20", bytesJson(sequence(20, 0)))}, {"value", (BigInt(1) << 128) - 1}}))},
    });
}

TEST(StakingCall, BuiltAndDatalessVariantsEncode) {
    using C = staking::Call;
    // The amounts cover several compact modes: 1 becomes 04, 64 becomes (64 << 2) | 1 = 257 or
    // 0101, and 2^30 needs prefix 03 plus four bytes. A target list starts with its compact count,
    // so two targets give 08 and none gives 00.
    expectRoundTrips<staking::CallCodec>({
        {C::Bond{.value = kNuv, .payee = pallet_staking::RewardDestination::Staked{}}, "00" "13000064a7b3b6e00d" "00",
         one("bond", obj({{"value", kNuv}, {"payee", one("Staked", nullptr)}}))},
        {C::Bond{.value = 1, .payee = pallet_staking::RewardDestination::Account{A}}, "00" "04" "03" + hex(A),
         one("bond", obj({{"value", BigInt(1)}, {"payee", one("Account", bytesJson(A))}}))},
        {C::BondExtra{64}, "010101", one("bond_extra", obj({{"maxAdditional", BigInt(64)}}))},
        {C::Unbond{0}, "0200", one("unbond", obj({{"value", BigInt(0)}}))},
        {C::Unbond{BigInt(1) << 30}, "020300000040", one("unbond", obj({{"value", BigInt(1) << 30}}))},
        {C::Nominate{{MultiAddress::Id{A}, MultiAddress::Id{B}}}, "0508" "00" + hex(A) + "00" + hex(B),
         one("nominate", obj({{"targets", JsonValue::list({id(A), id(B)})}}))},
        {C::Nominate{{}}, "0500", one("nominate", obj({{"targets", JsonValue::List{}}}))},
        {C::Chill{}, "06", one("chill", nullptr)},
        {C::SetController{}, "08", one("set_controller", nullptr)},
        {C::ForceNoEras{}, "0c", one("force_no_eras", nullptr)},
        {C::ForceNewEra{}, "0d", one("force_new_era", nullptr)},
        {C::ForceNewEraAlways{}, "10", one("force_new_era_always", nullptr)},
    });
}

TEST(PalletCalls, UnmodelledVariantsRenderButRefuseToEncode) {
    const balances::Call burn = balances::Call::Burn{};
    const staking::Call manualSlash = staking::Call::ManualSlash{};
    EXPECT_EQ(burn.toJson(), one("burn", nullptr));
    EXPECT_EQ(manualSlash.toJson(), one("manual_slash", nullptr));
    EXPECT_EQ(failureText([&] { burn.encode(); }), "Call: Unsupported \"Call.Burn\" of type \"Burn\"");
    // The size hint must fail with the same text as encoding, so no size is reported for bytes
    // that cannot be produced.
    EXPECT_EQ(failureText([&] { burn.sizeHint(); }), "Call: Unsupported \"Call.Burn\" of type \"Burn\"");
    EXPECT_EQ(failureText([&] { manualSlash.encode(); }),
              "Call: Unsupported \"Call.ManualSlash\" of type \"ManualSlash\"");
    EXPECT_EQ(failureText([&] { staking::Call(staking::Call::WithdrawUnbonded{}).sizeHint(); }),
              "Call: Unsupported \"Call.WithdrawUnbonded\" of type \"WithdrawUnbonded\"");
}

TEST(PalletCalls, ShortAccountIdFailsWithoutWriting) {
    scale::Output out;
    // The marker byte stands for output written earlier by a caller; it must survive the failure,
    // with nothing added after it.
    out.pushByte(0x77);
    // The bad id comes second, so the failure has to leave no trace of the call index, the count
    // or the valid first target either.
    const staking::Call nominate = staking::Call::Nominate{{MultiAddress::Id{A}, MultiAddress::Id{sequence(31, 0)}}};
    EXPECT_THROW(staking::CallCodec::encodeTo(nominate, out), ArgumentError);
    EXPECT_EQ(out.bytes(), Bytes{0x77});
    const balances::Call transfer = balances::Call::TransferAllowDeath{.dest = MultiAddress::Id{Bytes(33, 0)}, .value = 1};
    EXPECT_THROW(transfer.encode(), ArgumentError);
    // Amounts beyond u128 are refused, not truncated.
    EXPECT_THROW(balances::Call(balances::Call::TransferAllowDeath{.dest = MultiAddress::Id{A}, .value = BigInt(1) << 128})
                     .encode(),
                 ArgumentError);
}

}  // namespace

}  // namespace pallet_calls_test
