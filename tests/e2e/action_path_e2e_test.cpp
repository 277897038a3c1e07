// The guarded action path through the engine's own objects (probe, signer,
// finalized source, repository, runner, journal) against the local test node:
// stake YES and NO, unstake and claim reach their receipt with the node's
// state changed as asked; a cancelled second authentication, a stake above
// the spendable balance and a node that is not ready end where they must,
// and the node's request log shows nothing broadcast for them.

#include "workspace/action_path.h"

#include "nuv/nuv.h"
#include "platform/crypto/ss58.h"
#include "platform/secure_store.h"
#include "predictions/enum_names.h"
#include "predictions/journal.h"
#include "predictions/probe.h"
#include "predictions/repository.h"
#include "support/devnode_fixture.h"
#include "support/run_task.h"
#include "wallet/account_manager.h"
#include "workspace/post_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace action_path_e2e_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace nuv::workspace;
using namespace std::chrono_literals;
using nuv::test::Devnode;
using RpcJson = nuv::rpc::Json;
using S = TransactionLifecycleState;
using Side = Phase6bCallFactory::Side;

// The constructor signs with this phrase, while the storage reads ask for the kDev address below,
// so the two must belong to the same key pair. Changing one alone would sign for one account and
// check another.
const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const std::string kDev = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
// One NUVT in base units, built from a string. Amounts used here, such as 5,000,000 NUVT or 5 *
// 10^24 units, do not fit in 64 bits, so sums stay in BigInt.
const BigInt kNuvt("1000000000000000000");

template <typename T>
T run(QCoro::Task<T> task) {
    // Blocks the test until the coroutine ends. Tasks with a value get 60 s; the void overload
    // below gets 120 s because it runs whole actions, which sign, broadcast and wait for the
    // chain.
    return nuv::test::runTask(std::move(task), 60s);
}
void run(QCoro::Task<> task) { nuv::test::runTask(std::move(task), 120s); }

