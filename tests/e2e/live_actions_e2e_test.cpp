// The live action as a user meets it, through the workspace as the program
// composes it, against the local test node: what must stop before anything is
// signed (a NO stake while holding YES, a stake the free balance cannot
// cover, a runtime that changed at the second PIN) and what must be said and
// left for Verify when the node goes away mid-submission (a dropped watch, a
// node frozen inside the second authentication or right after the broadcast,
// a refresh on a slow node). Every case reads the node's request log for what
// was and was not broadcast.

#include "support/session_workspace.h"

#include "nuv/nuv.h"
#include "nuv/pallets/ai_predictions.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "predictions/journal.h"
#include "support/deep_json.h"
#include "support/devnode_fixture.h"
#include "support/failing_store.h"
#include "support/fake_clock.h"
#include "wallet/amounts.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace live_actions_e2e_test {

namespace {

using namespace nuv;
using namespace nuv::workspace;
using namespace std::chrono_literals;
using nuv::test::Devnode;
using RpcJson = nuv::rpc::Json;
using S = nuv::predictions::TransactionLifecycleState;
using Side = nuv::test::SessionWorkspace::Side;
using Connection = Phase6bLiveSubmission::Connection;

// A store whose disk fills up after a given number of further writes (none
// armed: never).
struct FillingStore : test::FailingStore {
    int writesLeft = -1;
    QCoro::Task<> writeAll(std::vector<platform::StoreEntry> entries) override {
        if (writesLeft == 0) diskFull = true;
        if (writesLeft > 0) --writesLeft;
        co_await test::FailingStore::writeAll(std::move(entries));
    }
};

const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const std::string kDev = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
const scale::BigInt kNuvt("1000000000000000000");

const QString kMarketState = QStringLiteral(NUV_SOURCE_DIR "/tools/devnode/fixtures/market-state.json");

// One run of the program on the default node state (dev: 1,000,000 NUVT
// free, YES 10 NUVT on market 1) or the one `nodeArgs` give, its workspace
// refreshed; its time the system's unless a test moves it.
struct Program {
    explicit Program(std::chrono::milliseconds confirmationTimeout = 180s,
                     std::optional<std::chrono::milliseconds> connectionCheckEvery = 1s,
                     platform::Clock& time = platform::SystemClock::instance(), QStringList nodeArgs = {})
        : clock(time),
          node(Devnode::Options{std::move(nodeArgs)}),
          accounts(store, clock),
          provider(test::nodeProvider(node.url().toString().toStdString(), node.caFile(), clock)) {
        test::runTask(accounts.addAccount(kDevPhrase, "Dev"));
        workspace = std::make_unique<test::SessionWorkspace>(test::SessionWorkspaceShared{
            store, clock, engine, accounts, *provider, confirmationTimeout, connectionCheckEvery});
        workspace->start();
    }
    ~Program() { workspace.reset(); }

    RpcJson control(const std::string& method, RpcJson params = nullptr) {
        return Devnode::control(*reader, method, std::move(params));
    }
    std::int64_t requestMark() { return Devnode::requestMark(*reader); }
    // How many requests of that method the node received since the mark.
    std::ptrdiff_t requestsSince(std::int64_t mark, const std::string& method) {
        return std::ranges::count(Devnode::requestsSince(*reader, mark), method);
    }
    std::size_t submissions() { return control("dev_submitted").size(); }
    scale::BigInt free() {
        const auto decoded = crypto::ss58Decode(kDev);
        const Bytes id(decoded.accountId.begin(), decoded.accountId.end());
        return test::runTask(chain->queries.system.account(id)).data.free;
    }
    Phase6bWorkspaceScreenState& state() { return workspace->state(); }
    const Phase6bLiveSubmission& live() { return workspace->path().live(); }
    std::vector<predictions::TransactionLifecycleRecord> journal() {
        return test::runTask(predictions::Phase6bTransactionJournal(store, engine).load());
    }
    // The market card's stake, not waited for: the test follows it.
    QCoro::Task<> startStake(std::int64_t tokenId, Side side) {
        predictions::Phase6bMarket market;
        market.tokenId = tokenId;
        return workspace->path().stakeDialog(market, side);
    }

