// The guarded action path over a scripted workspace, screen and engine, with
// the real runner and journal on a scripted node: every gate's message, what
// each leaves signed, journaled and broadcast, the two authentications, the
// review, the receipt, and the entry points' dialogs.

#include "workspace/action_path.h"

#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/secure_store.h"
#include "rpc/rpc_errors.h"
#include "predictions/journal.h"
#include "support/failing_store.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "support/wallet_test_support.h"
#include "unit/predictions/chain_fixture.h"
#include "unit/predictions/records_fixture.h"
#include "unit/workspace/action_fakes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace action_path_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace nuv::workspace;
using namespace std::chrono_literals;
using test::ChainFixture;
using test::FakeReply;
using S = TransactionLifecycleState;
using Side = Phase6bCallFactory::Side;
using Outcome = Phase6bCallFactory::Outcome;
using Path = Phase6bActionPath;
using namespace nuv::test::action;

// Built from the same error that FakePrompts::authenticate throws for an answer with `fails` set,
// so a test can compare the path's message with this text without copying the words. It proves
// only that the path used this function; a test that cares about the wording has to check it
// separately.
std::string kStoreFailure() { return Path::authenticationFailedText(platform::SecureStoreWriteError::diskFull()); }

// The workspace screen as the path sees it: plain fields that a test sets before or during a run,
// and logs of what the path told it. The path keeps a reference, so assigning a new FakeHost to
// the fixture's `host` resets these fields under a path that is already built. rpcClient, rootApi
// and account start empty and must be set again after such a reset.
class FakeHost : public Phase6bActionHost {
public:
    // The returned function reads `shown` when it is called, not when it is made. A test can
    // therefore close the screen in the middle of a run by setting the field, and code that asked
    // for the hold earlier sees the change. The function points back at this host and must not
    // outlive it.
    std::function<bool()> hold() override {
        return [this] { return shown; };
    }
    bool actionInProgress() const override { return busy; }
    // Each call is logged besides being stored. The final value of `busy` cannot tell a refused
    // action from one that raised the flag and lowered it again, while `flags` can: a full action
    // leaves {true, false}, and a refusal adds nothing.
    void setActionInProgress(bool inProgress) override {
        busy = inProgress;
        flags.push_back(inProgress);
    }
    std::optional<wallet::WalletAccount> activeAccount() const override { return account; }
    std::optional<Phase6bRuntimeDiagnostics> diagnostics() const override { return diagnosticsLoaded; }
    std::optional<Phase6bChainConfiguration> configuration() const override { return configurationLoaded; }
    // The client and the api vanish together when `connected` is false. This models a workspace
    // that holds no connection. A connection that breaks while the path still holds its client is
    // a different case, which tests make with setState on the fake client.
    std::shared_ptr<rpc::RpcClient> client() const override { return connected ? rpcClient : nullptr; }
    std::shared_ptr<const Nuv> api() const override { return connected ? rootApi : nullptr; }
    // Only the state is kept, which is enough to compare the order of the transitions. The hook
    // runs inside the call, so a test can make something happen, such as a closed connection,
    // exactly between one journal state and the runner's next step.
    void installRecord(const TransactionLifecycleRecord& record) override {
        installed.push_back(record.state());
        if (onInstall) onInstall(record.state());
    }
    // The hook runs while the path waits for the refresh and before any receipt opens, which lets
    // a test look at the live panel in that short interval.
    QCoro::Task<> refresh() override {
        ++refreshes;
        if (onRefresh) onRefresh();
        co_return;
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    // Returns the same token 7 market whatever id is asked, so a test must look at reviewLookups
    // to see which id and signer the path passed. The log is mutable because the lookup is const
    // in the interface. The position and the loaded flag go out separately: no position with the
    // page loaded means that none is held, and no position without it means that nothing is known
    // yet.
    Phase6bReviewedMarket reviewedMarket(const BigInt& tokenId, const std::string& signer) const override {
        reviewLookups.emplace_back(tokenId, signer);
        return {openMarket(), std::nullopt, positionInView, positionLoaded};
    }
    // A read is flattened to text, such as "7 Yes" for token 7 and side Yes, and an empty value to
    // "none". A finished read should leave the pair "7 Yes", "none", which shows that the notice
    // was taken down again.
    void setPositionRead(std::optional<Phase6bPositionRead> read) override {
        positionReadShown.push_back(read ? read->tokenId.str() + " " + read->side : "none");
    }

    bool shown = true;
    bool busy = false;
    std::vector<bool> flags;
    std::optional<wallet::WalletAccount> account;
    std::optional<Phase6bRuntimeDiagnostics> diagnosticsLoaded = readyDiagnostics();
    std::optional<Phase6bChainConfiguration> configurationLoaded = openConfiguration();
    bool connected = true;
    std::shared_ptr<rpc::RpcClient> rpcClient;
    std::shared_ptr<const Nuv> rootApi;
    std::vector<S> installed;
    std::function<void(S)> onInstall;
    int refreshes = 0;
    std::function<void()> onRefresh;
    std::vector<std::string> messages;
    mutable std::vector<std::pair<BigInt, std::string>> reviewLookups;
    // The positions page in view: loaded (holding positionInView, or no
    // position) unless a test says otherwise.
    bool positionLoaded = true;
    // Read together with positionLoaded. With the defaults, a loaded page and no position, a stake
    // goes straight to its amount dialog without asking the engine for the position.
    std::optional<Phase6bPosition> positionInView;
    std::vector<std::string> positionReadShown;
};

// Token 7 and the development address match openMarket() and the fixture's account, so the
// position counts as the signer's own on the market under test. Only the side and the amount vary
// between tests.
Phase6bPosition heldPosition(const std::string& side, const BigInt& amount) {
    Phase6bPosition p;
    p.tokenId = 7;
    p.account = test::kDevAddress;
    p.side = side;
    p.amount = amount;
    return p;
}


// Joins the real path, runner, journal and account manager to a scripted node, engine, screen and
// prompts. The clock is fake too, so deadlines and health checks move only when a test advances
// it. A test arranges the fields, starts an entry point through path(), and then reads the logs of
// the fakes and the stored journal.
class ActionPathTest : public ::testing::Test {
protected:
    // Leaves the fixture ready for a stake that succeeds. Block 1001 carries the extrinsic that
    // FakeChain::sign returns, at index 1 behind the timestamp extrinsic, so a watch that names
    // this block leads to a transaction that can be found there.
    ActionPathTest() {
        chain.script(*rpc);
        chain.addBlock(1001, {ChainFixture::kTimestampExtrinsic, crypto::toHex(ChainFixture::kOurExtrinsic)},
                       ChainFixture::success(1));
        host.rpcClient = rpc;
        host.rootApi = api;
        // The account goes through the real manager, which puts its phrase in the fixture's store
        // where the path can find it for signing. An account object written by hand has no such
        // phrase, and another test relies on that difference.
        main = test::runTask(accounts.addAccount(test::kDevPhrase, "Main"));
        host.account = main;
    }

    // googletest calls TearDown before it destroys the fixture's members. Moving the clock an hour
    // on and letting the event loop turn gives timers and coroutines that still wait a chance to
    // finish while the host, prompts and store they refer to exist.
    void TearDown() override {
        clock.advance(std::chrono::hours(1));
        test::spinFor(5ms);
    }

    // Builds a new set of services over the fixture's members for each path. A test that needs a
    // different service, such as a session gate, changes the returned value and constructs its own
    // path from it.
    Phase6bActionServices services() {
        Phase6bActionServices s{store, clock, engine, accounts, nullptr, nullptr};
        s.live = &live;
        // Looks up the member engineChain at each call instead of capturing the pointer. Tests
        // replace engineChain between cases while the path stays the same, and with a captured
        // pointer the later cases would go on talking to the first engine.
        s.chain = [this](std::shared_ptr<rpc::RpcClient>, std::shared_ptr<const Nuv>) { return engineChain; };
        // The verifier logs the call name when it is run, not when it is made, so `verified` lists
        // the verifications that took place. It confirms at once. The inner lambda is a coroutine
        // whose captures live in the closure and not in the coroutine frame, so a suspension added
        // before their use would need the closure kept alive.
        s.verifier = [this](std::shared_ptr<const Nuv>, std::string callName, Json) -> PostStateVerifier {
            return [this, callName](const TransactionLifecycleRecord&) -> QCoro::Task<PostStateVerification> {
                verified.push_back(callName);
                co_return PostStateVerification(PostStateVerificationStatus::confirmed, clock.now(), Json::object());
            };
        };
        return s;
    }
    // The path is made on first use, after the test body has arranged the fixture, and then kept
    // for the whole test. Several submissions in one test therefore share one path, as repeated
    // actions in one workspace would.
    Path& path() {
        if (!path_) path_ = std::make_unique<Path>(services(), host, prompts);
        return *path_;
    }