Bytes idOf(const std::string& address) {
    // Storage maps are keyed by the raw account bytes, not by the SS58 text, so an address must
    // pass through here before a query.
    const auto decoded = crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

// The workspace and its screen: the refresh loads the runtime identity and
// the configuration through the engine, prompts answer as scripted.
class Workspace : public Phase6bActionHost, public Phase6bActionPrompts {
public:
    Workspace() {
        // The order matters: the API object is built on the connection, and reload() needs both of
        // them.
        connection = std::shared_ptr<rpc::JsonRpcClient>(node.connect());
        root = std::make_shared<const Nuv>(*connection);
        account = run(accounts.addAccount(kDevPhrase, "Dev"));
        reload();
    }

    RpcJson control(const std::string& method, RpcJson params = nullptr) {
        return Devnode::control(*connection, method, std::move(params));
    }
    // Used in pairs: take a mark just before an action and pass it to requestsSince() afterwards,
    // so that requests made by the setup are not counted against the action.
    std::int64_t requestMark() { return Devnode::requestMark(*connection); }
    std::vector<std::string> requestsSince(std::int64_t mark) { return Devnode::requestsSince(*connection, mark); }
    std::size_t submissions() { return control("dev_submitted").size(); }
    BigInt staked(const BigInt& token) {
        // An account without a stake has no storage entry. Reading that as zero lets a test
        // compute "before plus amount" whether or not a position existed.
        const auto stake = run(root->queries.aiPredictions.predictionTokenSideStakes(token, idOf(kDev)));
        return stake ? stake->amount : BigInt(0);
    }

    void reload() {
        // Takes the snapshot that diagnostics() and configuration() hand out. Those getters do not
        // ask the node again, so a test that changes chain state behind the workspace's back must
        // call this before the next action.
        const Phase6bRuntimeProbe probe(connection, root, node.url().toString().toStdString());
        loadedDiagnostics = run(probe.refresh(kDev));
        loadedConfiguration = run(Phase6bChainRepository(*root).loadConfiguration(kDev, std::nullopt));
    }

    Phase6bActionPath path() {
        // The path is wired to this object's store, engine and accounts, and to this object itself
        // as both host and prompts. The workspace must therefore stay in place and outlive the
        // path; the tests declare it first.
        Phase6bActionServices s{store, platform::SystemClock::instance(), engine, accounts,
                                engineActionChain(node.url().toString().toStdString()), nullptr};
        s.verifier = [this](std::shared_ptr<const Nuv> api, std::string callName, Json arguments) {
            // The real verifier for the call does the checking, and the wrapper below only counts
            // its runs, so the outcome is that of the engine.
            const PostStateVerifier real = Phase6bPostStateVerifier(std::move(api), platform::SystemClock::instance())
                                               .forCall(std::move(callName), std::move(arguments));
            // The captures of a coroutine lambda live in the closure, not in the coroutine frame,
            // so the verifier, and the record passed by reference, must stay alive until the
            // returned task has ended.
            return PostStateVerifier([this, real](const TransactionLifecycleRecord& record)
                                         -> QCoro::Task<PostStateVerification> {
                ++verifications;
                auto checking = real(record);
                PostStateVerification verified = co_await std::move(checking);
                co_return verified;
            });
        };
        return Phase6bActionPath(std::move(s), *this, *this);
    }

    // host
    std::function<bool()> hold() override {
        // The returned check answers true however often it is asked, so no test here covers an
        // action whose hold turns false midway.
        return [] { return true; };
    }
    bool actionInProgress() const override { return busy; }
    void setActionInProgress(bool inProgress) override { busy = inProgress; }
    std::optional<wallet::WalletAccount> activeAccount() const override { return account; }
    std::optional<Phase6bRuntimeDiagnostics> diagnostics() const override { return loadedDiagnostics; }
    std::optional<Phase6bChainConfiguration> configuration() const override { return loadedConfiguration; }
    std::shared_ptr<rpc::RpcClient> client() const override { return connection; }
    std::shared_ptr<const Nuv> api() const override { return root; }
    void installRecord(const TransactionLifecycleRecord& record) override {
        // One list and one map record different things: states keeps each step in order, while
        // seen keeps one entry per record with its latest state. A single stake that runs through
        // kWholeLife adds seven states but one entry to seen.
        states.push_back(record.state());
        seen.insert_or_assign(record.id(), record.state());
    }
    QCoro::Task<> refresh() override {
        // Counts the call and loads nothing, so the snapshot from the last reload() stays in use
        // even after an action has changed the chain.
        ++refreshes;
        co_return;
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }

    // prompts
    QCoro::Task<bool> authenticate(std::string reason, std::shared_ptr<platform::PromptDismissal>) override {
        reasons.push_back(reason);
        // An empty queue means yes. Otherwise each prompt takes one answer from the front, so a
        // script runs out by itself and later prompts are accepted again.
        const bool ok = answers.empty() || answers.front();
        if (!answers.empty()) answers.pop_front();
        co_return ok;
    }
    QCoro::Task<std::optional<BigInt>> askAmount(Phase6bStakeAmountDialog dialog) override {
        // The typed text goes through the dialog's own state, so its parsing and limits apply and
        // the path receives whatever submit() makes of it.
        Phase6bStakeAmountDialogState state(std::move(dialog));
        state.setText(typedAmount);
        co_return state.submit();
    }
    QCoro::Task<bool> review(Phase6bLiveCallConfirmationDialog dialog) override {
        Phase6bLiveCallConfirmationDialogState state(std::move(dialog));
        state.setReviewed(true);
        // The fee is noted before validity is decided, so an empty reviewedFees proves that the
        // review was never reached, not merely that it was declined.
        reviewedFees.push_back(state.dialog().fee);
        co_return state.valid();
    }
    QCoro::Task<std::optional<Phase6bSettlementChoice>> askSettlement(bool) override { co_return std::nullopt; }
    QCoro::Task<> openReceipt(TransactionLifecycleRecord record, std::optional<std::string> note) override {
        // Both lists grow together, so a receipt and its note share the same index.
        receipts.push_back(record);
        receiptNotes.push_back(note);
        co_return;
    }

    // Member order is construction order, and destruction runs backwards: the API goes before the
    // connection, and the connection before the node it talks to. Likewise the store must precede
    // the account manager built on it.
    Devnode node{Devnode::Options{}};
    std::shared_ptr<rpc::JsonRpcClient> connection;
    std::shared_ptr<const Nuv> root;
    platform::MemorySecureStore store;
    wallet::AccountManager accounts{store, platform::SystemClock::instance()};
    EngineState engine;
    wallet::WalletAccount account;
    std::optional<Phase6bRuntimeDiagnostics> loadedDiagnostics;
    std::optional<Phase6bChainConfiguration> loadedConfiguration;
    bool busy = false;
    std::vector<S> states;
    std::map<std::string, S> seen;  // every record journaled, by id
    int refreshes = 0;
    int verifications = 0;
    std::vector<std::string> messages;
    std::deque<bool> answers;
    std::vector<std::string> reasons;
    // The default feeds the first stake of the first test, which expects the position to grow by
    // exactly two NUVT.
    std::string typedAmount = "2";
    std::vector<std::optional<BigInt>> reviewedFees;
    std::vector<TransactionLifecycleRecord> receipts;
    std::vector<std::optional<std::string>> receiptNotes;
};

// Compared as a whole with the recorded states, so a skipped, repeated or reordered step fails the
// test, not just a wrong ending.
const std::vector<S> kWholeLife = {S::awaitingAuthentication, S::signing, S::submitting, S::submitted,
                                   S::inBlock,                S::finalized, S::succeeded};

TEST(ActionPathE2E, StakeYesAndNoUnstakeAndClaimReachTheirReceipts) {
    Workspace w;
    Phase6bActionPath path = w.path();
    // Read before acting, because the account may already hold a YES position. Starting at 10
    // NUVT, for example, the stake must leave 12 and the later unstake 11.
    const BigInt before = w.staked(1);
    Phase6bMarket market;
    market.tokenId = 1;

    run(path.stakeDialog(market, Side::yes));
    // A fatal check, since back() on an empty vector is undefined. The messages are printed
    // because they tell why an action ended without a receipt.
    ASSERT_EQ(w.receipts.size(), 1u) << ::testing::PrintToString(w.messages);
    // A reference into the vector: the next receipt may reallocate it, so it must not be used
    // after another action has run.
    const TransactionLifecycleRecord& staked = w.receipts.back();
    EXPECT_EQ(staked.state(), S::succeeded);
    EXPECT_EQ(w.states, kWholeLife);
    // Each action asks twice, first to estimate the fee and then to sign. Scripts such as {true,
    // false} in the other tests rely on this order.
    EXPECT_EQ(w.reasons, (std::vector<std::string>{
                             "Authenticate to estimate the live AiPredictions.stake_on_prediction_outcome_side fee",
                             "Authenticate to sign live AiPredictions.stake_on_prediction_outcome_side"}));
    ASSERT_EQ(w.reviewedFees.size(), 1u);
    ASSERT_TRUE(w.reviewedFees[0]);
    EXPECT_GT(*w.reviewedFees[0], 0);
    EXPECT_EQ(w.staked(1), before + 2 * kNuvt) << "the node holds the stake";
    const RpcJson listed = w.control("dev_submitted");
    // Counting by hash catches a second broadcast of the same extrinsic, which the final stake
    // amount might not reveal.
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const RpcJson& s) { return s.at("hash") == *staked.txHash(); }),
              1) << "broadcast once";
    EXPECT_EQ(w.refreshes, 1);
    EXPECT_FALSE(w.busy);

    // Stake NO on a market where dev holds no position.
    Phase6bMarket other;
    other.tokenId = 0;
    w.states.clear();
    w.typedAmount = "1";
    run(path.stakeDialog(other, Side::no));
    ASSERT_EQ(w.receipts.size(), 2u) << ::testing::PrintToString(w.messages);
    EXPECT_EQ(w.receipts.back().state(), S::succeeded) << ::testing::PrintToString(w.messages);

    // Unstake one NUVT of the YES position.
    const auto position = run(Phase6bChainRepository(*w.root).loadPosition(kDev, std::nullopt, 1));
    // The position is an optional that is dereferenced below, and unstaking needs the one left by
    // the YES stake above.
    ASSERT_TRUE(position);
    w.typedAmount = "1";
    run(path.unstakeDialog(market, *position));
    ASSERT_EQ(w.receipts.size(), 3u) << ::testing::PrintToString(w.messages);
    EXPECT_EQ(w.receipts.back().state(), S::succeeded);
    // Two NUVT were staked and one was taken back, so one remains on top of the starting amount.
    // The NO stake went to token 0 and does not count here.
    EXPECT_EQ(w.staked(1), before + kNuvt);

    // Claim on the settled market 2.
    run(path.claim(2));
    ASSERT_EQ(w.receipts.size(), 4u) << ::testing::PrintToString(w.messages);
    EXPECT_EQ(w.receipts.back().state(), S::succeeded);
    // Claims and plain stakes take different routes to success: the claim's record asks for a
    // check of the chain state afterwards, the stake's does not.
    EXPECT_TRUE(w.receipts.back().requiresPostStateVerification());
    EXPECT_FALSE(w.receipts.front().requiresPostStateVerification()) << "a plain stake";
    EXPECT_TRUE(run(w.root->queries.aiPredictions.predictionTokenSidePayoutClaims(2, idOf(kDev))));
    EXPECT_TRUE(w.messages.empty()) << ::testing::PrintToString(w.messages);
    // A fresh journal over the same store and engine finds what the path wrote: one record for
    // each of the four actions.
    EXPECT_EQ(run(Phase6bTransactionJournal(w.store, w.engine).load()).size(), 4u);
}

