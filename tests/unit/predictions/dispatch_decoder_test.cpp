/*
 * Checks how a transaction's events become one verdict, working from hand-written JSON down to
 * single values. The table test feeds event lists to `DispatchEventDecoder::decode` and compares
 * the overall status, the system error, the sudo result and the module error. Later tests cover
 * error lookup and the lenient integer and byte readers beneath it. The last one starts from typed
 * runtime events, passes them through `plainEventFields` and decodes the result, which ties the
 * hand-written shapes to the generated bindings.
 */
#include "predictions/dispatch_decoder.h"

#include "base/decimal.h"
#include "rpc/rpc_json.h"
#include "nuv/types/frame_system/pallet/event.h"
#include "nuv/types/pallet_sudo/pallet/event.h"

#include <gtest/gtest.h>

namespace dispatch_decoder_test {

namespace {

using namespace nuv::predictions;
namespace detail = nuv::predictions::detail;
using Status = DispatchResultStatus;

// The fields are given as JSON text and parsed here, so each literal must be valid JSON.
LifecycleRelevantEvent event(const std::string& pallet, const std::string& name, const std::string& fields) {
    return LifecycleRelevantEvent(pallet, name, Json::parse(fields));
}

const auto kSuccess = event("System", "ExtrinsicSuccess", R"({"dispatchInfo":{}})");

// `bytes` is inserted as raw JSON, so a hex string has to bring its own quotes. With 12 and
// `[27,0,0,0]` the result is `{"dispatchError":{"Module":{"index":12,"error":[27,0,0,0]}}}`.
std::string moduleFailure(int index, const std::string& bytes) {
    return R"({"dispatchError":{"Module":{"index":)" + std::to_string(index) + R"(,"error":)" + bytes + "}}}";
}

// An empty optional means the part must be absent, not that it goes unchecked.
struct Expected {
    Status status;
    std::optional<std::string> systemKind;       // kind of the system error
    std::optional<Status> sudoStatus;
    std::optional<std::string> module;           // "<pallet>/<error>/<index or ->"
};

// Flattens the error to one string so a row can state it briefly. An absent error is `none` and a
// missing pallet index is `-`, which keeps the two apart.
std::string describe(const std::optional<DecodedModuleError>& m) {
    if (!m) return "none";
    return m->pallet + "/" + m->error + "/" + (m->palletIndex ? std::to_string(*m->palletIndex) : "-");
}

// A failure event outweighs a success event listed before it. A sudo `Err` turns an outer success
// into a failure, while a sudo `Ok` without a System event stays unknown. A sudo result of
// unexpected shape, such as the bare string `Ok`, also makes the verdict unknown despite the
// success event.
TEST(DispatchEventDecoderTest, Table) {
    // Rows vary letter case and underscores because names and keys are matched without regard to
    // either. The first error byte selects the name, so 27 and the hex text `0x1b000000` both give
    // `StakeBelowMinimum`. An unlisted number in pallet 12 becomes `UnknownError99`, and another
    // pallet falls back to plain numbers. An error object with two keys is ambiguous and becomes
    // `UnknownDispatchError`.
    const std::vector<std::pair<std::vector<LifecycleRelevantEvent>, Expected>> cases = {
        {{}, {Status::unknown, {}, {}, {}}},
        {{kSuccess}, {Status::success, {}, {}, {}}},
        {{event("System", "ExtrinsicFailed", moduleFailure(12, "[27,0,0,0]"))},
         {Status::failure, "Module", {}, "AiPredictions/StakeBelowMinimum/12"}},
        {{event("System", "ExtrinsicFailed", moduleFailure(12, "[99,0,0,0]"))},
         {Status::failure, "Module", {}, "AiPredictions/UnknownError99/12"}},
        {{event("System", "ExtrinsicFailed", moduleFailure(3, "[7,0,0,0]"))},
         {Status::failure, "Module", {}, "Pallet 3/Error 7/3"}},
        {{event("System", "ExtrinsicFailed", R"({"dispatchError":{"Module":{"error":[1]}}})")},
         {Status::failure, "Module", {}, "Unknown pallet/Error 1/-"}},
        {{event("System", "ExtrinsicFailed", moduleFailure(12, "[]"))},
         {Status::failure, "Module", {}, "Pallet 12/Unknown error/12"}},
        {{event("System", "ExtrinsicFailed", moduleFailure(12, R"("0x1b000000")"))},
         {Status::failure, "Module", {}, "AiPredictions/StakeBelowMinimum/12"}},
        {{event("System", "ExtrinsicFailed", R"({"dispatchError":{"BadOrigin":null}})")},
         {Status::failure, "BadOrigin", {}, {}}},
        {{event("System", "ExtrinsicFailed", R"({"dispatch_error":{"Token":"FundsUnavailable"}})")},
         {Status::failure, "Token", {}, {}}},
        {{event("System", "ExtrinsicFailed", R"({"error":"Exhausted"})")}, {Status::failure, "Exhausted", {}, {}}},
        {{event("System", "ExtrinsicFailed", R"({"dispatchError":{"A":null,"B":null}})")},
         {Status::failure, "UnknownDispatchError", {}, {}}},
        {{event("System", "ExtrinsicFailed", R"({"other":1})")}, {Status::failure, "UnknownDispatchError", {}, {}}},
        {{event("SYSTEM", "extrinsicFailed", R"({"dispatchError":{"module":{"INDEX":"12","Error":[72]}}})")},
         {Status::failure, "Module", {}, "AiPredictions/ModelOwnerIndexFull/12"}},
        {{kSuccess, event("System", "ExtrinsicFailed", R"({"dispatchError":{"BadOrigin":null}})")},
         {Status::failure, "BadOrigin", {}, {}}},
        {{kSuccess, event("Sudo", "Sudid", R"({"sudoResult":{"Err":{"Module":{"index":12,"error":[72,0,0,0]}}}})")},
         {Status::failure, {}, Status::failure, "AiPredictions/ModelOwnerIndexFull/12"}},
        {{kSuccess, event("Sudo", "Sudid", R"({"sudoResult":{"Ok":null}})")}, {Status::success, {}, Status::success, {}}},
        {{kSuccess, event("Sudo", "Sudid", R"({"sudo_result":{"OK":null}})")},
         {Status::success, {}, Status::success, {}}},
        {{kSuccess, event("Sudo", "Sudid", R"({"sudoResult":"Ok"})")}, {Status::unknown, {}, {}, {}}},
        {{event("Sudo", "Sudid", R"({"sudoResult":{"Ok":null}})")}, {Status::unknown, {}, {}, {}}},
        {{event("AiPredictions", "PredictionOutcomeSideStaked", R"({"tokenId":7})"), kSuccess},
         {Status::success, {}, {}, {}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [events, want] = cases[i];
        const TransactionDispatchResult result = DispatchEventDecoder::decode(events);
        // Rows have no names, so the position is printed to identify a failing one.
        EXPECT_EQ(result.status(), want.status) << i;
        // Comparing optionals checks presence and value together.
        EXPECT_EQ(result.systemError() ? std::optional(result.systemError()->kind) : std::nullopt, want.systemKind) << i;
        EXPECT_EQ(result.sudoResult() ? std::optional(result.sudoResult()->status()) : std::nullopt, want.sudoStatus)
            << i;
        // The module error may come from either source: the row with a failed sudo call has no
        // system error but still names one.
        EXPECT_EQ(describe(result.moduleError()), want.module.value_or("none")) << i;
    }
}

TEST(DispatchEventDecoderTest, ModuleErrorDetails) {
    const auto result = DispatchEventDecoder::decode({event("System", "ExtrinsicFailed", moduleFailure(12, "[27,0,0,0]"))});
    const auto module = result.moduleError();
    ASSERT_TRUE(module);
    // All four bytes are kept, although the name is looked up from the first.
    EXPECT_EQ(module->errorBytes, (std::vector<std::int64_t>{27, 0, 0, 0}));
    EXPECT_EQ(module->qualifiedName(), "AiPredictions.StakeBelowMinimum");
    EXPECT_EQ(DispatchEventDecoder::resolveModuleError(12, {0})->error, "ModelNotFound");
    EXPECT_EQ(DispatchEventDecoder::resolveModuleError(12, {75})->error, "PredictionNotOpen");
    // 75 is the last named error and 76 the first without a name. 300 must not be cut down to a
    // byte, since that would give 44 and fall between the named ends.
    EXPECT_EQ(DispatchEventDecoder::resolveModuleError(12, {76})->error, "UnknownError76");
    EXPECT_EQ(DispatchEventDecoder::resolveModuleError(12, {300})->error, "UnknownError300");
    // The lookup gives nothing for another pallet. The `Pallet 3` and `Error 7` wording in the
    // table is added by the decoding around it.
    EXPECT_FALSE(DispatchEventDecoder::resolveModuleError(4, {1}));
    const auto unknown = DispatchEventDecoder::decodeDispatchError(Json(5));
    EXPECT_EQ(unknown.kind, "UnknownDispatchError");
    EXPECT_EQ(unknown.safeDetails, "The runtime returned an unrecognized dispatch error.");
}

TEST(DispatchEventDecoderTest, IntegerAndByteReaders) {
    const Json hex = "0x1b000000";
    EXPECT_EQ(detail::asBytes(&hex), (std::vector<std::int64_t>{27, 0, 0, 0}));
    // An odd digit count, non-hex text, a bare prefix, null and a boolean each give an empty list
    // instead of an exception.
    for (const Json& bad : {Json("0x1b0"), Json("zz"), Json("0x"), Json(nullptr), Json(true)}) {
        EXPECT_TRUE(detail::asBytes(&bad).empty()) << bad.dump();
    }
    EXPECT_TRUE(detail::asBytes(nullptr).empty());
    // Unreadable elements are dropped and the others keep their order, so `"x"` and null vanish
    // while the text `"2"` counts as 2.
    const Json list = Json::parse(R"([1,"2","x",null,3])");
    EXPECT_EQ(detail::asBytes(&list), (std::vector<std::int64_t>{1, 2, 3}));
    const Json one = 9;
    EXPECT_EQ(detail::asBytes(&one), std::vector<std::int64_t>{9});

    // The readers take pointers, so each value needs a named variable. Text may be padded or
    // hexadecimal, and 2^64 - 1 exceeds the signed range and is held at its maximum.
    const Json twelve = "12", spaced = " -5 ", hexText = "0x1f", word = "twelve", big = 18446744073709551615ull;
    EXPECT_EQ(detail::asInt(&twelve), 12);
    EXPECT_EQ(detail::asInt(&spaced), -5);
    EXPECT_EQ(detail::asInt(&hexText), 31);
    EXPECT_EQ(detail::asInt(&word), std::nullopt);
    EXPECT_EQ(detail::asInt(&big), std::numeric_limits<std::int64_t>::max());
    const Json bigLiteral = bigIntegerJson(BigInt("-99999999999999999999999"));
    EXPECT_EQ(detail::asInt(&bigLiteral), std::numeric_limits<std::int64_t>::min());
    // Longer than the digit bound: a literal still saturates, text is no integer.
    const Json longLiteral = nuv::rpc::makeBigIntegerLiteral(std::string(100000, '9'));
    const Json longNegative = nuv::rpc::makeBigIntegerLiteral("-" + std::string(100000, '9'));
    // The value is only 7, but its text is one digit over the limit. The limit applies to length,
    // leading zeros included.
    const Json padded = std::string(nuv::kMaxDecimalDigits, '0') + "7";
    EXPECT_EQ(detail::asInt(&longLiteral), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(detail::asInt(&longNegative), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(detail::asInt(&padded), std::nullopt);
}

TEST(DispatchEventDecoderTest, PlainEventFieldsOfTheBindingsEvents) {
    using nuv::types::sp_runtime::DispatchError;
    using nuv::types::sp_runtime::ModuleError;
    namespace system = nuv::types::frame_system::pallet;
    namespace sudo = nuv::types::pallet_sudo::pallet;

    const system::Event failed = system::Event::ExtrinsicFailed{
        .dispatchError = DispatchError::Module{ModuleError{.index = 12, .error = {27, 0, 0, 0}}}, .dispatchInfo = {}};
    // Stored by value because the object returned by `toJson` ends with this statement.
    // `onlyMember` steps past the variant name to the fields that the decoder expects.
    const nuv::scale::JsonValue failedJson = failed.toJson().onlyMember().second;
    const Json fields = plainEventFields(failedJson);
    // The error bytes must come out as a number array, the shape used by the hand-written rows.
    EXPECT_EQ(fields["dispatchError"].dump(), R"({"Module":{"index":12,"error":[27,0,0,0]}})");

    const sudo::Event sudid = sudo::Event::Sudid{
        .sudoResult = nuv::types::sp_runtime::DispatchResult::failure(DispatchError::Module{
            ModuleError{.index = 12, .error = {72, 0, 0, 0}}})};
    const Json sudoFields = plainEventFields(sudid.toJson().onlyMember().second);
    EXPECT_EQ(sudoFields.dump(), R"({"sudoResult":{"Err":{"Module":{"index":12,"error":[72,0,0,0]}}}})");

    const auto result = DispatchEventDecoder::decode(
        {LifecycleRelevantEvent("System", "ExtrinsicSuccess", Json::object()),
         LifecycleRelevantEvent("Sudo", "Sudid", sudoFields)});
    // 72 gives the same name as in the table's sudo row, so typed and hand-written events agree.
    EXPECT_EQ(result.moduleError()->error, "ModelOwnerIndexFull");

    // A value that is not an object is wrapped under `value`. This one is 2^128 - 1, too large for
    // a 64-bit JSON number, and it is kept exact as text.
    EXPECT_EQ(plainEventFields(nuv::scale::JsonValue(nuv::scale::BigInt("340282366920938463463374607431768211455")))
                  .dump(),
              R"({"value":"340282366920938463463374607431768211455"})");
}

}  // namespace

}  // namespace dispatch_decoder_test