    // Scripts a watch that runs through ready, inBlock and finalized without a pause. Both hashes
    // are those of block 1001, the one the constructor filled. Tests that end before the broadcast
    // do not need this script.
    void finalizeEveryWatch() {
        rpc->scriptAlways("author_submitAndWatchExtrinsic", [](const Json&) {
            return FakeReply::subscription("w1", {"ready", Json{{"inBlock", ChainFixture::hashOf(1001)}},
                                                  Json{{"finalized", ChainFixture::hashOf(1001)}}});
        });
    }

    // Drives the task until it ends, so the assertions that follow see the finished action. A test
    // that has to act in the middle of a run calls the entry point itself, keeps the task and
    // passes it to runTask later.
    void submit(const Phase6bCallIntent& intent) { test::runTask(path().submitIntent(intent)); }

    // Opens a new journal on the same store, so the result is what was persisted and not what the
    // path remembers. Tests read entry 0 as the record written last.
    std::vector<TransactionLifecycleRecord> journal() {
        return test::runTask(Phase6bTransactionJournal(store, engine).load());
    }
    // Counts the watch requests that reached the fake client, including those it answered with an
    // error. One refused broadcast still counts as 1, because the bytes were handed over.
    std::size_t broadcasts() const { return rpc->callsOf("author_submitAndWatchExtrinsic").size(); }

    // Nothing was signed, journaled or broadcast, and the busy flag went up
    // and down again.
    void expectNothingDone() {
        // The signature count, the journal and the broadcast count add up over the test. This
        // helper fits only while no earlier step of the same test has signed, journaled or sent
        // anything, unless the test put a fresh engine and an empty journal in place first.
        EXPECT_EQ(engineChain->signatures, 0);
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(broadcasts(), 0u);
        EXPECT_FALSE(host.busy);
        EXPECT_TRUE(prompts.receipts.empty());
    }

    // The order of these members matters, since they are constructed from top to bottom: the api
    // reads from *rpc, the factory from *api, and the account manager takes the store and the
    // clock. Moving one above what it uses would hand it an object that does not exist yet.
    std::shared_ptr<test::FakeRpcClient> rpc = std::make_shared<test::FakeRpcClient>();
    std::shared_ptr<const Nuv> api = std::make_shared<const Nuv>(*rpc);
    Phase6bCallFactory factory{*api};
    ChainFixture chain;
    test::FailingStore store;
    test::FakeClock clock;
    EngineState engine;
    wallet::AccountManager accounts{store, clock};
    FakeHost host;
    FakePrompts prompts;
    Phase6bLiveSubmission live;
    std::shared_ptr<FakeChain> engineChain = std::make_shared<FakeChain>();
    std::vector<std::string> verified;
    wallet::WalletAccount main;
    // Declared last and so destroyed first. The path holds references to the host and the prompts
    // and services built over the store, clock, engine and live state, and those must still exist
    // while it goes away.
    std::unique_ptr<Path> path_;
};

// The reference run with each gate open, against which the other tests differ in one point. It
// follows one stake from the fee prompt through review, signing and finality to its receipt, and
// checks what each collaborator was asked and how often.
TEST_F(ActionPathTest, AStakeGoesThroughBothAuthenticationsTheReviewAndTheRunnerToItsReceipt) {
    finalizeEveryWatch();
    submit(factory.stake(7, Side::yes, kUnit));

    // The first prompt covers the fee estimate and the second the signature, with the review
    // between them. Both name the call, so the comparison also fails if the path asks in another
    // order or asks a third time.
    EXPECT_EQ(prompts.reasons, (std::vector<std::string>{
                                   "Authenticate to estimate the live AiPredictions.stake_on_prediction_outcome_side fee",
                                   "Authenticate to sign live AiPredictions.stake_on_prediction_outcome_side"}));
    ASSERT_EQ(prompts.reviews.size(), 1u);
    EXPECT_EQ(prompts.reviews[0].fee, kFee);
    EXPECT_EQ(prompts.reviews[0].signerAddress, test::kDevAddress);
    EXPECT_EQ(prompts.reviews[0].signerName, "Main");
    // The review names the market from the workspace's loaded pages.
    EXPECT_EQ(host.reviewLookups, (std::vector<std::pair<BigInt, std::string>>{{BigInt(7), test::kDevAddress}}));
    ASSERT_TRUE(prompts.reviews[0].subject.market);
    EXPECT_EQ(prompts.reviews[0].subject.market->tokenId, 7);
    EXPECT_EQ(engineChain->feeQueries, 1);
    EXPECT_EQ(engineChain->signatures, 1) << "the fee estimate signs nothing";
    EXPECT_EQ(engineChain->preflights, 1);
    EXPECT_EQ(engineChain->probedFor.size(), 2u) << "a re-probe for the fee and one before signing";
    // The signing context is filled from the fresh probe: the genesis hash and the storage version
    // 3 are the values of readyDiagnostics(). Entry 0 is the context of the fee estimate, which
    // comes before the one for the signature.
    EXPECT_EQ(engineChain->contexts.at(0).genesisHash, ChainFixture::kGenesis);
    EXPECT_EQ(engineChain->contexts.at(0).storageVersion, 3);
    EXPECT_EQ(broadcasts(), 1u);

    ASSERT_EQ(prompts.receipts.size(), 1u);
    const TransactionLifecycleRecord& record = prompts.receipts[0];
    EXPECT_EQ(record.state(), S::succeeded);
    EXPECT_FALSE(record.requiresPostStateVerification()) << "a plain stake outside a session";
    EXPECT_EQ(record.signer(), test::kDevAddress);
    // One entry for each state the runner passed through. The first is awaitingAuthentication, so
    // the record exists before the second prompt is answered, and submitting comes before
    // submitted, which is what later tells a failure before the hand-over from an uncertain one.
    EXPECT_EQ(host.installed, (std::vector<S>{S::awaitingAuthentication, S::signing, S::submitting, S::submitted,
                                              S::inBlock, S::finalized, S::succeeded}));
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(journal().size(), 1u);
}

// A plain stake reaches success without a post-state check, but a claim must have one even outside
// a session. The fresh preflight has to show a finalized market with an outcome and a held
// position, or the claim would stop there. `verified` then proves that the check ran once, for
// this very call.
TEST_F(ActionPathTest, AClaimAlwaysNeedsItsPostState) {
    finalizeEveryWatch();
    engineChain->preflight.market->settlementStatus = "Finalized";
    engineChain->preflight.market->finalOutcome = "Correct";
    Phase6bPosition position;
    position.tokenId = 7;
    position.account = test::kDevAddress;
    position.side = "Yes";
    position.amount = kUnit;
    engineChain->preflight.position = position;
    test::runTask(path().claim(7));

    ASSERT_EQ(prompts.receipts.size(), 1u) << ::testing::PrintToString(host.messages);
    EXPECT_TRUE(prompts.receipts[0].requiresPostStateVerification());
    EXPECT_EQ(verified, (std::vector<std::string>{"claim_prediction_market_payout"}));
    EXPECT_EQ(prompts.receipts[0].state(), S::succeeded);
}

// Each case spoils one thing and leaves the rest ready, so the message can come only from that
// gate. Empty lists of prompts and probes show that these gates cost the user no PIN and the node
// no request.
TEST_F(ActionPathTest, GatesBeforeTheFirstAuthenticationStopWithTheirMessage) {
    const struct {
        std::string name;
        std::function<void(FakeHost&)> arrange;
        std::string message;
    } cases[] = {
        {"no account", [](FakeHost& h) { h.account.reset(); }, std::string(Path::kSelectAccount)},
        {"policy",
         [](FakeHost& h) { h.diagnosticsLoaded->compatibility.participantSigningEnabled = false; },
         "Runtime metadata does not match the approved bindings."},
        {"no diagnostics", [](FakeHost& h) { h.diagnosticsLoaded.reset(); },
         std::string(Path::kNoDiagnostics)},
        {"no configuration", [](FakeHost& h) { h.configurationLoaded.reset(); },
         std::string(Path::kNoConfiguration)},
        {"no connection", [](FakeHost& h) { h.connected = false; }, std::string(Path::kNoConnection)},
        {"session gate",
         [](FakeHost&) {},
         "Wait for the secure session checkpoint to finish before the next controlled action."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host, prompts and path are new for each case, because a field spoiled by one case
        // would otherwise trip its gate in the next. The engine is kept: none of these cases may
        // reach it, so its counters stay at zero throughout.
        host = FakeHost();
        host.rpcClient = rpc;
        host.rootApi = api;
        host.account = main;
        prompts = FakePrompts();
        path_.reset();
        Phase6bActionServices s = services();
        if (c.name == "session gate") {
            // The gate refuses with the case's own message. It captures the case by reference and
            // may be called only during this round of the loop, which holds because the next round
            // replaces the path that owns it.
            s.session.gate = [&](const Phase6bCallIntent&, const wallet::WalletAccount&) {
                return std::optional<std::string>(c.message);
            };
        }
        path_ = std::make_unique<Path>(std::move(s), host, prompts);
        // The host is spoiled after the path is built, so a pass also shows that the path reads
        // the account, diagnostics, configuration and connection when an action starts and not in
        // its constructor.
        c.arrange(host);

        submit(factory.stake(7, Side::yes, kUnit));
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(prompts.reasons.empty()) << "no authentication was asked";
        EXPECT_TRUE(engineChain->probedFor.empty());
        expectNothingDone();
    }
}

TEST_F(ActionPathTest, TheJournalGateReadsTheJournalAfresh) {
    // The last refresh saw an empty journal; a record left uncertain since
    // then still blocks, whatever the call.
    auto earlier = test::recordIn(S::unknownNeedsVerification);
    // The record goes straight into the store through a journal object of the test's own, so
    // nothing tells the path or the host about it. The path can notice it only by loading the
    // journal again.
    test::runTask(Phase6bTransactionJournal(store, engine).upsert(earlier));
    submit(factory.claim(2));
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(Path::kResolvePending)});
    EXPECT_TRUE(prompts.reasons.empty());
    EXPECT_EQ(journal().size(), 1u);
    EXPECT_EQ(engineChain->signatures, 0);

