/*
 * Runs the transfer history scan against a scripted chain and checks which entries come out, in
 * what order and after which reads. A test fills the fake chain with events and, where needed,
 * block bodies; the scan then asks the RPC fake for the best block, for block hashes and for the
 * events at each hash, and for a body where an extrinsic has to be named by its hash. The chain
 * notes which blocks and bodies were requested, so tests can check the amount of reading too.
 * Event positions matter throughout, because they become part of the entry ids.
 */
#include "nuv/nuv.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "wallet/activity_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace activity_scan_test {

namespace {

using nuv::Bytes;
using nuv::test::FakeReply;
using nuv::test::FakeRpcClient;
using nuv::test::runTask;
using nuv::wallet::TransferDirection;
using nuv::wallet::TransferHistoryKind;
using nuv::wallet::TransferHistoryService;
namespace types = nuv::types;
namespace balances = types::pallet_balances::pallet;
namespace staking = types::pallet_staking::pallet::pallet;
using types::frame_system::EventRecord;
using types::frame_system::Phase;
using types::nuv_runtime::RuntimeEvent;

const Bytes kMe(32, 0xa1);
const Bytes kOther(32, 0xb2);
const Bytes kThird(32, 0xc3);

// The event belongs to extrinsic 1 unless told otherwise. With nullopt it is placed in the
// finalization phase, where no extrinsic index exists.
EventRecord transfer(const Bytes& from, const Bytes& to, int amount, std::optional<std::uint32_t> extrinsic = 1) {
    Phase phase = extrinsic ? Phase(Phase::ApplyExtrinsic{*extrinsic}) : Phase(Phase::Finalization{});
    return EventRecord{phase, RuntimeEvent::Balances{balances::Event::Transfer{from, to, amount}}, {}};
}

// Ties an extrinsic to the account that paid for it. The success and failure events carry no
// account, so this is what shows whose extrinsic ran or failed.
EventRecord feePaid(const Bytes& who, std::uint32_t extrinsic) {
    return EventRecord{Phase::ApplyExtrinsic{extrinsic},
                       RuntimeEvent::TransactionPayment{
                           types::pallet_transaction_payment::pallet::Event::TransactionFeePaid{who, 100, 0}},
                       {}};
}

// Names an extrinsic by index only, so a test pairs it with feePaid for the same index to make it
// some account's own.
EventRecord extrinsicFailed(std::uint32_t extrinsic) {
    namespace system = types::frame_system::pallet;
    return EventRecord{Phase::ApplyExtrinsic{extrinsic},
                       RuntimeEvent::System{system::Event::ExtrinsicFailed{
                           types::sp_runtime::DispatchError::BadOrigin{}, types::frame_system::DispatchEventInfo{}}},
                       {}};
}

EventRecord extrinsicSucceeded(std::uint32_t extrinsic) {
    namespace system = types::frame_system::pallet;
    return EventRecord{Phase::ApplyExtrinsic{extrinsic},
                       RuntimeEvent::System{system::Event::ExtrinsicSuccess{types::frame_system::DispatchEventInfo{}}},
                       {}};
}

// Takes the fee from the account's balance. It involves the account but must not produce a history
// entry.
EventRecord withdraw(const Bytes& who, std::uint32_t extrinsic) {
    return EventRecord{Phase::ApplyExtrinsic{extrinsic}, RuntimeEvent::Balances{balances::Event::Withdraw{who, 100}}, {}};
}

// What the chain emits for the account's transfer to itself: the fee, and no
// Transfer event.
std::vector<EventRecord> selfTransfer(const Bytes& who, std::uint32_t extrinsic) {
    // The order is fixed because ids contain event positions: placed first in a block, the success
    // event has index 2.
    return {withdraw(who, extrinsic), feePaid(who, extrinsic), extrinsicSucceeded(extrinsic)};
}

// Uses extrinsic 2, so its ids differ from those of transfers, which default to extrinsic 1.
EventRecord bonded(const Bytes& stash, int amount) {
    return EventRecord{Phase::ApplyExtrinsic{2}, RuntimeEvent::Staking{staking::Event::Bonded{stash, amount}}, {}};
}

// A chain in a fake: a best block number and, per block, its event list (or
// bytes that do not decode).
struct FakeChain {
    std::uint32_t best = 0;
    std::map<std::uint32_t, Bytes> eventBytes;
    // The extrinsics of a block, for "chain_getBlock".
    std::map<std::uint32_t, std::vector<Bytes>> bodies;
    // Filled when a block's hash is requested, in request order, whether or not the block has
    // events.
    std::vector<std::uint32_t> blocksRead;
    std::vector<std::uint32_t> bodiesRead;

