/*
 * Pins the SCALE and JSON forms of the staking pallet's records, its reward destination variants
 * and its forcing enum. Most checks are tables of value, expected hex and expected JSON, handed to
 * shared round-trip helpers together with the codec under test. The hex is written field by field
 * as adjacent string literals, so a changed field order or integer width shows up against the
 * literal it belongs to. Separate checks cover unknown indexes, a short account, a lenient bool
 * and a list that claims too much.
 */
#include "base/errors.h"
#include "nuv/types/pallet_staking/forcing.h"
#include "nuv/types/pallet_staking/nominations.h"
#include "nuv/types/pallet_staking/reward_destination.h"
#include "nuv/types/pallet_staking/staking_ledger.h"
#include "nuv/types/pallet_staking/unlock_chunk.h"
#include "nuv/types/pallet_staking/validator_prefs.h"
#include "unit/nuv/type_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace staking_types_test {

namespace {

using namespace nuv;
using namespace nuv::types;
using namespace nuv::types::test;
using namespace nuv::types::pallet_staking;
using nuv::scale::test::fromHex;
using nuv::scale::test::sequence;

// Two different 32-byte accounts, so that swapped entries in a target list would be noticed.
const Bytes A = sequence(32, 1);
const Bytes B = sequence(32, 0x81);

TEST(RewardDestination, EveryVariantRoundTrips) {
    // Only Account carries a payload. The other variants are a lone index byte and have null as
    // their JSON value.
    const std::vector<Case<RewardDestination>> cases = {
        {RewardDestination::Staked{}, "00", one("Staked", nullptr)},
        {RewardDestination::Stash{}, "01", one("Stash", nullptr)},
        {RewardDestination::Controller{}, "02", one("Controller", nullptr)},
        {RewardDestination::Account{A}, "03" + hex(A), one("Account", bytesJson(A))},
        {RewardDestination::None{}, "04", one("None", nullptr)},
    };
    expectRoundTrips<RewardDestinationCodec>(cases);
    expectEveryVariant(cases);
    // One index byte plus the 32 account bytes.
    EXPECT_EQ(RewardDestination(RewardDestination::Account{A}).sizeHint(), 33u);
    EXPECT_EQ(failureText([] { scale::decode<RewardDestinationCodec>(fromHex("05")); }),
              "RewardDestination: Invalid variant index: \"5\"");
    EXPECT_THROW(RewardDestination(RewardDestination::Account{sequence(31, 0)}).encode(), ArgumentError);
}

TEST(Forcing, NamesAndFailure) {
    EXPECT_EQ(scale::decode<ForcingCodec>(fromHex("02")), Forcing::forceNone);
    EXPECT_EQ(toJson(Forcing::forceNone), JsonValue("ForceNone"));
    std::vector<std::string> names;
    for (Forcing f : values<Forcing>()) names.emplace_back(jsonName(f));
    // The order matters as well as the names: position 2 is ForceNone, which matches byte 02
    // decoded above, and 04 is the first index past the end.
    EXPECT_EQ(names, (std::vector<std::string>{"NotForcing", "ForceNew", "ForceNone", "ForceAlways"}));
    EXPECT_EQ(failureText([] { scale::decode<ForcingCodec>(fromHex("04")); }), "Forcing: Invalid variant index: \"4\"");
}

TEST(StakingRecords, RoundTrip) {
    // 10^18 is larger than a u32 and fills eight bytes, which takes the records below into the
    // compact form with prefix 0x13.
    const BigInt nuv = boost::multiprecision::pow(BigInt(10), 18);
    // Commission is a compact and blocked is one byte. The largest u32 gives 03 and four ff bytes,
    // then 01 for true.
    expectRoundTrips<ValidatorPrefsCodec>({
        {{.commission = 0, .blocked = false}, "0000", obj({{"commission", BigInt(0)}, {"blocked", false}})},
        {{.commission = (BigInt(1) << 32) - 1, .blocked = true}, "03ffffffff01",
         obj({{"commission", (BigInt(1) << 32) - 1}, {"blocked", true}})},
    });
    // The value is prefix 13 and eight little-endian bytes; era 64 needs the two-byte compact, (64
    // << 2) | 1 = 0x0101.
    expectRoundTrips<UnlockChunkCodec>({
        {{.value = nuv, .era = 64}, "13000064a7b3b6e00d" "0101", obj({{"value", nuv}, {"era", BigInt(64)}})},
    });
    // Totals, chunk values and chunk eras are compacts, so 5 is 14 and the chunk of 2 and 3 is
    // 080c. Claimed eras are fixed four-byte integers, so 1 is 01000000. Both lists start with a
    // compact count: 00 when empty and 08 for two entries.
    expectRoundTrips<StakingLedgerCodec>({
        {{.stash = A, .total = 5, .active = 5, .unlocking = {}, .legacyClaimedRewards = {}}, hex(A) + "1414" "00" "00",
         obj({{"stash", bytesJson(A)},
              {"total", BigInt(5)},
              {"active", BigInt(5)},
              {"unlocking", JsonValue::List{}},
              {"legacyClaimedRewards", JsonValue::List{}}})},
        {{.stash = A,
          .total = nuv,
          .active = 1,
          .unlocking = {{.value = 2, .era = 3}, {.value = 4, .era = 5}},
          .legacyClaimedRewards = {1, 0xffffffff}},
         hex(A) + "13000064a7b3b6e00d" "04" "08" "080c" "1014" "08" "01000000" "ffffffff",
         obj({{"stash", bytesJson(A)},
              {"total", nuv},
              {"active", BigInt(1)},
              {"unlocking", JsonValue::list({obj({{"value", BigInt(2)}, {"era", BigInt(3)}}),
                                             obj({{"value", BigInt(4)}, {"era", BigInt(5)}})})},
              {"legacyClaimedRewards", JsonValue::list({1, std::int64_t{0xffffffff}})}})},
    });
    // Here submittedIn is a fixed four-byte integer, unlike the compact era of an unlock chunk.
    expectRoundTrips<NominationsCodec>({
        {{.targets = {A, B}, .submittedIn = 5, .suppressed = false}, "08" + hex(A) + hex(B) + "05000000" "00",
         obj({{"targets", JsonValue::list({bytesJson(A), bytesJson(B)})}, {"submittedIn", 5}, {"suppressed", false}})},
    });

    // Any non-zero bool byte reads as true.
    const Nominations n = scale::decode<NominationsCodec>(fromHex("00" "05000000" "02"));
    // The input is an empty target list (00), block number 5 in four bytes, then 02 as the bool.
    EXPECT_TRUE(n.targets.empty());
    EXPECT_EQ(n.toJson(), obj({{"targets", JsonValue::List{}}, {"submittedIn", 5}, {"suppressed", true}}));
    // A ledger whose unlocking list claims more chunks than there are bytes.
    EXPECT_THROW(scale::decode<StakingLedgerCodec>(fromHex(hex(A) + "0404" "fd03")), InputExhaustedError);
}

}  // namespace

}  // namespace staking_types_test