    // An undecodable journal stops the path with the journal's sentence.
    host.messages.clear();
    // Replaces the stored text with something that is not JSON. A journal that cannot be read
    // might hide an unresolved record, so the path must stop here instead of treating it as empty.
    test::runTask(store.writeAll({{std::string(kTransactionJournalKey), "not json"}}));
    submit(factory.claim(2));
    EXPECT_EQ(host.messages,
              std::vector<std::string>{std::string(Phase6bTransactionJournalException::kUndecodable)});
    EXPECT_TRUE(prompts.reasons.empty());
}

TEST_F(ActionPathTest, TheFirstAuthenticationRefusedOrFailing) {
    // AuthAnswer{false} sets only `ok`, which is the user's refusal. The later AuthAnswer{true,
    // true} sets `fails` as well, and FakePrompts throws on that before it looks at `ok`, so the
    // first value does not matter there.
    prompts.answers = {AuthAnswer{false}};
    submit(factory.stake(7, Side::yes, kUnit));
    EXPECT_TRUE(host.messages.empty()) << "a refusal shows nothing";
    EXPECT_TRUE(engineChain->probedFor.empty());
    expectNothingDone();

    // A key-store error is a refusal too, said once; nothing escapes.
    prompts.answers = {AuthAnswer{true, true}};
    EXPECT_NO_THROW(submit(factory.stake(7, Side::yes, kUnit)));
    EXPECT_EQ(host.messages, std::vector<std::string>{kStoreFailure()});
    // The comparison just above would hold for whatever text the path's function returns. This
    // check pins the words that matter to the user: neither the store nor the chain was changed.
    EXPECT_TRUE(host.messages[0].ends_with("nothing was changed. Nothing was signed.")) << host.messages[0];
    EXPECT_TRUE(engineChain->probedFor.empty());
    expectNothingDone();
}

TEST_F(ActionPathTest, AnAccountWithoutItsPhraseOnThisDevice) {
    // Written by hand instead of added through the account manager, so no phrase is stored for it.
    // The address equals that of the usable account, which shows that a known address is not
    // enough to sign with.
    host.account = wallet::WalletAccount{"1", "Watch", test::kDevAddress};
    submit(factory.stake(7, Side::yes, kUnit));
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(Path::kNoSigningMaterial)});
    // The missing phrase comes to light only after the first authentication, so one prompt is
    // expected here and not none.
    EXPECT_EQ(prompts.reasons.size(), 1u);
    expectNothingDone();
}

// The host's loaded diagnostics stay ready, so the early gates pass and only the new probe for the
// fee shows the trouble. This proves that the path does not rely on the last refresh. A failed
// probe check is reported as a failed estimate, while an estimate that returns no fee has its own
// message without that prefix.
TEST_F(ActionPathTest, TheFeeStepStopsOnANodeThatIsNotReadyOrChangedOrGivesNoFee) {
    Phase6bRuntimeDiagnostics syncing = readyDiagnostics();
    syncing.syncing = true;
    Phase6bRuntimeDiagnostics lonely = readyDiagnostics();
    lonely.peerCount = 0;
    Phase6bRuntimeDiagnostics changed = readyDiagnostics();
    changed.compatibility.participantSigningEnabled = false;
    changed.compatibility.warnings.push_back("The runtime changed.");
    Phase6bRuntimeDiagnostics noVersion = readyDiagnostics();
    noVersion.aiStorageVersion.reset();
    const struct {
        std::string name;
        Phase6bRuntimeDiagnostics probe;
        std::optional<BigInt> fee;
        std::string message;
    } cases[] = {
        {"syncing", syncing, kFee,
         "Fee estimation failed: Bad state: The NUV endpoint is not ready for signing (syncing=true, peers=3)."},
        {"no peers", lonely, kFee,
         "Fee estimation failed: Bad state: The NUV endpoint is not ready for signing (syncing=false, peers=0)."},
        {"changed", changed, kFee,
         "Fee estimation failed: Bad state: Runtime compatibility changed before signing: " +
             changed.compatibility.explanation()},
        {"no storage version", noVersion, kFee, "Fee estimation failed: Bad state: " + std::string(Path::kNoStorageVersion)},
        {"no fee", readyDiagnostics(), std::nullopt, std::string(Path::kFeeRequired)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        prompts.reasons.clear();
        // With one element in the queue FakeChain repeats it for every probe, so a case cannot
        // pass by asking the node a second time.
        engineChain->probes = {c.probe};
        engineChain->fee = c.fee;
        submit(factory.stake(7, Side::yes, kUnit));
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(prompts.reasons.size(), 1u) << "only the first authentication";
        EXPECT_TRUE(prompts.reviews.empty());
        expectNothingDone();
    }
}

// Cancelling is the user's own choice, so no message is expected. The fee was already estimated
// behind the first prompt, but no record is journaled before the review is confirmed.
TEST_F(ActionPathTest, ACancelledReviewStartsNothing) {
    prompts.confirm = false;
    submit(factory.stake(7, Side::yes, kUnit));
    EXPECT_EQ(prompts.reviews.size(), 1u);
    EXPECT_EQ(prompts.reasons.size(), 1u);
    EXPECT_TRUE(host.messages.empty());
    expectNothingDone();
}

// The second action is a different call on another token, so it is refused because an action is
// running and not because it repeats the first. The first still has to reach its own receipt,
// unharmed by the refusal.
TEST_F(ActionPathTest, ASecondActionWhileTheReviewIsOpenIsRefusedAndTheFirstGoesOn) {
    finalizeEveryWatch();
    prompts.onReview = [this] {
        prompts.onReview = nullptr;
        submit(factory.claim(2));  // refused at once, without waiting
    };
    submit(factory.stake(7, Side::yes, kUnit));
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(Path::kAlreadyActive)});
    EXPECT_EQ(prompts.reviews.size(), 1u);
    ASSERT_EQ(prompts.receipts.size(), 1u);
    EXPECT_EQ(prompts.receipts[0].call(), "stake_on_prediction_outcome_side");
    EXPECT_EQ(prompts.receipts[0].state(), S::succeeded);
    // Two entries, not four. Had the refused action lowered the flag on its way out, the workspace
    // would have looked idle while the first submission was still running.
    EXPECT_EQ(host.flags, (std::vector<bool>{true, false})) << "the refusal leaves the flag alone";
    EXPECT_EQ(journal().size(), 1u);
}