    // Writes the block number into the first four bytes, lowest byte first, so that a later
    // request carrying only the hash can be traced back to its block. Block 879 is 0x36f, so its
    // hash starts with 6f 03 00 00.
    static Bytes hashOf(std::uint32_t block) {
        Bytes h(32, 0x11);
        for (int i = 0; i < 4; ++i) h[i] = std::uint8_t(block >> (8 * i));
        return h;
    }
    void setEvents(std::uint32_t block, const std::vector<EventRecord>& records) {
        eventBytes[block] = nuv::scale::encode<types::frame_system::EventRecordsCodec>(records);
    }

    // Scripts the two RPC methods that the scan relies on. The handlers keep a pointer to this
    // object, so changes made to the chain between scans take effect, and the chain must outlive
    // any call to them.
    void install(FakeRpcClient& rpc) {
        const auto& items = nuv::pallets::system::items();
        const Bytes numberKey = items.number.key();
        const Bytes blockHashPrefix = items.blockHash.prefix();
        rpc.scriptAlways("state_getStorage", [=, this](const nuv::rpc::Json& params) {
            const Bytes key = nuv::crypto::fromHex(params[0].get<std::string>());
            // A second parameter is a block hash, meaning state as of that block. The key is not
            // examined then: such a query is answered with the block's event list.
            if (params.size() == 2) {
                const Bytes at = nuv::crypto::fromHex(params[1].get<std::string>());
                // The top byte is widened to unsigned before the shift, since shifting it as a
                // plain int could run into the sign bit.
                const std::uint32_t block = at[0] | (at[1] << 8) | (at[2] << 16) | (std::uint32_t(at[3]) << 24);
                auto it = eventBytes.find(block);
                // A null result stands for storage that holds no value, so a block without
                // scripted events reads as having none.
                return it == eventBytes.end() ? FakeReply::result(nullptr)
                                              : FakeReply::result(nuv::crypto::toHex(it->second));
            }
            if (key == numberKey) {
                return FakeReply::result(nuv::crypto::toHex(nuv::scale::encode<nuv::scale::U32Codec>(best)));
            }
            // Compares only the prefix, because the rest of the key varies with the block. The key
            // must be at least as long as the prefix.
            if (std::equal(blockHashPrefix.begin(), blockHashPrefix.end(), key.begin())) {
                // The key ends with the block number in four bytes, lowest first, so its tail is
                // enough to tell which block is meant.
                const Bytes tail(key.end() - 4, key.end());
                const std::uint32_t block = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (std::uint32_t(tail[3]) << 24);
                blocksRead.push_back(block);
                return FakeReply::result(nuv::crypto::toHex(hashOf(block)));
            }
            return FakeReply::result(nullptr);
        });
        rpc.scriptAlways("chain_getBlock", [this](const nuv::rpc::Json& params) {
            const Bytes at = nuv::crypto::fromHex(params[0].get<std::string>());
            const std::uint32_t block = at[0] | (at[1] << 8) | (at[2] << 16) | (std::uint32_t(at[3]) << 24);
            bodiesRead.push_back(block);
            nuv::rpc::Json extrinsics = nuv::rpc::Json::array();
            // Looking up a block with no scripted body creates an empty list for it, so the reply
            // is still well formed.
            for (const Bytes& x : bodies[block]) extrinsics.push_back(nuv::crypto::toHex(x));
            return FakeReply::result({{"block", {{"header", nuv::rpc::Json::object()}, {"extrinsics", extrinsics}}}});
        });
    }
};

class ActivityScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        chain.install(*rpc);
        api = std::make_shared<const nuv::Nuv>(*rpc);
    }
    // Builds a new service for each scan, so nothing kept in a service carries over. The address
    // is read at call time, which lets a test switch to another account by assigning to it.
    std::vector<nuv::wallet::TransferHistoryEntry> scan() {
        TransferHistoryService service(api, clock);
        return runTask(service.fetchRecentAccountTransfers(me));
    }
    std::shared_ptr<FakeRpcClient> rpc = std::make_shared<FakeRpcClient>();
    std::shared_ptr<const nuv::Nuv> api;
    FakeChain chain;
    nuv::test::FakeClock clock;
    std::string me = nuv::crypto::ss58Encode(kMe);
};