    platform::Clock& clock;
    Devnode node;
    std::unique_ptr<rpc::JsonRpcClient> reader = node.connect();
    std::unique_ptr<Nuv> chain = std::make_unique<Nuv>(*reader);
    FillingStore store;
    predictions::EngineState engine;
    wallet::AccountManager accounts;
    std::unique_ptr<wallet::NuvWalletProvider> provider;
    std::unique_ptr<test::SessionWorkspace> workspace;
};

// Moves the test clock on a second at a time, the event loop running between,
// until `done`: the seconds it took, or none once `limit` have passed.
std::optional<int> secondsUntil(test::FakeClock& clock, const std::function<bool()>& done, int limit = 200) {
    for (int seconds = 0; seconds <= limit; ++seconds) {
        test::spinFor(20ms);
        if (done()) return seconds;
        clock.advance(1s);
    }
    return std::nullopt;
}

// The task run to its end with the clock moved as in secondsUntil: what it
// waits for on a frozen node ends as its bounds pass.
void runOnClock(test::FakeClock& clock, QCoro::Task<> task) {
    auto ended = std::make_shared<bool>(false);
    [](QCoro::Task<> t, std::shared_ptr<bool> e) -> QCoro::Task<> {
        co_await std::move(t);
        *e = true;
    }(std::move(task), ended);
    ASSERT_TRUE(secondsUntil(clock, [&] { return *ended; }).has_value());
}

const std::string kOtherSide = "Not submitted: Bad state: Fresh chain preflight blocked "
                               "AiPredictions.stake_on_prediction_outcome_side: the signer already holds a position "
                               "on the other side. Nothing was broadcast.";

// Nothing of the stake reached the node: no fee asked, nothing submitted,
// nothing journaled, no authentication asked.
void expectStoppedBeforeAnyAuthentication(Program& p, std::int64_t mark) {
    EXPECT_TRUE(p.workspace->reasons.empty());
    EXPECT_EQ(p.requestsSince(mark, "payment_queryInfo"), 0);
    EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 0);
    EXPECT_EQ(p.submissions(), 0u);
    EXPECT_TRUE(p.journal().empty());
    EXPECT_FALSE(p.state().actionInProgress());
}

TEST(LiveActionsE2E, ANoStakeWhileHoldingYesOnThePageInViewIsRefusedBeforeAnyAuthentication) {
    Program p;
    const std::int64_t mark = p.requestMark();
    p.workspace->stake(1, Side::no);
    EXPECT_EQ(p.workspace->messages,
              std::vector<std::string>{"Stake NO refused: the signer already holds a position on the other side "
                                       "(YES 10 NUVT on market #1). Nothing was signed."});
    EXPECT_EQ(p.requestsSince(mark, "state_getStorage"), 0) << "the page in view holds the position";
    expectStoppedBeforeAnyAuthentication(p, mark);
}

