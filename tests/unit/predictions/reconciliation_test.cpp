// Finalized event reconciliation: the walk over a scripted source (window,
// failures, the event bound, labels and notes), and the RPC source over a
// scripted node (head, header number, block hash, timestamp, events).

#include "predictions/reconciliation.h"

#include "platform/crypto/hex.h"
#include "platform/iso_time.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <map>

namespace reconciliation_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using nuv::test::FakeReply;
using nuv::test::FakeRpcClient;
using nuv::test::runTask;
using RpcJson = nuv::rpc::Json;
namespace aip = nuv::types::pallet_ai_predictions;

// The upper-case digits make a change of case visible: comparisons with kHead hold only if the
// hash travels from the node to the result exactly as it was spelled.
const std::string kHead = "0x" + std::string(64, 'A');  // as the node spells it

// Leaves the block hash, time and extrinsic index at their defaults. The prediction id repeats the
// event index, so events of two blocks can look alike except for the block number.
Phase6bFinalizedEvent eventAt(std::int64_t block, std::int64_t index) {
    Phase6bFinalizedEvent e;
    e.blockNumber = block;
    e.eventIndex = index;
    e.event = "PredictionClosed";
    e.fields = Json{{"predictionId", std::to_string(index)}};
    return e;
}

// Blocks with a number of events each; listed blocks fail with a message.
class ScriptedSource : public Phase6bFinalizedSource {
public:
    // Tests set this before the walk; the 60-block window is counted down from it.
    std::int64_t latest = 0;
    // A block missing here is read successfully and has no events, which differs from a block that
    // fails.
    std::map<std::int64_t, int> eventCounts;
    // A block listed here fails even if it also has an event count.
    std::map<std::int64_t, std::string> failures;
    // Requests in the order they were made, with the hash passed for each. It is mutable because
    // eventsAt is const.
    mutable std::vector<std::pair<std::int64_t, std::optional<std::string>>> asked;

    QCoro::Task<FinalizedBlockReference> latestFinalized() const override {
        co_return FinalizedBlockReference{latest, kHead};
    }
    QCoro::Task<Phase6bBlockEvents> eventsAt(std::int64_t number, std::optional<std::string> hash) const override {
        // Recorded before the failure check, so a block that fails still counts as asked for.
        asked.emplace_back(number, hash);
        // The message is given without a prefix; the "Bad state: " seen in the expected notes is
        // put in front of it when the note is made.
        if (const auto it = failures.find(number); it != failures.end()) throw StateError(it->second);
        Phase6bBlockEvents block;
        const auto count = eventCounts.find(number);
        // The end() test comes first, so the iterator is not dereferenced for a block without a
        // count. Indexes ascend from 0, as they do in a real block.
        for (int i = 0; count != eventCounts.end() && i < count->second; ++i) block.events.push_back(eventAt(number, i));
        co_return block;
    }
};

// The reconciler is a temporary, but it lives until the end of the full expression and so outlasts
// the task run inside it. The caller keeps its own pointer to the source and can look at the
// requests afterwards.
Phase6bReconciliationResult reconcile(std::shared_ptr<ScriptedSource> source) {
    return runTask(Phase6bChainReconciler(source).reconcile());
}

// Compared as a whole string, and it spells out the number 150: a change of the event bound must
// change this text as well.
const std::string kTruncated =
    "Result truncated at the visible 150-event bound before the requested finalized window was completely scanned. "
    "Increase the bound or use an indexer for more history.";
const std::string kPruned =
    "The connected RPC could not provide every requested finalized block. This commonly occurs on a pruned node; "
    "history is marked incomplete and local records are not presented as canonical.";