TEST_F(ActivityScanTest, ScansTheWindowBelowTheBestBlock) {
    struct Case {
        std::uint32_t best, first, last;
    };
    // The scan starts one below the best block and goes down to 120 blocks below that start, or to
    // block 0 if that comes sooner. With best 1000 it reads 999 to 879, which is 121 blocks; with
    // best 100 it reads the 100 blocks from 99 to 0. With best 0 there is nothing lower, so block
    // 0 itself is read.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{100, 99, 0}, Case{1000, 999, 879}}) {
        chain.best = c.best;
        // Without this the first block seen would belong to the previous case.
        chain.blocksRead.clear();
        scan();
        ASSERT_FALSE(chain.blocksRead.empty());
        EXPECT_EQ(chain.blocksRead.front(), c.first) << c.best;
        EXPECT_EQ(chain.blocksRead.back(), c.last) << c.best;
        // First, last and count together show that no block in the window is skipped or read
        // twice.
        EXPECT_EQ(chain.blocksRead.size(), c.first - c.last + 1) << c.best;
    }
}

TEST_F(ActivityScanTest, TurnsTheAccountsEventsIntoEntries) {
    chain.best = 11;  // start block 10
    // The second transfer is between two other accounts and gives no entry, but it still takes
    // position 1, so the third event keeps index 2 in its id.
    chain.setEvents(10, {transfer(kMe, kOther, 5), transfer(kOther, kThird, 6), transfer(kOther, kMe, 7, std::nullopt)});
    chain.setEvents(8, {bonded(kMe, 9), bonded(kOther, 10), transfer(kMe, kMe, 3)});
    const auto entries = scan();
    ASSERT_EQ(entries.size(), 4u);

    // The id is made of the block, the extrinsic, the event's position in the block, the kind and
    // the account's address, so it stays the same when the block is scanned again.
    EXPECT_EQ(entries[0].id, "chain:10:1:0:sent:" + me);
    EXPECT_EQ(entries[0].counterpartyAddress, nuv::crypto::ss58Encode(kOther));
    EXPECT_EQ(entries[0].direction, TransferDirection::sent);
    EXPECT_EQ(entries[0].amount, 5);
    EXPECT_EQ(entries[0].blockNumber, 10);
    EXPECT_TRUE(entries[0].isOnChain);
    EXPECT_FALSE(entries[0].txHash);
    // Entries of the start block get the current time; those of older blocks are dated back from
    // it.
    EXPECT_EQ(entries[0].timestamp, clock.now());

    EXPECT_EQ(entries[1].id, "chain:10:none:2:received:" + me) << "no extrinsic outside ApplyExtrinsic";
    EXPECT_EQ(entries[1].direction, TransferDirection::received);

    EXPECT_EQ(entries[2].id, "chain:8:2:0:stakingBonded:" + me);
    EXPECT_EQ(entries[2].kind, TransferHistoryKind::stakingBonded);
    EXPECT_EQ(entries[2].counterpartyAddress, "");
    // Block 8 lies two below the start block 10, and each block counts as one second.
    EXPECT_EQ(entries[2].timestamp, clock.now() - std::chrono::seconds(2));

    EXPECT_EQ(entries[3].id, "chain:8:1:2:sent:" + me) << "a transfer to oneself is one sent entry";
    EXPECT_EQ(entries[3].counterpartyAddress, me);
}

TEST_F(ActivityScanTest, TheAccountsOwnFailedExtrinsicIsNamedByItsHash) {
    chain.best = 11;
    const Bytes mine{0x28, 0x84, 0x01, 0xaa};
    const Bytes theirs{0x28, 0x84, 0x01, 0xbb};
    // The first extrinsic only fills position 0, so that the account's own sits at index 1, where
    // the events point.
    chain.bodies[10] = {Bytes{0x0c}, mine, theirs};
    // Extrinsic 1 is ours and failed; extrinsic 2 failed too but someone else paid for it.
    chain.setEvents(10, {feePaid(kMe, 1), extrinsicFailed(1), feePaid(kOther, 2), extrinsicFailed(2)});
    // A block with a plain transfer and no failure, which must not cause a body to be read.
    chain.setEvents(9, {transfer(kMe, kOther, 5)});
    const auto entries = scan();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].failed);
    // The hash is computed from the extrinsic's raw bytes in the body, so taking the wrong
    // position would give a different hash.
    EXPECT_EQ(entries[0].txHash, nuv::crypto::toHex(nuv::crypto::blake2b256(mine)));
    // The trailing 1 is the position of the failure event; the fee event before it is 0.
    EXPECT_EQ(entries[0].id, "chain:10:1:1:failed:" + me);
    EXPECT_FALSE(entries[1].failed);
    EXPECT_EQ(chain.bodiesRead, std::vector<std::uint32_t>{10}) << "a body only where the account's extrinsic failed";
}