// The market state: dev holds NO 2 NUVT on market 1 while My Positions shows
// its second page (#25-#39). Stake YES reads that one position from the node
// and is refused before the first authentication; a read that fails stops it
// too and says so.
TEST(LiveActionsE2E, AStakeOnTheOtherSideOfAPositionNotInViewIsRefusedBeforeTheFirstAuthentication) {
    Program p(180s, 1s, platform::SystemClock::instance(), {"--state", kMarketState});
    p.state().nextPage(Phase6bPagedList::positions);
    ASSERT_TRUE(test::waitUntil([&] { return !p.state().loading(); }, 60s));
    ASSERT_TRUE(p.state().dataLoaded());
    ASSERT_EQ(p.state().offset(Phase6bPagedList::positions), 25);
    ASSERT_FALSE(p.state().positionsCover(1));

    std::int64_t mark = p.requestMark();
    p.workspace->stake(1, Side::yes);
    EXPECT_EQ(p.workspace->messages,
              std::vector<std::string>{"Stake YES refused: the signer already holds a position on the other side "
                                       "(NO 2 NUVT on market #1). Nothing was signed."});
    EXPECT_GT(p.requestsSince(mark, "state_getStorage"), 0) << "the position was read";
    EXPECT_TRUE(p.workspace->amountErrors.empty());
    expectStoppedBeforeAnyAuthentication(p, mark);
    EXPECT_FALSE(p.state().positionRead());

    p.workspace->messages.clear();
    p.control("dev_setMethodBehaviour",
              {{"method", "state_getStorage"}, {"error", {{"code", -32000}, {"message", "busy"}}}, {"times", 1}});
    mark = p.requestMark();
    p.workspace->stake(1, Side::yes);
    ASSERT_EQ(p.workspace->messages.size(), 1u);
    const std::string& said = p.workspace->messages[0];
    EXPECT_TRUE(said.starts_with("Stake YES stopped: the wallet could not read this account's position on market #1, "
                                 "so it cannot tell whether the chain would take the stake. "))
        << said;
    EXPECT_TRUE(said.ends_with(" Try again once the node answers. Nothing was signed.")) << said;
    expectStoppedBeforeAnyAuthentication(p, mark);

    // The connection closes under the read (its answer carries a member nested
    // deeper than the wallet reads): the stop says what the wallet was doing
    // and who closed the connection, in words.
    p.workspace->messages.clear();
    const std::string deep = std::string(513, '[') + std::string(513, ']');
    p.control("dev_setMethodBehaviour",
              {{"method", "state_getStorage"}, {"extraRaw", {{"deep", deep}}}, {"times", 1}});
    mark = p.requestMark();
    p.workspace->stake(1, Side::yes);
    EXPECT_EQ(p.workspace->messages,
              std::vector<std::string>{
                  "Stake YES stopped: the wallet could not read this account's position on market #1, so it cannot "
                  "tell whether the chain would take the stake. While the wallet read the chain's storage, the wallet "
                  "closed the connection because the node sent a frame the wallet cannot read (the JSON text nests "
                  "deeper than 512 levels). Try again once the node answers. Nothing was signed."});
    expectStoppedBeforeAnyAuthentication(p, mark);

    // With the connection gone, the next stake stops at once, reading nothing.
    p.workspace->messages.clear();
    mark = p.requestMark();
    p.workspace->stake(1, Side::yes);
    EXPECT_EQ(p.workspace->messages, std::vector<std::string>{std::string(Phase6bActionPath::kNoConnection)});
    EXPECT_EQ(p.requestsSince(mark, "state_getStorage"), 0);
    expectStoppedBeforeAnyAuthentication(p, mark);
}

// A position that arrives after the stake was admitted (here while the
// second PIN is typed) is still refused by the fresh preflight before
// signing: nothing broadcast, no fee charged.
TEST(LiveActionsE2E, AnOtherSideThatArrivesAtTheSecondPinIsRefusedByTheFreshPreflight) {
    Program p;
    const scale::BigInt before = p.free();
    const std::int64_t mark = p.requestMark();
    p.workspace->onAuthenticate = [&](const std::string& reason) {
        if (!reason.starts_with("Authenticate to sign")) return;
        namespace aip = types::pallet_ai_predictions;
        const auto decoded = crypto::ss58Decode(kDev);
        const Bytes dev(decoded.accountId.begin(), decoded.accountId.end());
        const aip::PredictionSideStake yes{aip::PredictionOutcomeSide::yes, kNuvt, 1, std::nullopt};
        const auto& ai = pallets::ai_predictions::items();
        p.control("dev_setStorage", {{"entries", {{crypto::toHex(ai.predictionTokenSideStakes.key(scale::BigInt(0), dev)),
                                                   crypto::toHex(scale::encode<aip::PredictionSideStakeCodec>(yes))}}}});
    };
    p.workspace->stake(0, Side::no);
    EXPECT_EQ(p.workspace->messages, std::vector<std::string>{kOtherSide});
    EXPECT_EQ(p.workspace->reasons.size(), 2u) << "refused at the fresh preflight, after the second authentication";
    EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 0);
    EXPECT_EQ(p.submissions(), 0u);
    EXPECT_EQ(p.free(), before) << "no fee was charged";
    EXPECT_EQ(p.journal().at(0).state(), S::failed);
}

