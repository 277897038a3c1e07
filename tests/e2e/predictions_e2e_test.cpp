// The prediction engine against the local test node: the repository's pages
// of the large market state, call bytes against polkadot.js, the fresh
// preflight on finalized state, and the finalized event reconciliation on
// caught-up, lagging, pruned and busy chains.

#include "predictions/action_policy.h"
#include "predictions/call_factory.h"
#include "predictions/reconciliation.h"
#include "predictions/repository.h"

#include "platform/crypto/hex.h"
#include "support/devnode_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace predictions_e2e_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace std::chrono_literals;
using nuv::test::Devnode;
using RpcJson = nuv::rpc::Json;
using Side = Phase6bCallFactory::Side;

constexpr const char* kDev = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
constexpr const char* kValidator1 = "5EfSMa2CK9BoyFLdStQodZEMrphYvkQ4Tenu1h5uE5jRhmcq";
// One NUVT as an integer in its smallest unit: 1 followed by 18 zeros. Amounts stay BigInt, since
// 31 * kNuvt would overflow 64 bits.
const BigInt kNuvt("1000000000000000000");
// QStringLiteral needs a literal, so NUV_SOURCE_DIR must expand to a quoted string that the
// compiler joins with the path behind it.
const QString kMarketState = QStringLiteral(NUV_SOURCE_DIR "/tools/devnode/fixtures/market-state.json");

// Drives a coroutine to its end from a plain test body and hands back its value. An exception from
// the task surfaces here, which failureOf and EXPECT_THROW rely on.
template <typename T>
T run(QCoro::Task<T> task) {
    return nuv::test::runTask(std::move(task), 60s);
}