// A dialog can stay open for long, and the workspace may lose its data meanwhile. The path
// therefore has to check again when the answer arrives. The hooks remove the data from inside the
// dialog, before the fake returns its answer.
TEST_F(ActionPathTest, RefreshDataGoneWhenADialogResultArrivesStopsBeforeAnyAuthentication) {
    // The review: the first authentication was asked, the second is not.
    prompts.onReview = [this] { host.diagnosticsLoaded.reset(); };
    submit(factory.stake(7, Side::yes, kUnit));
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(Path::kNoDiagnostics)});
    EXPECT_EQ(prompts.reasons.size(), 1u);
    expectNothingDone();

    // The amount dialog: nothing is authenticated.
    const struct {
        std::function<void(FakeHost&)> lose;
        std::string_view message;
    } cases[] = {
        {[](FakeHost& h) { h.configurationLoaded.reset(); }, Path::kNoConfiguration},
        {[](FakeHost& h) { h.diagnosticsLoaded.reset(); }, Path::kNoDiagnostics},
        {[](FakeHost& h) { h.connected = false; }, Path::kNoConnection},
    };
    for (const auto& c : cases) {
        // The same host object is reset, so the path built earlier in this test goes on with it.
        // The reset also empties `flags`, which still held the entries of the submission above and
        // would break the check that no action started.
        host = FakeHost();
        host.rpcClient = rpc;
        host.rootApi = api;
        host.account = main;
        prompts = FakePrompts();
        prompts.onAmount = [&] { c.lose(host); };
        test::runTask(path().stakeDialog(openMarket(), Side::no));
        EXPECT_EQ(host.messages, std::vector<std::string>{std::string(c.message)});
        EXPECT_TRUE(prompts.reasons.empty());
        EXPECT_TRUE(host.flags.empty()) << "no action started";
        expectNothingDone();
    }
}

TEST_F(ActionPathTest, TheSecondAuthenticationCancelledOrFailingEndsInAFailedReceipt) {
    // The answers are taken in order: the first goes to the fee prompt and the second to the
    // signing prompt. By then the runner has journaled its record, so unlike a refusal at the
    // first prompt this one must leave a failed record and a receipt.
    prompts.answers = {AuthAnswer{true}, AuthAnswer{false}};
    submit(factory.stake(7, Side::yes, kUnit));
    ASSERT_EQ(prompts.receipts.size(), 1u);
    EXPECT_EQ(prompts.receipts[0].state(), S::failed) << "the record stays failed";
    // The receipt and the message say the user cancelled and nothing was signed.
    const std::string cancelled = "You cancelled the second authentication. Nothing was signed.";
    EXPECT_EQ(prompts.receiptNotes.at(0), cancelled);
    EXPECT_EQ(host.messages, std::vector<std::string>{cancelled});
    host.messages.clear();
    EXPECT_EQ(engineChain->signatures, 0);
    EXPECT_EQ(broadcasts(), 0u);
    EXPECT_EQ(journal().at(0).state(), S::failed);

    prompts.receipts.clear();
    prompts.answers = {AuthAnswer{true}, AuthAnswer{true, true}};
    // The key-store error at the second prompt takes the other way there: it is thrown and not
    // answered. It must still end in a failed record and a receipt. The doubled amount makes this
    // an intent different from the cancelled one.
    EXPECT_NO_THROW(submit(factory.stake(7, Side::yes, kUnit * 2)));
    ASSERT_EQ(prompts.receipts.size(), 1u);
    EXPECT_EQ(prompts.receipts[0].state(), S::failed);
    EXPECT_EQ(host.messages, std::vector<std::string>{kStoreFailure()});
    EXPECT_EQ(engineChain->signatures, 0);
    EXPECT_EQ(broadcasts(), 0u);
}