// The window is 60 blocks including the newest, cut off at block 0. With 30 as the newest block,
// 30 - 59 would be negative, so the walk covers 30 down to 0, which is 31 blocks.
TEST(Reconciler, WindowOfSixtyBlocksNewestFirst) {
    auto source = std::make_shared<ScriptedSource>();
    source->latest = 30;
    source->eventCounts = {{30, 1}, {12, 2}, {0, 1}};
    const auto result = reconcile(source);
    EXPECT_EQ(result.toBlock, 30);
    EXPECT_EQ(result.fromBlock, 0);
    EXPECT_EQ(source->asked.size(), 31u);
    // The newest block is asked for with the hash that came with the head, so that hash need not
    // be looked up again.
    EXPECT_EQ(source->asked.front(), (std::pair<std::int64_t, std::optional<std::string>>{30, kHead}));
    EXPECT_EQ(source->asked[1].second, std::nullopt);  // older blocks: from the chain's BlockHash map
    ASSERT_EQ(result.events.size(), 4u);
    EXPECT_EQ(result.events[0].blockNumber, 30);
    EXPECT_EQ(result.events[1].blockNumber, 12);
    // Blocks run newest first, but events inside a block keep ascending order: entries 1 and 2 are
    // events 0 and 1 of block 12.
    EXPECT_EQ(result.events[2].eventIndex, 1);
    EXPECT_EQ(result.events[3].blockNumber, 0);
    EXPECT_TRUE(result.historyComplete());
    EXPECT_TRUE(result.notes.empty());
    // A complete history has no reason at all, rather than an empty text.
    EXPECT_EQ(result.incompletenessReason(), std::nullopt);
    EXPECT_EQ(result.completenessLabel(), "Finalized on-chain history (bounded window complete)");

    // A new source starts with an empty request list, so the count below belongs to this walk
    // alone.
    source = std::make_shared<ScriptedSource>();
    source->latest = 1000;
    const auto wide = reconcile(source);
    // 1000 - 60 + 1 = 941, and both ends of the window are read.
    EXPECT_EQ(wide.fromBlock, 941);
    EXPECT_EQ(source->asked.size(), 60u);
    EXPECT_EQ(source->asked.back().first, 941);
}

// A block that cannot be read does not stop the walk: both failures are reported, although the
// second lies below the first.
TEST(Reconciler, UnavailableBlocksAreListedAndNoted) {
    auto source = std::make_shared<ScriptedSource>();
    source->latest = 70;
    // With 70 as the newest block the window is 11 to 70, so blocks 65 and 60 are both inside it.
    // The map sorts them ascending, while the result must list them in walking order.
    source->failures = {{65, "Block hash is unavailable."}, {20 + 40, "boom\r\nagain"}};
    const auto result = reconcile(source);
    EXPECT_EQ(result.unavailableBlocks, (std::vector<std::int64_t>{65, 60}));
    // The line break "\r\n" becomes a single space, which keeps a note on one line. The general
    // remark about pruning comes once, after the notes of the single blocks.
    EXPECT_EQ(result.notes, (std::vector<std::string>{"Block 65 unavailable: Bad state: Block hash is unavailable.",
                                                      "Block 60 unavailable: Bad state: boom again", kPruned}));
    EXPECT_FALSE(result.truncated);
    EXPECT_EQ(result.incompleteReasons(),
              std::vector<Phase6bReconciliationIncompleteReason>{Phase6bReconciliationIncompleteReason::unavailableBlocks});
    EXPECT_EQ(result.completenessLabel(), "Finalized on-chain history (incomplete: RPC pruning or gaps)");
    EXPECT_EQ(incompleteReasonText(Phase6bReconciliationIncompleteReason::unavailableBlocks),
              "Phase6bReconciliationIncompleteReason.unavailableBlocks");

    // A long failure text: one line of 240 characters and an ellipsis.
    std::string longText;
    // 30 pieces of 11 characters make 330, well over the limit of 240 even before the "Bad state:
    // " prefix is added.
    for (int i = 0; i < 30; ++i) longText += "0123456789\n";
    source = std::make_shared<ScriptedSource>();
    source->latest = 0;
    source->failures = {{0, longText}};
    // The failing block's own note is the first one; the general pruning remark follows it.
    const std::string note = reconcile(source).notes.front();
    const std::string prefix = "Block 0 unavailable: ";
    // Must stop the test on a mismatch, because the substr below throws if the note is shorter
    // than the prefix.
    ASSERT_EQ(note.substr(0, prefix.size()), prefix);
    const std::string cut = note.substr(prefix.size());
    // The limit applies to the failure text after "Block 0 unavailable: ", not to the note as a
    // whole.
    EXPECT_EQ(cut.size(), 240u + 3u);  // 240 ASCII characters and the three bytes of "…"
    EXPECT_EQ(cut.substr(240), "\xe2\x80\xa6");
    EXPECT_EQ(cut.find('\n'), std::string::npos);
    // The prefix takes 11 characters and the digits 10, then the former newline is a space, and
    // "012" brings the total to 25.
    EXPECT_EQ(cut.substr(0, 25), "Bad state: 0123456789 012");
}