TEST(LiveActionsE2E, AStakeTheFreeBalanceCannotCoverIsRefusedBeforeAnyAuthentication) {
    Program p;
    const scale::BigInt free = p.free();
    std::int64_t mark = p.requestMark();
    p.workspace->typedAmount = "2000000";
    p.workspace->stake(0, Side::yes);
    ASSERT_EQ(p.workspace->amountErrors.size(), 1u);
    EXPECT_EQ(p.workspace->amountErrors[0], "Balance: The free balance of " + wallet::formatNuv(free) +
                                                " NUVT cannot cover a stake of 2000000 NUVT and the 0.0001 NUVT the "
                                                "account must keep.");
    EXPECT_TRUE(p.workspace->reasons.empty()) << "no authentication asked";
    EXPECT_EQ(p.requestsSince(mark, "payment_queryInfo"), 0);
    EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 0);
    EXPECT_TRUE(p.journal().empty());

    // What the reserve leaves passes the dialog; the fresh preflight, with the
    // fee, still refuses it before signing.
    mark = p.requestMark();
    p.workspace->typedAmount = wallet::formatNuv(free - kNuvt / 10000);
    p.workspace->stake(0, Side::yes);
    EXPECT_EQ(p.workspace->messages, std::vector<std::string>{"Not submitted: Balance: Insufficient spendable balance "
                                                              "after fee and reserve. Nothing was broadcast."});
    EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 0);
    EXPECT_EQ(p.submissions(), 0u);
    EXPECT_EQ(p.free(), free);
}

// Every part of the runtime identity, changed while the second PIN is typed:
// the re-check refuses, nothing is signed or broadcast, and the message says so.
TEST(LiveActionsE2E, ARuntimeChangedAtTheSecondPinBroadcastsNothingAndSaysSo) {
    Program p;
    const RpcJson changes[] = {
        {{"specVersion", 10}},       {{"metadata", "spec9-docs"}}, {{"code", "other"}},
        {{"transactionVersion", 2}}, {{"storageVersion", 4}},      {{"specName", "nuv-other"}},
    };
    for (const RpcJson& change : changes) {
        SCOPED_TRACE(change.dump());
        p.workspace->messages.clear();
        p.workspace->onAuthenticate = [&](const std::string& reason) {
            if (reason.starts_with("Authenticate to sign")) p.control("dev_setRuntime", change);
        };
        const std::int64_t mark = p.requestMark();
        p.workspace->stake(1, Side::yes);
        ASSERT_EQ(p.workspace->messages.size(), 1u);
        const std::string& said = p.workspace->messages[0];
        EXPECT_TRUE(said.starts_with("Not submitted: Bad state: Runtime compatibility changed before signing: "))
            << said;
        EXPECT_TRUE(said.ends_with(" Nothing was broadcast.")) << said;
        EXPECT_EQ(said.find("may be uncertain"), std::string::npos) << said;
        EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 0);
        EXPECT_EQ(p.journal().at(0).state(), S::failed);
        p.workspace->onAuthenticate = nullptr;
        p.control("dev_setRuntime", {{"reset", true}});
        p.workspace->refresh();
    }
    EXPECT_EQ(p.submissions(), 0u);
}

