/*
 * Drives a transfer history over a fake store and clock through the life of a wallet action: it is
 * recorded as a local entry with its transaction hash, and a later merge of chain entries confirms
 * it, marks it failed or leaves it pending. Many tests record, advance the clock, merge, then read
 * the account's list and the JSON kept in the store. The clock dates the entries, so its steps
 * decide their order and which local entry a chain entry may confirm. The rest covers loading odd
 * or very large stored texts, a failed write, and reading and writing ISO times.
 */
#include "platform/crypto/ss58.h"
#include "platform/encrypted_file_store.h"
#include "platform/iso_time.h"
#include "support/deep_json.h"
#include "support/failing_store.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "wallet/activity_scan.h"
#include "wallet/transfer_history.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace transfer_history_test {

namespace {

using nlohmann::ordered_json;
using nuv::test::runTask;
using nuv::wallet::Amount;
using nuv::wallet::TransferDirection;
using nuv::wallet::TransferHistoryEntry;
using nuv::wallet::TransferHistoryKind;
using nuv::wallet::TransferHistoryStore;

// Both are written with prefix 42, the form in which the chain entries built here give their
// addresses.
const std::string kAlice = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
const std::string kBob = "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY";

// The same account written with another network's prefix.
std::string withPrefix(const std::string& address, std::uint16_t prefix) {
    // Decoding drops the prefix and leaves the account id; encoding that id again changes the text
    // but not the account. With prefix 42, kBob comes back unchanged.
    return nuv::crypto::ss58Encode(nuv::crypto::ss58Decode(address).accountId, prefix);
}

class TransferHistoryTest : public ::testing::Test {
protected:
    // The history stores its times without a zone, so the zone must be fixed for the exact text
    // check to hold on every machine.
    void SetUp() override { qputenv("TZ", "UTC"); }

    // Builds an entry as a scan would report it. It has no transaction hash, so a merge has to
    // match it to a local entry by account, counterparty, amount, direction and kind. The kind
    // stays at its default, a transfer, and the time is the clock's at the call, so advance the
    // clock first.
    TransferHistoryEntry chainEntry(const std::string& id, TransferDirection direction, const std::string& counterparty,
                                    Amount amount, std::int64_t block) {
        TransferHistoryEntry e;
        e.id = id;
        e.accountAddress = kAlice;
        e.counterpartyAddress = counterparty;
        e.amount = std::move(amount);
        e.direction = direction;
        e.timestamp = clock.now();
        e.blockNumber = block;
        e.isOnChain = true;
        return e;
    }