// The account's own extrinsics that succeeded and gave no entry (a send to
// itself) are named by their hashes; those that gave an entry, and other
// accounts' extrinsics, are not. One body read serves the failed ones too.
TEST_F(ActivityScanTest, TheAccountsOwnExtrinsicThatRanWithoutAnEntryIsNamedByItsHash) {
    chain.best = 11;
    const Bytes selfSend{0x28, 0x84, 0x01, 0x01};
    const Bytes toOther{0x28, 0x84, 0x01, 0x02};
    const Bytes failed{0x28, 0x84, 0x01, 0x03};
    chain.bodies[10] = {Bytes{0x0c}, selfSend, toOther, failed, Bytes{0x28, 0x84, 0x01, 0x04}};
    std::vector<EventRecord> block10 = selfTransfer(kMe, 1);  // events 0..2
    // These continue at position 3: the transfer of extrinsic 2 lands on 4 and the failure of
    // extrinsic 3 on 8, the numbers found in the ids below.
    for (const EventRecord& r : {withdraw(kMe, 2), transfer(kMe, kOther, 5, 2), feePaid(kMe, 2), extrinsicSucceeded(2),
                                 feePaid(kMe, 3), extrinsicFailed(3)}) {
        block10.push_back(r);
    }
    // Another account's self-transfer as extrinsic 4. It has the same events as ours, so only the
    // payer keeps it out of the result.
    for (const EventRecord& r : selfTransfer(kOther, 4)) block10.push_back(r);
    chain.setEvents(10, block10);
    // A block where every own extrinsic has its entry: no body is read.
    chain.setEvents(9, {withdraw(kMe, 1), transfer(kMe, kOther, 6, 1), feePaid(kMe, 1), extrinsicSucceeded(1)});

    const auto entries = scan();
    EXPECT_EQ(chain.bodiesRead, std::vector<std::uint32_t>{10});
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    // Newer blocks come first, and within block 10 the later extrinsics do: 3, then 2, then 1. The
    // marker's id ends in 2, the position of the success event of extrinsic 1.
    EXPECT_EQ(ids, (std::vector<std::string>{"chain:10:3:8:failed:" + me, "chain:10:2:4:sent:" + me,
                                             "chain:10:1:2:ran:" + me, "chain:9:1:1:sent:" + me}));
    const auto& ran = entries[2];
    EXPECT_TRUE(ran.ran);
    EXPECT_FALSE(ran.failed);
    EXPECT_EQ(ran.txHash, nuv::crypto::toHex(nuv::crypto::blake2b256(selfSend)));
    EXPECT_EQ(ran.blockNumber, 10);
    EXPECT_EQ(ran.accountAddress, me);
    EXPECT_FALSE(entries[1].ran) << "the extrinsic with a Transfer gives no marker";
}

// An account that does much without entries of its own (nominations, market
// actions): its markers push no entry out of the scan.
TEST_F(ActivityScanTest, MarkersOfExtrinsicsThatRanDoNotCountAsEntries) {
    // Thirty self-transfers in block 49 give thirty markers, as many as the limit on entries. Were
    // they counted, the scan would stop there and miss the receipt in block 40; the result is
    // therefore 30 + 1 = 31.
    chain.best = 50;
    std::vector<EventRecord> many;
    for (std::uint32_t x = 1; x <= 30; ++x) {
        for (const EventRecord& r : selfTransfer(kMe, x)) many.push_back(r);
        chain.bodies[49].push_back(Bytes{0x28, 0x84, std::uint8_t(x)});
    }
    // The loop filled the body from position 0 while its events count from extrinsic 1. One more
    // extrinsic in front shifts the body so that the positions agree.
    chain.bodies[49].insert(chain.bodies[49].begin(), Bytes{0x0c});
    chain.setEvents(49, many);
    chain.setEvents(40, {transfer(kOther, kMe, 1)});
    const auto entries = scan();
    ASSERT_EQ(entries.size(), 31u);
    // Leaves out the last element, which is the real receipt and not a marker.
    EXPECT_TRUE(std::all_of(entries.begin(), entries.end() - 1, [](const auto& e) { return e.ran; }));
    EXPECT_EQ(entries.back().id, "chain:40:1:0:received:" + me);
}