// Turns a call's outcome into one string, so success ("no error") and the exact failure text are
// checked with the same EXPECT_EQ. An exception not derived from std::exception passes through and
// fails the test.
template <class F>
std::string failureOf(F&& load) {
    try {
        load();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

struct Connection {
    explicit Connection(QStringList args = {}) : node(Devnode::Options{std::move(args)}), client(node.connect()), api(*client) {}

    RpcJson control(const std::string& method, RpcJson params = nullptr) {
        return Devnode::control(*client, method, std::move(params));
    }
    // The hash belongs to the head at the moment of the call. Reads made with it keep describing
    // that block, so ask again after changing storage.
    Bytes finalizedHash() {
        const RpcJson head = run(client->request("chain_getFinalizedHead", RpcJson::array(), 20s));
        return crypto::fromHex(head.get<std::string>());
    }

    // The declaration order matters: client connects to node and api is built on *client. Members
    // are initialized in this order and destroyed in reverse, so the node goes last.
    Devnode node;
    std::unique_ptr<rpc::JsonRpcClient> client;
    Nuv api;
};

class MarketStateE2E : public ::testing::Test {
protected:
    // One node with the loaded state serves the whole suite, so a storage change made by one test
    // is still there for the next. A test must restore whatever others depend on.
    static void SetUpTestSuite() { market_ = std::make_unique<Connection>(QStringList{"--state", kMarketState}); }
    static void TearDownTestSuite() { market_.reset(); }

    Connection& c() { return *market_; }
    // Builds a new repository per call, so no result can come from something an earlier repository
    // object remembered.
    Phase6bChainRepository repository() { return Phase6bChainRepository(c().api); }

    static std::unique_ptr<Connection> market_;
};
std::unique_ptr<Connection> MarketStateE2E::market_;

TEST_F(MarketStateE2E, PagesOfTwentyFiveBelowTheCounters) {
    const auto models = run(repository().loadModels(0));
    // The total comes from the id counter and not from the stored objects: ids 0 to 30 give 31,
    // although model 13 is absent.
    EXPECT_EQ(models.total, 31);
    EXPECT_EQ(models.items.size(), 24u);  // model 13 was never stored
    EXPECT_EQ(models.items.back().id, 24);
    EXPECT_TRUE(models.hasMore());
    const auto lastModels = run(repository().loadModels(25));
    // The last page holds ids 25 to 30, hence six models and nothing further to load.
    EXPECT_EQ(lastModels.items.size(), 6u);
    EXPECT_FALSE(lastModels.hasMore());
    EXPECT_EQ(lastModels.items.front().governanceStatus, "Approved");  // 25 % 5 == 0
    EXPECT_EQ(lastModels.items.front().owner, "5FkP3isVF9XMGiYktaobQRYNcyNzsqFXjb7v562H4Z3X27mj");  // user-3

    const auto predictions = run(repository().loadPredictions(25));
    EXPECT_EQ(predictions.total, 60);
    // A page spans 25 ids, here 25 to 49. A gap shortens the page instead of pulling in id 50, so
    // a next page must start from the id range and not from the item count.
    EXPECT_EQ(predictions.items.size(), 24u);  // prediction 41 is missing
    EXPECT_EQ(predictions.items.front().tokenId, BigInt(25));
    EXPECT_EQ(predictions.items.back().tokenId, std::nullopt);  // 49: not tokenized
    EXPECT_TRUE(predictions.hasMore());

    const auto markets = run(repository().loadMarkets(25));
    EXPECT_EQ(markets.total, 40);
    // ASSERT stops the test before the indexing below could run past the end. Ids 25 to 39 are all
    // stored, which is why id - 25 is the position in the list.
    ASSERT_EQ(markets.items.size(), 15u);
    const Phase6bMarket& settled = markets.items[30 - 25];
    EXPECT_EQ(settled.tokenId, 30);
    EXPECT_EQ(settled.settlementStatus, "Finalized");
    EXPECT_EQ(settled.finalOutcome, "Correct");
    EXPECT_TRUE(settled.locked && settled.isSettled());
    EXPECT_EQ(settled.yesTotal, 31 * kNuvt);  // the dev account's stake
    EXPECT_EQ(settled.noTotal, 10 * kNuvt);   // user-2's
    // The total at finalization is the sum of both sides: 31 + 10 = 41 NUVT.
    EXPECT_EQ(settled.totalStakeAtFinalization, 41 * kNuvt);
    EXPECT_EQ(markets.items[36 - 25].frozen, true);
    EXPECT_EQ(markets.items[38 - 25].burned, true);
    // A start equal to the counter, 40, is a valid request that yields an empty page, not an
    // error.
    EXPECT_EQ(run(repository().loadMarkets(40)).items.size(), 0u);
}

TEST_F(MarketStateE2E, PositionsScanOnePageOfMarketsAtATime) {
    const auto first = run(repository().loadPositions(kDev, 0));
    EXPECT_EQ(first.items.size(), 25u);
    // Counts the markets looked at, not the positions found. The second page shows the difference:
    // 15 markets scanned, 14 positions returned.
    EXPECT_EQ(first.scanned, 25);
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(first.note, "Only this bounded token page has been reconciled. Load more to complete the account scan.");
    EXPECT_TRUE(first.hasMore());

    const auto second = run(repository().loadPositions(kDev, 25));
    EXPECT_EQ(second.items.size(), 14u);  // no position on market 39
    EXPECT_EQ(second.scanned, 15);
    // The two scans cover 25 + 15 = 40 markets, the whole counter, so the note about a partial
    // scan disappears.
    EXPECT_TRUE(second.complete);
    EXPECT_EQ(second.note, std::nullopt);
    EXPECT_FALSE(second.hasMore());
    // Indexing by id works here because the page's one gap, market 39, lies behind 33: 33 - 25 =
    // 8.
    const Phase6bPosition& claimed = second.items[33 - 25];
    EXPECT_EQ(claimed.tokenId, 33);
    EXPECT_TRUE(claimed.claimed);
    EXPECT_EQ(claimed.stakeReturned, 34 * kNuvt);

    EXPECT_THROW(run(repository().loadPositions(kDev, -1)), ArgumentError);
    // The dev address with its last character changed from V to X. That alters the checksum at the
    // end of the address, so decoding has to fail before any position is looked up.
    EXPECT_THROW(run(repository().loadPositions("5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzX", 0)), FormatError);
}

TEST_F(MarketStateE2E, CountersAboveTheSafeRangeAndUntrustworthyMultiKeyAnswers) {
    const auto& ai = pallets::ai_predictions::items();
    // Overwrites the model counter directly in storage, SCALE-encoded as the u64 the runtime
    // keeps, to reach values no fixture could fill with real models.
    const auto setCounter = [&](const BigInt& value) {
        c().control("dev_setStorage",
                    {{"entries", {{crypto::toHex(ai.nextModelId.key()), crypto::toHex(scale::encode<scale::U64Codec>(value))}}}});
    };
    // 2147483648 is 2^31, one more than a signed 32-bit integer holds. The value below it,
    // 2147483647, is still accepted.
    setCounter(BigInt(2147483648));
    EXPECT_EQ(failureOf([&] { run(repository().loadModels(0)); }), "Runtime counter is outside the safe wallet range.");
    setCounter(BigInt(2147483647));
    // A full page from here would end at 2147483630 + 25 = 2147483655, past the 32-bit limit, so
    // the end has to be cut to the counter without overflowing. The 17 ids left have no stored
    // model, which gives an empty page.
    const auto far = run(repository().loadModels(2147483630));
    EXPECT_EQ(far.total, 2147483647);
    EXPECT_TRUE(far.items.empty());
    // Puts back the fixture's 31, because the other tests of the suite share this node.
    setCounter(31);

    // Absent ids are normal, as model 13 shows, so a key dropped from an answer must not pass for
    // an absent object. A reordered answer could likewise attach a value to the wrong id. Both
    // must fail the whole load.
    for (const char* mode : {"reorder", "omit"}) {
        SCOPED_TRACE(mode);
        // The mode applies to one answer, so the plain load after the loop can show that reading
        // works again.
        c().control("dev_setQueryStorageMode", {{"mode", mode}, {"times", 1}});
        EXPECT_EQ(failureOf([&] { run(repository().loadMarkets(0)); }),
                  "state_queryStorageAt returned an invalid RPC response.");
    }
    EXPECT_EQ(run(repository().loadMarkets(0)).items.size(), 25u);
}

TEST_F(MarketStateE2E, SingleObjectsAndConfigurationAtTheFinalizedBlock) {
    const Bytes at = c().finalizedHash();
    // The leading spaces are deliberate: the account is trimmed before use, and the position
    // carries the clean address.
    const auto position = run(repository().loadPosition(std::string("  ") + kDev, at, 31));
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->account, kDev);
    EXPECT_EQ(position->side, "No");
    // An object that does not exist is an empty optional, not an exception, for positions and
    // models alike.
    EXPECT_EQ(run(repository().loadPosition(kDev, at, 39)), std::nullopt);
    EXPECT_EQ(run(repository().loadModel(13, at)), std::nullopt);
    const auto model = run(repository().loadModel(3, at));
    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(model->governanceStatus, "Suspended");
    EXPECT_FALSE(model->active);
    EXPECT_EQ(model->predictionIds.size(), 2u);  // predictions 3 and 33
    EXPECT_EQ(run(repository().loadPrediction(2, at))->tokenId, BigInt(2));

    const auto mine = run(repository().loadConfiguration(std::string(kDev), at));
    EXPECT_EQ(mine.validatorAccount, kDev);
    // The account is echoed back even when it is not an authorized validator, so a filled
    // validatorAccount alone proves no permission.
    EXPECT_FALSE(mine.validatorAccountAuthorized);
    EXPECT_EQ(mine.minStake, kNuvt);
    EXPECT_EQ(mine.marketFeeBps, 250);
    EXPECT_TRUE(mine.stakingEnabled && mine.marketEconomicsEnabled && mine.allowUnstakeBeforeSettlement);
    const auto validator = run(repository().loadConfiguration(std::string(kValidator1), at));
    EXPECT_TRUE(validator.isAuthorizedValidator(kValidator1));
    const auto nobody = run(repository().loadConfiguration(std::nullopt, at));
    EXPECT_EQ(nobody.validatorAccount, std::nullopt);
    // The same address was accepted a few lines up. The answer depends on the account the
    // configuration was loaded for, not just on the one passed in.
    EXPECT_FALSE(nobody.isAuthorizedValidator(kValidator1));
}

TEST_F(MarketStateE2E, CallBytesEqualPolkadotJs) {
    const Phase6bCallFactory factory(c().api);
    // The node encodes the same call with polkadot.js and returns hex, giving an expected value
    // independent of the factory. Numbers travel as strings because JavaScript numbers lose
    // precision above 2^53.
    const auto polkadot = [&](const char* call, RpcJson args) {
        return c().control("dev_encodeCall", {{"pallet", "AiPredictions"}, {"call", call}, {"args", std::move(args)}})
            .get<std::string>();
    };
    EXPECT_EQ(crypto::toHex(factory.stake(7, Side::yes, kNuvt).encodedCall()),
              polkadot("stake_on_prediction_outcome_side", {"7", "Yes", "1000000000000000000"}));
    // 18446744073709551615 is 2^64 - 1, the largest u64, so a token id squeezed through a signed
    // or floating type would change the bytes.
    EXPECT_EQ(crypto::toHex(factory.unstake(BigInt("18446744073709551615"), Side::no, 25).encodedCall()),
              polkadot("unstake_from_prediction_outcome_side", {"18446744073709551615", "No", "25"}));
    // Market 33 is already claimed in the fixture, yet the call still encodes: the factory builds
    // bytes, and judging the state is left to the preflight.
    EXPECT_EQ(crypto::toHex(factory.claim(33).encodedCall()), polkadot("claim_prediction_market_payout", {"33"}));
}

TEST_F(MarketStateE2E, FreshPreflightOnFinalizedState) {
    const Bytes at = c().finalizedHash();
    const Phase6bCallFactory factory(c().api);
    const auto configuration = run(repository().loadConfiguration(std::string(kDev), at));
    const std::optional<Phase6bModel> noModel;
    const std::optional<Phase6bPrediction> noPrediction;
    // Loads the market, and on request the dev position, at the one block `at`, then runs the
    // preflight. ensureAllowed signals a refusal by throwing, and failureOf makes that the
    // returned text.
    const auto check = [&](const Phase6bCallIntent& intent, int tokenId, bool withPosition) {
        const auto market = run(repository().loadMarket(tokenId, at));
        std::optional<Phase6bPosition> position;
        if (withPosition) position = run(repository().loadPosition(kDev, at, tokenId));
        return failureOf([&] {
            Phase6bActionPreflight::ensureAllowed(configuration, 100, intent, market, noModel, position, noPrediction,
                                                  kDev);
        });
    };
    // Exactly one NUVT equals the configured minimum stake and passes. The same call with kNuvt -
    // 1 is refused below, so the bound is inclusive.
    EXPECT_EQ(check(factory.stake(0, Side::yes, kNuvt), 0, false), "no error");
    EXPECT_EQ(check(factory.stake(30, Side::yes, kNuvt), 30, false),
              "Fresh chain preflight blocked AiPredictions.stake_on_prediction_outcome_side: "
              "fresh market configuration or state no longer permits staking.");
    EXPECT_EQ(check(factory.stake(0, Side::yes, kNuvt - 1), 0, false),
              "Fresh chain preflight blocked AiPredictions.stake_on_prediction_outcome_side: "
              "the amount is below the current minimum stake.");
    EXPECT_EQ(check(factory.unstake(1, Side::no, 2 * kNuvt), 1, true), "no error");  // market 1: dev No 2 NUVT
    EXPECT_EQ(check(factory.claim(30), 30, true), "no error");
    // Market 30 was claimable just above. The dev position on 33 is marked claimed, so a second
    // payout is blocked.
    EXPECT_EQ(check(factory.claim(33), 33, true),
              "Fresh chain preflight blocked AiPredictions.claim_prediction_market_payout: "
              "fresh settlement or position state is not claimable.");

    // A market that was open a moment ago and is frozen now, at a newer finalized block.
    const auto& ai = pallets::ai_predictions::items();
    // A storage entry is replaced as a whole, so the token is read, one flag changed and the full
    // value encoded again. Nothing sets market 5 back, so tests running after this one find it
    // frozen.
    auto token = run(c().api.queries.aiPredictions.predictionTokens(5));
    ASSERT_TRUE(token.has_value());
    token->frozen = true;
    c().control("dev_setStorage", {{"entries", {{crypto::toHex(ai.predictionTokens.key(5)), crypto::toHex(token->encode())}}}});
    // Must be fetched after the write: the earlier `at` would still show market 5 open.
    const Bytes later = c().finalizedHash();
    const auto fresh = run(repository().loadMarket(5, later));
    EXPECT_EQ(failureOf([&] {
                  // The configuration is the one loaded earlier, under which staking passed, so
                  // the refusal can come from the fresh market alone.
                  Phase6bActionPreflight::ensureAllowed(configuration, 101, factory.stake(5, Side::yes, kNuvt), fresh,
                                                        noModel, std::nullopt, noPrediction, kDev);
              }),
              "Fresh chain preflight blocked AiPredictions.stake_on_prediction_outcome_side: "
              "fresh market configuration or state no longer permits staking.");
}

// ---- finalized event reconciliation ----------------------------------------

Phase6bReconciliationResult reconcile(Connection& c) {
    // reconcile() runs with its default bounds, which the last test shows to be 60 blocks and 150
    // events. The source works on c's client and api, and run finishes before either can go away.
    const auto source = std::make_shared<RpcPhase6bFinalizedSource>(*c.client, c.api);
    return run(Phase6bChainReconciler(source).reconcile());
}

// Asks the node itself, so the reconciler's toBlock is checked against a value it did not compute.
std::int64_t finalizedNumber(Connection& c) {
    return c.control("dev_status")["finalized"]["number"].get<std::int64_t>();
}

const std::string kComplete = "Finalized on-chain history (bounded window complete)";

TEST(ReconciliationE2E, ACaughtUpChainReadsCompleteAndSoDoesALaggingOne) {
    Connection c;
    c.control("dev_emitAiEvents", {{"count", 3}, {"before", 1}});
    const auto caughtUp = reconcile(c);  // finality lag 0: the newest block is the best one
    EXPECT_EQ(caughtUp.toBlock, finalizedNumber(c));
    // The chain is still shorter than the window, so the scan reaches down to block 0 instead of a
    // negative number.
    EXPECT_EQ(caughtUp.fromBlock, 0);
    // GoogleTest evaluates the streamed text only when the check fails, so front() is not called
    // on an empty notes list when all is well.
    EXPECT_TRUE(caughtUp.unavailableBlocks.empty()) << caughtUp.notes.front();
    EXPECT_EQ(caughtUp.completenessLabel(), kComplete);
    ASSERT_EQ(caughtUp.events.size(), 3u);
    const Phase6bFinalizedEvent& first = caughtUp.events.front();
    EXPECT_EQ(first.blockNumber, caughtUp.toBlock);
    EXPECT_EQ(first.event, "PredictionOutcomeSideStaked");
    EXPECT_EQ(first.extrinsicIndex, std::nullopt);  // deposited while the block initialized
    EXPECT_EQ(first.eventIndex, 1);                 // after the Balances event
    EXPECT_EQ(first.fields["tokenId"], "0");
    EXPECT_EQ(first.fields["amount"], "1000000000000000000");
    EXPECT_EQ(first.blockHash, run(c.client->request("chain_getFinalizedHead", RpcJson::array(), 20s)));

    c.control("dev_setFinalityLag", {{"lag", 2}});
    c.control("dev_produceBlocks", {{"count", 4}});
    // With a lag of 2 the best block is ahead of the finalized one. The scan must end at the
    // finalized head, and the blocks beyond it must not count as gaps.
    const auto lagging = reconcile(c);
    EXPECT_EQ(lagging.toBlock, finalizedNumber(c));
    EXPECT_EQ(lagging.completenessLabel(), kComplete);
    EXPECT_EQ(lagging.events.size(), 3u);
}

TEST(ReconciliationE2E, PrunedUnreadableAndMistimedBlocks) {
    Connection c({"--block-hash-count", "10"});
    c.control("dev_produceBlocks", {{"count", 30}});
    const RpcJson unreadable = c.control("dev_injectEventBlock");
    // Applies to the next block produced, the first of the three below. That is why the mistimed
    // block is injected + 1.
    c.control("dev_setNextTimestamp", {{"now", "8640000000000001"}});
    c.control("dev_produceBlocks", {{"count", 3}});
    const auto result = reconcile(c);
    const std::int64_t to = finalizedNumber(c);
    EXPECT_EQ(result.toBlock, to);
    EXPECT_EQ(result.fromBlock, 0);
    const std::int64_t injected = unreadable["number"].get<std::int64_t>();
    const std::int64_t mistimed = injected + 1;
    // Blocks are scanned newest first, so the mistimed one is listed before the injected one. A
    // block that cannot be read is recorded and the scan goes on to older ones.
    EXPECT_EQ(result.unavailableBlocks.front(), mistimed);
    EXPECT_EQ(result.unavailableBlocks[1], injected);
    EXPECT_EQ(result.notes[0], "Block " + std::to_string(mistimed) +
                                   " unavailable: Bad state: Timestamp pallet returned an invalid value.");
    // rfind with position 0 is a prefix test: the block number is pinned, the decoder's own
    // wording is not.
    EXPECT_EQ(result.notes[1].rfind("Block " + std::to_string(injected) + " unavailable: ", 0), 0u);
    // The pruned hashes: every block older than the ten the node keeps, but block 0.
    EXPECT_GT(result.unavailableBlocks.size(), 15u);
    // The list runs downwards, so its last entry is the oldest missing block. Block 0 stays
    // readable, which leaves 1.
    EXPECT_EQ(result.unavailableBlocks.back(), 1);
    // The general explanation is added once, after the notes for single blocks.
    EXPECT_EQ(result.notes.back(),
              "The connected RPC could not provide every requested finalized block. This commonly occurs on a pruned "
              "node; history is marked incomplete and local records are not presented as canonical.");
    EXPECT_EQ(result.completenessLabel(), "Finalized on-chain history (incomplete: RPC pruning or gaps)");
}

TEST(ReconciliationE2E, TheEventBoundAndTheWindowBound) {
    Connection c;
    c.control("dev_emitAiEvents", {{"count", 20}});  // soon outside the window
    c.control("dev_produceBlocks", {{"count", 65}});
    c.control("dev_emitAiEvents", {{"count", 100}});
    c.control("dev_produceBlocks", {{"count", 2}});
    c.control("dev_emitAiEvents", {{"count", 40}});
    const auto inWindow = reconcile(c);
    // Both ends are included: toBlock - 59 up to toBlock makes 60 blocks.
    EXPECT_EQ(inWindow.fromBlock, inWindow.toBlock - 59);
    // 100 + 40 = 140, ten under the event bound, so the window alone decides what is left out.
    EXPECT_EQ(inWindow.events.size(), 140u);  // the 20 of the first block are older than the window
    EXPECT_FALSE(inWindow.truncated);
    EXPECT_EQ(inWindow.completenessLabel(), kComplete);
    EXPECT_EQ(inWindow.events.front().fields["tokenId"], "0");  // newest block first, event order within it
    // The newest block fills positions 0 to 39 with token ids 0 to 39. Position 40 opens the older
    // block of 100, where the ids start again at 0.
    EXPECT_EQ(inWindow.events[39].fields["tokenId"], "39");
    EXPECT_EQ(inWindow.events[40].fields["tokenId"], "0");

    // 11 + 40 + 100 = 151, one more than the bound, so a single surplus event is enough to mark
    // the result truncated.
    c.control("dev_emitAiEvents", {{"count", 11}});
    const auto bounded = reconcile(c);
    EXPECT_EQ(bounded.events.size(), 150u);
    EXPECT_TRUE(bounded.truncated);
    // Comparing the whole list also shows that no block was reported unavailable: truncation is
    // the sole reason the history is incomplete.
    EXPECT_EQ(bounded.notes,
              (std::vector<std::string>{"Result truncated at the visible 150-event bound before the requested finalized "
                                        "window was completely scanned. Increase the bound or use an indexer for more "
                                        "history."}));
    EXPECT_EQ(bounded.completenessLabel(),
              "Finalized on-chain history (incomplete: event limit truncated the requested window)");
}

}  // namespace

}  // namespace predictions_e2e_test