    // Counts its writes and can be told to fail the next one.
    nuv::test::FailingStore store;
    // 1,740,837,909 seconds and 123,456 microseconds after the epoch: 2025-03-01T14:05:09.123456
    // UTC. The last three digits show whether microseconds survive storing.
    nuv::test::FakeClock clock{nuv::platform::WallTime(std::chrono::microseconds(1'740'837'909'123'456))};
    // Works on the two members above, so it must stay declared after them: members are built in
    // order of declaration and destroyed in reverse.
    TransferHistoryStore history{store, clock};
};

TEST_F(TransferHistoryTest, PersistsTheExactJsonForm) {
    // The amount, 10^18, is larger than 2^53, beyond which a JSON reader using doubles may round;
    // the expected form holds it as a string.
    runTask(history.recordSubmittedSend(Amount("1000000000000000000"), kAlice, kBob, "0xab"));
    const auto stored = ordered_json::parse(store.values().at("transfer_history_v1"));
    const auto expected = ordered_json::parse(R"([{"id":"local:sent:0xab:)" + kAlice +
                                              R"(","accountAddress":")" + kAlice + R"(","counterpartyAddress":")" +
                                              kBob +
                                              R"(","amount":"1000000000000000000","direction":"sent",)"
                                              R"("timestamp":"2025-03-01T14:05:09.123456","blockNumber":null,)"
                                              R"("txHash":"0xab","isOnChain":false,"kind":"transfer"}])");
    EXPECT_EQ(stored, expected);
    // Comparing parsed values says nothing about spaces in the stored text, so it is also dumped
    // again and compared byte for byte.
    EXPECT_EQ(stored.dump(), store.values().at("transfer_history_v1")) << "compact JSON, keys in order";
}

TEST_F(TransferHistoryTest, LocalIdsFollowTheirSource) {
    // A local id ends with the account that owns the entry. For a receive that is the recipient,
    // so Bob's address stands there and Alice is the counterparty.
    runTask(history.recordSubmittedReceive(kBob, 5, kAlice, "0x01"));
    runTask(history.recordSubmittedStaking(kAlice, 7, TransferHistoryKind::stakingUnbonded, "0x02"));
    EXPECT_EQ(history.forAccount(kBob).at(0).id, "local:received:0x01:" + kBob);
    EXPECT_EQ(history.forAccount(kBob).at(0).counterpartyAddress, kAlice);
    // A staking action puts the name of its kind where a transfer's id has the direction. It has
    // no other party, and counts as sent.
    const auto staking = history.forAccount(kAlice).at(0);
    EXPECT_EQ(staking.id, "local:stakingUnbonded:0x02:" + kAlice);
    EXPECT_EQ(staking.counterpartyAddress, "");
    EXPECT_EQ(staking.direction, TransferDirection::sent);
}

// Two equal sends still pending: the chain entry of the first confirms one
// local entry, not both; merging it again confirms nothing more.
TEST_F(TransferHistoryTest, MergeMatchesLocalEntriesOneToOneAndIsIdempotent) {
    runTask(history.recordSubmittedSend(nuv::wallet::kNuvUnit(), kAlice, kBob, "0x01"));
    // Sets the two equal sends apart in time; without it there would be no older one for the chain
    // entry to confirm.
    clock.advance(std::chrono::seconds(1));
    runTask(history.recordSubmittedSend(nuv::wallet::kNuvUnit(), kAlice, kBob, "0x02"));
    runTask(history.recordSubmittedSend(2 * nuv::wallet::kNuvUnit(), kAlice, kBob, "0x03"));  // other amount stays
    // The hashes of the entries still waiting for the chain, sorted so that the checks do not
    // depend on the order of the list.
    auto localHashes = [&] {
        std::vector<std::string> hashes;
        for (const auto& e : history.forAccount(kAlice)) {
            if (!e.isOnChain) hashes.push_back(e.txHash.value_or(""));
        }
        std::sort(hashes.begin(), hashes.end());
        return hashes;
    };
    const auto first = chainEntry("chain:10:1:2:sent:" + kAlice, TransferDirection::sent, kBob,
                                  nuv::wallet::kNuvUnit(), 10);
    runTask(history.mergeOnChainEntries({first}));
    auto entries = history.forAccount(kAlice);
    // The chain entry takes the place of the local one it confirms, so three sends stay three
    // entries: one on chain, two pending.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](auto& e) { return e.isOnChain; }), 1);
    EXPECT_EQ(localHashes(), (std::vector<std::string>{"0x02", "0x03"})) << "the older equal send was confirmed";

    QSignalSpy spy(&history, &TransferHistoryStore::changed);
    // Read after the first merge, so the checks below count later writes only.
    const int writes = store.writeCount;
    runTask(history.mergeOnChainEntries({first}));
    EXPECT_EQ(history.forAccount(kAlice), entries);
    // Merging a known chain entry again leaves the list equal, yet it is still saved and signalled
    // once.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(store.writeCount, writes + 1);

    runTask(history.mergeOnChainEntries({}));
    EXPECT_EQ(spy.count(), 1) << "an empty merge neither writes nor notifies";
    EXPECT_EQ(store.writeCount, writes + 1);

    // The second transfer's own event (and the first again) confirm the other.
    const auto second = chainEntry("chain:11:1:2:sent:" + kAlice, TransferDirection::sent, kBob,
                                   nuv::wallet::kNuvUnit(), 11);
    // The first event is known already and must not use up the send 0x02; that one is left for the
    // second event, although the two events differ only in id, time and block.
    runTask(history.mergeOnChainEntries({second, first}));
    EXPECT_EQ(localHashes(), (std::vector<std::string>{"0x03"}));
    // Block 10, block 11 and the pending send of twice the amount.
    EXPECT_EQ(history.forAccount(kAlice).size(), 3u);
}

// A confirmed entry has to take over the time of the local entry it replaces, or the order of the
// user's actions would change with each scan.
TEST_F(TransferHistoryTest, AnIncludedActionKeepsItsPlaceBeforeALaterPendingOne) {
    // Bond, then unbond a minute later; the scan finds the bond only, dated
    // by its own clock (now), which is after the unbond's submission.
    runTask(history.recordSubmittedStaking(kAlice, Amount(5), TransferHistoryKind::stakingBonded, "0x01"));
    clock.advance(std::chrono::seconds(60));
    runTask(history.recordSubmittedStaking(kAlice, Amount(5), TransferHistoryKind::stakingUnbonded, "0x02"));
    clock.advance(std::chrono::seconds(60));
    // Dated 120 seconds after the bond was submitted and 60 seconds after the unbond. Kept at that
    // time, the bond would be listed above the unbond.
    TransferHistoryEntry bond = chainEntry("chain:9:1:0:stakingBonded:" + kAlice, TransferDirection::sent, "", Amount(5), 9);
    // The helper leaves the kind at transfer, which would not match the bond recorded above.
    bond.kind = TransferHistoryKind::stakingBonded;
    runTask(history.mergeOnChainEntries({bond}));
    const auto entries = history.forAccount(kAlice);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, TransferHistoryKind::stakingUnbonded) << "the newest action stays first";
    EXPECT_EQ(entries[1].id, bond.id);
}

TEST_F(TransferHistoryTest, AFailedExtrinsicMarksItsLocalEntryAndNothingElse) {
    runTask(history.recordSubmittedSend(Amount(5), kAlice, kBob, "0xf1"));
    runTask(history.recordSubmittedSend(Amount(5), kAlice, kBob, "0xf2"));
    // With no counterparty and an amount of 0, only the hash can tie this marker to an entry. The
    // two sends are equal in everything but their hashes, so a match by content could hit the
    // wrong one.
    TransferHistoryEntry marker = chainEntry("chain:9:1:3:failed:" + kAlice, TransferDirection::sent, "", Amount(0), 9);
    marker.failed = true;
    marker.txHash = "0xf1";
    runTask(history.mergeOnChainEntries({marker}));
    auto entries = history.forAccount(kAlice);
    ASSERT_EQ(entries.size(), 2u) << "the marker itself is not kept";
    // Searches the list as it stands at the call, so it also sees the list assigned again below.
    // The result is dereferenced as found: ask only for a hash that is in the list.
    const auto byHash = [&](const std::string& hash) {
        return *std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.txHash == hash; });
    };
    EXPECT_TRUE(byHash("0xf1").failed);
    EXPECT_FALSE(byHash("0xf2").failed);
    const auto stored = ordered_json::parse(store.values().at("transfer_history_v1"));
    // The stored form has the "failed" key only for a failed entry; the other one has no such key,
    // not even with the value false.
    for (const auto& e : stored) EXPECT_EQ(e.contains("failed"), e["txHash"] == "0xf1");

    // A transfer of the same amount found later confirms the pending send, not the failed one.
    runTask(history.mergeOnChainEntries({chainEntry("chain:10:1:0:sent:" + kAlice, TransferDirection::sent, kBob, Amount(5), 10)}));
    entries = history.forAccount(kAlice);
    // The failed send and the chain entry that replaced 0xf2. Both sends have the same time and
    // amount, so the failed mark alone keeps 0xf1 from being chosen.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(byHash("0xf1").failed);
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e.txHash == "0xf2"; }));

    // Reloaded, the mark stays.
    TransferHistoryStore again(store, clock);
    runTask(again.load());
    const auto reloaded = again.forAccount(kAlice);
    EXPECT_TRUE(std::any_of(reloaded.begin(), reloaded.end(), [](const auto& e) { return e.failed; }));
}

// The scan's marker of the account's own extrinsic that ran with no entry of
// its own (the chain tells of no transfer to oneself).
TransferHistoryEntry ranMarker(const std::string& id, const std::string& hash, std::int64_t block,
                               nuv::platform::WallTime at) {
    // Counterparty, amount and direction stay at their defaults: the merge takes what it needs
    // from the local entry with the same hash.
    TransferHistoryEntry e;
    e.id = id;
    e.accountAddress = kAlice;
    e.timestamp = at;
    e.blockNumber = block;
    e.txHash = hash;
    e.isOnChain = true;
    // Tells the merge that this is a marker to be used up, not an entry to be listed.
    e.ran = true;
    return e;
}

