/*
 * Checks that pallet events decode from bytes, encode back to them and render as JSON, and that
 * malformed bytes fail with the right error. Each table row holds an event, its hex and its JSON;
 * the table goes through expectRoundTrips and then expectEveryVariant, so the rows must span the
 * enum's variants. The hex is one variant index byte followed by the fields in order. After the
 * tables, the tests feed the first unused index, bad nested values and cut-off input.
 */
#include "base/errors.h"
#include "nuv/types/pallet_balances/pallet/event.h"
#include "nuv/types/pallet_grandpa/pallet/event.h"
#include "nuv/types/pallet_session/historical/pallet/event.h"
#include "nuv/types/pallet_session/pallet/event.h"
#include "nuv/types/pallet_staking/pallet/pallet/event.h"
#include "nuv/types/pallet_sudo/pallet/event.h"
#include "nuv/types/pallet_transaction_payment/pallet/event.h"
#include "nuv/types/pallet_vesting/pallet/event.h"
#include "unit/nuv/type_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallet_events_test {

namespace {

using namespace nuv;
using namespace nuv::types;
using namespace nuv::types::test;
using nuv::scale::test::fromHex;
using nuv::scale::test::sequence;
using sp_runtime::DispatchError;
using sp_runtime::DispatchResult;

namespace balances = pallet_balances::pallet;
namespace staking = pallet_staking::pallet::pallet;
namespace sudo = pallet_sudo::pallet;

// Two distinct accounts make swapped fields visible in events that carry a pair, such as from and
// to.
const Bytes A = sequence(32, 1);
const Bytes B = sequence(32, 0x81);
// The largest u128 fills sixteen bytes with ff, so an amount cut to a narrower integer would not
// match.
const BigInt kMax128 = (BigInt(1) << 128) - 1;

// Shared JSON for the variants whose fields are who and amount; variants with other field names
// spell out their own object.
JsonValue whoAmount(const char* name, const Bytes& who, const BigInt& amount) {
    return one(name, obj({{"who", bytesJson(who)}, {"amount", amount}}));
}

TEST(BalancesEvent, EveryVariantRoundTrips) {
    using E = balances::Event;
    // A small amount still takes the full sixteen bytes in an event, because event amounts have a
    // fixed width, unlike the compact amounts in calls.
    const BigInt n = 7;
    // An account followed by an amount is 32 + 16 = 48 bytes. Many variants share this body and
    // differ just in the index byte before it, so the index alone decides which event is read.
    const std::string wa = hex(A) + le(n, 16);
    // The rows run through the indices 00 to 15 hex without a gap, 22 variants in all. Reordering
    // variants in the enum would change the index bytes and break rows here. The status at the end
    // of ReserveRepatriated is a nested enum of one byte, where 01 is Reserved.
    const std::vector<Case<E>> cases = {
        {E::Endowed{.account = A, .freeBalance = n}, "00" + wa,
         one("Endowed", obj({{"account", bytesJson(A)}, {"freeBalance", n}}))},
        {E::DustLost{.account = A, .amount = n}, "01" + wa,
         one("DustLost", obj({{"account", bytesJson(A)}, {"amount", n}}))},
        {E::Transfer{.from = A, .to = B, .amount = kMax128}, "02" + hex(A) + hex(B) + le(kMax128, 16),
         one("Transfer", obj({{"from", bytesJson(A)}, {"to", bytesJson(B)}, {"amount", kMax128}}))},
        {E::BalanceSet{.who = A, .free = n}, "03" + wa, one("BalanceSet", obj({{"who", bytesJson(A)}, {"free", n}}))},
        {E::Reserved{A, n}, "04" + wa, whoAmount("Reserved", A, n)},
        {E::Unreserved{A, n}, "05" + wa, whoAmount("Unreserved", A, n)},
        {E::ReserveRepatriated{.from = A,
                               .to = B,
                               .amount = n,
                               .destinationStatus = frame_support::traits::tokens::BalanceStatus::reserved},
         "06" + hex(A) + hex(B) + le(n, 16) + "01",
         one("ReserveRepatriated", obj({{"from", bytesJson(A)},
                                        {"to", bytesJson(B)},
                                        {"amount", n},
                                        {"destinationStatus", "Reserved"}}))},
        {E::Deposit{A, n}, "07" + wa, whoAmount("Deposit", A, n)},
        {E::Withdraw{A, n}, "08" + wa, whoAmount("Withdraw", A, n)},
        {E::Slashed{A, n}, "09" + wa, whoAmount("Slashed", A, n)},
        {E::Minted{A, n}, "0a" + wa, whoAmount("Minted", A, n)},
        {E::Burned{A, n}, "0b" + wa, whoAmount("Burned", A, n)},
        {E::Suspended{A, n}, "0c" + wa, whoAmount("Suspended", A, n)},
        {E::Restored{A, n}, "0d" + wa, whoAmount("Restored", A, n)},
        {E::Upgraded{A}, "0e" + hex(A), one("Upgraded", obj({{"who", bytesJson(A)}}))},
        {E::Issued{n}, "0f" + le(n, 16), one("Issued", obj({{"amount", n}}))},
        {E::Rescinded{n}, "10" + le(n, 16), one("Rescinded", obj({{"amount", n}}))},
        {E::Locked{A, n}, "11" + wa, whoAmount("Locked", A, n)},
        {E::Unlocked{A, n}, "12" + wa, whoAmount("Unlocked", A, n)},
        {E::Frozen{A, n}, "13" + wa, whoAmount("Frozen", A, n)},
        {E::Thawed{A, n}, "14" + wa, whoAmount("Thawed", A, n)},
        {E::TotalIssuanceForced{.old = 1, .new_ = kMax128}, "15" + le(1, 16) + le(kMax128, 16),
         one("TotalIssuanceForced", obj({{"old", BigInt(1)}, {"new", kMax128}}))},
    };
    expectRoundTrips<balances::EventCodec>(cases);
    expectEveryVariant(cases);
}

TEST(BalancesEvent, BadBytesFail) {
    // Hex 16 is 22, one past the last variant, and the message gives the index in decimal.
    EXPECT_EQ(failureText([] { scale::decode<balances::EventCodec>(fromHex("16")); }),
              "Event: Invalid variant index: \"22\"");
    // This prefix holds everything except the final status byte: 1 + 32 + 32 + 16 = 81 bytes.
    // Appending 02 gives an unknown status, while leaving it as it is gives input that ends too
    // early, so the two failures can be told apart.
    const std::string repatriated = "06" + hex(A) + hex(B) + le(7, 16);
    EXPECT_EQ(failureText([&] { scale::decode<balances::EventCodec>(fromHex(repatriated + "02")); }),
              "BalanceStatus: Invalid variant index: \"2\"");
    EXPECT_THROW(scale::decode<balances::EventCodec>(fromHex(repatriated)), InputExhaustedError);
    // Same fields under another variant are another event.
    EXPECT_NE(balances::Event(balances::Event::Reserved{A, 1}), balances::Event(balances::Event::Unreserved{A, 1}));
}

TEST(StakingEvent, EveryVariantRoundTrips) {
    using E = staking::Event;
    // 2^100 lies above 64 bits and its low eight bytes are zero, so an amount read or written as a
    // 64-bit number would come out as 0 and fail the comparison.
    const BigInt n = BigInt(1) << 100;
    // The same 48-byte body serves several variants, whatever their field names are.
    const std::string sa = hex(A) + le(n, 16);
    // This JSON fits just the variants whose keys are stash and amount. Slashed and
    // CurrencyMigrated have the same bytes but other keys, so they build their own objects.
    const JsonValue saJson = obj({{"stash", bytesJson(A)}, {"amount", n}});
    // Variants with an optional or a nested enum get two rows. A missing next page is the single
    // byte 00, and page 3 is 01 followed by four bytes. The commission is compact while the slash
    // fraction is a fixed four bytes: 50000000 * 4 + 2 = 200000002 = 0x0bebc202, written low byte
    // first as 02c2eb0b.
    const std::vector<Case<E>> cases = {
        {E::EraPaid{.eraIndex = 3, .validatorPayout = n, .remainder = 0}, "00" + le(3, 4) + le(n, 16) + le(0, 16),
         one("EraPaid", obj({{"eraIndex", 3}, {"validatorPayout", n}, {"remainder", BigInt(0)}}))},
        {E::Rewarded{.stash = A, .dest = pallet_staking::RewardDestination::Account{B}, .amount = n},
         "01" + hex(A) + "03" + hex(B) + le(n, 16),
         one("Rewarded", obj({{"stash", bytesJson(A)}, {"dest", one("Account", bytesJson(B))}, {"amount", n}}))},
        {E::Rewarded{.stash = A, .dest = pallet_staking::RewardDestination::Staked{}, .amount = n},
         "01" + hex(A) + "00" + le(n, 16),
         one("Rewarded", obj({{"stash", bytesJson(A)}, {"dest", one("Staked", nullptr)}, {"amount", n}}))},
        {E::Slashed{.staker = A, .amount = n}, "02" + sa, one("Slashed", obj({{"staker", bytesJson(A)}, {"amount", n}}))},
        {E::SlashReported{.validator = A, .fraction = 500000000, .slashEra = 9}, "03" + hex(A) + le(500000000, 4) + le(9, 4),
         one("SlashReported", obj({{"validator", bytesJson(A)}, {"fraction", 500000000}, {"slashEra", 9}}))},
        {E::OldSlashingReportDiscarded{4}, "04" + le(4, 4), one("OldSlashingReportDiscarded", obj({{"sessionIndex", 4}}))},
        {E::StakersElected{}, "05", one("StakersElected", nullptr)},
        {E::Bonded{.stash = A, .amount = n}, "06" + sa, one("Bonded", saJson)},
        {E::Unbonded{.stash = A, .amount = n}, "07" + sa, one("Unbonded", saJson)},
        {E::Withdrawn{.stash = A, .amount = n}, "08" + sa, one("Withdrawn", saJson)},
        {E::Kicked{.nominator = A, .stash = B}, "09" + hex(A) + hex(B),
         one("Kicked", obj({{"nominator", bytesJson(A)}, {"stash", bytesJson(B)}}))},
        {E::StakingElectionFailed{}, "0a", one("StakingElectionFailed", nullptr)},
        {E::Chilled{A}, "0b" + hex(A), one("Chilled", obj({{"stash", bytesJson(A)}}))},
        {E::PayoutStarted{.eraIndex = 1, .validatorStash = A, .page = 2, .next = std::nullopt},
         "0c" + le(1, 4) + hex(A) + le(2, 4) + "00",
         one("PayoutStarted", obj({{"eraIndex", 1}, {"validatorStash", bytesJson(A)}, {"page", 2}, {"next", nullptr}}))},
        {E::PayoutStarted{.eraIndex = 1, .validatorStash = A, .page = 2, .next = 3},
         "0c" + le(1, 4) + hex(A) + le(2, 4) + "01" + le(3, 4),
         one("PayoutStarted", obj({{"eraIndex", 1}, {"validatorStash", bytesJson(A)}, {"page", 2}, {"next", 3}}))},
        {E::ValidatorPrefsSet{.stash = A, .prefs = {.commission = 50000000, .blocked = true}},
         "0d" + hex(A) + "02c2eb0b" "01",
         one("ValidatorPrefsSet",
             obj({{"stash", bytesJson(A)}, {"prefs", obj({{"commission", BigInt(50000000)}, {"blocked", true}})}}))},
        {E::SnapshotVotersSizeExceeded{10}, "0e" + le(10, 4), one("SnapshotVotersSizeExceeded", obj({{"size", 10}}))},
        {E::SnapshotTargetsSizeExceeded{11}, "0f" + le(11, 4), one("SnapshotTargetsSizeExceeded", obj({{"size", 11}}))},
        {E::ForceEra{pallet_staking::Forcing::forceNone}, "1002", one("ForceEra", obj({{"mode", "ForceNone"}}))},
        {E::ControllerBatchDeprecated{5}, "11" + le(5, 4), one("ControllerBatchDeprecated", obj({{"failures", 5}}))},
        {E::CurrencyMigrated{.stash = A, .forceWithdraw = n}, "12" + sa,
         one("CurrencyMigrated", obj({{"stash", bytesJson(A)}, {"forceWithdraw", n}}))},
    };
    expectRoundTrips<staking::EventCodec>(cases);
    // The table must keep a row for each index from 00 to 12 hex; the second rows for Rewarded and
    // PayoutStarted cover other field values.
    expectEveryVariant(cases);
}

TEST(StakingEvent, BadBytesFailAndLikeShapedEventsDiffer) {
    EXPECT_EQ(failureText([] { scale::decode<staking::EventCodec>(fromHex("13")); }),
              "Event: Invalid variant index: \"19\"");
    // The index and the stash are valid, so decoding gets as far as the destination and the error
    // is reported under the nested type. The missing amount does not matter, since the bad index
    // is met first.
    EXPECT_EQ(failureText([] { scale::decode<staking::EventCodec>(fromHex("01" + hex(A) + "05")); }),
              "RewardDestination: Invalid variant index: \"5\"");
    // Hex 10 is variant 16, ForceEra, and 04 is a mode that does not exist.
    EXPECT_EQ(failureText([] { scale::decode<staking::EventCodec>(fromHex("1004")); }),
              "Forcing: Invalid variant index: \"4\"");
    // Equality has to look at both the variant and the fields: another variant with the same
    // fields differs, and so does the same variant with another stash.
    const staking::Event bonded = staking::Event::Bonded{A, 5};
    EXPECT_NE(bonded, staking::Event(staking::Event::Unbonded{A, 5}));
    EXPECT_NE(bonded, staking::Event(staking::Event::Bonded{B, 5}));
    EXPECT_EQ(bonded, staking::Event(staking::Event::Bonded{A, 5}));
}

TEST(SudoEvent, EveryVariantRoundTripsWithTheErrorHeldUnderErr) {
    using E = sudo::Event;
    // On the wire this error is 03 for Module, 0c for index 12 and then the four error bytes
    // 05000000.
    const DispatchError module = DispatchError::Module{{.index = 12, .error = {5, 0, 0, 0}}};
    // Builds the expected JSON for a failed result. The error stays a typed value inside the tree,
    // together with the function that can render it, so a reader can get back the DispatchError
    // itself without parsing JSON.
    const auto held = [](const DispatchError& e) {
        return one("Err", scale::HeldValue::of<DispatchError>(e, &sp_runtime::DispatchErrorCodec::toJson));
    };
    // A result starts with a marker, 00 for success and 01 for an error. So 0001030c05000000 reads
    // as Sudid, error, Module, index 12, error bytes; and 030102 reads as SudoAsDone, error,
    // BadOrigin. The old key is optional and has a marker of its own.
    const std::vector<Case<E>> cases = {
        {E::Sudid{DispatchResult::success({})}, "0000", one("Sudid", obj({{"sudoResult", one("Ok", nullptr)}}))},
        {E::Sudid{DispatchResult::failure(module)}, "0001030c05000000",
         one("Sudid", obj({{"sudoResult", held(module)}}))},
        {E::KeyChanged{.old = std::nullopt, .new_ = A}, "0100" + hex(A),
         one("KeyChanged", obj({{"old", nullptr}, {"new", bytesJson(A)}}))},
        {E::KeyChanged{.old = A, .new_ = B}, "0101" + hex(A) + hex(B),
         one("KeyChanged", obj({{"old", bytesJson(A)}, {"new", bytesJson(B)}}))},
        {E::KeyRemoved{}, "02", one("KeyRemoved", nullptr)},
        {E::SudoAsDone{DispatchResult::failure(DispatchError::BadOrigin{})}, "030102",
         one("SudoAsDone", obj({{"sudoResult", held(DispatchError::BadOrigin{})}}))},
    };
    expectRoundTrips<sudo::EventCodec>(cases);
    expectEveryVariant(cases);

    // What the engine reads: the typed error under "Err" and its JSON form.
    const JsonValue json = scale::decode<sudo::EventCodec>(fromHex("0001030c05000000")).toJson();
    // The decoded tree is kept in a local of its own, so it outlives this reference into it.
    const JsonValue& err = json.at("Sudid").at("sudoResult").at("Err");
    // A null here means the error is no longer held as a typed value; the assertion stops the test
    // before the next line dereferences the pointer.
    ASSERT_NE(err.held<DispatchError>(), nullptr);
    EXPECT_EQ(*err.held<DispatchError>(), module);
    // Rendering the held value on demand gives the plain JSON form, with the error bytes as a list
    // of four numbers.
    EXPECT_EQ(err.asHeld().toJson(), one("Module", obj({{"index", 12}, {"error", JsonValue::list({5, 0, 0, 0})}})));

    EXPECT_EQ(failureText([] { scale::decode<sudo::EventCodec>(fromHex("04")); }),
              "Event: Invalid variant index: \"4\"");
    // A result has just the two markers, so 02 is rejected before any error is read.
    EXPECT_THROW(scale::decode<sudo::EventCodec>(fromHex("0002")), FormatError);  // result marker 2
    // Here the marker is valid and the error index 0f, decimal 15, is not, so the failure names
    // DispatchError.
    EXPECT_EQ(failureText([] { scale::decode<sudo::EventCodec>(fromHex("00010f")); }),
              "DispatchError: Invalid variant index: \"15\"");
}

// Each pallet has its own block, so the alias E and the table can be reused without clashing.
TEST(SmallerPalletEvents, EveryVariantRoundTrips) {
    {
        using E = pallet_transaction_payment::pallet::Event;
        // Fee and tip are both fixed sixteen-byte amounts, so a tip of zero still adds sixteen
        // zero bytes.
        const std::vector<Case<E>> cases = {
            {E::TransactionFeePaid{.who = A, .actualFee = 1000, .tip = 0}, "00" + hex(A) + le(1000, 16) + le(0, 16),
             one("TransactionFeePaid", obj({{"who", bytesJson(A)}, {"actualFee", BigInt(1000)}, {"tip", BigInt(0)}}))},
        };
        expectRoundTrips<pallet_transaction_payment::pallet::EventCodec>(cases);
        expectEveryVariant(cases);
        EXPECT_EQ(failureText([] { scale::decode<pallet_transaction_payment::pallet::EventCodec>(fromHex("01")); }),
                  "Event: Invalid variant index: \"1\"");
    }
    {
        using E = pallet_session::pallet::Event;
        // The session index is four bytes. NewQueued has no fields, so its whole encoding is the
        // index byte.
        const std::vector<Case<E>> cases = {
            {E::NewSession{7}, "00" + le(7, 4), one("NewSession", obj({{"sessionIndex", 7}}))},
            {E::NewQueued{}, "01", one("NewQueued", nullptr)},
            {E::ValidatorDisabled{A}, "02" + hex(A), one("ValidatorDisabled", obj({{"validator", bytesJson(A)}}))},
            {E::ValidatorReenabled{A}, "03" + hex(A), one("ValidatorReenabled", obj({{"validator", bytesJson(A)}}))},
        };
        expectRoundTrips<pallet_session::pallet::EventCodec>(cases);
        expectEveryVariant(cases);
        EXPECT_EQ(failureText([] { scale::decode<pallet_session::pallet::EventCodec>(fromHex("04")); }),
                  "Event: Invalid variant index: \"4\"");
    }
    {
        using E = pallet_session::historical::pallet::Event;
        // Ten is written out here as 0a000000, which pins the byte order of the four-byte index
        // without help from the le function.
        const std::vector<Case<E>> cases = {
            {E::RootStored{3}, "00" + le(3, 4), one("RootStored", obj({{"index", 3}}))},
            {E::RootsPruned{10}, "010a000000", one("RootsPruned", obj({{"upTo", 10}}))},
        };
        expectRoundTrips<pallet_session::historical::pallet::EventCodec>(cases);
        expectEveryVariant(cases);
        EXPECT_EQ(failureText([] { scale::decode<pallet_session::historical::pallet::EventCodec>(fromHex("02")); }),
                  "Event: Invalid variant index: \"2\"");
    }
    {
        using E = pallet_grandpa::pallet::Event;
        // An authority renders as a list of account and number rather than as an object with keys.
        // The number is compared as a BigInt, since the second one, 2^64 - 1, does not fit a
        // signed 64-bit integer.
        const JsonValue pairA = JsonValue::list({bytesJson(A), BigInt(1)});
        const JsonValue pairB = JsonValue::list({bytesJson(B), (BigInt(1) << 64) - 1});
        // After the variant index comes the compact count, 08 for two authorities. Each one takes
        // 32 + 8 = 40 bytes, so the first row is 2 + 80 = 82 bytes long. An empty set is still
        // written, as a count of 00.
        const std::vector<Case<E>> cases = {
            {E::NewAuthorities{{{A, 1}, {B, (BigInt(1) << 64) - 1}}}, "0008" + hex(A) + le(1, 8) + hex(B) + le((BigInt(1) << 64) - 1, 8),
             one("NewAuthorities", obj({{"authoritySet", JsonValue::list({pairA, pairB})}}))},
            {E::NewAuthorities{{}}, "0000", one("NewAuthorities", obj({{"authoritySet", JsonValue::List{}}}))},
            {E::Paused{}, "01", one("Paused", nullptr)},
            {E::Resumed{}, "02", one("Resumed", nullptr)},
        };
        expectRoundTrips<pallet_grandpa::pallet::EventCodec>(cases);
        expectEveryVariant(cases);
        EXPECT_EQ(failureText([] { scale::decode<pallet_grandpa::pallet::EventCodec>(fromHex("03")); }),
                  "Event: Invalid variant index: \"3\"");
        // Two authorities announced, one present.
        EXPECT_THROW(scale::decode<pallet_grandpa::pallet::EventCodec>(fromHex("0008" + hex(A) + le(1, 8))),
                     InputExhaustedError);
    }
    {
        using E = pallet_vesting::pallet::Event;
        // The schedule index is a fixed four bytes and the unvested amount a fixed sixteen.
        const std::vector<Case<E>> cases = {
            {E::VestingCreated{.account = A, .scheduleIndex = 2}, "00" + hex(A) + le(2, 4),
             one("VestingCreated", obj({{"account", bytesJson(A)}, {"scheduleIndex", 2}}))},
            {E::VestingUpdated{.account = A, .unvested = kMax128}, "01" + hex(A) + le(kMax128, 16),
             one("VestingUpdated", obj({{"account", bytesJson(A)}, {"unvested", kMax128}}))},
            {E::VestingCompleted{A}, "02" + hex(A), one("VestingCompleted", obj({{"account", bytesJson(A)}}))},
        };
        expectRoundTrips<pallet_vesting::pallet::EventCodec>(cases);
        expectEveryVariant(cases);
        EXPECT_EQ(failureText([] { scale::decode<pallet_vesting::pallet::EventCodec>(fromHex("03")); }),
                  "Event: Invalid variant index: \"3\"");
    }
}

}  // namespace

}  // namespace pallet_events_test
