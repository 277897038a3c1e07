/*
 * Pins down how DispatchError and its nested enums travel between C++ values, codec bytes and
 * JSON. A table of cases goes through the shared round-trip helpers, and a template walks the
 * inner enums to compare their JSON names with fixed lists in index order. Further tests feed the
 * decoder bytes it must refuse, compare values for equality, and check that a refused encode
 * leaves the output as it was. The tests share no state. The expected bytes and names are
 * literals, so renumbering or renaming a variant shows up here.
 */
#include "base/errors.h"
#include "nuv/types/sp_runtime/dispatch_error.h"
#include "unit/nuv/type_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dispatch_error_test {

namespace {

using namespace nuv;
using namespace nuv::types;
using namespace nuv::types::test;
using nuv::scale::test::fromHex;
using sp_runtime::DispatchError;
using sp_runtime::DispatchErrorCodec;
using sp_runtime::ModuleError;

// Collects the JSON names of E in the order values<E>() yields them. The number of names gathered
// so far doubles as the expected codec index: the first value must have index 0, the second 1, and
// so on. The index check does not stop the loop, so the caller still gets the full list to compare
// after a gap.
template <PlainEnum E>
std::vector<std::string> jsonNames() {
    std::vector<std::string> names;
    for (E value : values<E>()) {
        EXPECT_EQ(codecIndex(value), names.size()) << enumClassName<E>() << " indices must run without a gap";
        names.emplace_back(jsonName(value));
    }
    return names;
}

TEST(DispatchError, EveryVariantRoundTrips) {
    // Each row holds the value, its bytes in hex and its JSON. The first byte is the variant index
    // and the rest is the content: 030c05000000 is variant 3, module index 0x0c = 12, then the
    // four error bytes 5, 0, 0, 0. Variants without content are one byte long and have null as
    // their JSON value. Variants that wrap an enum add one index byte, so 0709 is Token with
    // blocked, index 9.
    const std::vector<Case<DispatchError>> cases = {
        {DispatchError::Other{}, "00", one("Other", nullptr)},
        {DispatchError::CannotLookup{}, "01", one("CannotLookup", nullptr)},
        {DispatchError::BadOrigin{}, "02", one("BadOrigin", nullptr)},
        {DispatchError::Module{{.index = 12, .error = {5, 0, 0, 0}}}, "030c05000000",
         one("Module", obj({{"index", 12}, {"error", JsonValue::list({5, 0, 0, 0})}}))},
        {DispatchError::Module{{.index = 255, .error = {0xff, 1, 2, 3}}}, "03ffff010203",
         one("Module", obj({{"index", 255}, {"error", JsonValue::list({255, 1, 2, 3})}}))},
        {DispatchError::ConsumerRemaining{}, "04", one("ConsumerRemaining", nullptr)},
        {DispatchError::NoProviders{}, "05", one("NoProviders", nullptr)},
        {DispatchError::TooManyConsumers{}, "06", one("TooManyConsumers", nullptr)},
        {DispatchError::Token{sp_runtime::TokenError::fundsUnavailable}, "0700", one("Token", "FundsUnavailable")},
        {DispatchError::Token{sp_runtime::TokenError::blocked}, "0709", one("Token", "Blocked")},
        {DispatchError::Arithmetic{sp_arithmetic::ArithmeticError::divisionByZero}, "0802",
         one("Arithmetic", "DivisionByZero")},
        {DispatchError::Transactional{sp_runtime::TransactionalError::noLayer}, "0901", one("Transactional", "NoLayer")},
        {DispatchError::Exhausted{}, "0a", one("Exhausted", nullptr)},
        {DispatchError::Corruption{}, "0b", one("Corruption", nullptr)},
        {DispatchError::Unavailable{}, "0c", one("Unavailable", nullptr)},
        {DispatchError::RootNotAllowed{}, "0d", one("RootNotAllowed", nullptr)},
        {DispatchError::Trie{sp_runtime::proving_trie::TrieError::decodeError}, "0e0d", one("Trie", "DecodeError")},
    };
    expectRoundTrips<DispatchErrorCodec>(cases);
    // The same table also serves the coverage check, so a new variant needs a row above as well as
    // a codec entry.
    expectEveryVariant(cases);
}

// The position in each list is the codec index: Blocked is tenth and therefore index 9, the byte
// used in the round-trip row 0709. Moving a name inside a list means a changed wire format, not a
// cosmetic edit.
TEST(DispatchError, InnerEnumsCarryTheRuntimeNamesInIndexOrder) {
    EXPECT_EQ(jsonNames<sp_runtime::TokenError>(),
              (std::vector<std::string>{"FundsUnavailable", "OnlyProvider", "BelowMinimum", "CannotCreate",
                                        "UnknownAsset", "Frozen", "Unsupported", "CannotCreateHold", "NotExpendable",
                                        "Blocked"}));
    EXPECT_EQ(jsonNames<sp_arithmetic::ArithmeticError>(),
              (std::vector<std::string>{"Underflow", "Overflow", "DivisionByZero"}));
    EXPECT_EQ(jsonNames<sp_runtime::TransactionalError>(), (std::vector<std::string>{"LimitReached", "NoLayer"}));
    EXPECT_EQ(jsonNames<sp_runtime::proving_trie::TrieError>(),
              (std::vector<std::string>{"InvalidStateRoot", "IncompleteDatabase", "ValueAtIncompleteKey",
                                        "DecoderError", "InvalidHash", "DuplicateKey", "ExtraneousNode",
                                        "ExtraneousValue", "ExtraneousHashReference", "InvalidChildReference",
                                        "ValueMismatch", "IncompleteProof", "RootMismatch", "DecodeError"}));
    // The text form differs from the JSON name: it puts the enum's name in front and keeps the
    // lower-case C++ spelling of the value.
    EXPECT_EQ(textForm(sp_runtime::TokenError::fundsUnavailable), "TokenError.fundsUnavailable");
    EXPECT_EQ(textForm(sp_arithmetic::ArithmeticError::divisionByZero), "ArithmeticError.divisionByZero");
    EXPECT_EQ(textForm(sp_runtime::TransactionalError::limitReached), "TransactionalError.limitReached");
    EXPECT_EQ(textForm(sp_runtime::proving_trie::TrieError::rootMismatch), "TrieError.rootMismatch");
}

// Apart from ff, each input uses the first index past the end of its table: 0f is 15 where Trie,
// the last variant, is 14, and 070a is 10 where Blocked is 9. For a nested enum the message names
// the inner type, not DispatchError, and gives the index in decimal.
TEST(DispatchError, UnknownIndicesFailWithTheirEnumsName) {
    const struct {
        const char* hex;
        const char* message;
    } cases[] = {
        {"0f", "DispatchError: Invalid variant index: \"15\""},
        {"ff", "DispatchError: Invalid variant index: \"255\""},
        {"070a", "TokenError: Invalid variant index: \"10\""},
        {"0803", "ArithmeticError: Invalid variant index: \"3\""},
        {"0902", "TransactionalError: Invalid variant index: \"2\""},
        {"0e0e", "TrieError: Invalid variant index: \"14\""},
    };
    for (const auto& c : cases) {
        // The input is decoded twice, once for the text of the failure and once for its exception
        // type.
        EXPECT_EQ(failureText([&] { scale::decode<DispatchErrorCodec>(fromHex(c.hex)); }), c.message);
        EXPECT_THROW(scale::decode<DispatchErrorCodec>(fromHex(c.hex)), FormatError);
    }
    // A module error cut short is the input's own failure.
    EXPECT_THROW(scale::decode<DispatchErrorCodec>(fromHex("030c0500")), InputExhaustedError);
}

// Two values are equal only when the variant and all of its content match. The Module rows change
// one part at a time, first the last error byte and then the index, so both must take part in the
// comparison.
TEST(DispatchError, EqualityFollowsVariantAndContent) {
    const DispatchError a = DispatchError::Module{{.index = 12, .error = {5, 0, 0, 0}}};
    EXPECT_EQ(a, DispatchError(DispatchError::Module{{.index = 12, .error = {5, 0, 0, 0}}}));
    EXPECT_NE(a, DispatchError(DispatchError::Module{{.index = 12, .error = {5, 0, 0, 1}}}));
    EXPECT_NE(a, DispatchError(DispatchError::Module{{.index = 11, .error = {5, 0, 0, 0}}}));
    EXPECT_EQ(DispatchError(DispatchError::Other{}), scale::decode<DispatchErrorCodec>(fromHex("00")));
    EXPECT_NE(DispatchError(DispatchError::Other{}), DispatchError(DispatchError::BadOrigin{}));
    EXPECT_NE(DispatchError(DispatchError::Token{sp_runtime::TokenError::frozen}),
              DispatchError(DispatchError::Token{sp_runtime::TokenError::blocked}));
}

// The error field can hold a wrong number of bytes, here three instead of four, so the encoder has
// to check it. The byte 0xaa is already in the output, and finding it alone afterwards shows that
// neither the variant byte 03 nor the index 0c was left behind by the failed encode.
TEST(DispatchError, ModuleErrorOfWrongLengthWritesNothing) {
    scale::Output out;
    out.pushByte(0xaa);
    const DispatchError bad = DispatchError::Module{{.index = 12, .error = {5, 0, 0}}};
    EXPECT_THROW(DispatchErrorCodec::encodeTo(bad, out), ArgumentError);
    EXPECT_EQ(out.bytes(), Bytes{0xaa});
}

}  // namespace

}  // namespace dispatch_error_test