// Here a marker turns a local entry into an on-chain one. The merge keeps the amount, time and
// direction of the local entry, takes the block from the marker, and then has no further use for
// the hash.
TEST_F(TransferHistoryTest, ASendToOneselfIsSettledByItsHashOnce) {
    const Amount three = 3 * nuv::wallet::kNuvUnit();
    // The recipient is Alice herself, typed with prefix 0, so a plain comparison of texts would
    // not see that sender and recipient are one account.
    runTask(history.recordSubmittedSend(three, kAlice, withPrefix(kAlice, 0), "0x51"));
    const auto sentAt = clock.now();
    clock.advance(std::chrono::seconds(1));
    // This send and the next have the same amount as the first, and 0x53 also goes to Alice.
    // Neither may be settled by the marker of 0x51.
    runTask(history.recordSubmittedSend(three, kAlice, kBob, "0x52"));
    runTask(history.recordSubmittedSend(three, kAlice, kAlice, "0x53"));
    clock.advance(std::chrono::seconds(30));
    // The marker is dated 31 seconds after the send it settles, so the check of the time below can
    // tell the two apart.
    const TransferHistoryEntry marker = ranMarker("chain:85:1:2:ran:" + kAlice, "0x51", 85, clock.now());
    runTask(history.mergeOnChainEntries({marker}));

    const auto entries = history.forAccount(kAlice);
    ASSERT_EQ(entries.size(), 3u) << "the marker itself is not kept";
    const auto settled = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.isOnChain; });
    ASSERT_NE(settled, entries.end());
    // The marker's id with "ran" replaced by "sent", which is the id a scan gives to a transfer.
    EXPECT_EQ(settled->id, "chain:85:1:2:sent:" + kAlice);
    EXPECT_EQ(settled->counterpartyAddress, kAlice) << "written as the scan writes it";
    EXPECT_EQ(settled->amount, three);
    EXPECT_EQ(settled->direction, TransferDirection::sent);
    EXPECT_EQ(settled->kind, TransferHistoryKind::transfer);
    EXPECT_EQ(settled->blockNumber, 85);
    // Hash and flag are cleared, so the settled entry looks like one that came from a transfer
    // event.
    EXPECT_FALSE(settled->txHash);
    EXPECT_FALSE(settled->ran);
    EXPECT_EQ(settled->timestamp, sentAt) << "it keeps its place among the user's actions";
    for (const char* pending : {"0x52", "0x53"}) {
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
            return !e.isOnChain && e.txHash == pending;
        })) << pending << " waits for its own block";
    }
    // The stored form is the one every entry has.
    const auto stored = ordered_json::parse(store.values().at("transfer_history_v1"));
    for (const auto& e : stored) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : e.items()) keys.push_back(key);
        // Neither "ran" nor "failed" is among the ten keys, while "txHash" is there even for the
        // settled entry, which has no hash.
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "accountAddress", "counterpartyAddress", "amount", "direction",
                                                  "timestamp", "blockNumber", "txHash", "isOnChain", "kind"}));
    }

    // The same scan again, or a marker of a submission this wallet did not
    // record: nothing changes, nothing is written.
    QSignalSpy spy(&history, &TransferHistoryStore::changed);
    const int writes = store.writeCount;
    runTask(history.mergeOnChainEntries({marker}));
    runTask(history.mergeOnChainEntries({ranMarker("chain:86:1:2:ran:" + kAlice, "0x99", 86, clock.now())}));
    EXPECT_EQ(history.forAccount(kAlice), entries);
    // 0x51 no longer has a local entry and 0x99 never had one, so both markers find nothing to
    // settle. Unlike a repeated chain entry, they cause no write and no signal.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(store.writeCount, writes);

    TransferHistoryStore again(store, clock);
    runTask(again.load());
    EXPECT_EQ(again.forAccount(kAlice), entries);
}

// An extrinsic whose Transfer the scan found confirms its submission once,
// whatever a marker of the same extrinsic says and wherever it stands.
TEST_F(TransferHistoryTest, AMarkerOfAnExtrinsicWithItsOwnEntryDoesNotDoubleIt) {
    runTask(history.recordSubmittedSend(Amount(5), kAlice, kBob, "0x61"));
    clock.advance(std::chrono::seconds(10));
    const auto transfer = chainEntry("chain:10:1:1:sent:" + kAlice, TransferDirection::sent, kBob, Amount(5), 10);
    // The marker stands first on purpose. Applied in list order, it would settle 0x61 under an id
    // ending in its own event, 3, and the transfer with event 1 would then be added as a second
    // row.
    runTask(history.mergeOnChainEntries({ranMarker("chain:10:1:3:ran:" + kAlice, "0x61", 10, clock.now()), transfer}));
    const auto entries = history.forAccount(kAlice);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, transfer.id);
}

// A send from Alice to Bob, both of this wallet: Alice's scan confirms Bob's
// receipt too, and Bob's own scan later, finding the same event, adds nothing.
TEST_F(TransferHistoryTest, TheSendersScanConfirmsTheReceiptOfAnotherLocalAccount) {
    // Sender and recipient each have their own local entry for one extrinsic, both with the hash
    // 0x71.
    runTask(history.recordSubmittedSend(Amount(2), kAlice, withPrefix(kBob, 0), "0x71"));
    runTask(history.recordSubmittedReceive(kBob, Amount(2), kAlice, "0x71"));
    clock.advance(std::chrono::seconds(10));
    std::vector<TransferHistoryEntry> found = {
        chainEntry("chain:76:1:2:sent:" + kAlice, TransferDirection::sent, kBob, Amount(2), 76)};
    // Derives the receipt from the send, as the recipient is in the list of local accounts. The
    // call runs once, before the first pass, so growing the list in the body does not add to what
    // is looped over.
    for (auto& receipt : nuv::wallet::receivedByLocalAccounts(found, {kAlice, kBob})) found.push_back(receipt);
    runTask(history.mergeOnChainEntries(found));
    ASSERT_EQ(history.forAccount(kAlice).size(), 1u);
    EXPECT_EQ(history.forAccount(kAlice)[0].blockNumber, 76);
    const auto received = history.forAccount(kBob);
    ASSERT_EQ(received.size(), 1u);
    // The receipt has the block and event numbers of the send; only the direction and the account
    // at the end differ.
    EXPECT_EQ(received[0].id, "chain:76:1:2:received:" + kBob);
    EXPECT_EQ(received[0].direction, TransferDirection::received);
    EXPECT_EQ(received[0].counterpartyAddress, kAlice);
    EXPECT_EQ(received[0].blockNumber, 76);

    clock.advance(std::chrono::seconds(60));
    // Stands for the same event as Bob's own scan would report it, a minute later. The id is the
    // same, and only the time differs.
    TransferHistoryEntry ownScan = received[0];
    ownScan.timestamp = clock.now();
    runTask(history.mergeOnChainEntries({ownScan}));
    // The comparison includes the time, so the stored entry must keep its earlier one and not take
    // the scan's.
    EXPECT_EQ(history.forAccount(kBob), received);
}