TEST(ActionPathE2E, WhatStopsEarlyBroadcastsNothing) {
    Workspace w;
    Phase6bActionPath path = w.path();
    Phase6bMarket market;
    market.tokenId = 1;
    // The baseline for the whole test. It is compared once more at the end, so a broadcast
    // slipping through any of the cases below would show.
    const std::size_t submitted = w.submissions();

    // A cancelled second authentication: a failed receipt and a message that
    // say the user cancelled and nothing was signed.
    const std::string cancelled = "You cancelled the second authentication. Nothing was signed.";
    // The first answer lets the fee estimate through and the second refuses the signature. Both
    // are then used up, so the later cases are not stopped by a prompt.
    w.answers = {true, false};
    std::int64_t mark = w.requestMark();
    run(path.stakeDialog(market, Side::yes));
    ASSERT_EQ(w.receipts.size(), 1u);
    EXPECT_EQ(w.receipts.back().state(), S::failed);
    EXPECT_EQ(w.receiptNotes.back(), cancelled);
    EXPECT_EQ(w.messages, std::vector<std::string>{cancelled});
    // The next case expects exactly one message, so the cancellation text must not linger.
    w.messages.clear();
    auto requests = w.requestsSince(mark);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "author_submitAndWatchExtrinsic"), 0);

    // A stake above what the free balance leaves after the fee and reserve
    // (the reserve alone leaves it: the amount dialog lets it pass).
    w.control("dev_setBalance", {{"account", kDev}, {"free", BigInt(3 * kNuvt).str()}});
    // Without this the host would still hand out the configuration loaded before the balance was
    // lowered.
    w.reload();
    mark = w.requestMark();
    // Of 3 NUVT this leaves 0.0001, or 10^14 base units. The node's base fee alone is 10^16, so
    // the stake fits the balance but not the fee as well.
    w.typedAmount = "2.9999";
    run(path.stakeDialog(market, Side::yes));
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0], "Not submitted: Balance: Insufficient spendable balance after fee and reserve. Nothing "
                             "was broadcast.");
    // The journal is newest first, so front() is the refused stake. It was recorded as failed even
    // though no receipt was opened for it.
    EXPECT_EQ(run(Phase6bTransactionJournal(w.store, w.engine).load()).front().state(), S::failed);
    requests = w.requestsSince(mark);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "author_submitAndWatchExtrinsic"), 0);

    // A syncing node and a node without peers stop at the fee step.
    const struct {
        // Each row breaks one condition only: the first node is syncing but has peers, the second
        // is in sync but has none although it should. The expected text repeats the scripted
        // values.
        RpcJson health;
        std::string message;
    } nodes[] = {
        {{{"peers", 3}, {"isSyncing", true}, {"shouldHavePeers", true}},
         "Fee estimation failed: Bad state: The NUV endpoint is not ready for signing (syncing=true, peers=3)."},
        {{{"peers", 0}, {"isSyncing", false}, {"shouldHavePeers", true}},
         "Fee estimation failed: Bad state: The NUV endpoint is not ready for signing (syncing=false, peers=0)."},
    };
    // One NUVT fits easily into the remaining three, so the balance cannot be what stops these
    // stakes.
    w.typedAmount = "1";
    for (const auto& n : nodes) {
        w.control("dev_setMethodBehaviour", {{"method", "system_health"}, {"result", n.health}});
        w.messages.clear();
        // Earlier stakes left their fees here; cleared, an empty list speaks for this round alone.
        w.reviewedFees.clear();
        mark = w.requestMark();
        run(path.stakeDialog(market, Side::yes));
        EXPECT_EQ(w.messages, std::vector<std::string>{n.message});
        EXPECT_TRUE(w.reviewedFees.empty()) << "no review";
        requests = w.requestsSince(mark);
        // The stop comes even before the node is asked for a price, not just before the broadcast.
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "payment_queryInfo"), 0);
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "author_submitAndWatchExtrinsic"), 0);
    }
    EXPECT_EQ(w.submissions(), submitted) << "the node received nothing";
    // Only the cancelled signature opened a receipt; the refused balance and both unready nodes
    // end with a message alone.
    EXPECT_EQ(w.receipts.size(), 1u);
}

