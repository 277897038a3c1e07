// Chain recovery over a scripted finalized chain: pending, found and resolved
// as a live submission would be, notFound only for a closed mortal window read
// block by block, inconclusive for everything it cannot prove, and block
// hashes the runtime has pruned read from the node's canonical index.

#include "predictions/runner.h"

#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "chain_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace recovery_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using nuv::test::FakeReply;
using rpc::Json;
using S = TransactionLifecycleState;
using Status = ChainVerificationStatus;
using test::ChainFixture;

// Sets nothing but the inclusion block, which is all the move to inBlock is given here.
TransactionLifecycleRecord::Changes included(BlockReference block) {
    TransactionLifecycleRecord::Changes c;
    c.inclusionBlock = std::move(block);
    return c;
}

class RecoveryTest : public ::testing::Test {
protected:
    // Members are initialized before this body runs, so the client already exists. The scripted
    // answers follow later changes to the chain, which is why tests can set the finalized height
    // or the pool afterwards.
    RecoveryTest() { chain.script(*rpc); }

    // A record caught after its broadcast: submitting, then `state`.
    TransactionLifecycleRecord record(S state = S::unknownNeedsVerification, std::optional<std::int64_t> reference = 1000) {
        // Created with post-state verification required, so a successful dispatch must also pass
        // the verifier.
        auto r = TransactionLifecycleRecord::preparing(ChainFixture::intent(), clock.now(), true)
                     .transitionTo(S::awaitingAuthentication)
                     .transitionTo(S::signing);
        // The evidence that recovery works from: genesis hash, mortality window and transaction
        // hash are all stored with the move to submitting.
        TransactionLifecycleRecord::Changes c;
        c.nonce = BigInt(5);
        c.genesisHash = ChainFixture::kGenesis;
        // The reference block and the period are set together or not at all. Without them the
        // record has no window whose end could be proved.
        if (reference) {
            c.mortalityReferenceBlock = BigInt(*reference);
            c.mortalityPeriod = 64;
        }
        c.txHash = ChainFixture::ourHash();
        c.submittedAt = clock.now();
        r = r.transitionTo(S::submitting, c);
        if (state == S::submitting) return r;
        // For inBlock and finalized the record stops at submitted; the test then adds the blocks
        // itself, because it needs particular hashes.
        return r.transitionTo(state == S::inBlock || state == S::finalized ? S::submitted : state, {});
    }

    // Builds a new runner for each call from the current client and API object, so a test may
    // replace both between two calls. The store and the engine state are shared with the rest of
    // the fixture.
    ChainVerificationResult verify(const TransactionLifecycleRecord& r) {
        auto runner = Phase6bTransactionRunner(rpc, api, Phase6bTransactionJournal(store, engine), engine, clock);
        PostStateVerifier verifier = [this](const TransactionLifecycleRecord&) -> QCoro::Task<PostStateVerification> {
            // Counts the calls, so a test can tell that the post state was checked, and how often.
            ++verifications;
            co_return PostStateVerification(PostStateVerificationStatus::confirmed, clock.now(), Json::object());
        };
        return test::runTask(runner.verifyUnknown(r, verifier), std::chrono::seconds(60));
    }

    // Recovers the block numbers from the requested hashes, in the order of the calls. It relies
    // on the fixture writing the number into the last 16 hex digits: an ending of ...03e8 gives
    // 1000.
    std::vector<std::int64_t> blocksRead() const {
        std::vector<std::int64_t> numbers;
        for (const auto& call : rpc->callsOf("chain_getBlock")) {
            const std::string hash = call.params.at(0).get<std::string>();
            numbers.push_back(std::stoll(hash.substr(hash.size() - 16), nullptr, 16));
        }
        return numbers;
    }
    // Loads through a new journal on the same store, so it shows what was really written and not
    // what a runner holds in memory.
    std::vector<TransactionLifecycleRecord> journal() {
        return test::runTask(Phase6bTransactionJournal(store, engine).load());
    }
    std::string ours() const { return crypto::toHex(ChainFixture::kOurExtrinsic); }

    ChainFixture chain;
    std::shared_ptr<test::FakeRpcClient> rpc = std::make_shared<test::FakeRpcClient>();
    // Built on the client above, so it must be declared after it, and a test that replaces the
    // client must rebuild this as well.
    std::shared_ptr<const Nuv> api = std::make_shared<const Nuv>(*rpc);
    platform::MemorySecureStore store;
    EngineState engine;
    test::FakeClock clock;
    int verifications = 0;
};