// Reaching 150 events is not truncation by itself. The result counts as truncated when events were
// dropped or when older blocks of the window were left unread.
TEST(Reconciler, TheEventBound) {
    struct Case {
        const char* label;
        std::int64_t latest;
        std::map<std::int64_t, int> counts;
        std::map<std::int64_t, std::string> failures;
        std::size_t events;
        bool truncated;
        std::string completeness;
    };
    const std::string complete = "Finalized on-chain history (bounded window complete)";
    const std::string cut = "Finalized on-chain history (incomplete: event limit truncated the requested window)";
    // With 59 as the newest block the window is exactly 0 to 59. In the first case 100 + 50 fill
    // the bound with the last event of block 0, so nothing is left over; one event more sets the
    // flag. In the third case the bound is reached at block 30, and blocks 29 to 0 stay unread, so
    // the result is truncated although they are empty.
    const Case cases[] = {
        {"150 ending with the oldest block's last", 59, {{59, 100}, {0, 50}}, {}, 150, false, complete},
        {"151 in the oldest block", 59, {{59, 100}, {0, 51}}, {}, 150, true, cut},
        {"the 150th while older blocks remain", 59, {{59, 100}, {30, 50}}, {}, 150, true, cut},
        {"all in one block", 10, {{10, 160}}, {}, 150, true, cut},
        {"and a pruned block first", 59, {{58, 200}}, {{59, "gone"}}, 150, true,
         "Finalized on-chain history (incomplete: RPC pruning or gaps; event limit truncated the requested window)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto source = std::make_shared<ScriptedSource>();
        source->latest = c.latest;
        source->eventCounts = c.counts;
        source->failures = c.failures;
        const auto result = reconcile(source);
        // At most 150 events are kept, even when a single block brings 160 or 200.
        EXPECT_EQ(result.events.size(), c.events);
        EXPECT_EQ(result.truncated, c.truncated);
        EXPECT_EQ(result.completenessLabel(), c.completeness);
        // The note and the flag must agree in both directions: present when truncated, absent when
        // not.
        const bool noted = std::find(result.notes.begin(), result.notes.end(), kTruncated) != result.notes.end();
        EXPECT_EQ(noted, c.truncated);
        if (!c.failures.empty()) {
            EXPECT_EQ(result.notes.back(), kPruned);  // after the truncation note
        }
    }
}

// Failures of single blocks end up as notes, but without a head there is no window to walk, so
// this error reaches the caller.
TEST(Reconciler, FailsOnlyWithoutTheLatestFinalizedBlock) {
    struct NoHead : ScriptedSource {
        QCoro::Task<FinalizedBlockReference> latestFinalized() const override {
            throw StateError("Unable to read the latest finalized block hash.");
            // Never reached, but the keyword makes the function a coroutine. Without it the throw
            // would happen in the call itself instead of inside the task.
            co_return FinalizedBlockReference{};
        }
    };
    EXPECT_THROW(runTask(Phase6bChainReconciler(std::make_shared<NoHead>()).reconcile()), StateError);
}

// The whole text is compared, so the order of the keys is part of the expectation. The pallet and
// provenance values are not set by the test; they come from the type.
TEST(FinalizedEvent, Json) {
    Phase6bFinalizedEvent e = eventAt(7, 3);
    e.blockHash = "0x" + std::string(64, 'a');
    // The last three digits, 123, are the milliseconds and must survive in the ISO text.
    e.timestamp = platform::WallTime(std::chrono::milliseconds(1767225600123));
    // An event outside an extrinsic is written with an explicit null; the key is not left out.
    e.extrinsicIndex = std::nullopt;
    EXPECT_EQ(e.toJson().dump(),
              R"({"blockNumber":7,"blockHash":"0x)" + std::string(64, 'a') +
                  R"(","timestamp":"2026-01-01T00:00:00.123Z","extrinsicIndex":null,"eventIndex":3,)"
                  R"("pallet":"AiPredictions","event":"PredictionClosed","fields":{"predictionId":"3"},)"
                  R"("provenance":"finalizedEvent"})");
    e.extrinsicIndex = 2;
    EXPECT_EQ(e.toJson()["extrinsicIndex"], 2);
}