// The node sends the wallet's connection a frame nested deeper than the
// wallet reads, so the client closes it, while a dialog or an authentication
// of a stake is open: the stake stops there with words that say the
// connection was lost and nothing was signed, no further PIN is asked (an
// open one is closed), nothing is broadcast, and a refresh connects again.
TEST(LiveActionsE2E, AConnectionClosedByAnUnreadableFrameBeforeTheHandOverAsksNoFurtherPin) {
    Program p;
    const std::string first = "Authenticate to estimate the live AiPredictions.stake_on_prediction_outcome_side fee";
    const std::string second = "Authenticate to sign live AiPredictions.stake_on_prediction_outcome_side";
    const struct {
        // The prompt open when the frame comes ("after" one: the frame is the
        // answer to the first finalized-head read once it was answered).
        std::string closedIn;
        std::string_view message;
        std::vector<std::string> asked;
        bool dismissed;  // that prompt was an authentication, closed by the path
        bool journaled;  // the runner wrote a record (it ends failed)
    } cases[] = {
        {"amount", Phase6bActionPath::kNoConnection, {}, false, false},
        {first, Phase6bActionPath::kNoConnection, {first}, true, false},
        {"review", Phase6bActionPath::kConnectionLostBeforeSigning, {first}, false, false},
        {second, Phase6bActionPath::kConnectionLostBeforeSigning, {first, second}, true, true},
        // The second PIN accepted, the runtime re-check's first answer is
        // that frame: the stop says how to go on, and nothing was broadcast.
        {"after " + second,
         "Not submitted: While the wallet read the finalized head, the wallet closed the connection because the node "
         "sent a frame the wallet cannot read (the JSON text nests deeper than 512 levels). Refresh the workspace to "
         "connect again. Nothing was broadcast.",
         {first, second}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closedIn);
        p.workspace->messages.clear();
        p.workspace->reasons.clear();
        p.workspace->dismissed.clear();
        const std::size_t records = p.journal().size();
        std::string warning;
        p.workspace->whileOpen = [&](std::string prompt) -> QCoro::Task<> {
            if ("after " + prompt == c.closedIn) {
                p.control("dev_setMethodBehaviour",
                          {{"method", "chain_getFinalizedHead"},
                           {"extraRaw", {{"deep", std::string(513, '[') + std::string(513, ']')}}},
                           {"times", 1}});
                co_return;
            }
            if (prompt != c.closedIn) co_return;
            const std::shared_ptr<rpc::RpcClient> client = p.provider->provider();
            const RpcJson frame = {{"shape", "grownUnderNesting"}, {"levels", 600}, {"members", 1},
                                   {"strings", 1}, {"to", "asker"}};
            try {
                auto sending = client->request("dev_sendHostileFrame", RpcJson::array({frame}), 20s);
                co_await std::move(sending);  // the frame comes before the answer, which never arrives
            } catch (const std::exception&) {
            }
            while (client->isConnected()) {
                auto pause = QCoro::sleepFor(10ms);
                co_await std::move(pause);
            }
            warning = p.live().view(p.clock.now()).warning;
        };
        const std::int64_t mark = p.requestMark();
        p.workspace->stake(1, Side::yes);
        p.workspace->whileOpen = nullptr;

        EXPECT_EQ(p.workspace->messages, std::vector<std::string>{std::string(c.message)});
        EXPECT_EQ(p.workspace->reasons, c.asked);
        EXPECT_EQ(p.workspace->dismissed, c.dismissed ? std::vector<std::string>{c.closedIn} : std::vector<std::string>{});
        EXPECT_TRUE(p.workspace->receipts.empty());
        EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 0);
        EXPECT_EQ(p.submissions(), 0u);
        if (c.journaled) {
            ASSERT_EQ(p.journal().size(), records + 1);
            EXPECT_EQ(p.journal().at(0).state(), S::failed);
            // While the second PIN was asked the live panel said the same.
            if (c.dismissed) {
                EXPECT_TRUE(warning.ends_with(", before the transaction was handed to it. The submission stops."))
                    << warning;
            }
        } else {
            EXPECT_EQ(p.journal().size(), records) << "nothing journaled";
        }
        EXPECT_FALSE(p.state().actionInProgress());
        p.workspace->refresh();
        EXPECT_TRUE(p.state().dataLoaded()) << "a refresh connects again";
    }
}