// What the sender's scan gives another account of the wallet is what that
// account's own scan gives for the same event.
TEST_F(ActivityScanTest, TheReceiptOfAnotherLocalAccountIsWhatItsOwnScanGives) {
    chain.best = 11;
    // By position: 0 goes to the other local account, 1 to an outside account, 2 is a
    // self-transfer, and 3 does not involve the scanning account. The sender's scan therefore
    // gives three entries and lacks the last.
    chain.setEvents(10, {transfer(kMe, kOther, 5), transfer(kMe, kThird, 6), transfer(kMe, kMe, 7),
                         transfer(kThird, kOther, 8)});
    const std::string other = nuv::crypto::ss58Encode(kOther);
    const auto mine = scan();
    ASSERT_EQ(mine.size(), 3u);
    // kThird is no account of this wallet; the wallet keeps kOther under prefix 42.
    const auto receipts = nuv::wallet::receivedByLocalAccounts(mine, {me, other});
    // Points the next scan at the receiving account. Chain and clock stay unchanged, so even the
    // timestamps can match in the comparison below.
    me = other;
    const auto theirs = scan();
    ASSERT_EQ(theirs.size(), 2u);
    // The receiver's own scan finds events 0 and 3, but receipts derive from the sender's entries,
    // so only event 0 gives one. The self-transfer gives none, although its account is in the
    // list.
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0], theirs[0]);
    EXPECT_EQ(receipts[0].id, "chain:10:1:0:received:" + other);
    EXPECT_EQ(receipts[0].counterpartyAddress, nuv::crypto::ss58Encode(kMe));

    // Only a sent transfer makes a receipt: nothing for what the account received.
    EXPECT_TRUE(nuv::wallet::receivedByLocalAccounts(theirs, {me, nuv::crypto::ss58Encode(kThird)}).empty());
}

TEST_F(ActivityScanTest, StopsAtThirtyEntriesInTheMiddleOfABlock) {
    chain.best = 50;
    // Block 49 supplies 25 entries and block 48 the remaining 5, so the limit of 30 is reached
    // partway through the second block.
    std::vector<EventRecord> many(25, transfer(kOther, kMe, 1));
    chain.setEvents(49, many);
    // The account's own send after the 30th entry: it has its entry, though
    // that no longer fits, so it is not taken for one that ran without.
    std::vector<EventRecord> full = many;
    // These land at positions 25 to 27, well past the event that filled the limit. The rest of the
    // block must still be taken into account, or the send would look like an extrinsic without an
    // entry and lead to a marker and a body read.
    for (const EventRecord& r : {transfer(kMe, kOther, 1, 2), feePaid(kMe, 2), extrinsicSucceeded(2)}) full.push_back(r);
    chain.setEvents(48, full);
    chain.setEvents(47, many);
    const auto entries = scan();
    EXPECT_EQ(entries.size(), 30u);
    // The last entry comes from block 48, so what was cut off is the older end of the list.
    EXPECT_EQ(entries.back().blockNumber, 48);
    EXPECT_EQ(chain.blocksRead.back(), 48u) << "no older block is read";
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e.ran; }));
    EXPECT_TRUE(chain.bodiesRead.empty());
}

// One unreadable block costs only its own entries: the scan goes on to the older blocks and does
// not fail as a whole.
TEST_F(ActivityScanTest, SkipsABlockWhoseEventsDoNotDecode) {
    chain.best = 4;
    chain.setEvents(3, {transfer(kOther, kMe, 1)});
    chain.eventBytes[2] = Bytes{0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x63};  // one record of pallet 99
    chain.setEvents(1, {transfer(kMe, kOther, 2)});
    const auto entries = scan();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].blockNumber, 3);
    EXPECT_EQ(entries[1].blockNumber, 1);
}

TEST_F(ActivityScanTest, AnAddressThatDoesNotDecodeFailsBeforeAnyRead) {
    me = "not-an-address";
    EXPECT_ANY_THROW(scan());
    // The address is decoded before the first request. The list of calls covers the fixture's
    // setup too, so building the API object makes no request either.
    EXPECT_TRUE(rpc->calls().empty());
}

}  // namespace

}  // namespace activity_scan_test