TEST_F(RecoveryTest, NotFoundOnlyOnceTheWholeWindowIsFinalizedAndRead) {
    // The mortal window is 64 blocks from 1000, so 1000 to 1063. With 1100 finalized it is closed,
    // and the absence of the transaction can be proved.
    chain.finalized = 1100;
    const ChainVerificationResult closed = verify(record());
    EXPECT_EQ(closed.status, Status::notFound);
    ASSERT_TRUE(closed.record);
    // Proven absence resolves the record as failed, both in the result and in the journal.
    EXPECT_EQ(closed.record->state(), S::failed);
    EXPECT_EQ(journal().front().state(), S::failed);
    std::vector<std::int64_t> window;
    for (std::int64_t n = 1063; n >= 1000; --n) window.push_back(n);
    EXPECT_EQ(blocksRead(), window) << "newest first, B to B + 63";

    // A new client starts with an empty call history, so the block counts below belong to the
    // second run only.
    rpc = std::make_shared<test::FakeRpcClient>();
    api = std::make_shared<const Nuv>(*rpc);
    chain.script(*rpc);
    store = platform::MemorySecureStore();
    // Blocks 1051 to 1063 are not finalized yet and could still include the transaction. The 51
    // blocks from 1050 down to 1000 are read, but finding nothing there proves nothing.
    chain.finalized = 1050;
    const ChainVerificationResult open = verify(record());
    EXPECT_EQ(open.status, Status::inconclusive);
    EXPECT_FALSE(open.record);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(blocksRead().size(), 51u);
    EXPECT_EQ(blocksRead().front(), 1050);
    EXPECT_EQ(blocksRead().back(), 1000);
}

TEST_F(RecoveryTest, APrunedWindowStillResolvesThroughTheNodesCanonicalIndex) {
    chain.finalized = 1100;
    // Covers the whole window, so none of its block hashes can come from the runtime's own map.
    for (std::int64_t n = 0; n <= 1070; ++n) chain.pruned.insert(n);
    EXPECT_EQ(verify(record()).status, Status::notFound);
    EXPECT_EQ(rpc->callsOf("chain_getBlockHash").size(), 1u + 64u) << "the genesis, then each pruned block";

    // Empties the journal, so the failed record of the first run cannot affect the second.
    store = platform::MemorySecureStore();
    // The transaction is extrinsic 1, after the timestamp at index 0, and the success event must
    // name the same index.
    chain.addBlock(1030, {ChainFixture::kTimestampExtrinsic, ours()}, ChainFixture::success(1));
    const ChainVerificationResult found = verify(record());
    EXPECT_EQ(found.status, Status::succeeded);
    EXPECT_EQ(found.record->finalityBlock(), (BlockReference{1030, ChainFixture::hashOf(1030)}));
}

TEST_F(RecoveryTest, WhatCannotBeProvedIsInconclusiveAndChangesNothing) {
    chain.finalized = 1100;
    // Each case takes away one piece of the proof while the window itself is closed. In the
    // second, the entry stored under the hash of block 1042 carries the number 1041, and that
    // single gap is enough to prevent notFound.
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::optional<std::int64_t> reference;
    } cases[] = {
        {"the pool could not be read", [&] { chain.poolReply = FakeReply::error(-32000, "busy"); }, 1000},
        {"one block of the window could not be read", [&] { chain.blocks[ChainFixture::hashOf(1042)] = ChainFixture::Block{1041, {}, {0x00}}; }, 1000},
        {"no mortality evidence (the 120 newest blocks)", [] {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case before the next one is arranged, so that one cause is tested at
        // a time.
        chain.blocks.clear();
        chain.poolReply = FakeReply::result(Json::array());
        c.arrange();
        // The counter keeps growing over the cases, so the difference is what counts.
        const int before = chain.blockReads;
        EXPECT_EQ(verify(record(S::unknownNeedsVerification, c.reference)).status, Status::inconclusive);
        EXPECT_TRUE(journal().empty());
        if (!c.reference) {
            // Blocks 1100 down to 981. They include the whole window of the other cases, but
            // without a mortality period a later inclusion stays possible.
            EXPECT_EQ(chain.blockReads - before, 120);
        }
    }
}

TEST_F(RecoveryTest, ThePoolAndTheChainIdentityComeFirst) {
    // An unrelated entry comes first, so the pool has to be searched and not just tested for being
    // empty.
    chain.poolReply = FakeReply::result(Json::array({"0x1234", ours()}));
    EXPECT_EQ(verify(record()).status, Status::pending);
    // A transaction still waiting in the pool is reported as pending before any block is read.
    EXPECT_EQ(chain.blockReads, 0);

    rpc = std::make_shared<test::FakeRpcClient>();
    api = std::make_shared<const Nuv>(*rpc);
    chain.script(*rpc);
    // The pool still holds the transaction, yet the answer is inconclusive: the genesis hash is
    // compared first, and a mismatch with the one in the record ends the recovery.
    chain.genesis = "0x" + std::string(64, '9');
    EXPECT_EQ(verify(record()).status, Status::inconclusive);
    EXPECT_EQ(rpc->methods(), std::vector<std::string>{"chain_getBlockHash"}) << "another chain is never searched";

    // Failed is a final state. Such a record is refused with an error instead of being given a
    // status.
    const auto resolved = TransactionLifecycleRecord::preparing(ChainFixture::intent(), clock.now(), true).transitionTo(S::failed);
    try {
        verify(resolved);
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "Chain recovery accepts only unresolved transaction records.");
    }
}