// The connection of the run closes before anything was handed to the node:
// the run stops there with words that say so, and no further PIN is asked. A
// prompt open at that moment is closed by the path (not taken as the user's
// cancel); once the runner wrote a record, it ends failed.
TEST_F(ActionPathTest, AConnectionClosedBeforeTheHandOverStopsTheRunAndAsksNoFurtherPin) {
    const std::string first = "Authenticate to estimate the live AiPredictions.stake_on_prediction_outcome_side fee";
    const std::string second = "Authenticate to sign live AiPredictions.stake_on_prediction_outcome_side";
    // Only changes the state that the fake client reports. Calls on FakeChain go on answering, so
    // if the run stops, it is because the path noticed the closed connection.
    const auto close = [this] { rpc->setState(rpc::RpcClient::ConnectionState::disconnected); };
    const struct {
        std::string name;
        std::function<void()> arrange;
        // The prompt held open until the test closes the connection; none:
        // `arrange` closes it.
        std::optional<std::string> open;
        std::string_view message;
        std::vector<std::string> asked;
        bool reviewed;  // the fee was estimated for the review
        std::optional<S> journaled;
    } cases[] = {
        {"closed while the amount dialog is open", [&] { prompts.onAmount = close; }, std::nullopt,
         Path::kNoConnection, {}, false, std::nullopt},
        {"closed while the first PIN is asked", [] {}, first, Path::kNoConnection, {first}, false, std::nullopt},
        {"closed while the review is open", [&] { prompts.onReview = close; }, std::nullopt,
         Path::kConnectionLostBeforeSigning, {first}, true, std::nullopt},
        {"closed as the runner journals the second PIN's record",
         [&] { host.onInstall = [&](S state) { if (state == S::awaitingAuthentication) close(); }; }, std::nullopt,
         Path::kConnectionLostBeforeSigning, {first}, true, S::failed},
        {"closed while the second PIN is asked", [] {}, second, Path::kConnectionLostBeforeSigning, {first, second},
         true, S::failed},
        // The runtime re-check after the second PIN finds the connection
        // ended: said as the client says it, and how to go on.
        {"closed once the second PIN was accepted",
         [&] {
             // The probe log grows over the cases, so the count is taken when the case is
             // arranged. In this run before + 1 is the probe for the fee and before + 2 the
             // re-check after the second PIN. FakeChain logs the address before it calls the hook,
             // so the size already includes the current probe.
             const std::size_t before = engineChain->probedFor.size();
             engineChain->onProbe = [&, before] {
                 if (engineChain->probedFor.size() != before + 2) return;
                 close();
                 // Closing the fake client does not make a probe fail. The error is thrown by
                 // hand, with the method and the reason that a real read on an ended connection
                 // would carry, and the expected message is put together from those two.
                 throw rpc::RpcConnectionError(rpc::RpcConnectionError::Kind::notOpen, "chain_getFinalizedHead",
                                               rpc::ConnectionEnd{"closed", "the node closed the connection"});
             };
         },
         std::nullopt,
         "Not submitted: The wallet could not read the finalized head because the connection to the node had ended: "
         "the node closed the connection. Refresh the workspace to connect again. Nothing was broadcast.",
         {first, second}, true, S::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(1s);  // a record of its own
        // The previous case left the connection closed. Failed records it may have journaled can
        // stay, because a failed record is settled and does not block the next action as an
        // unresolved one does.
        rpc->setState(rpc::RpcClient::ConnectionState::connected);
        host.messages.clear();
        host.onInstall = nullptr;
        engineChain->onProbe = nullptr;
        prompts = FakePrompts();
        prompts.openUntilDismissed = c.open;
        c.arrange();
        // The journal and the fee counter add up over the cases, so each case is measured against
        // its own starting point.
        const std::size_t records = journal().size();
        const int fees = engineChain->feeQueries;
        auto running = path().stakeDialog(openMarket(), Side::yes);
        std::string warning;
        if (c.open) {
            // A prompt is logged before it waits, so the expected number of reasons means that the
            // held prompt is open now. Closing earlier would test another moment: FakePrompts
            // opens and logs nothing once the dismissal has been triggered.
            ASSERT_TRUE(test::waitUntil([&] { return prompts.reasons.size() == c.asked.size(); }));
            close();
            // Taken directly after the close and before the task is driven further, while the
            // submission is still live. After runTask the panel would no longer describe this
            // moment.
            warning = live.view(clock.now()).warning;
        }
        test::runTask(std::move(running));

        EXPECT_EQ(host.messages, std::vector<std::string>{std::string(c.message)});
        EXPECT_EQ(prompts.reasons, c.asked);
        // Lists prompts that were open when the path closed them. Without this check, a held
        // prompt answered by the script could not be told from one that was dismissed.
        EXPECT_EQ(prompts.dismissed, c.open ? std::vector<std::string>{*c.open} : std::vector<std::string>{});
        EXPECT_TRUE(prompts.receipts.empty()) << "no receipt of a cancel";
        EXPECT_EQ(engineChain->feeQueries, fees + (c.reviewed ? 1 : 0));
        EXPECT_EQ(engineChain->signatures, 0);
        EXPECT_EQ(broadcasts(), 0u);
        if (c.journaled) {
            ASSERT_EQ(journal().size(), records + 1);
            EXPECT_EQ(journal().at(0).state(), *c.journaled);
        } else {
            EXPECT_EQ(journal().size(), records) << "nothing journaled";
        }
        // While the second PIN was asked the panel said the same.
        if (c.open == second) {
            EXPECT_TRUE(warning.starts_with("The connection to the node was lost at ")) << warning;
            EXPECT_TRUE(warning.ends_with(", before the transaction was handed to it. The submission stops.")) << warning;
        }
        EXPECT_FALSE(host.busy);
    }
}

// Before the record reached submitting nothing left the device: the message
// says so, and the uncertain wording is kept for what may have reached the node.
TEST_F(ActionPathTest, FailuresInsideTheRunnerBeforeTheBroadcastSayNothingWasBroadcast) {
    const std::string blocked = "Not submitted: Bad state: Fresh chain preflight blocked "
                                "AiPredictions.stake_on_prediction_outcome_side: ";
    const struct {
        std::string name;
        std::function<void(FakeChain&)> arrange;
        std::string message;
    } cases[] = {
        {"balance", [](FakeChain& c) { c.spend.freeBalance = kUnit; },
         "Not submitted: Balance: Insufficient spendable balance after fee and reserve. Nothing was broadcast."},
        {"closed market", [](FakeChain& c) { c.preflight.market->settlementStatus = "Finalized"; },
         blocked + "fresh market configuration or state no longer permits staking. Nothing was broadcast."},
        {"no market", [](FakeChain& c) { c.preflight.market.reset(); },
         blocked + "the market no longer exists. Nothing was broadcast."},
        {"changed before signing",
         [](FakeChain& c) {
             // The queue gives the ready state to the probe for the fee and the syncing one to the
             // re-check before signing. With the bad state alone the run would have stopped at the
             // fee, before any record existed.
             Phase6bRuntimeDiagnostics syncing = readyDiagnostics();
             syncing.syncing = true;
             c.probes = {readyDiagnostics(), syncing};
         },
         "Not submitted: Bad state: The NUV endpoint is not ready for signing (syncing=true, peers=3). Nothing was "
         "broadcast."},
        {"changed inside signing",
         [](FakeChain& c) {
             // FakeChain counts the signature before this hook throws, so the loop does not check
             // that counter. The error's own text already says that nothing was signed, and the
             // expected message carries neither "Not submitted" nor "Nothing was broadcast".
             c.onSign = [] { throw StateError("Runtime identity changed after the compatibility check. Nothing was signed."); };
         },
         "Bad state: Runtime identity changed after the compatibility check. Nothing was signed."},
    };
    // Adds a few base units to each amount so that no two cases submit the same intent. The first
    // stakes 2000000000000000001, just over 2 NUVT: too much for the 1 NUVT balance of the first
    // case and well within the 7 NUVT of the others.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engineChain = std::make_shared<FakeChain>();
        c.arrange(*engineChain);
        host.messages.clear();
        host.refreshes = 0;
        prompts.receipts.clear();
        // Stake 1 NUVT of 7 after the fee and reserve: fine unless the case says otherwise.
        submit(factory.stake(7, Side::yes, kUnit * 2 + ++n));
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(broadcasts(), 0u) << "nothing was broadcast";
        EXPECT_EQ(journal().at(0).state(), S::failed);
        EXPECT_EQ(host.refreshes, 1) << "the failure is followed by a refresh";
        EXPECT_TRUE(prompts.receipts.empty());
        EXPECT_FALSE(host.busy);
    }

    // The node refuses the broadcast: the record reached submitting, so the
    // outcome may be uncertain.
    engineChain = std::make_shared<FakeChain>();
    host.messages.clear();
    // The request itself is answered with an error. Even so the bytes were handed over, so the
    // record must not end as failed: it becomes unknownNeedsVerification and the message takes the
    // uncertain wording.
    rpc->scriptAlways("author_submitAndWatchExtrinsic",
                      [](const Json&) { return FakeReply::error(1010, "Invalid Transaction"); });
    submit(factory.stake(7, Side::yes, kUnit * 3));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].starts_with(Path::kUncertainPrefix)) << host.messages[0];
    EXPECT_TRUE(host.messages[0].ends_with("\n" + std::string(Path::kUncertainSuffix))) << host.messages[0];
    EXPECT_EQ(broadcasts(), 1u);
    EXPECT_EQ(journal().at(0).state(), S::unknownNeedsVerification);
}

// From its first moment to its receipt a submission shows that it runs, the
// state of its journal record, what it waits for and, once the node has it,
// the time left to the deadline; a connection that falls silent or closes is
// said within seconds, with what follows from it.
TEST_F(ActionPathTest, ALiveSubmissionIsShownFromItsFirstMomentToItsReceipt) {
    // The watch reports ready and then nothing more, which holds the submission at submitted for
    // as long as the test wants to look at it. Only the deadline can end it.
    rpc->scriptAlways("author_submitAndWatchExtrinsic",
                      [](const Json&) { return FakeReply::subscription("w1", {"ready"}); });
    // An error reply counts as no answer to the health check, so the node looks silent although
    // the fake client itself still responds.
    rpc->scriptAlways("system_health", [](const Json&) { return FakeReply::error(-32000, "busy"); });
    const Phase6bLiveSubmission& live = path().live();
    std::optional<Phase6bLiveSubmissionView> atSecondAuthentication;
    // The hook runs inside the second prompt, the only time at which the panel shows that step.
    // The view is copied there and checked later, once the submission has moved on.
    prompts.onAuthenticate = [&](const std::string& reason) {
        if (reason.starts_with("Authenticate to sign")) atSecondAuthentication = live.view(clock.now());
    };
    auto running = path().submitIntent(factory.stake(7, Side::yes, kUnit));
    // The task is already running but not finished. The loop turns until the record says
    // submitted, and since the fake clock has not moved, the full 3 minutes to the deadline are
    // still left in the view that follows.
    ASSERT_TRUE(test::waitUntil([&] { return live.recordState() == S::submitted; }));

    ASSERT_TRUE(atSecondAuthentication);
    EXPECT_EQ(atSecondAuthentication->title, "Submitting AiPredictions.stake_on_prediction_outcome_side");
    EXPECT_EQ(atSecondAuthentication->record, "Journal record: awaitingAuthentication");
    EXPECT_EQ(atSecondAuthentication->activity, "Waiting for your second authentication.");
    EXPECT_EQ(atSecondAuthentication->timeLeft, "") << "nothing handed to the node yet";

    Phase6bLiveSubmissionView v = live.view(clock.now());
    EXPECT_EQ(v.record, "Journal record: submitted");
    EXPECT_EQ(v.activity, "The node accepted the transaction; waiting for a block to include it.");
    EXPECT_EQ(v.timeLeft, "Time left before the deadline: 3 min 0 s.");
    EXPECT_EQ(v.warning, "");

    // The node answers no health check: said after one interval.
    clock.advance(5s);
    ASSERT_TRUE(test::waitUntil([&] { return live.connection() == Phase6bLiveSubmission::Connection::silent; }));
    v = live.view(clock.now());
    // Three minutes less the 5 seconds just advanced. The warning's 22:13:25 is the moment of that
    // missed check: the close 2 seconds later is reported at 22:13:27.
    EXPECT_EQ(v.timeLeft, "Time left before the deadline: 2 min 55 s.");
    EXPECT_EQ(v.warning, "The node has not answered since 22:13:25 UTC. If it reports no outcome before the deadline, "
                         "the record stays unknownNeedsVerification, and Verify in the Diagnostics tab settles it "
                         "against the chain. Do not resubmit.");
    // The connection closes: said at once.
    clock.advance(2s);
    rpc->setState(rpc::RpcClient::ConnectionState::disconnected);
    EXPECT_EQ(live.view(clock.now()).warning,
              "The connection to the node was lost at 22:13:27 UTC, after the transaction was handed to it: its "
              "outcome is uncertain. The watch cannot report it any more: once the deadline passes, the record stays "
              "unknownNeedsVerification, and Verify in the Diagnostics tab settles it against the chain. Do not "
              "resubmit.");
    EXPECT_TRUE(host.busy);

    // With the 5 and 2 seconds before, 188 have passed since the hand-over, beyond the 180 of the
    // deadline. The run can then end although the watch never reported an outcome.
    clock.advance(std::chrono::seconds(181));
    test::runTask(std::move(running));
    ASSERT_EQ(prompts.receipts.size(), 1u);
    EXPECT_EQ(prompts.receipts[0].state(), S::unknownNeedsVerification);
    EXPECT_FALSE(live.active()) << "gone with the receipt";
    EXPECT_EQ(live.view(clock.now()).title, "");
}