// The node closes the watching connection: said at once, the countdown goes
// on to the deadline, the record is left for Verify, which settles it.
TEST(LiveActionsE2E, ADroppedWatchIsSaidAtOnceAndLeftForVerify) {
    test::FakeClock clock(platform::SystemClock::instance().now());
    Program p(180s, 1s, clock);
    p.control("dev_scriptWatch", {{"statuses", RpcJson::array({"ready", {{"drop", true}}})}});
    const std::int64_t mark = p.requestMark();
    auto running = p.startStake(1, Side::yes);
    ASSERT_TRUE(test::waitUntil([&] { return p.live().connection() == Connection::lost; }, 60s));
    EXPECT_TRUE(p.live().active()) << "said while the submission still runs";
    const Phase6bLiveSubmissionView v = p.live().view(clock.now());
    EXPECT_TRUE(v.warning.starts_with("The connection to the node was lost at ")) << v.warning;
    EXPECT_NE(v.warning.find("Verify in the Diagnostics tab settles it"), std::string::npos) << v.warning;
    EXPECT_EQ(v.timeLeft, "Time left before the deadline: 3 min 0 s.");
    clock.advance(181s);
    test::runTask(std::move(running), 120s);

    ASSERT_EQ(p.workspace->receipts.size(), 1u);
    const auto record = p.workspace->receipts[0];
    EXPECT_EQ(record.state(), S::unknownNeedsVerification);
    EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 1) << "broadcast once";
    p.workspace->refresh();
    ASSERT_TRUE(p.workspace->verify(record.id()));
    EXPECT_EQ(p.workspace->messages.back(), "Chain verification result: succeeded.");
    EXPECT_EQ(p.journal().at(0).state(), S::succeeded);
    EXPECT_EQ(p.submissions(), 1u);
}

// The node takes the stake but answers the watch request with one member
// nested deeper than the wallet reads: a connection fault. Said at once while
// the submission runs, the record left for Verify at once (not at the
// deadline), the outcome told as uncertain; Verify settles it. Broadcast once.
TEST(LiveActionsE2E, AnUnreadableAnswerToTheBroadcastEndsTheWatchAtOnceAndIsLeftForVerify) {
    test::FakeClock clock(platform::SystemClock::instance().now());
    Program p(180s, 1s, clock);
    p.control("dev_setMethodBehaviour", {{"method", "author_submitAndWatchExtrinsic"},
                                         {"extraRaw", {{"deep", test::nestedArrays(513)}}},
                                         {"times", 1}});
    std::vector<std::string> warnings;
    QObject::connect(&p.live(), &Phase6bLiveSubmission::changed, [&] {
        if (p.live().active() && p.live().connection() == Connection::lost) {
            warnings.push_back(p.live().view(clock.now()).warning);
        }
    });
    const std::int64_t mark = p.requestMark();
    auto running = p.startStake(1, Side::yes);
    test::runTask(std::move(running), 60s);  // the clock never moved

    ASSERT_FALSE(warnings.empty()) << "said while the submission ran";
    EXPECT_TRUE(warnings.front().starts_with("The connection to the node was lost at ")) << warnings.front();
    // Settled at once, never at the deadline: no moment of the panel says otherwise.
    for (const std::string& warning : warnings) EXPECT_EQ(warning.find("deadline"), std::string::npos) << warning;
    EXPECT_NE(warnings.back().find("its outcome is uncertain"), std::string::npos) << warnings.back();
    EXPECT_NE(warnings.back().find("Verify in the Diagnostics tab settles it"), std::string::npos) << warnings.back();
    EXPECT_EQ(p.workspace->messages,
              std::vector<std::string>{
                  "Submission outcome may be uncertain: While the wallet handed the signed transaction to the node, "
                  "the wallet closed the connection because the node sent a frame the wallet cannot read (the JSON "
                  "text nests deeper than 512 levels).\n" +
                  std::string(Phase6bActionPath::kUncertainSuffix)});
    const auto journaled = p.journal();
    ASSERT_EQ(journaled.size(), 1u);
    EXPECT_EQ(journaled[0].state(), S::unknownNeedsVerification);
    EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 1);

    p.workspace->refresh();
    ASSERT_TRUE(p.workspace->verify(journaled[0].id()));
    EXPECT_EQ(p.workspace->messages.back(), "Chain verification result: succeeded.");
    EXPECT_EQ(p.journal().at(0).state(), S::succeeded);
    EXPECT_EQ(p.submissions(), 1u) << "nothing broadcast again";
}

