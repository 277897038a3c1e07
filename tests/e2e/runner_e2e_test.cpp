// The transaction runner, the extrinsic signer and chain recovery against the
// local test node: stake, unstake and claim run their whole life with the
// node's own signature check; scripted watches, a silent one, a dropped
// connection and a fork end where the chain proves; recovery finds, proves
// absent, or leaves unresolved; the fee is asked for with a dummy signature.

#include "predictions/call_factory.h"
#include "predictions/runner.h"
#include "predictions/signer.h"

#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "platform/secure_store.h"
#include "support/devnode_fixture.h"
#include "support/devnode_wallet.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "wallet/account_manager.h"
#include "wallet/account_signer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace runner_e2e_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace std::chrono_literals;
using nuv::test::Devnode;
using RpcJson = nuv::rpc::Json;
using S = TransactionLifecycleState;
using Side = types::pallet_ai_predictions::PredictionOutcomeSide;
using Wallet = nuv::test::DevnodeWallet;
using nuv::test::kDev;
using nuv::test::kNuvt;

// Belongs to a different account than kDev; the signer test loads it to try signing under the dev
// address with the wrong key.
const std::string kUser2Phrase = "great issue force blade army liquid life alert cloud burger radar main";

using nuv::test::run;

// Storage queries are keyed by the raw account id, so the SS58 text is decoded and only its id
// bytes are passed on.
Bytes idOf(const std::string& address) {
    const auto decoded = crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

// Compared as a whole vector, so a skipped, repeated or reordered state fails the test. It is
// compared again after each of three submits through one wallet, which means w.states must hold
// the latest submission alone.
const std::vector<S> kWholeLife = {S::awaitingAuthentication, S::signing, S::submitting, S::submitted,
                                   S::inBlock,                S::finalized, S::succeeded};

// The steps build on each other and can't be reordered: the unstake takes back half of what was
// staked, its nonce must follow the stake's, and the second claim is refused because the first one
// succeeded.
TEST(RunnerE2E, StakeUnstakeAndClaimRunTheirWholeLifeWithTheNodesSignatureCheckPassing) {
    Wallet w;
    const Phase6bCallFactory factory(*w.api);
    // Read first so that the later check is a difference: whatever stake the node starts with, it
    // must grow by exactly 2 * kNuvt.
    const BigInt before = run(w.api->queries.aiPredictions.predictionTokenSideStakes(1, idOf(kDev)))->amount;

    const TransactionLifecycleRecord staked = w.submit(factory.stake(1, Side::yes, 2 * kNuvt));
    EXPECT_EQ(w.states, kWholeLife);
    ASSERT_EQ(staked.state(), S::succeeded);
    const RpcJson listed = w.submissionsOf(*staked.txHash());
    // Asserted rather than expected because listed[0] is read next; a size of 1 also shows that
    // the extrinsic was sent once.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].at("verdict"), "included");
    EXPECT_EQ(listed[0].at("dispatch").at("ok"), true);
    // The mortal era is 64 blocks long. Recovery relies on that bound: the silence test below
    // counts 64 block reads before absence is accepted.
    EXPECT_EQ(listed[0].at("era").at("period"), 64);
    // Checks the record's finality block against the node's own log, so the runner's account of
    // where the extrinsic landed is not taken on its word.
    EXPECT_EQ(listed[0].at("includedIn").at("hash"), staked.finalityBlock()->hash);
    EXPECT_EQ(run(w.api->queries.aiPredictions.predictionTokenSideStakes(1, idOf(kDev)))->amount, before + 2 * kNuvt);
    EXPECT_EQ(w.watchOf(*staked.txHash()).at("unwatched"), true);
    // the journal holds the record, never the phrase
    const std::string journal = w.store.values().at(std::string(kTransactionJournalKey));
    // Finding the hash shows that this is the journal of the stake just made; without it, the
    // search for the phrase's first two words below could pass on an empty journal.
    EXPECT_NE(journal.find(*staked.txHash()), std::string::npos);
    EXPECT_EQ(journal.find("bottom drive"), std::string::npos);

    const TransactionLifecycleRecord unstaked = w.submit(factory.unstake(1, Side::yes, kNuvt));
    EXPECT_EQ(w.states, kWholeLife);
    EXPECT_EQ(unstaked.state(), S::succeeded);
    EXPECT_EQ(unstaked.nonce(), *staked.nonce() + 1);

    const TransactionLifecycleRecord claimed = w.submit(factory.claim(2), true);
    EXPECT_EQ(w.states, kWholeLife);
    EXPECT_EQ(claimed.state(), S::succeeded);
    // One post-state verification for each success so far: stake, unstake and claim.
    EXPECT_EQ(w.verifications, 3);
    EXPECT_TRUE(run(w.api->queries.aiPredictions.predictionTokenSidePayoutClaims(2, idOf(kDev))));
    bool sawClaim = false;
    for (const auto& e : claimed.relevantEvents()) sawClaim |= e.event() == "PredictionMarketPayoutClaimed";
    EXPECT_TRUE(sawClaim);

    // A dispatch the pallet refuses: claiming again.
    const TransactionLifecycleRecord again = w.submit(factory.claim(2), true);
    EXPECT_EQ(again.state(), S::failed);
    // The optional is dereferenced on the next line, so a missing module error has to stop the
    // test here.
    ASSERT_TRUE(again.decodedModuleError());
    EXPECT_EQ(again.decodedModuleError()->qualifiedName(), "AiPredictions.MarketPayoutAlreadyClaimed");
    // Still 3: a failed dispatch ends the run before the post-state check. The duplicate guard is
    // released all the same, as the empty set of active intents shows.
    EXPECT_EQ(w.verifications, 3);
    EXPECT_TRUE(w.engine.activeIntents().empty());
}

TEST(RunnerE2E, TheFeeIsAskedForADummySignedExtrinsicAndAForeignPhraseAsksNoNonce) {
    Wallet w;
    const Phase6bCallFactory factory(*w.api);
    NuvExtrinsicSigner signer(w.client, w.api);
    // Taken before the estimate is prepared, so the log read from this mark holds the fee query of
    // this test and nothing earlier.
    const std::int64_t mark = w.requestMark();
    const FeeEstimateExtrinsic priced =
        run(signer.prepareFeeEstimate(factory.stake(1, Side::yes, kNuvt).call(), w.context(), kDev, w.signingAccount()));
    // The expected fee is a base of 10^16 plus 10^13 for each byte of the priced extrinsic. With
    // 140 bytes that would be 10^16 + 1.4 * 10^15 = 11,400,000,000,000,000.
    const std::optional<BigInt> fee = run(signer.estimateFee(priced));
    ASSERT_TRUE(fee);
    // the node's fee formula for this length
    EXPECT_EQ(*fee, BigInt("10000000000000000") + BigInt("10000000000000") * BigInt(priced.bytes.size()));
    const RpcJson log = w.control("dev_requestLog", {{"since", mark}});
    const auto query = std::find_if(log.begin(), log.end(), [](const RpcJson& e) { return e.at("method") == "payment_queryInfo"; });
    ASSERT_NE(query, log.end());
    // The query must carry exactly the prepared bytes, because the same bytes are submitted next
    // to show that their signature is refused.
    EXPECT_EQ(query->at("params"), RpcJson::array({crypto::toHex(priced.bytes)}));
    // the node would refuse these bytes: nothing a node could broadcast was shown
    try {
        run(w.client->request("author_submitExtrinsic", RpcJson::array({crypto::toHex(priced.bytes)}), 20s));
        ADD_FAILURE() << "the fee-estimate extrinsic was accepted";
    } catch (const rpc::RpcError& e) {
        EXPECT_EQ(e.code(), 1010);
        EXPECT_EQ(e.data(), "Transaction has a bad signature");
    }

    // another account's phrase under the dev account
    platform::MemorySecureStore other;
    wallet::AccountManager accounts(other, platform::SystemClock::instance());
    const wallet::WalletAccount user2 = run(accounts.addAccount(kUser2Phrase, "User 2"));
    // Pairs user2's id with the dev address, so the phrase found in the second store yields a key
    // that does not match the address being signed for.
    const wallet::WalletAccount posing{user2.id, "Posing", kDev};
    const std::int64_t before = w.requestMark();
    try {
        run(signer.sign(factory.stake(1, Side::yes, kNuvt).call(), w.context(), kDev,
                        NuvSigningAccount{wallet::AccountSigner(accounts, other), posing, std::nullopt}));
        ADD_FAILURE() << "signed";
    } catch (const StateError& e) {
        EXPECT_EQ(e.what(), NuvExtrinsicSigner::kSigningMaterialMismatch);
    }
    const auto methods = w.requestsSince(before);
    // Together these counts fix the order inside sign: the chain context is rechecked first, then
    // the key mismatch stops the run before a nonce is asked for.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "system_accountNextIndex"), 0);
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "chain_getFinalizedHead"), 1) << "the recheck ran";
}