// Once the runner returns, the panel tells the outcome, not a submission that
// still runs: no "Submitting", no countdown, while the workspace refreshes
// before the receipt.
TEST_F(ActionPathTest, OnceTheRunnerReturnsThePanelShowsTheOutcomeWithoutACountdown) {
    finalizeEveryWatch();
    std::optional<Phase6bLiveSubmissionView> duringRefresh;
    // The refresh comes after the runner's return and before the receipt, so a view taken in this
    // hook shows the panel in just that interval.
    host.onRefresh = [&] { duringRefresh = live.view(clock.now()); };
    submit(factory.stake(7, Side::yes, kUnit));
    ASSERT_TRUE(duringRefresh);
    EXPECT_EQ(duringRefresh->title, "AiPredictions.stake_on_prediction_outcome_side: Succeeded and finalized");
    EXPECT_EQ(duringRefresh->record, "Journal record: succeeded");
    EXPECT_EQ(duringRefresh->activity, "Refreshing the workspace before the receipt.");
    EXPECT_EQ(duringRefresh->timeLeft, "") << "nothing is counted down any more";
    ASSERT_EQ(prompts.receipts.size(), 1u);
    // Once the receipt has told the outcome, nothing may be left in the live state. Otherwise the
    // next screen would announce the same result a second time.
    EXPECT_FALSE(live.inView()) << "told by its receipt";
    EXPECT_FALSE(live.waitingOutcome());
}

// Whatever ended the submission, its outcome is told once: by its own screen
// while that is shown, else it waits for the next screen the user sees.
TEST_F(ActionPathTest, AnOutcomeItsScreenCannotTellWaitsForTheNextScreen) {
    const std::string call = "AiPredictions.stake_on_prediction_outcome_side";
    const struct {
        std::string name;
        std::function<void()> arrange;
        S state;                          // the journal's record afterwards
        bool receipt;                     // the outcome carries the final record
        std::optional<std::string> note;  // the receipt's note, or the message
        std::string sentence;
    } cases[] = {
        {"left while the watch ran",
         [this] {
             // The screen is closed inside the answer to the broadcast, when the authentications
             // and the review are over. The runner has to follow the transaction to its end
             // without a screen, and only the telling is put off.
             rpc->scriptAlways("author_submitAndWatchExtrinsic", [this](const Json&) {
                 host.shown = false;  // the workspace closed: the runner goes on
                 return FakeReply::subscription("w1", {"ready", Json{{"inBlock", ChainFixture::hashOf(1001)}},
                                                       Json{{"finalized", ChainFixture::hashOf(1001)}}});
             });
         },
         S::succeeded, true, std::nullopt, "Live transaction " + call + ": Succeeded and finalized."},
        {"locked at the second authentication",
         [this] {
             // Here the refusal comes from a prompt that went away with its screen. The note must
             // therefore say that the screen was gone, and not that the user cancelled.
             prompts.onAuthenticate = [this](const std::string& reason) {
                 if (reason.starts_with("Authenticate to sign")) host.shown = false;  // its prompt closes with it
             };
             prompts.answers = {AuthAnswer{true}, AuthAnswer{false}};
         },
         S::failed, true, std::string(Path::kScreenGoneBeforeSigning),
         "Live transaction " + call + ": Failed. " + std::string(Path::kScreenGoneBeforeSigning)},
        {"left before the node refused it",
         [this] {
             // The refusal comes after the hand-over, so the outcome is uncertain and carries no
             // final record. The whole message, with its advice, is kept as the note for a later
             // screen to show.
             rpc->scriptAlways("author_submitAndWatchExtrinsic", [this](const Json&) {
                 host.shown = false;
                 return FakeReply::error(1013, "Transaction Already Imported");
             });
         },
         S::unknownNeedsVerification, false,
         "Submission outcome may be uncertain: RPC error 1013: Transaction Already Imported.\n" +
             std::string(Path::kUncertainSuffix),
         "Live transaction " + call + ": Submission outcome may be uncertain: RPC error 1013: Transaction Already "
         "Imported.\n" + std::string(Path::kUncertainSuffix)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.shown = true;
        host.busy = false;  // a screen that is gone is not told the run ended
        host.messages.clear();
        host.refreshes = 0;
        // Also removes the hook and the answers of the previous case. The second case's hook would
        // otherwise hide the screen already at the signing prompt of the third.
        prompts = FakePrompts();
        c.arrange();
        submit(factory.stake(7, Side::yes, kUnit + ++n));
        EXPECT_TRUE(prompts.receipts.empty()) << "no receipt over a screen that is gone";
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(host.refreshes, 0);
        EXPECT_EQ(journal().at(0).state(), c.state);
        // Points at the outcome held by the live state and is read only up to the claim below,
        // which takes that outcome away.
        const Phase6bSubmissionOutcome* waiting = live.waitingOutcome();
        ASSERT_NE(waiting, nullptr);
        EXPECT_EQ(waiting->callPath, call);
        EXPECT_EQ(waiting->record.has_value(), c.receipt);
        if (c.receipt) {
            EXPECT_EQ(waiting->record->state(), c.state);
        }
        EXPECT_EQ(waiting->note, c.note);
        EXPECT_EQ(waiting->sentence(), c.sentence);
        // Taken by one teller, it is gone for every other.
        Phase6bOutcomeClaim claim = live.claim();
        ASSERT_TRUE(claim);
        EXPECT_FALSE(live.waitingOutcome());
        EXPECT_FALSE(live.claim()) << "nothing left for a second teller";
        // Taking the claim and telling the outcome are separate steps. The claim already keeps a
        // second teller out, and told() reports that the user has seen it, after which the panel
        // has nothing in view.
        claim.told();
        EXPECT_FALSE(live.inView());
        // Unresolved records block the next case's stake; start each afresh.
        test::runTask(store.writeAll({{std::string(kTransactionJournalKey), std::nullopt}}));
    }
}

// Once bytes may have reached the node, a message neither says that nothing
// changed nor invites a retry, and the cause reads as a sentence of its own.
TEST_F(ActionPathTest, AfterTheBroadcastTheMessageNeverOffersARetry) {
    const struct {
        std::string name;
        std::function<FakeReply()> watch;
        std::string cause;
    } cases[] = {
        {"the journal's disk fills once the node has it",
         [this] {
             // The disk fills inside the answer to the broadcast, so the records before it were
             // written normally. Set earlier, it would stop the run before the hand-over and test
             // a different message.
             store.diskFull = true;  // the submitted and the unknown records cannot be written
             return FakeReply::subscription("w1", {"ready"});
         },
         std::string(Path::kJournalNotSavedPrefix) +
             "the disk is full. Free some space, then verify the transaction from the Diagnostics tab."},
        {"a refusal without a full stop",
         [] { return FakeReply::error(1013, "Transaction Already Imported"); },
         "RPC error 1013: Transaction Already Imported."},
        {"a closed connection",
         [] {
             return FakeReply::fail(std::make_exception_ptr(rpc::RpcConnectionError(
                 rpc::RpcConnectionError::Kind::closed, "author_submitAndWatchExtrinsic",
                 rpc::ConnectionEnd{"The remote host closed the connection", "the node closed the connection"})));
         },
         "While the wallet handed the signed transaction to the node, the node closed the connection."},
        {"a watch request left unanswered to the deadline",
         [] {
             // 180000 milliseconds is the 3 minutes named in the expected text. The error is
             // returned as the reply, so the test does not have to advance the clock.
             return FakeReply::fail(std::make_exception_ptr(
                 rpc::RpcTimeoutError("author_submitAndWatchExtrinsic", std::chrono::milliseconds(180000))));
         },
         "The node did not answer for 3 minutes while the wallet handed the signed transaction to the node."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the journal is cleared, because that write would fail too on a full
        // disk. The clearing is needed since each case leaves an unresolved record, which would
        // block the next stake at the journal gate.
        store.diskFull = false;
        test::runTask(store.writeAll({{std::string(kTransactionJournalKey), std::nullopt}}));
        host.messages.clear();
        const std::size_t before = broadcasts();
        rpc->scriptAlways("author_submitAndWatchExtrinsic", [&](const Json&) { return c.watch(); });
        submit(factory.stake(7, Side::yes, kUnit + ++n));
        EXPECT_EQ(broadcasts(), before + 1) << "handed to the node";
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], std::string(Path::kUncertainPrefix) + c.cause + "\n" +
                                        std::string(Path::kUncertainSuffix));
        // The comparison above takes its first and last parts from the path's own constants, so it
        // would still pass if their wording changed. These two checks look at the text itself for
        // phrases that would be false once the node may have the bytes.
        EXPECT_EQ(host.messages[0].find("nothing was changed"), std::string::npos);
        EXPECT_EQ(host.messages[0].find("try again"), std::string::npos);
    }
}