// The node freezes while the second PIN is typed, before anything is signed:
// the runtime re-check waits on it and says so, the silence is said within
// seconds, and the re-check's first request gives up after its 20 seconds,
// in words that say where: nothing broadcast, the record failed, so nothing
// is left blocking the next action.
TEST(LiveActionsE2E, TheNodeFrozenInsideTheSecondAuthenticationStopsWithNothingBroadcast) {
    test::FakeClock clock(platform::SystemClock::instance().now());
    Program p(180s, 1s, clock);
    const std::int64_t mark = p.requestMark();
    p.workspace->onAuthenticate = [&](const std::string& reason) {
        if (reason.starts_with("Authenticate to sign")) p.node.pause();
    };
    auto running = p.startStake(1, Side::yes);
    ASSERT_TRUE(test::waitUntil([&] { return p.live().step() == Phase6bLiveSubmission::Step::runtimeRecheck; }, 60s));
    EXPECT_EQ(p.live().view(clock.now()).activity, "Re-checking the node's runtime identity before signing.");
    EXPECT_FALSE(p.live().handedToNode());
    // A check every second, each bounded by the provider's 5 s.
    const std::optional<int> silent = secondsUntil(clock, [&] { return p.live().connection() == Connection::silent; });
    ASSERT_TRUE(silent.has_value());
    EXPECT_LE(*silent, 6);
    const std::string warning = p.live().view(clock.now()).warning;
    EXPECT_TRUE(warning.starts_with("The node has not answered since ")) << warning;
    EXPECT_TRUE(warning.ends_with(
        ". Nothing has been handed to it yet; the submission stops if it stays silent."))
        << warning;
    EXPECT_TRUE(p.live().active());
    EXPECT_TRUE(p.workspace->messages.empty()) << "nothing said as done while it waits";

    const std::optional<int> stopped = secondsUntil(clock, [&] { return !p.workspace->messages.empty(); });
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(*silent + *stopped, 20) << "the bound of the re-check's first request";
    runOnClock(clock, std::move(running));  // its refresh meets the frozen node
    EXPECT_FALSE(p.live().active());
    EXPECT_EQ(p.workspace->messages,
              std::vector<std::string>{"Not submitted: The node did not answer for 20 seconds while the wallet read "
                                       "the finalized head before the broadcast. Nothing was broadcast."});
    EXPECT_TRUE(p.workspace->receipts.empty());
    EXPECT_EQ(p.journal().at(0).state(), S::failed);

    p.node.resume();
    p.workspace->refresh();
    EXPECT_TRUE(p.state().dataLoaded());
    EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 0);
    EXPECT_EQ(p.submissions(), 0u);
}

// The node freezes right after the broadcast, with the transaction in its
// pool: the silence is said within seconds, the deadline leaves the record
// for Verify, and once the node is back Verify settles it; broadcast once.
TEST(LiveActionsE2E, TheNodeStoppedRightAfterTheBroadcastThenVerifyOnceItIsBack) {
    test::FakeClock clock(platform::SystemClock::instance().now());
    Program p(180s, 1s, clock);
    p.control("dev_holdPool", {{"hold", true}});
    const std::int64_t mark = p.requestMark();
    auto running = p.startStake(1, Side::yes);
    ASSERT_TRUE(test::waitUntil([&] { return p.live().recordState() == S::submitted; }, 60s));
    p.node.pause();
    const std::optional<int> silent = secondsUntil(clock, [&] { return p.live().connection() == Connection::silent; });
    ASSERT_TRUE(silent.has_value());
    EXPECT_LE(*silent, 6) << "a check every second, each bounded by the provider's 5 s";
    EXPECT_TRUE(p.live().active());
    const std::string warning = p.live().view(clock.now()).warning;
    EXPECT_TRUE(warning.starts_with("The node has not answered since ")) << warning;
    EXPECT_TRUE(warning.ends_with("Do not resubmit.")) << warning;
    clock.advance(181s);
    runOnClock(clock, std::move(running));  // its refresh meets the stopped node
    ASSERT_EQ(p.workspace->receipts.size(), 1u);
    const auto record = p.workspace->receipts[0];
    EXPECT_EQ(record.state(), S::unknownNeedsVerification);

    p.node.resume();
    EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 1);
    p.control("dev_holdPool", {{"hold", false}});
    p.workspace->refresh();
    ASSERT_TRUE(p.workspace->verify(record.id()));
    EXPECT_EQ(p.workspace->messages.back(), "Chain verification result: succeeded.");
    EXPECT_EQ(p.submissions(), 1u) << "nothing broadcast again";
}