TEST(RunnerE2E, ScriptedStatusesEndWhereTheChainProvesAndEveryWatchIsCancelled) {
    Wallet w;
    const Phase6bCallFactory factory(*w.api);
    // Each row scripts what the watch says and names the state it must end in. "invalid" is the
    // telling pair: before an inclusion it is final and gives failed, but after "inBlock" the
    // extrinsic may already sit in a block, so the outcome stays unknown. Rows with include set to
    // false keep the node from including the extrinsic at all.
    const struct {
        const char* what;
        RpcJson script;
        S end;
    } cases[] = {
        {"invalid after an inclusion", {{"statuses", {"ready", "inBlock", "invalid"}}}, S::unknownNeedsVerification},
        {"invalid before any inclusion", {{"include", false}, {"statuses", {"ready", "invalid"}}}, S::failed},
        {"dropped", {{"include", false}, {"statuses", {"future", "dropped"}}}, S::unknownNeedsVerification},
        {"usurped", {{"include", false}, {"statuses", {"ready", "usurped"}}}, S::unknownNeedsVerification},
        {"a finalized block that lacks it", {{"include", false}, {"statuses", {"ready", {{"status", "finalized"}, {"block", "best"}}}}},
         S::unknownNeedsVerification},
        {"finality timeout", {{"statuses", {"ready", "inBlock", "finalityTimeout"}}}, S::unknownNeedsVerification},
    };
    // Incremented before use, so the six amounts run from kNuvt + 1 to kNuvt + 6 and no two rows
    // share an intent.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the submit, since the script must be in place when the watch opens.
        w.control("dev_scriptWatch", c.script);
        // a fresh intent each time: an unresolved record guards its own
        const TransactionLifecycleRecord last = w.submit(factory.stake(1, Side::yes, kNuvt + ++n));
        EXPECT_EQ(last.state(), c.end);
        const RpcJson watch = w.watchOf(*last.txHash());
        EXPECT_EQ(watch.at("unwatched"), true) << watch.dump();
    }
}