// The scan writes the counterparty with prefix 42; the send recorded the
// recipient as typed.
TEST_F(TransferHistoryTest, ASendToAnAddressOfAnotherPrefixIsConfirmedByItsAccountId) {
    // The SS58 format writes prefixes below 64 in one byte and larger ones in two, so 7391 also
    // gives a longer address.
    for (const std::uint16_t prefix : {0, 2, 7391}) {
        SCOPED_TRACE(prefix);
        const std::string bob = withPrefix(kBob, prefix);
        // With equal texts the case would pass even if addresses were compared as plain text.
        ASSERT_NE(bob, kBob);
        // Starts empty, as it is not loaded: the entries saved by the earlier rounds stay out of
        // this one.
        TransferHistoryStore fresh(store, clock);
        runTask(fresh.recordSubmittedSend(Amount(5), kAlice, bob, "0x01"));
        clock.advance(std::chrono::seconds(3));
        runTask(fresh.mergeOnChainEntries(
            {chainEntry("chain:135:1:2:sent:" + kAlice, TransferDirection::sent, kBob, Amount(5), 135)}));
        const auto entries = fresh.forAccount(kAlice);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].isOnChain);
    }
    // Another account, or text that is no address, is still another party.
    runTask(history.recordSubmittedSend(Amount(5), kAlice, withPrefix(kAlice, 0), "0x02"));
    runTask(history.recordSubmittedSend(Amount(5), kAlice, "not an address", "0x03"));
    runTask(history.mergeOnChainEntries(
        {chainEntry("chain:136:1:2:sent:" + kAlice, TransferDirection::sent, kBob, Amount(5), 136)}));
    // Two sends still pending and the chain entry, which found nothing to confirm and was added by
    // itself.
    EXPECT_EQ(history.forAccount(kAlice).size(), 3u);
}

// A history stored while sends were matched by the recipient's text: one send
// to another prefix kept as a pending local entry beside its on-chain entry.
TEST_F(TransferHistoryTest, AStoredSendKeptTwiceUnderTwoPrefixesIsShownOnce) {
    const std::string bob = withPrefix(kBob, 0);
    // Takes the clock's time at the call, so calls and advances together set the scene: sent at 0
    // seconds, included at 5, the two later sends at 10.
    const auto local = [&](const std::string& hash, const std::string& counterparty) {
        TransferHistoryEntry e;
        e.id = "local:sent:" + hash + ":" + kAlice;
        e.accountAddress = kAlice;
        e.counterpartyAddress = counterparty;
        e.amount = nuv::wallet::kNuvUnit();
        e.timestamp = clock.now();
        e.txHash = hash;
        return e;
    };
    const TransferHistoryEntry sent = local("0x01", bob);
    clock.advance(std::chrono::seconds(5));
    const TransferHistoryEntry included =
        chainEntry("chain:135:1:2:sent:" + kAlice, TransferDirection::sent, kBob, nuv::wallet::kNuvUnit(), 135);
    clock.advance(std::chrono::seconds(5));
    // Sent after the inclusion: still pending, whatever prefix it was typed with.
    const TransferHistoryEntry later = local("0x02", bob);
    const TransferHistoryEntry laterSamePrefix = local("0x03", kBob);
    ordered_json stored = ordered_json::array();
    // Stored newest first, the order in which the remaining entries are expected back.
    for (const auto* e : {&laterSamePrefix, &later, &included, &sent}) stored.push_back(e->toJson());
    store.seed("transfer_history_v1", stored.dump());
    runTask(history.load());
    ASSERT_EQ(history.forAccount(kAlice).size(), 4u) << "loading changes nothing";

    QSignalSpy spy(&history, &TransferHistoryStore::changed);
    const int writes = store.writeCount;
    // Even an empty merge compares the entries already held. Here it finds a pending send older
    // than an unused on-chain entry, and so it has something to remove.
    runTask(history.mergeOnChainEntries({}));  // a refresh that found nothing new
    std::vector<std::string> ids;
    for (const auto& e : history.forAccount(kAlice)) ids.push_back(e.id);
    // Only the send from before the inclusion goes. The other two were made 5 seconds after it, so
    // that block cannot hold them, and one of them has the very text of the on-chain recipient.
    EXPECT_EQ(ids, (std::vector<std::string>{laterSamePrefix.id, later.id, included.id}));
    // This empty merge saves and signals because it removed an entry; one that changes nothing
    // does neither.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(store.writeCount, writes + 1);
    EXPECT_EQ(ordered_json::parse(store.values().at("transfer_history_v1")).size(), 3u);

    // The on-chain entry has already stood for one send. Merged again, it must not be matched to
    // one of the later two.
    runTask(history.mergeOnChainEntries({included}));
    runTask(history.mergeOnChainEntries({}));
    EXPECT_EQ(history.forAccount(kAlice).size(), 3u) << "the later sends wait for their own events";
    EXPECT_EQ(store.writeCount, writes + 2) << "only the non-empty merge writes again";
}

// The history as the wallet keeps it across runs: in the encrypted store's
// file, which every restart opens again and loads the history from.
class StoredHistory {
public:
    // Keeps only a reference to the clock, which must therefore outlive this object.
    explicit StoredHistory(nuv::platform::Clock& clock) : clock_(clock) { restart(); }

