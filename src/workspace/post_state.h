#pragma once
// The workspace's proof that a finalized AI-predictions transaction did what
// it was meant to: the chain's storage at the transaction's finality block
// and the pallet event the call must have emitted are both compared with what
// was submitted. Only when both agree is the post-state confirmed; anything
// missing or different is inconclusive. The verifier only reports: the
// runner's finalization policy and chain recovery decide what that means for
// the record.
//
//   Phase6bPostStateVerifier verifier(provider.api(), clock);
//   PostStateVerification v = co_await verifier.verify(record);            // call and arguments of the record
//   steps.verifyPostState = verifier.forCall(intent.callName(), intent.publicArguments());
//   co_await runner.verifyUnknown(record, verifier.forRecords());
//
// Fails (never catches) with "Finalized block hash is malformed." for a
// finality hash that is not 64 hex digits, with the node's or decoder's error
// of a storage read, and before any read when there is no connection.

#include "platform/clock.h"
#include "predictions/lifecycle_policies.h"
#include "predictions/lifecycle_record.h"
#include "predictions/views.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace nuv {
class Nuv;
}

namespace nuv::workspace {

using predictions::BigInt;
using predictions::Json;

// The single-object reads the verifier makes, each at one block (32 bytes).
// The program's are the chain repository's; tests hand in fixtures.
struct Phase6bPostStateReads {
    std::function<QCoro::Task<std::optional<predictions::Phase6bModel>>(BigInt id, Bytes at)> model;
    std::function<QCoro::Task<std::optional<predictions::Phase6bPrediction>>(BigInt id, Bytes at)> prediction;
    std::function<QCoro::Task<std::optional<predictions::Phase6bMarket>>(BigInt tokenId, Bytes at)> market;
    std::function<QCoro::Task<std::optional<predictions::Phase6bPosition>>(std::string account, BigInt tokenId,
                                                                          Bytes at)>
        position;

    // Phase6bChainRepository on the API root; a null root makes every read
    // fail with "Bad state: Not connected to Nuv node" (nothing is sent).
    static Phase6bPostStateReads ofRepository(std::shared_ptr<const Nuv> api);
};

class Phase6bPostStateVerifier {
public:
    static constexpr std::string_view kNoFinalityReason = "A finalized block is required for canonical post-state.";
    static constexpr std::string_view kNoVerifierReason = "No exact canonical post-state verifier exists for this call.";
    static constexpr std::string_view kNotConnected = "Not connected to Nuv node";

    // Over the connection's API root (may be null: every verification then
    // fails before it reads). The clock stamps checkedAt and must outlive
    // the verifier and its callbacks.
    Phase6bPostStateVerifier(std::shared_ptr<const Nuv> api, platform::Clock& clock);
    Phase6bPostStateVerifier(Phase6bPostStateReads reads, platform::Clock& clock);

    // Confirmed or inconclusive, with the call's details (safe-mapped). The
    // call name defaults to the record's call, the arguments to its
    // arguments summary.
    QCoro::Task<predictions::PostStateVerification> verify(predictions::TransactionLifecycleRecord record,
                                                           std::optional<std::string> callName = std::nullopt,
                                                           std::optional<Json> arguments = std::nullopt) const;

    // As the runner's and chain recovery's callback: with the record's own
    // call and arguments, or with a submitted intent's.
    predictions::PostStateVerifier forRecords() const;
    predictions::PostStateVerifier forCall(std::string callName, Json arguments) const;

private:
    std::shared_ptr<const Phase6bPostStateReads> reads_;
    bool connected_ = true;
    platform::Clock* clock_;
};

// The 32 bytes of a block hash: one leading "0x" removed, the rest exactly 64
// hex digits; otherwise StateError "Finalized block hash is malformed.".
Bytes blockHashBytes(std::string_view hash);

// An id-like value as a big integer: null stays none, an integer is taken as
// it is, anything else parsed from its text (surrounding white space, an
// optional sign, decimal digits or "0x" and hex digits); none when that fails.
std::optional<BigInt> argumentId(const Json& value);

// The first field, over the record's events in order and each event's fields
// in order, whose name equals `name` ignoring case: argumentId of its value
// (none when that does not parse; the search stops there). None without one.
std::optional<BigInt> eventId(const predictions::TransactionLifecycleRecord& record, std::string_view name);

// "0x" and 64 hex digits as the SS58 address of those 32 bytes; none for
// null; "__invalid_public_address__" for anything else (an SS58 address too).
std::optional<std::string> argumentAddress(const Json& value);

// What an event field is expected to hold: nothing (never matches), an
// integer, an account id (32 bytes) or a text.
using Phase6bExpectedValue = std::variant<std::monostate, BigInt, Bytes, std::string>;
using Phase6bExpectedFields = std::vector<std::pair<std::string, Phase6bExpectedValue>>;

// The first AiPredictions event of that name whose fields match every entry
// of `expected` (eventValueMatches, in order); null when none does.
const predictions::LifecycleRelevantEvent* matchingAiEvent(const predictions::TransactionLifecycleRecord& record,
                                                           std::string_view name,
                                                           const Phase6bExpectedFields& expected);

// An event field (null when the event has none) against what is expected:
// nothing on either side never matches; an integer is compared with
// argumentId of the field; an account id item by item with a list of
// integers; a text matches any key of a map (an enum value written as
// {"Yes": null}) or else the field's own text.
bool eventValueMatches(const Json* actual, const Phase6bExpectedValue& expected);

}  // namespace nuv::workspace