// A node that falls silent before the broadcast does not hold the submission
// (and every later action) for ever: the step's bound ends it, nothing sent.
TEST_F(ActionPathTest, ANodeSilentBeforeTheBroadcastStopsTheSubmissionAtTheStepsBound) {
    rpc->scriptAlways("system_health", [](const Json&) { return FakeReply::error(-32000, "busy"); });
    engineChain->probeGate = std::make_shared<platform::AsyncEvent>();
    // The first probe serves the fee estimate and passes. The second waits at the gate, which
    // holds the run after the second PIN with a record journaled but nothing signed.
    engineChain->gatedProbe = 2;  // the re-check after the second authentication
    const Phase6bLiveSubmission& live = path().live();
    auto running = path().submitIntent(factory.stake(7, Side::yes, kUnit));
    ASSERT_TRUE(test::waitUntil([&] { return live.step() == Phase6bLiveSubmission::Step::runtimeRecheck; }));
    EXPECT_EQ(live.view(clock.now()).activity, "Re-checking the node's runtime identity before signing.");
    clock.advance(5s);
    ASSERT_TRUE(test::waitUntil([&] { return live.connection() == Phase6bLiveSubmission::Connection::silent; }));
    EXPECT_EQ(live.view(clock.now()).warning, "The node has not answered since 22:13:25 UTC. Nothing has been handed "
                                              "to it yet; the submission stops if it stays silent.");
    // The gate is still closed, so the held probe cannot be what ends the run: the time limit of
    // the step has to do it. In all 65 seconds have gone by on the fake clock.
    clock.advance(60s);
    test::runTask(std::move(running));
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"Not submitted: Bad state: The node did not answer in time before the "
                                       "broadcast; the submission stopped. Nothing was broadcast."});
    EXPECT_EQ(journal().at(0).state(), S::failed);
    EXPECT_EQ(engineChain->signatures, 0);
    EXPECT_EQ(broadcasts(), 0u);
    EXPECT_TRUE(engine.activeIntents().empty()) << "the next action is admitted";
    EXPECT_FALSE(live.active());
    // The path gave up on the probe, but its coroutine still waits. Opening the gate lets it run
    // to its end while the engine and the event exist.
    engineChain->probeGate->fire();
}

TEST_F(ActionPathTest, ALiveSubmissionOfAnotherIntentIsADuplicate) {
    // The identifier is made up and does not come from the stake below, yet the stake is refused:
    // one live submission blocks any other, not only its own repetition. The lease needs a name,
    // as an unnamed result would be destroyed at the end of this line.
    ActiveIntentLease lease = engine.activeIntents().admit("nuv-intent-v1:0000000000000000");
    submit(factory.stake(7, Side::yes, kUnit));
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(DuplicateSubmissionException().what()) +
                                                      std::string(Path::kDuplicateSuffix)});
    expectNothingDone();
}

TEST_F(ActionPathTest, TheAmountDialogsOfTheEntryPoints) {
    finalizeEveryWatch();
    // Without a balance the dialog must show the reason and not a zero, and it gets nothing to
    // check the amount against. The minimum comes from the chain configuration: kUnit / 100, which
    // is 0.01 NUVT.
    host.diagnosticsLoaded->freeBalanceBaseUnits.reset();
    prompts.amount = std::nullopt;  // cancelled
    test::runTask(path().stakeDialog(openMarket(), Side::no));
    ASSERT_EQ(prompts.amountDialogs.size(), 1u);
    EXPECT_EQ(prompts.amountDialogs[0].title, "Stake NUVT");
    EXPECT_EQ(prompts.amountDialogs[0].minimum, kUnit / 100);
    EXPECT_EQ(prompts.amountDialogs[0].balance.value(), std::nullopt) << "no probe balance is no number";
    EXPECT_EQ(prompts.amountDialogs[0].balance.reason(), "the last refresh read no balance");
    EXPECT_EQ(prompts.amountDialogs[0].maximum, std::nullopt);
    EXPECT_TRUE(prompts.reasons.empty()) << "a cancelled dialog starts nothing";
    EXPECT_TRUE(host.flags.empty());
    EXPECT_FALSE(prompts.amountDialogs[0].freeBalance) << "no balance to check against";

    // The probe's balance of this account: the dialog refuses what it cannot
    // cover, before any authentication. Another account's balance is no check.
    host.diagnosticsLoaded = readyDiagnostics();
    test::runTask(path().stakeDialog(openMarket(), Side::no));
    ASSERT_EQ(prompts.amountDialogs.size(), 2u);
    ASSERT_TRUE(prompts.amountDialogs[1].freeBalance);
    EXPECT_EQ(prompts.amountDialogs[1].freeBalance->free, kUnit * 7);
    EXPECT_EQ(prompts.amountDialogs[1].freeBalance->reserve, api->constants.balances.existentialDeposit);
    EXPECT_EQ(prompts.amountDialogs[1].balance.value(), kUnit * 7);
    // The diagnostics still hold 7 NUVT, but now for another address. The dialog has to treat that
    // as no balance, or it would accept or refuse amounts by someone else's funds.
    host.diagnosticsLoaded->activeAccount = test::kUser2Address;
    test::runTask(path().stakeDialog(openMarket(), Side::no));
    EXPECT_FALSE(prompts.amountDialogs.at(2).freeBalance);
    EXPECT_EQ(prompts.amountDialogs.at(2).balance.value(), std::nullopt) << "another account's balance is not this one's";
    // Drops the dialogs of the last two stakes, so that the unstake dialog below is again entry 1.
    prompts.amountDialogs.resize(1);

    Phase6bPosition position;
    position.tokenId = 7;
    position.account = test::kDevAddress;
    position.side = "No";
    position.amount = kUnit * 5;
    // Unstaking the full holding tests the upper limit: the maximum and the shown balance are both
    // 5 NUVT, and the minimum is one base unit. The review then shows the amount as
    // 5000000000000000000 in base units.
    prompts.amount = kUnit * 5;
    // The dialog works from the position passed to it, but the runner asks the chain again before
    // signing. Both have to agree, or the preflight would find nothing to unstake.
    engineChain->preflight.position = position;
    test::runTask(path().unstakeDialog(openMarket(), position));
    ASSERT_EQ(prompts.amountDialogs.size(), 2u);
    EXPECT_EQ(prompts.amountDialogs[1].title, "Unstake No");
    EXPECT_EQ(prompts.amountDialogs[1].minimum, BigInt(1));
    EXPECT_EQ(prompts.amountDialogs[1].balance.value(), kUnit * 5);
    EXPECT_EQ(prompts.amountDialogs[1].maximum, kUnit * 5);
    ASSERT_EQ(prompts.reviews.size(), 1u);
    EXPECT_EQ(prompts.reviews[0].intent.publicArguments().dump(),
              R"({"token_id":"7","side":"No","amount":"5000000000000000000"})");
    ASSERT_EQ(prompts.receipts.size(), 1u) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(prompts.receipts[0].state(), S::succeeded);
}