// The disk fills up once the node has the stake: the journal cannot record
// what followed. The message says the outcome is uncertain without a word of
// a safe retry; the stake lands all the same, and once there is space again
// Verify settles it. Broadcast once.
TEST(LiveActionsE2E, AJournalThatCannotBeWrittenOnceTheNodeHasTheStakeOffersNoRetry) {
    Program p;
    // After the second authentication: the signing and the submitting
    // records are written, then the disk is full.
    p.workspace->onAuthenticate = [&](const std::string& reason) {
        if (reason.starts_with("Authenticate to sign")) p.store.writesLeft = 2;
    };
    const std::int64_t mark = p.requestMark();
    p.workspace->stake(1, Side::yes);
    ASSERT_EQ(p.workspace->messages.size(), 1u);
    const std::string& said = p.workspace->messages[0];
    EXPECT_EQ(said, "Submission outcome may be uncertain: " + std::string(Phase6bActionPath::kJournalNotSavedPrefix) +
                        "the disk is full. Free some space, then verify the transaction from the Diagnostics tab.\n" +
                        std::string(Phase6bActionPath::kUncertainSuffix));
    EXPECT_EQ(said.find("nothing was changed"), std::string::npos);
    EXPECT_EQ(said.find("try again"), std::string::npos);
    EXPECT_EQ(p.requestsSince(mark, "author_submitAndWatchExtrinsic"), 1);
    EXPECT_TRUE(p.workspace->receipts.empty());
    const auto journaled = p.journal();
    ASSERT_EQ(journaled.size(), 1u);
    EXPECT_EQ(journaled[0].state(), S::submitting) << "the last record the disk took";

    p.store.writesLeft = -1;
    p.store.diskFull = false;
    p.workspace->refresh();
    EXPECT_EQ(p.journal().at(0).state(), S::unknownNeedsVerification);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            p.workspace->messages.clear();
            p.workspace->verify(journaled[0].id());
            return !p.workspace->messages.empty() &&
                   p.workspace->messages.back() == "Chain verification result: succeeded.";
        },
        60s));
    EXPECT_EQ(p.journal().at(0).state(), S::succeeded);
    EXPECT_EQ(p.submissions(), 1u) << "nothing broadcast again";
}

// A refresh while the watch is live, on a node too slow for the health
// check, reads over the same connection: the watch goes on to its outcome.
TEST(LiveActionsE2E, ARefreshOnASlowNodeNeverCutsTheLiveWatch) {
    Program p(/*confirmationTimeout=*/60s, std::nullopt);
    // The block waits long enough for two missed health checks of 5 s.
    p.control("dev_scriptWatch", {{"statuses", RpcJson::array({"ready", {{"status", "inBlock"}, {"delayMs", 20000}},
                                                                {{"status", "finalized"}}})}});
    auto running = p.startStake(1, Side::yes);
    ASSERT_TRUE(test::waitUntil([&] { return p.live().recordState() == S::submitted; }, 60s));
    const std::shared_ptr<rpc::RpcClient> watched = p.provider->provider();
    p.control("dev_setMethodBehaviour", {{"method", "system_health"}, {"delayMs", 6000}});
    p.workspace->refresh();
    EXPECT_EQ(p.provider->provider(), watched) << "the connection of the watch is kept";
    EXPECT_TRUE(watched->isConnected());
    EXPECT_TRUE(p.state().dataLoaded()) << p.state().bannerMessage().value_or("");
    // Every other screen asks the same: connected, and told the node is slow.
    EXPECT_TRUE(test::runTask(p.provider->ensureConnected(), 30s));
    EXPECT_EQ(p.provider->state(), wallet::WalletConnectionState::connected);
    EXPECT_EQ(p.provider->slowNote(), wallet::NuvWalletProvider::kSlowText);
    test::runTask(std::move(running), 120s);
    p.control("dev_clearMethodBehaviours");
    ASSERT_EQ(p.workspace->receipts.size(), 1u);
    EXPECT_EQ(p.workspace->receipts[0].state(), S::succeeded);
    EXPECT_EQ(p.submissions(), 1u);
}

}  // namespace

}  // namespace live_actions_e2e_test