// A user working through the workspace for a while: stakes on both sides,
// unstakes and claims, with scripted failures in between (a cancelled second
// authentication, a stake above the balance, a watch that drops and needs
// Verify, a syncing node). Whatever happens, nothing is broadcast twice, the
// journal keeps every record it may keep, and every record ends resolved.
TEST(ActionPathE2E, ALongScriptedRunOfLiveActionsWithFailures) {
    constexpr int kActions = 150;  // past the journal capacity of 100
    Workspace w;
    Phase6bActionPath path = w.path();
    Phase6bMarket yesMarket;
    yesMarket.tokenId = 1;
    Phase6bMarket noMarket;
    noMarket.tokenId = 0;
    // Confirms any record it is given, so what Verify decides in this test depends on what the
    // runner finds on the chain, not on a state comparison.
    PostStateVerifier confirm = [](const TransactionLifecycleRecord&) -> QCoro::Task<PostStateVerification> {
        co_return PostStateVerification(PostStateVerificationStatus::confirmed, std::nullopt, Json::object());
    };

    std::map<std::string, int> kinds;
    int broadcastsExpected = 0;
    int verifyRuns = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kActions; ++i) {
        const std::size_t submittedBefore = w.submissions();
        const std::size_t receiptsBefore = w.receipts.size();
        w.messages.clear();
        // Reset in each round, because the round that stakes above the balance leaves a huge
        // amount behind.
        w.typedAmount = "1";
        std::string kind;
        bool broadcasts = true;
        // The order of the branches matters: claims are tested first, so round 37 is a claim
        // although it ends in 7. In 150 rounds this gives 6 claims and 12 dropped watches instead
        // of 15.
        if (i % 25 == 12) {
            kind = "claim";
            run(path.claim(2));
            broadcasts = i == 12;  // later claims are refused by the fresh preflight
        } else if (i % 10 == 3) {
            kind = "second authentication cancelled";
            w.answers = {true, false};
            broadcasts = false;
            run(path.stakeDialog(yesMarket, Side::yes));
        } else if (i % 10 == 4) {
            kind = "unstake";
            const auto position = run(Phase6bChainRepository(*w.root).loadPosition(kDev, std::nullopt, 1));
            ASSERT_TRUE(position);
            run(path.unstakeDialog(yesMarket, *position));
        } else if (i % 10 == 5) {
            kind = "stake above the balance";
            // Five million NUVT against an account that the chain API tests read as holding one
            // million.
            w.typedAmount = "5000000";
            broadcasts = false;
            run(path.stakeDialog(yesMarket, Side::yes));
        } else if (i % 10 == 7) {
            kind = "dropped watch";
            // The node still receives the extrinsic, so this round counts as a broadcast. Only the
            // watch ends without a result, which leaves a record for the Verify loop below to
            // settle.
            w.control("dev_scriptWatch", {{"statuses", {"ready", "dropped"}}});
            run(path.stakeDialog(yesMarket, Side::yes));
        } else if (i % 10 == 9) {
            kind = "syncing node";
            // The scripted answer is limited to one use, since the rounds that follow must find a
            // ready node and broadcast again.
            w.control("dev_setMethodBehaviour",
                      {{"method", "system_health"},
                       {"result", {{"peers", 3}, {"isSyncing", true}, {"shouldHavePeers", true}}},
                       {"times", 1}});
            broadcasts = false;
            run(path.stakeDialog(yesMarket, Side::yes));
        } else if (i % 2 == 0) {
            kind = "stake YES";
            run(path.stakeDialog(yesMarket, Side::yes));
        } else {
            kind = "stake NO";
            run(path.stakeDialog(noMarket, Side::no));
        }
        ++kinds[kind];
        // Set before the checks below, so a failure among 150 rounds names its round, its kind and
        // the messages shown.
        SCOPED_TRACE(std::to_string(i) + ": " + kind + " " + ::testing::PrintToString(w.messages));
        // The path must give the flag back however the action ended, including refusals and
        // cancellations.
        ASSERT_FALSE(w.busy);
        const std::size_t submittedNow = w.submissions();
        // The exact difference catches both a missing broadcast and a double one in the round
        // where it happens.
        ASSERT_EQ(submittedNow, submittedBefore + (broadcasts ? 1 : 0));
        broadcastsExpected += broadcasts ? 1 : 0;

        // Verify, as the Diagnostics tab would, until the chain settles it.
        std::vector<TransactionLifecycleRecord> journal = run(Phase6bTransactionJournal(w.store, w.engine).load());
        // Each pass looks up an open record afresh, because Verify changes the stored journal and
        // reloading it invalidates the iterator. A pending answer needs new blocks before another
        // try can differ. The limit of 20 keeps a record that never settles from hanging the test.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const auto open = std::find_if(journal.begin(), journal.end(),
                                           [](const auto& r) { return r.protectsAgainstDuplicate(); });
            if (open == journal.end()) break;
            ++verifyRuns;
            Phase6bTransactionRunner runner(w.connection, w.root, Phase6bTransactionJournal(w.store, w.engine),
                                            w.engine);
            const ChainVerificationResult found = run(runner.verifyUnknown(*open, confirm));
            if (found.status == ChainVerificationStatus::pending) w.control("dev_produceBlocks");
            journal = run(Phase6bTransactionJournal(w.store, w.engine).load());
        }
        // Running out of attempts fails here, so no open record is carried into the next round.
        ASSERT_TRUE(std::none_of(journal.begin(), journal.end(), [](const auto& r) { return r.protectsAgainstDuplicate(); }));
        // What stops before the runner, or fails inside its signing step, opens no receipt.
        const bool receipt = kind != "syncing node" && kind != "stake above the balance" && (kind != "claim" || broadcasts);
        // Receipts and broadcasts do not match one to one: a cancelled signature opens a receipt
        // without a broadcast. Over the run that makes 115 receipts, 100 for broadcasts and 15 for
        // cancellations.
        ASSERT_EQ(w.receipts.size(), receiptsBefore + (receipt ? 1 : 0));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Nothing broadcast twice.
    const RpcJson submitted = w.control("dev_submitted");
    std::set<std::string> hashes;
    for (const auto& s : submitted) EXPECT_TRUE(hashes.insert(s.at("hash")).second) << s.dump();
    // By the branches above this is 100: 57 YES stakes, 15 NO stakes, 15 unstakes, 12 dropped
    // watches and the first claim.
    EXPECT_EQ(static_cast<int>(submitted.size()), broadcastsExpected);

    // The journal keeps every record it may: all of them up to its capacity,
    // newest first, each resolved.
    const std::vector<TransactionLifecycleRecord> journal = run(Phase6bTransactionJournal(w.store, w.engine).load());
    // seen holds one entry per record id, so its size is the number of records ever installed, and
    // the capacity caps how many of them can remain.
    EXPECT_EQ(journal.size(), std::min(w.seen.size(), kJournalCapacity));
    std::map<S, int> states;
    for (const auto& r : journal) {
        ++states[r.state()];
        EXPECT_TRUE(w.seen.count(r.id()));
        // The unknown state is allowed because a record can keep it after Verify; what counts as
        // open is protectsAgainstDuplicate(), which was checked after each round.
        EXPECT_TRUE(r.state() == S::succeeded || r.state() == S::failed ||
                    r.state() == S::unknownNeedsVerification)
            << r.id();
        // Records that failed before signing may have no hash. The check goes one way only, as the
        // node also knows hashes whose records have left the full journal.
        if (r.txHash()) {
            EXPECT_TRUE(hashes.count(*r.txHash())) << "a journaled hash the node never received";
        }
    }
    // An intent still active after the last round would mean that some ending forgot to release
    // it.
    EXPECT_TRUE(w.engine.activeIntents().empty());

    // Printed for the reader only; neither the duration nor these counts decide whether the test
    // passes.
    std::printf("scripted run: %d live actions in %.1f s; %zu records journaled (%zu kept), %zu broadcast, %d Verify runs\n",
                kActions, seconds, w.seen.size(), journal.size(), submitted.size(), verifyRuns);
    for (const auto& [kind, count] : kinds) std::printf("  %-33s %d\n", kind.c_str(), count);
    for (const auto& [state, count] : states) std::printf("  kept %-28s %d\n", std::string(enumName(state)).c_str(), count);
}

}  // namespace

}  // namespace action_path_e2e_test
