/*
 * Pins down the byte layout, JSON form and error texts of the account record, the phase enum and
 * the system event enum. Expected bytes are written by hand as hex, so the codecs are checked
 * against fixed layouts and not just against their own output. Tables of value, hex and JSON go
 * through shared helpers for the enums, while the account record is checked step by step. The
 * sample dispatch info exists as a value, as JSON and as hex, and these three must change together
 * because the event rows combine them.
 */
#include "base/errors.h"
#include "nuv/types/frame_system/account_info.h"
#include "nuv/types/frame_system/dispatch_event_info.h"
#include "nuv/types/frame_system/pallet/event.h"
#include "nuv/types/frame_system/phase.h"
#include "unit/nuv/type_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace system_types_test {

namespace {

using namespace nuv;
using namespace nuv::types;
using namespace nuv::types::test;
using nuv::scale::test::fromHex;
using nuv::scale::test::sequence;
using frame_system::AccountInfo;
using frame_system::AccountInfoCodec;
using frame_system::DispatchEventInfo;
using frame_system::Phase;
using frame_system::PhaseCodec;
using SystemEvent = frame_system::pallet::Event;
using SystemEventCodec = frame_system::pallet::EventCodec;
using sp_runtime::DispatchError;

// Ten to the 18th needs 60 bits, so as a balance it fills several of the 16 bytes and would expose
// a wrong byte order.
const BigInt kNuv = boost::multiprecision::pow(BigInt(10), 18);

TEST(AccountInfo, DecodesEightyBytesOfCountersAndBalances) {
    // The order is the wire order: nonce, consumers, providers and sufficients at 4 bytes each,
    // then free, reserved, frozen and flags at 16 bytes each. That gives 16 + 64 = 80 bytes with
    // no prefixes or padding.
    const std::string encoded = le(5, 4) + le(1, 4) + le(0, 4) + le(0, 4) + le(kNuv, 16) + le(0, 16) + le(0, 16) +
                            le(BigInt(1) << 127, 16);
    const Bytes bytes = fromHex(encoded);
    ASSERT_EQ(bytes.size(), 80u);
    const AccountInfo info = scale::decode<AccountInfoCodec>(bytes);
    EXPECT_EQ(info.nonce, 5u);
    EXPECT_EQ(info.data.free, kNuv);
    EXPECT_EQ(info.data.flags, BigInt(1) << 127);
    EXPECT_EQ(info.toJson(), obj({{"nonce", 5},
                                  {"consumers", 1},
                                  {"providers", 0},
                                  {"sufficients", 0},
                                  {"data", obj({{"free", kNuv},
                                                {"reserved", BigInt(0)},
                                                {"frozen", BigInt(0)},
                                                {"flags", BigInt(1) << 127}})}}));
    EXPECT_EQ(info.encode(), bytes);
    EXPECT_EQ(AccountInfoCodec::sizeHint(info), 80u);

    // Extra bytes after the value are left alone; too few fail.
    Bytes longer = bytes;
    longer.push_back(0x99);
    EXPECT_EQ(scale::decode<AccountInfoCodec>(longer), info);
    // Dropping one byte cuts into flags, the last field, so even a value that is almost complete
    // must throw and not be filled with zeros.
    EXPECT_THROW(scale::decode<AccountInfoCodec>(ByteView(bytes).first(79)), InputExhaustedError);

    // Largest balances stay exact.
    AccountInfo max = info;
    // This is the largest number that 16 bytes can hold; any rounding or narrower intermediate
    // type would change it.
    max.data.reserved = (BigInt(1) << 128) - 1;
    EXPECT_EQ(scale::decode<AccountInfoCodec>(max.encode()).data.reserved, (BigInt(1) << 128) - 1);
}

// In each row the first byte picks the variant and the rest is its data. "0002000000" is index 0
// followed by the u32 2, lowest byte first. The 0xffffffff row spells its JSON number as a 64-bit
// integer so that it stays 4294967295 and does not turn into -1.
TEST(Phase, EveryVariantRoundTrips) {
    const std::vector<Case<Phase>> cases = {
        {Phase::ApplyExtrinsic{2}, "0002000000", one("ApplyExtrinsic", 2)},
        {Phase::ApplyExtrinsic{0xffffffff}, "00ffffffff", one("ApplyExtrinsic", std::int64_t{0xffffffff})},
        {Phase::Finalization{}, "01", one("Finalization", nullptr)},
        {Phase::Initialization{}, "02", one("Initialization", nullptr)},
    };
    expectRoundTrips<PhaseCodec>(cases);
    expectEveryVariant(cases);
    EXPECT_NE(Phase(Phase::ApplyExtrinsic{2}), Phase(Phase::ApplyExtrinsic{3}));
    // Neither variant carries data, so only the choice of variant can tell them apart.
    EXPECT_NE(Phase(Phase::Finalization{}), Phase(Phase::Initialization{}));
    // 3 is the first index after the three known ones, and the message quotes it in decimal.
    EXPECT_EQ(failureText([] { scale::decode<PhaseCodec>(fromHex("03")); }), "Phase: Invalid variant index: \"3\"");
}

// Must match sampleInfoJson and kSampleInfoHex field by field. The member is class_ because class
// is a C++ keyword, yet the JSON key stays "class".
DispatchEventInfo sampleInfo() {
    return {.weight = {.refTime = 1000, .proofSize = 0},
            .class_ = frame_support::DispatchClass::operational,
            .paysFee = frame_support::Pays::no};
}

JsonValue sampleInfoJson() {
    return obj({{"weight", obj({{"refTime", BigInt(1000)}, {"proofSize", BigInt(0)}})},
                {"class", "Operational"},
                {"paysFee", "No"}});
}

// The weight parts are compact integers: 1000 * 4 + 1 = 4001 = 0x0fa1, stored as a1 0f, and 0 is
// stored as 00. The two last bytes are the indices of operational and of no.
const std::string kSampleInfoHex = "a10f" "00" "01" "01";

TEST(SystemEvent, EveryVariantRoundTrips) {
    // Two different 32-byte values, so swapping sender and hash in Remarked would show in both
    // bytes and JSON.
    const Bytes a = sequence(32, 1);
    const Bytes h = sequence(32, 0xc0);
    // Encodes as 03 for the Module variant, 0c for index 12, then the four error bytes 03 00 00 00
    // without a length prefix.
    const DispatchError module = DispatchError::Module{{.index = 12, .error = {3, 0, 0, 0}}};
    const JsonValue moduleJson = one("Module", obj({{"index", 12}, {"error", JsonValue::list({3, 0, 0, 0})}}));
    // Adjacent literals such as "01" "030c03000000" are joined before + is applied, so each piece
    // can stand for one part of the layout. ExtrinsicFailed appears twice, once with an error that
    // carries data and once with one that does not, to show that dispatchInfo starts right after
    // an error of either length.
    const std::vector<Case<SystemEvent>> cases = {
        {SystemEvent::ExtrinsicSuccess{sampleInfo()}, "00" + kSampleInfoHex,
         one("ExtrinsicSuccess", obj({{"dispatchInfo", sampleInfoJson()}}))},
        {SystemEvent::ExtrinsicFailed{.dispatchError = module, .dispatchInfo = sampleInfo()},
         "01" "030c03000000" + kSampleInfoHex,
         one("ExtrinsicFailed", obj({{"dispatchError", moduleJson}, {"dispatchInfo", sampleInfoJson()}}))},
        {SystemEvent::ExtrinsicFailed{.dispatchError = DispatchError::BadOrigin{}, .dispatchInfo = sampleInfo()},
         "01" "02" + kSampleInfoHex,
         one("ExtrinsicFailed",
             obj({{"dispatchError", one("BadOrigin", nullptr)}, {"dispatchInfo", sampleInfoJson()}}))},
        {SystemEvent::CodeUpdated{}, "02", one("CodeUpdated", nullptr)},
        {SystemEvent::NewAccount{a}, "03" + hex(a), one("NewAccount", obj({{"account", bytesJson(a)}}))},
        {SystemEvent::KilledAccount{a}, "04" + hex(a), one("KilledAccount", obj({{"account", bytesJson(a)}}))},
        {SystemEvent::Remarked{.sender = a, .hash = h}, "05" + hex(a) + hex(h),
         one("Remarked", obj({{"sender", bytesJson(a)}, {"hash", bytesJson(h)}}))},
        {SystemEvent::UpgradeAuthorized{.codeHash = h, .checkVersion = true}, "06" + hex(h) + "01",
         one("UpgradeAuthorized", obj({{"codeHash", bytesJson(h)}, {"checkVersion", true}}))},
        {SystemEvent::RejectedInvalidAuthorizedUpgrade{.codeHash = h, .error = DispatchError::Other{}},
         "07" + hex(h) + "00",
         one("RejectedInvalidAuthorizedUpgrade", obj({{"codeHash", bytesJson(h)}, {"error", one("Other", nullptr)}}))},
    };
    expectRoundTrips<SystemEventCodec>(cases);
    expectEveryVariant(cases);
}

// A bad index at any depth throws, and the message names the enum that rejected it, not the event
// around it.
TEST(SystemEvent, BadIndicesFailTheWholeEvent) {
    EXPECT_EQ(failureText([] { scale::decode<SystemEventCodec>(fromHex("08")); }),
              "Event: Invalid variant index: \"8\"");
    // A dispatch error index the runtime lacks, inside ExtrinsicFailed.
    EXPECT_EQ(failureText([] { scale::decode<SystemEventCodec>(fromHex("01" "0f" + kSampleInfoHex)); }),
              "DispatchError: Invalid variant index: \"15\"");
    // The weight a10f00 is valid, so decoding gets as far as the class byte 03 and stops there.
    EXPECT_EQ(failureText([] { scale::decode<SystemEventCodec>(fromHex("00" "a10f00" "03" "01")); }),
              "DispatchClass: Invalid variant index: \"3\"");
    // Here the class byte 00 is accepted, which lets the next byte, 02, reach the Pays decoder.
    EXPECT_EQ(failureText([] { scale::decode<SystemEventCodec>(fromHex("00" "a10f00" "00" "02")); }),
              "Pays: Invalid variant index: \"2\"");
    // Remarked needs 64 bytes after its index. With 40, the sender is complete but the hash has
    // only 8 of its 32 bytes.
    EXPECT_THROW(scale::decode<SystemEventCodec>(fromHex("05" + hex(sequence(40, 0)))), InputExhaustedError);
}

}  // namespace

}  // namespace system_types_test