    void restart() {
        // The history works on the old store, so it has to go before the assignment below destroys
        // that store.
        history_.reset();
        // The key provider stays the same across restarts, so the new store can open the file that
        // the old one encrypted.
        store_ = std::make_unique<nuv::platform::EncryptedFileSecureStore>(dir_.filePath("store.bin"), keys_);
        runTask(store_->open());
        history_ = std::make_unique<TransferHistoryStore>(*store_, clock_);
        runTask(history_->load());
    }
    // What these two operators return ends with the next restart, which replaces the history; go
    // through them again instead of keeping a reference.
    TransferHistoryStore& operator*() { return *history_; }
    TransferHistoryStore* operator->() { return history_.get(); }

private:
    nuv::platform::Clock& clock_;
    // Removes the folder and the store's file when it is destroyed, so each object starts with no
    // history.
    QTemporaryDir dir_;
    nuv::platform::MemoryKeyProvider keys_;
    std::unique_ptr<nuv::platform::EncryptedFileSecureStore> store_;
    // Declared last so that it is destroyed first, before the store, the keys and the folder it
    // depends on.
    std::unique_ptr<TransferHistoryStore> history_;
};

// An account's rows as home lists them, newest first: "Block 10", or
// "Submitted 0x0b" for an action not found on chain yet.
std::vector<std::string> rowsOf(const std::vector<TransferHistoryEntry>& entries) {
    std::vector<std::string> rows;
    for (const auto& e : entries) {
        // Judged by the block number alone, not by the on-chain flag; a row without a block shows
        // its hash.
        rows.push_back(e.blockNumber ? "Block " + std::to_string(*e.blockNumber)
                                     : "Submitted " + e.txHash.value_or(""));
    }
    return rows;
}