// ---- the RPC source ----------------------------------------------------

std::string hexOf(ByteView bytes) {
    return crypto::toHex(bytes);
}

TEST(RpcFinalizedSource, LatestFinalizedReadsTheHeadAndItsNumber) {
    // Each call gets a new client with one scripted head and one scripted header. The client is
    // declared before the API object that is built on it, and both outlive the task.
    const auto latest = [](FakeReply head, FakeReply header) {
        FakeRpcClient rpc;
        const Nuv api(rpc);
        rpc.script("chain_getFinalizedHead", std::move(head));
        rpc.script("chain_getHeader", std::move(header));
        return runTask(RpcPhase6bFinalizedSource(rpc, api).latestFinalized());
    };
    // Takes raw JSON, so a case can pass a string, a number or null as the block number.
    const auto header = [](RpcJson number) { return FakeReply::result(RpcJson{{"number", std::move(number)}}); };
    EXPECT_EQ(latest(FakeReply::result(kHead), header("0x1f")), (FinalizedBlockReference{31, kHead}));
    // Without the 0x prefix the digits are decimal: "1000" is 1000, not 4096.
    EXPECT_EQ(latest(FakeReply::result(kHead), header("1000")).number, 1000);
    EXPECT_EQ(latest(FakeReply::result(kHead), header(12)).number, 12);
    // The largest block number accepted, 2^31 - 1; one more is refused below.
    EXPECT_EQ(latest(FakeReply::result(kHead), header("0x7fffffff")).number, 2147483647);

    // Turns the outcome into text. A case that unexpectedly succeeds yields "no error" and so
    // fails its comparison.
    const auto failure = [&](FakeReply head, FakeReply headerReply) {
        try {
            latest(std::move(head), std::move(headerReply));
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const std::string range = "Block number is outside the wallet safe range.";
    EXPECT_EQ(failure(FakeReply::result(kHead), header("0x80000000")), range);
    EXPECT_EQ(failure(FakeReply::result(kHead), header("-1")), range);
    // More than a 64-bit integer can hold, yet it is reported as out of range like the others and
    // does not wrap around into a valid number.
    EXPECT_EQ(failure(FakeReply::result(kHead), header("99999999999999999999999")), range);
    EXPECT_EQ(failure(FakeReply::error(-32000, "boom"), header("0x1")), "Unable to read the latest finalized block hash.");
    // A head that is not a string gets the same message as an RPC error.
    EXPECT_EQ(failure(FakeReply::result(7), header("0x1")), "Unable to read the latest finalized block hash.");
    EXPECT_EQ(failure(FakeReply::result(kHead), FakeReply::error(-32000, "boom")),
              "Unable to read the latest finalized block header.");
    // A null header counts as a header that could not be read, whereas an object without a number,
    // or with a null one, has its own message.
    EXPECT_EQ(failure(FakeReply::result(kHead), FakeReply::result(nullptr)),
              "Unable to read the latest finalized block header.");
    EXPECT_EQ(failure(FakeReply::result(kHead), FakeReply::result(RpcJson::object())),
              "Finalized header omitted its block number.");
    EXPECT_EQ(failure(FakeReply::result(kHead), header(nullptr)), "Finalized header omitted its block number.");
    // Text that is not a number raises a FormatError, a different type of failure from a number
    // outside the range.
    EXPECT_THROW(latest(FakeReply::result(kHead), header("0xzz")), FormatError);
    EXPECT_THROW(latest(FakeReply::result(kHead), header("")), FormatError);
    // More digits than the shared bound: not read, whatever they hold.
    for (const std::string& text : {std::string(100000, '9'), std::string(100000, '0') + "1",
                                    "0x" + std::string(100000, '0') + "1f"}) {
        // The second and third texts stand for the small values 1 and 31 behind their leading
        // zeros, so it is the length that gets them refused. On a failure only the size is
        // printed, not 100,000 digits.
        EXPECT_EQ(failure(FakeReply::result(kHead), header(text)), "Invalid block number.") << text.size();
    }
}

// A node answering state_getStorage from a map.
struct StorageNode {
    // The handler keeps a pointer to this object, so a node must not be copied or moved once it is
    // built.
    StorageNode() {
        rpc.scriptAlways("state_getStorage", [this](const RpcJson& params) {
            // The second parameter is the block hash the state is read at. Without it the lookup
            // uses "", which matches entries stored without a block.
            const std::string at = params.size() > 1 ? params[1].get<std::string>() : "";
            const auto it = storage.find({params[0].get<std::string>(), at});
            // A key that was not stored is answered with null, as a node does for absent storage.
            return FakeReply::result(it == storage.end() ? RpcJson(nullptr) : RpcJson(it->second));
        });
    }
    // Storing the same key at the same block again replaces the value, which the timestamp checks
    // further down rely on.
    void put(const Bytes& key, const Bytes& value, const Bytes& at = {}) {
        storage[{hexOf(key), at.empty() ? "" : hexOf(at)}] = hexOf(value);
    }
    FakeRpcClient rpc;
    std::map<std::pair<std::string, std::string>, std::string> storage;
};

TEST(RpcFinalizedSource, EventsAtReadsHashTimeAndTheAiEvents) {
    using types::frame_system::EventRecord;
    using types::frame_system::Phase;
    using types::nuv_runtime::RuntimeEvent;
    namespace balances = types::pallet_balances::pallet;
    StorageNode node;
    const Nuv api(node.rpc);
    const Bytes hash(32, 0x5c);
    const Bytes staker(32, 0x02);
    const auto& system = pallets::system::items();
    // Stored without a block hash, so the source finds it only by reading the BlockHash map at the
    // latest state. The time and the events are stored at the block itself and are found only with
    // the hash read here.
    node.put(system.blockHash.key(41), hash);
    node.put(pallets::timestamp::items().now.key(), scale::encode<scale::U64Codec>(BigInt(1767225600000)), hash);
    // Three records, of which the first belongs to another pallet: it must be left out of the
    // result but still take up index 0. The last one carries the largest 64-bit and 128-bit
    // values.
    const std::vector<EventRecord> records{
        {Phase::Initialization{}, RuntimeEvent::Balances{balances::Event::Transfer{Bytes(32, 1), Bytes(32, 3), 5}}, {}},
        {Phase::Initialization{}, RuntimeEvent::AiPredictions{aip::pallet::Event::PredictionClosed{9}}, {}},
        {Phase::ApplyExtrinsic{1},
         RuntimeEvent::AiPredictions{aip::pallet::Event::PredictionOutcomeSideStaked{
             BigInt("18446744073709551615"), staker, aip::PredictionOutcomeSide::no, BigInt("1000000000000000000"),
             BigInt("340282366920938463463374607431768211455")}},
         {}},
    };
    node.put(system.events.key(), scale::encode<types::frame_system::EventRecordsCodec>(records), hash);
    const RpcPhase6bFinalizedSource source(node.rpc, api);

    const Phase6bBlockEvents block = runTask(source.eventsAt(41));
    // Stops the test on a wrong count, because the references below index into the list.
    ASSERT_EQ(block.events.size(), 2u);
    const Phase6bFinalizedEvent& closed = block.events[0];
    EXPECT_EQ(closed.blockNumber, 41);
    EXPECT_EQ(closed.blockHash, hexOf(hash));
    EXPECT_EQ(platform::formatUtcIso(closed.timestamp), "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(closed.extrinsicIndex, std::nullopt);  // block initialization
    EXPECT_EQ(closed.eventIndex, 1);                 // the Balances event counts
    EXPECT_EQ(closed.pallet, "AiPredictions");
    EXPECT_EQ(closed.event, "PredictionClosed");
    EXPECT_EQ(closed.fields.dump(), R"({"predictionId":"9"})");
    const Phase6bFinalizedEvent& staked = block.events[1];
    EXPECT_EQ(staked.extrinsicIndex, 1);
    EXPECT_EQ(staked.eventIndex, 2);
    // Large integers are written as decimal strings, since a JSON number read as a double would
    // lose digits above 2^53.
    EXPECT_EQ(staked.fields["tokenId"], "18446744073709551615");
    EXPECT_EQ(staked.fields["staker"], Json(std::vector<int>(32, 2)));  // account ids as lists of numbers
    EXPECT_EQ(staked.fields["side"], "No");
    EXPECT_EQ(staked.fields["totalForSide"], "340282366920938463463374607431768211455");

    // The newest block: its hash as given, not from the map.
    const Bytes head(32, 0x77);
    // Only the time is stored for this block. The missing events entry reads as an empty list, not
    // as a failure, and the BlockHash map has no entry for 42, so the read depends on the hash
    // passed in.
    node.put(pallets::timestamp::items().now.key(), scale::encode<scale::U64Codec>(BigInt(5)), head);
    EXPECT_TRUE(runTask(source.eventsAt(42, "0x" + std::string(64, '7'))).events.empty());

    const auto failure = [&](std::int64_t number, std::optional<std::string> known = std::nullopt) {
        try {
            runTask(source.eventsAt(number, std::move(known)));
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(failure(43), "Block hash is unavailable.");  // 32 zero bytes: pruned
    // A given hash that is too short to be a block hash ends with the same message as one the
    // chain no longer has.
    EXPECT_EQ(failure(44, "0x1234"), "Block hash is unavailable.");
    EXPECT_EQ(failure(-1), "Block number is outside the wallet safe range.");
    // 2^31, one past the largest accepted number.
    EXPECT_EQ(failure(2147483648), "Block number is outside the wallet safe range.");
    const Bytes late(32, 0x66);
    node.put(system.blockHash.key(45), late);
    // A time past the year 9999 could not be written in ISO-8601 form.
    node.put(pallets::timestamp::items().now.key(), scale::encode<scale::U64Codec>(BigInt("253402300800000")), late);
    EXPECT_EQ(failure(45), "Timestamp pallet returned an invalid value.");
    // One millisecond earlier is the last moment of the year 9999 and is accepted, which fixes the
    // limit exactly.
    node.put(pallets::timestamp::items().now.key(), scale::encode<scale::U64Codec>(BigInt("253402300799999")), late);
    EXPECT_EQ(failure(45), "no error");
}

// A value that is no map is wrapped under the key "value", so the event fields are an object in
// either case. In a map, a plain int stays a number while a BigInt becomes a string, and the order
// of the keys is kept.
TEST(RpcFinalizedSource, JsonMapOfAValueThatIsNoMap) {
    EXPECT_EQ(detail::jsonMap(scale::JsonValue("Cancelled")).dump(), R"({"value":"Cancelled"})");
    EXPECT_EQ(detail::jsonMap(scale::JsonValue::object({{"n", 5}, {"big", BigInt(7)}, {"flag", true}, {"none", nullptr}}))
                  .dump(),
              R"({"n":5,"big":"7","flag":true,"none":null})");
}

}  // namespace

}  // namespace reconciliation_test