TEST(RunnerE2E, SilenceEndsAtTheDeadlineAndRecoveryProvesItAbsentOnlyOnceTheWindowIsRead) {
    Wallet w;
    const Phase6bCallFactory factory(*w.api);
    // held back: the node never includes it and says nothing more
    w.control("dev_scriptWatch", {{"include", false}, {"statuses", {"ready"}}});
    const TransactionLifecycleRecord silent = w.submitPastTheDeadline(factory.stake(1, Side::yes, kNuvt));
    EXPECT_EQ(silent.state(), S::unknownNeedsVerification);
    EXPECT_EQ(w.watchOf(*silent.txHash()).at("end"), "unwatched");

    // Only 10 blocks of the 64-block window have passed. The extrinsic could still be included, so
    // not finding it proves nothing and no record is returned.
    w.control("dev_produceBlocks", {{"count", 10}});
    const ChainVerificationResult early = w.recover(silent);
    EXPECT_EQ(early.status, ChainVerificationStatus::inconclusive);
    EXPECT_FALSE(early.record);
    // A new journal object reads the store again, which shows that the inconclusive result left
    // the saved record as it was.
    EXPECT_EQ(run(Phase6bTransactionJournal(w.store, w.engine).load()).front().state(), S::unknownNeedsVerification);

    // Brings the total to 10 + 60 = 70 blocks, past the end of the 64-block window, so a full read
    // can now prove absence.
    w.control("dev_produceBlocks", {{"count", 60}});
    const std::int64_t mark = w.requestMark();
    const ChainVerificationResult absent = w.recover(silent);
    EXPECT_EQ(absent.status, ChainVerificationStatus::notFound);
    // The result says notFound while the journal stores failed: an extrinsic that can no longer be
    // included is closed as a failure.
    EXPECT_EQ(run(Phase6bTransactionJournal(w.store, w.engine).load()).front().state(), S::failed);
    const auto methods = w.requestsSince(mark);
    // 70 blocks were produced but 64 are read, so the search stops at the end of the window
    // instead of running on to the head.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "chain_getBlock"), 64) << "the whole mortal window";
}

TEST(RunnerE2E, RecoveryFindsThePoolFirstAndNeverSearchesAnotherChain) {
    Wallet w;
    const Phase6bCallFactory factory(*w.api);
    // Held in the pool, the extrinsic is neither included nor dropped, so the watch falls silent
    // and the deadline ends it as unknown.
    w.control("dev_holdPool", {{"hold", true}});
    const TransactionLifecycleRecord pooled = w.submitPastTheDeadline(factory.stake(1, Side::yes, kNuvt));
    ASSERT_EQ(pooled.state(), S::unknownNeedsVerification);
    std::int64_t mark = w.requestMark();
    EXPECT_EQ(w.recover(pooled).status, ChainVerificationStatus::pending);
    auto methods = w.requestsSince(mark);
    // The pool already answered, so no block had to be fetched.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "chain_getBlock"), 0);

    w.control("dev_setRuntime", {{"genesis", "other"}});
    mark = w.requestMark();
    const ChainVerificationResult foreign = w.recover(pooled);
    EXPECT_EQ(foreign.status, ChainVerificationStatus::inconclusive);
    // The genesis hash is the one request made. On a foreign chain neither the pool nor the blocks
    // are consulted, since their silence would say nothing about this extrinsic.
    EXPECT_EQ(w.requestsSince(mark), std::vector<std::string>{"chain_getBlockHash"});
}