// The positions page in view does not hold the market: the stake reads that
// one position first, busy and single-flight, and a stake on the other side
// is refused before any dialog or authentication; the same side goes on.
TEST_F(ActionPathTest, AStakeReadsAPositionNotInViewAndRefusesTheOtherSideBeforeAnyAuthentication) {
    // The missing position now means unknown and not none, so the path must ask the engine. The
    // gate holds that read open, which gives the test time to look at the busy state and to press
    // a second time.
    host.positionLoaded = false;
    engineChain->held = heldPosition("No", kUnit * 2);
    engineChain->positionGate = std::make_shared<platform::AsyncEvent>();
    auto first = path().stakeDialog(openMarket(), Side::yes);
    ASSERT_TRUE(test::waitUntil([&] { return !engineChain->positionReads.empty(); }));
    EXPECT_TRUE(host.busy) << "busy from the press";
    EXPECT_EQ(host.positionReadShown, std::vector<std::string>{"7 Yes"});
    // Returns although the first read is still held, so the second press was refused and not
    // queued. Its side is the one that would be allowed, which leaves the running action as the
    // only reason for the refusal.
    test::runTask(path().stakeDialog(openMarket(), Side::no));  // a second press meanwhile
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(Path::kAlreadyActive)});
    EXPECT_EQ(engineChain->positionReads.size(), 1u) << "one read at a time";
    engineChain->positionGate->fire();
    test::runTask(std::move(first));

    EXPECT_EQ(engineChain->positionReads.at(0), (std::pair<std::string, BigInt>{test::kDevAddress, BigInt(7)}));
    EXPECT_EQ(host.messages.back(), "Stake YES refused: the signer already holds a position on the other side "
                                    "(NO 2 NUVT on market #7). Nothing was signed.");
    // The notice of the read is shown while it runs and taken down when it ends, on a refusal too.
    // If it stayed, the screen would go on announcing a read that is over.
    EXPECT_EQ(host.positionReadShown, (std::vector<std::string>{"7 Yes", "none"}));
    EXPECT_TRUE(prompts.amountDialogs.empty());
    EXPECT_TRUE(prompts.reasons.empty()) << "refused before the first authentication";
    expectNothingDone();

    // The side it holds: on to the amount dialog (cancelled here).
    engineChain->positionGate.reset();
    // An empty amount cancels the dialog. Reaching the dialog is what this step has to show, and
    // the cancel keeps it from going on to a submission.
    prompts.amount = std::nullopt;
    test::runTask(path().stakeDialog(openMarket(), Side::no));
    EXPECT_EQ(engineChain->positionReads.size(), 2u);
    EXPECT_EQ(prompts.amountDialogs.size(), 1u);

    // A read that fails stops the stake too: the fresh preflight reads the
    // same storage, only after both authentications.
    engineChain->positionFailure = std::make_exception_ptr(StateError("The node did not answer."));
    // An unknown position is not treated as none: the user would give two PINs and then be refused
    // by the preflight. The message names the market and the cause, and no further amount dialog
    // opens.
    test::runTask(path().stakeDialog(openMarket(), Side::yes));
    EXPECT_EQ(host.messages.back(), "Stake YES stopped: the wallet could not read this account's position on market "
                                    "#7, so it cannot tell whether the chain would take the stake. Bad state: The "
                                    "node did not answer. Try again once the node answers. Nothing was signed.");
    EXPECT_EQ(prompts.amountDialogs.size(), 1u);
    EXPECT_TRUE(prompts.reasons.empty());
    EXPECT_FALSE(host.busy);
    expectNothingDone();
}

// A position the page in view holds (or its absence there) decides without a read.
TEST_F(ActionPathTest, APositionInViewDecidesTheStakeWithoutARead) {
    // The page counts as loaded by default, so this position is taken as known. Side No is refused
    // from it at once, and side Yes goes on to the amount dialog.
    host.positionInView = heldPosition("Yes", kUnit);
    test::runTask(path().stakeDialog(openMarket(), Side::no));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Stake NO refused: the signer already holds a position on the "
                                                      "other side (YES 1 NUVT on market #7). Nothing was signed."});
    prompts.amount = std::nullopt;
    test::runTask(path().stakeDialog(openMarket(), Side::yes));
    EXPECT_EQ(prompts.amountDialogs.size(), 1u);
    EXPECT_TRUE(engineChain->positionReads.empty());
    // The busy flag covers the position read in this part of the path. With no read and a
    // cancelled dialog, nothing ever raises it.
    EXPECT_TRUE(host.flags.empty()) << "no read, no action flag";
    expectNothingDone();
}

// The chain configuration has settlement enabled, so the refusals come from the build's policy and
// not from the chain. The flag chooses the call: true gives the governance message and false the
// one for testing tools. Both come after the dialog's answer and before any prompt.
TEST_F(ActionPathTest, SettlementCallsAreRefusedByThisBuildsPolicy) {
    test::runTask(path().chooseSettlementOutcome(openMarket(), true));
    EXPECT_EQ(prompts.settlements, std::vector<bool>{true});
    EXPECT_TRUE(host.messages.empty()) << "a cancelled dialog builds nothing";
    EXPECT_TRUE(host.flags.empty());

    prompts.settlement = Phase6bSettlementChoice{"ipfs://bafy-report", Outcome::correct};
    test::runTask(path().chooseSettlementOutcome(openMarket(), true));
    test::runTask(path().chooseSettlementOutcome(openMarket(), false));
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Governance actions are disabled in this build.",
                                                       "Phase 6B testing tools are disabled in this build."}));
    EXPECT_TRUE(prompts.reasons.empty());
    expectNothingDone();
}

TEST_F(ActionPathTest, NothingEscapesAnEntryPoint) {
    // The dialog throws a plain runtime_error. The entry point has to catch it and show its text
    // unchanged, since an exception that left the coroutine would reach a caller that does not
    // expect one.
    prompts.amountFails = true;
    EXPECT_NO_THROW(test::runTask(path().stakeDialog(openMarket(), Side::yes)));
    EXPECT_EQ(host.messages, std::vector<std::string>{"The dialog could not be opened."});
    EXPECT_TRUE(prompts.reasons.empty());

    // A failure after the screen closed shows nothing.
    host.messages.clear();
    // FakePrompts runs this hook before it throws, so the screen is already gone when the failure
    // arrives. The error is still caught, but there is no screen left to show it on.
    prompts.onAmount = [this] { host.shown = false; };
    EXPECT_NO_THROW(test::runTask(path().stakeDialog(openMarket(), Side::yes)));
    EXPECT_TRUE(host.messages.empty());
    expectNothingDone();
}

}  // namespace

}  // namespace action_path_test