// Takes its argument by value, so the caller's list keeps its order.
std::vector<std::string> sorted(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Two genuine sends of 1 NUVT from Alice to Bob, 0x0a and a second later
// 0x0b, each typed with prefix 0 or 42, landing in blocks 10 and 11 (nonce
// order). The scan, which writes prefix 42, finds those landed so far at each
// refresh, newest block first, dated by its own clock.
class EqualSendsTest : public TransferHistoryTest {
protected:
    static constexpr const char* kFirst = "0x0a";
    static constexpr const char* kSecond = "0x0b";
    static constexpr std::int64_t kScanStart = 20;  // the block the scan starts from, dated "now"

    std::vector<TransferHistoryEntry> scanFinding(int landed) {
        std::vector<TransferHistoryEntry> found;
        // Counts down to put the newest block first: with two landed, block 11 and then block 10.
        for (int i = landed - 1; i >= 0; --i) {
            const std::int64_t block = 10 + i;
            TransferHistoryEntry e = chainEntry("chain:" + std::to_string(block) + ":1:2:sent:" + kAlice,
                                                TransferDirection::sent, kBob, nuv::wallet::kNuvUnit(), block);
            // One second for each block: block 10 is dated 10 seconds before now and block 11 is
            // dated 9. The same block gets a later date at each refresh, so only its id shows that
            // it is the same.
            e.timestamp = clock.now() - std::chrono::seconds(kScanStart - block);
            found.push_back(std::move(e));
        }
        return found;
    }

    // The entry that recording a send would leave, but with a time of the caller's choice, for
    // tests that write the stored text themselves.
    TransferHistoryEntry localSend(const char* hash, std::uint16_t prefix, nuv::platform::WallTime at) {
        TransferHistoryEntry e;
        e.id = std::string("local:sent:") + hash + ":" + kAlice;
        e.accountAddress = kAlice;
        e.counterpartyAddress = withPrefix(kBob, prefix);
        e.amount = nuv::wallet::kNuvUnit();
        e.timestamp = at;
        e.txHash = hash;
        return e;
    }

    // The rows of `landed` of the two sends: each landed one in its block,
    // the others still submitted.
    static std::vector<std::string> expectedRows(int landed) {
        const std::vector<std::vector<std::string>> rows = {
            {std::string("Submitted ") + kSecond, std::string("Submitted ") + kFirst},
            {std::string("Submitted ") + kSecond, "Block 10"},
            {"Block 11", "Block 10"},
        };
        // Indexed by the number landed, 0 to 2; anything else throws.
        return rows.at(std::size_t(landed));
    }
};

TEST_F(EqualSendsTest, EachSendIsOneRowWhateverItsPrefixAndHowOftenItWasMerged) {
    struct Case {
        std::uint16_t prefixA, prefixB;
        int landed;
        bool severalRefreshes;  // one before any landed, one after each, the same window once more
        bool readBackEachTime;  // a restart after every refresh (always one at the end)
    };
    // Two prefixes for each send, three counts of landed sends and four modes give 2 x 2 x 3 x 4 =
    // 48 cases.
    std::vector<Case> cases;
    for (const std::uint16_t a : {0, 42}) {
        for (const std::uint16_t b : {0, 42}) {
            for (const int landed : {0, 1, 2}) {
                // The mode packs two flags: its half tells of several refreshes, its remainder of
                // reading back. Mode 2, for instance, means several refreshes without a restart
                // between them.
                for (const int mode : {0, 1, 2, 3}) cases.push_back({a, b, landed, mode / 2 == 1, mode % 2 == 1});
            }
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "prefixes " << c.prefixA << "/" << c.prefixB << ", landed " << c.landed
                                        << (c.severalRefreshes ? ", several refreshes" : ", one refresh")
                                        << (c.readBackEachTime ? ", read back after each" : ""));
        // Hides the fixture's history and has a folder of its own, so no case sees the entries of
        // another.
        StoredHistory history(clock);
        const Amount one = nuv::wallet::kNuvUnit();
        runTask(history->recordSubmittedSend(one, kAlice, withPrefix(kBob, c.prefixA), kFirst));
        clock.advance(std::chrono::seconds(1));
        runTask(history->recordSubmittedSend(one, kAlice, withPrefix(kBob, c.prefixB), kSecond));
        std::vector<int> refreshes;  // how many had landed at each
        // With two landed and several refreshes, this and the next line give 0, 1, 2, 2; with one
        // refresh, just 2.
        for (int k = c.severalRefreshes ? 0 : c.landed; k <= c.landed; ++k) refreshes.push_back(k);
        if (c.severalRefreshes) refreshes.push_back(c.landed);
        for (const int landedSoFar : refreshes) {
            // Makes the later send 15 seconds old at the first refresh. Block 10 is then dated 10
            // seconds ago, after both sends, so either could be in it by time alone.
            clock.advance(std::chrono::seconds(15));
            runTask(history->mergeOnChainEntries(scanFinding(landedSoFar)));
            if (c.readBackEachTime) history.restart();
        }
        history.restart();
        // Compared in order: which send an event confirmed decides the time the row carries, and
        // so its place.
        EXPECT_EQ(rowsOf(history->forAccount(kAlice)), expectedRows(c.landed));
    }
}

// Histories stored while a local send was confirmed only by an on-chain entry
// of the same recipient text: a send typed with prefix 0 stayed beside its
// on-chain entry (dated by the scan), and one typed with 42 was taken by the
// first event found, the newest. The next refreshes, whether their scan finds
// these events again or nothing (the window has passed), leave one row per
// send. In these rows "10" is block 10 dated by the scan, "10@b" block 10
// carrying the time of the local send 0x0b that it confirmed.
TEST_F(EqualSendsTest, AHistoryStoredByRecipientTextEndsWithOneRowPerSend) {
    // In the stored lists "a" is the local send 0x0a and "b" is 0x0b, each still pending.
    const struct {
        std::uint16_t prefixA, prefixB;
        int landed;
        std::vector<std::string> stored;
    } cases[] = {
        {0, 0, 1, {"a", "b", "10"}},
        {0, 0, 2, {"a", "b", "10", "11"}},
        {42, 0, 2, {"b", "10", "11@a"}},  // found in one refresh
        {42, 0, 2, {"b", "10@a", "11"}},  // found in two
        {0, 42, 2, {"a", "10", "11@b"}},  // in one
        {0, 42, 2, {"a", "10@b", "11"}},  // in two: the first event took the later send
    };
    const nuv::platform::WallTime sentAt = clock.now();
    for (const auto& c : cases) {
        for (const bool scanFindsThemAgain : {false, true}) {
            SCOPED_TRACE(testing::Message() << "prefixes " << c.prefixA << "/" << c.prefixB << ", stored "
                                            << testing::PrintToString(c.stored)
                                            << (scanFindsThemAgain ? ", found again" : ", found no more"));
            // Sets every case back to the same start. Block 10 is then dated 10 seconds after the
            // first send and block 11 is dated 11, both later than either send.
            clock.set(sentAt + std::chrono::seconds(20));
            const std::vector<TransferHistoryEntry> found = scanFinding(c.landed);
            const TransferHistoryEntry first = localSend(kFirst, c.prefixA, sentAt);
            const TransferHistoryEntry second = localSend(kSecond, c.prefixB, sentAt + std::chrono::seconds(1));
            ordered_json stored = ordered_json::array();
            // Take "b", "10", "11@a": event 11 carries the time of the first send, which leaves
            // event 10 for the second, so "b" has to go and two rows remain.
            for (const std::string& item : c.stored) {
                if (item == "a" || item == "b") {
                    stored.push_back((item == "a" ? first : second).toJson());
                    continue;
                }
                // The scan lists the newest block first, so block 11 is at 0 and block 10 is last:
                // at 1 when two landed, at 0 when one did.
                TransferHistoryEntry e = found.at(item.substr(0, 2) == "11" ? 0 : std::size_t(c.landed - 1));
                // A mark such as "@a" makes the item longer than its two digits; the entry then
                // takes the time of that local send in place of the scan's date.
                if (item.size() > 2) e.timestamp = (item.back() == 'a' ? first : second).timestamp;
                stored.push_back(e.toJson());
            }
            store.seed("transfer_history_v1", stored.dump());
            // The second round shows that the result is stable: once there is one row for each
            // send, another refresh takes nothing more away.
            for (int refresh = 0; refresh < 2; ++refresh) {
                clock.advance(std::chrono::seconds(15));
                // Loading before the merge replaces what an earlier case left in memory; loading
                // after it makes the check read what was really written.
                runTask(history.load());
                runTask(history.mergeOnChainEntries(scanFindsThemAgain ? found : std::vector<TransferHistoryEntry>{}));
                runTask(history.load());
                // Sorted on both sides, as only the set of rows is checked here and not their
                // order.
                EXPECT_EQ(sorted(rowsOf(history.forAccount(kAlice))), sorted(expectedRows(c.landed)))
                    << "refresh " << refresh;
            }
        }
    }
}

// A transfer of the same amount received from the recipient, or sent to the
// sender, is another action: it confirms no local entry of the other
// direction, whatever prefix that entry's counterparty was typed with.
TEST_F(TransferHistoryTest, ATransferTheOtherWayConfirmsNoLocalEntry) {
    for (const auto direction : {TransferDirection::sent, TransferDirection::received}) {
        for (const std::uint16_t prefix : {0, 42}) {
            SCOPED_TRACE(testing::Message() << toName(direction) << ", prefix " << prefix);
            // Begins empty and overwrites the stored text with its first save, so the loads below
            // read only this round's entries.
            TransferHistoryStore fresh(store, clock);
            if (direction == TransferDirection::sent) {
                runTask(fresh.recordSubmittedSend(Amount(5), kAlice, withPrefix(kBob, prefix), "0x01"));
            } else {
                runTask(fresh.recordSubmittedReceive(kAlice, Amount(5), withPrefix(kBob, prefix), "0x01"));
            }
            const auto other =
                direction == TransferDirection::sent ? TransferDirection::received : TransferDirection::sent;
            clock.advance(std::chrono::seconds(10));
            // Same account, counterparty and amount as the local entry; only the direction is
            // different.
            const TransferHistoryEntry otherWay =
                chainEntry(std::string("chain:30:1:2:") + toName(other) + ":" + kAlice, other, kBob, Amount(5), 30);
            for (int refresh = 0; refresh < 2; ++refresh) {
                runTask(fresh.mergeOnChainEntries({otherWay}));
                runTask(fresh.load());
                // Block 30 comes first because it is dated 10 seconds after the submission, whose
                // own time is unchanged.
                EXPECT_EQ(rowsOf(fresh.forAccount(kAlice)), (std::vector<std::string>{"Block 30", "Submitted 0x01"}));
            }
            // Its own event still confirms it.
            const TransferHistoryEntry own =
                chainEntry(std::string("chain:31:1:2:") + toName(direction) + ":" + kAlice, direction, kBob, Amount(5), 31);
            // Both events come in one merge, and the right one has to be picked by direction.
            runTask(fresh.mergeOnChainEntries({own, otherWay}));
            EXPECT_EQ(sorted(rowsOf(fresh.forAccount(kAlice))), (std::vector<std::string>{"Block 30", "Block 31"}));
        }
    }
}

TEST_F(TransferHistoryTest, KeepsTheSixtyNewestPerAccount) {
    // One send more than is kept. The counter is both amount and hash, running from 0x0 to 0x60,
    // and the one-millisecond steps give each send its own time, so it is clear that 0x0 is the
    // oldest.
    for (int i = 0; i < 61; ++i) {
        runTask(history.recordSubmittedSend(i, kAlice, kBob, "0x" + std::to_string(i)));
        clock.advance(std::chrono::milliseconds(1));
    }
    const auto entries = history.forAccount(kAlice);
    ASSERT_EQ(entries.size(), 60u);
    EXPECT_EQ(entries.front().txHash, "0x60");
    EXPECT_EQ(entries.back().txHash, "0x1") << "the oldest entry is dropped";
}

TEST_F(TransferHistoryTest, LoadsLenientlyAndSkipsUnusableElements) {
    // Bad fields and bad elements are treated differently: an unusable field falls back to a
    // default, while an element without an id or an account, or one that is no object, is left
    // out.
    store.seed("transfer_history_v1", R"([
        {"id":"a","accountAddress":"X","amount":"12","direction":"RECEIVED","kind":"bogus","timestamp":"2025-01-01T00:00:00.000"},
        {"id":"a","accountAddress":"X","amount":"13","direction":"received","timestamp":"2025-01-01T00:00:00.000","blockNumber":5,"isOnChain":true},
        {"id":"b","accountAddress":"X","amount":"1.5"},
        {"id":"","accountAddress":"X"},
        {"id":"c","accountAddress":""},
        7, "text", null
    ])");
    QSignalSpy spy(&history, &TransferHistoryStore::changed);
    runTask(history.load());
    EXPECT_EQ(spy.count(), 1);
    const auto entries = history.forAccount("X");
    // Of the eight elements, the two with id "a" become one, "b" stays and the other five are left
    // out.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, "a");
    EXPECT_EQ(entries[0].amount, 13) << "the later element of one id wins";
    EXPECT_EQ(entries[0].direction, TransferDirection::received);
    EXPECT_EQ(entries[0].blockNumber, 5);
    EXPECT_EQ(entries[1].id, "b");
    EXPECT_EQ(entries[1].amount, 0) << "a non-integer amount reads as 0";
    EXPECT_EQ(entries[1].timestamp, nuv::platform::WallTime{}) << "a missing time reads as the epoch";
    EXPECT_EQ(entries[1].kind, TransferHistoryKind::transfer);
}