TEST(RunnerE2E, ADroppedConnectionMidWatchEndsUnknownAndRecoveryResolvesItFromItsBlock) {
    // Keeps only 8 recent block hashes in the runtime, so that the 30 blocks produced later push
    // the inclusion block out of its reach.
    Wallet w(QStringList{"--block-hash-count", "8"});
    const Phase6bCallFactory factory(*w.api);
    // The script cuts the connection after "ready" but does not turn inclusion off: the extrinsic
    // lands in a block that the runner never hears of.
    w.control("dev_scriptWatch", {{"statuses", {"ready", {{"drop", true}}}}});
    const TransactionLifecycleRecord cut = w.submitPastTheDeadline(factory.stake(1, Side::yes, kNuvt));
    EXPECT_EQ(cut.state(), S::unknownNeedsVerification);
    EXPECT_FALSE(cut.inclusionBlock());

    // The first connection is gone, and both the control calls and recovery need a live one.
    w.connect();
    EXPECT_EQ(w.watchOf(*cut.txHash()).at("end"), "connection dropped");
    // older than the runtime's block-hash count: hashes come from the node's index
    w.control("dev_produceBlocks", {{"count", 30}});
    const ChainVerificationResult found = w.recover(cut);
    EXPECT_EQ(found.status, ChainVerificationStatus::succeeded);
    ASSERT_TRUE(found.record);
    // Recovery had no block to start from, so it must have found this one itself; the node's log
    // confirms the hash.
    EXPECT_EQ(found.record->finalityBlock()->hash, w.submissionsOf(*cut.txHash())[0].at("includedIn").at("hash"));
    EXPECT_EQ(w.submissionsOf(*cut.txHash()).size(), 1u) << "never broadcast twice";
}

TEST(RunnerE2E, AForkMovesTheTransactionAndRecoveryResolvesItFromTheCanonicalBlock) {
    // With finality 3 blocks behind, an included block stays open to retraction long enough for
    // the fork.
    Wallet w(QStringList{"--finality-lag", "3"});
    const Phase6bCallFactory factory(*w.api);
    // included, then the block is retracted: the watch hears "retracted"
    test::FakeClock clock(platform::SystemClock::instance().now());
    auto runner = w.runner(clock);
    std::optional<TransactionLifecycleRecord> last;
    // Starts the submission without waiting for it, so the test can fork the chain while the watch
    // is open. The task and the output are parameters, not captures: the lambda object dies at the
    // end of this statement while its coroutine lives on, and captures would dangle. last must
    // outlive the coroutine.
    [](QCoro::Task<TransactionLifecycleRecord> t, std::optional<TransactionLifecycleRecord>& out) -> QCoro::Task<> {
        out = co_await std::move(t);
    }(runner.submit(w.steps(factory.stake(1, Side::yes, kNuvt))), last);
    // The fork must not come earlier: only a block that already holds the extrinsic can take it
    // along when retracted.
    test::waitUntil([&] { return !w.states.empty() && w.states.back() == S::inBlock; }, 60s);
    ASSERT_EQ(w.states.back(), S::inBlock);
    const RpcJson forked = w.control("dev_fork", {{"depth", 1}});
    test::waitUntil([&] { return last.has_value(); }, 60s);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->state(), S::unknownNeedsVerification);
    // The unknown record still names the retracted block, so recovery starts from an inclusion
    // that is no longer canonical.
    EXPECT_EQ(last->inclusionBlock()->hash, forked.at("retracted")[0].at("hash"));

    // Finalizes the new branch before recovery, which otherwise would wait behind the finality lag
    // of 3.
    w.control("dev_finalize");
    const ChainVerificationResult moved = w.recover(*last);
    EXPECT_EQ(moved.status, ChainVerificationStatus::succeeded);
    const RpcJson now = w.submissionsOf(*last->txHash())[0].at("includedIn");
    EXPECT_EQ(moved.record->inclusionBlock()->hash, now.at("hash"));
    // The extrinsic was included again one block higher on the new branch, so a record that merely
    // kept its old block would fail here.
    EXPECT_EQ(moved.record->inclusionBlock()->number, last->inclusionBlock()->number + 1);
}

}  // namespace

}  // namespace runner_e2e_test