// The runner of a live submission is still writing the record: recovery
// leaves it alone, and asks the node nothing.
TEST_F(RecoveryTest, ARecordWhoseSubmissionIsStillLiveIsRefused) {
    const TransactionLifecycleRecord live = record(S::submitted);
    // The lease marks the intent as being submitted. The runner built in verify shares this engine
    // state and therefore sees it.
    ActiveIntentLease lease = engine.activeIntents().admit(live.intentKey());
    try {
        verify(live);
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "The submission of this transaction is still running; verify it once it has ended.");
    }
    // Not even the genesis hash was requested, so the refusal comes before the first call to the
    // node.
    EXPECT_TRUE(rpc->methods().empty());
    EXPECT_TRUE(journal().empty());
    // Assigning an empty lease gives up the one held; without this the same record would be
    // refused again.
    lease = ActiveIntentLease();
    chain.finalized = 1100;
    EXPECT_EQ(verify(live).status, Status::notFound) << "once it ended, verified as any other";
}

TEST_F(RecoveryTest, AFoundTransactionIsResolvedFromItsBlock) {
    chain.finalized = 1100;
    // An empty last field means nothing may be written: the transaction is found, but its block
    // shows no outcome for it.
    const struct {
        const char* what;
        Bytes events;
        S from;
        Status status;
        std::optional<S> written;
    } cases[] = {
        {"success from unknownNeedsVerification", ChainFixture::success(1), S::unknownNeedsVerification,
         Status::succeeded, S::succeeded},
        {"success from submitting", ChainFixture::success(1), S::submitting, Status::succeeded, S::succeeded},
        {"success from submitted", ChainFixture::success(1), S::submitted, Status::succeeded, S::succeeded},
        {"a failed dispatch", ChainFixture::failed(1, 12, 27), S::unknownNeedsVerification, Status::failed, S::failed},
        {"no dispatch outcome", Bytes{0x00}, S::unknownNeedsVerification, Status::inconclusive, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Journal, blocks and canonical hashes are all reset, so a block from the previous case
        // cannot answer for this one.
        store = platform::MemorySecureStore();
        chain.blocks.clear();
        chain.canonical.clear();
        chain.addBlock(1010, {ChainFixture::kTimestampExtrinsic, ours()}, c.events);
        const ChainVerificationResult result = verify(record(c.from));
        EXPECT_EQ(result.status, c.status);
        // Even the inconclusive case returns a record here, since the transaction was found; an
        // unfinished search returns none.
        ASSERT_TRUE(result.record);
        if (c.written) {
            EXPECT_EQ(journal().front().state(), *c.written);
            EXPECT_EQ(result.record->finalityBlock(), (BlockReference{1010, ChainFixture::hashOf(1010)}));
        } else {
            EXPECT_TRUE(journal().empty());
            // Without an outcome the record keeps the state it came with.
            EXPECT_EQ(result.record->state(), c.from);
        }
    }
}

TEST_F(RecoveryTest, StoredBlocksAreLookedAtFirstWhenCanonicalAndSkippedWhenNot) {
    chain.finalized = 1100;
    chain.addBlock(1005, {ChainFixture::kTimestampExtrinsic, ours()}, ChainFixture::success(1));
    // a finalized record whose block shows a successful dispatch: one read, confirmed
    auto finalized = record(S::finalized).transitionTo(S::inBlock, included(BlockReference{1005, ChainFixture::hashOf(1005)}));
    TransactionLifecycleRecord::Changes fin;
    fin.finalityBlock = BlockReference{1005, ChainFixture::hashOf(1005)};
    // The stored outcome is unknown, so recovery has to read it from the block before the record
    // can succeed.
    fin.dispatchResult = TransactionDispatchResult::unknown();
    finalized = finalized.transitionTo(S::finalized, fin);
    const ChainVerificationResult direct = verify(finalized);
    EXPECT_EQ(direct.status, Status::succeeded);
    EXPECT_EQ(journal().front().state(), S::succeeded);
    // The stored block is enough: no other block of the window is read.
    EXPECT_EQ(blocksRead(), std::vector<std::int64_t>{1005});
    EXPECT_EQ(verifications, 1);

    // the stored inclusion block left the canonical chain; the transaction sits one block higher
    store = platform::MemorySecureStore();
    chain.blocks.clear();
    chain.canonical.clear();
    // This block holds the transaction and a successful outcome too, so its contents give no
    // reason to reject it. What counts is that its hash is not the canonical one for 1005.
    chain.addBlock(1005, {ChainFixture::kTimestampExtrinsic, ours()}, ChainFixture::success(1), 'f');
    chain.addBlock(1006, {ChainFixture::kTimestampExtrinsic, ours()}, ChainFixture::success(1));
    const auto inBlock =
        record(S::inBlock).transitionTo(S::inBlock, included(BlockReference{1005, ChainFixture::hashOf(1005, 'f')}));
    const ChainVerificationResult moved = verify(inBlock);
    EXPECT_EQ(moved.status, Status::succeeded);
    EXPECT_EQ(moved.record->inclusionBlock(), (BlockReference{1006, ChainFixture::hashOf(1006)}));
    // The stale inclusion block is replaced, and both references now name the block where the
    // transaction was really found.
    EXPECT_EQ(moved.record->finalityBlock(), moved.record->inclusionBlock());
}

}  // namespace

}  // namespace recovery_test