TEST_F(TransferHistoryTest, NonArrayLoadsEmptyButInvalidJsonIsReportedAndKept) {
    store.seed("transfer_history_v1", R"({"not":"a list"})");
    // Sound JSON of the wrong type is taken as an empty history, without an exception; text that
    // cannot be parsed makes the load throw.
    runTask(history.load());
    EXPECT_TRUE(history.forAccount("X").empty());

    // Text that cannot be read, nested too deeply among them, is told in
    // the history's words and kept as it is.
    const std::string cannotRead = "The stored activity history (transfer_history_v1) cannot be read: ";
    // A sound entry stands in both of the deep texts, before or after the deep part, and the whole
    // load fails all the same.
    const std::string entry = R"({"id":"a","accountAddress":"X","amount":"12"})";
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"[{broken", cannotRead + "the JSON text is malformed at line 1, column 3."},
        {"[" + nuv::test::withDeepMemberFirst(entry) + "]", cannotRead + "the JSON text nests deeper than 512 levels."},
        {"[" + entry + "," + nuv::test::nestedArrays() + "]", cannotRead + "the JSON text nests deeper than 512 levels."},
    };
    // In "[{broken" the first character that cannot stand there is the "b", the third one, hence
    // column 3.
    for (const auto& [bad, message] : unreadable) {
        store.seed("transfer_history_v1", bad);
        EXPECT_EQ(nuv::test::failureText<nuv::FormatError>(history.load()), message) << bad.substr(0, 64);
        // A failed load must not write: the unreadable text may be the only copy of the user's
        // history.
        EXPECT_EQ(store.values().at("transfer_history_v1"), bad);
    }
}

TEST_F(TransferHistoryTest, AStoredHistoryOfManyAddressesLoadsInTimeProportionalToItsSize) {
    // 400,000 entries, each of an address of its own (17 MB): each address's
    // list is found at once, not by a look through all the others.
    constexpr int kAddresses = 400'000;
    // Searching all earlier addresses for each entry would take about 80 billion comparisons, half
    // of 400,000 squared.
    std::string stored = "[";
    for (int i = 0; i < kAddresses; ++i) {
        // The amount is a plain JSON number here, while the history itself writes a string;
        // loading takes both.
        stored += R"({"id":"e","accountAddress":"A)" + std::to_string(i) + R"(","amount":)" + std::to_string(i) + "},";
    }
    // A second entry for the first address, after all the others: it has to join a list begun
    // 400,000 elements earlier.
    stored += R"({"id":"again","accountAddress":"A0","amount":7}])";
    store.seed("transfer_history_v1", stored);
    runTask(history.load());
    const auto first = history.forAccount("A0");
    // Neither entry has a time, so both read as the epoch; entries of equal time keep their stored
    // order.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].id, "e");
    EXPECT_EQ(first[1].amount, 7);
    const auto last = history.forAccount("A" + std::to_string(kAddresses - 1));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].amount, kAddresses - 1);
    EXPECT_TRUE(history.forAccount("A" + std::to_string(kAddresses)).empty());
}

TEST_F(TransferHistoryTest, FailedWriteKeepsMemoryAndDoesNotNotify) {
    QSignalSpy spy(&history, &TransferHistoryStore::changed);
    // Fails the next write only, so the second record below can succeed.
    store.failWrites = 1;
    // The caller is told of the failed save by an exception, but the entry is already in memory
    // and is not taken back.
    EXPECT_THROW(runTask(history.recordSubmittedSend(1, kAlice, kBob, "0x01")), nuv::StateError);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(history.forAccount(kAlice).size(), 1u);
    EXPECT_FALSE(store.values().contains("transfer_history_v1"));
    runTask(history.recordSubmittedSend(1, kAlice, kBob, "0x02"));
    // Each save writes the whole list, not just the new entry, which is how 0x01 gets stored along
    // with 0x02.
    EXPECT_EQ(ordered_json::parse(store.values().at("transfer_history_v1")).size(), 2u)
        << "the next successful save writes the kept change";
}

TEST(IsoTimeTest, FormatsAndParsesLocalAndUtcTexts) {
    // A text without a zone is read as local time, so the zone has to be known for the check of
    // such a text below.
    qputenv("TZ", "UTC");
    using nuv::platform::WallTime;
    const WallTime t(std::chrono::microseconds(1'740'837'909'123'000));
    // Three decimals are written when the microseconds beyond the milliseconds are zero, otherwise
    // six.
    EXPECT_EQ(nuv::platform::formatUtcIso(t), "2025-03-01T14:05:09.123Z");
    EXPECT_EQ(nuv::platform::formatUtcIso(t + std::chrono::microseconds(456)), "2025-03-01T14:05:09.123456Z");
    EXPECT_EQ(nuv::platform::parseIsoTime("2025-03-01T14:05:09.123Z"), t);
    // 16:05 at two hours ahead of UTC is 14:05 UTC, the same instant as above.
    EXPECT_EQ(nuv::platform::parseIsoTime("2025-03-01T16:05:09.123+02:00"), t);
    EXPECT_EQ(nuv::platform::parseIsoTime("2025-03-01T14:05:09.123456"), t + std::chrono::microseconds(456));
    // One microsecond before the epoch belongs to the previous day. Rounding toward zero instead
    // of down would give 1970-01-01 and a negative fraction.
    EXPECT_EQ(nuv::platform::parseIsoTime("1969-12-31T23:59:59.999999Z"), WallTime(std::chrono::microseconds(-1)));
    EXPECT_EQ(nuv::platform::formatUtcIso(WallTime(std::chrono::microseconds(-1))), "1969-12-31T23:59:59.999999Z");
    // A month 13 and a 30 February are refused, not carried over into the next month, and text
    // after a complete time spoils the whole.
    for (const char* bad : {"", "2025-13-01", "2025-02-30T00:00", "yesterday", "2025-03-01T14:05:09.123Zjunk"}) {
        EXPECT_FALSE(nuv::platform::parseIsoTime(bad)) << bad;
    }
}

// The stored formats' times: written only within the years 0000 to 9999 (the
// four-digit year every ISO-8601 reader takes back), read back only in the one
// form written.
TEST(IsoTimeTest, StoredUtcTextsAreWrittenAndReadInOneForm) {
    using nuv::platform::WallTime;
    using std::chrono::microseconds;
    const WallTime first(microseconds(-62'167'219'200'000'000));  // 0000-01-01T00:00:00Z
    const WallTime last(microseconds(253'402'300'799'999'999));   // 9999-12-31T23:59:59.999999Z
    // Each pair is checked both ways. The last has zero milliseconds but 456 microseconds and so
    // needs all six decimals; 29 February 2000 exists because 2000 is divisible by 400.
    const std::pair<WallTime, const char*> written[] = {
        {first, "0000-01-01T00:00:00.000Z"},
        {last, "9999-12-31T23:59:59.999999Z"},
        {WallTime(microseconds(-1)), "1969-12-31T23:59:59.999999Z"},
        {WallTime(microseconds(951'782'400'000'000)), "2000-02-29T00:00:00.000Z"},
        {WallTime(microseconds(1'740'837'909'123'000)), "2025-03-01T14:05:09.123Z"},
        {WallTime(microseconds(1'740'837'909'000'456)), "2025-03-01T14:05:09.000456Z"},
    };
    for (const auto& [time, text] : written) {
        EXPECT_EQ(nuv::platform::formatUtcIso(time), text);
        EXPECT_EQ(nuv::platform::parseUtcIsoAsWritten(text), time) << text;
    }
    // One microsecond past either end is already refused. The third time lies in the year 275760;
    // as microseconds it is 8.64 x 10^18, which still fits in 64 bits.
    for (const WallTime outside : {first - microseconds(1), last + microseconds(1),
                                   WallTime(std::chrono::milliseconds(8'640'000'000'000'000))}) {
        try {
            nuv::platform::formatUtcIso(outside);
            // Prints the raw count, as this time has no text form.
            ADD_FAILURE() << "wrote " << outside.time_since_epoch().count();
        } catch (const nuv::RangeError& e) {
            // A search that may only match at position 0 tests how the message begins; what
            // follows is left open.
            EXPECT_EQ(e.printed().rfind("RangeError (time): Only times within the years 0000 to 9999 can be written", 0),
                      0u)
                << e.printed();
        }
    }
    // Many of these name a real instant that a lenient reader would accept, but not in the form
    // the writer gives it. "09.123000Z", for example, would be written "09.123Z", so a time has
    // just one accepted text. Others name no real time, such as 29 February 2025 or hour 24.
    for (const char* text :
         {"2025-03-01Z", "2025-03-01", "2025-03-01 14:05:09.123Z", "2025-03-01T14:05Z", "2025-03-01T14:05:09Z",
          "2025-03-01T14:05:09,123Z", "2025-03-01T14:05:09.12Z", "2025-03-01T14:05:09.1234Z", "2025-03-01T14:05:09.123000Z",
          "2025-03-01T140509.123Z", "20250301T14:05:09.123Z", "2025-03-01T14:05:09.123z", "2025-03-01T14:05:09.123+00:00",
          "2025-03-01T14:05:09.123", "+2025-03-01T14:05:09.123Z", "275760-09-13T00:00:00.000Z", "2025-02-29T00:00:00.000Z",
          "2025-03-01T24:00:00.000Z", "2025-03-01T23:59:60.000Z", " 2025-03-01T14:05:09.123Z", "2025-03-01T14:05:09.123Z ",
          "2025-03-01T14:05:09.-12Z", ""}) {
        EXPECT_FALSE(nuv::platform::parseUtcIsoAsWritten(text)) << text;
    }
}

}  // namespace

}  // namespace transfer_history_test
