// The wallet's services against the local test node: an imported development
// account reads its balance, estimates a fee, sends a transfer that the node's
// own sr25519 and codec accept, records it, and the on-chain scan finds it.

#include "nuv/nuv.h"
#include "platform/crypto/keyring.h"
#include "platform/crypto/ss58.h"
#include "platform/secure_store.h"
#include "rpc/rpc_errors.h"
#include "support/devnode_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "wallet/account_manager.h"
#include "wallet/account_signer.h"
#include "wallet/activity_scan.h"
#include "wallet/node_connection.h"
#include "wallet/transfer_history.h"
#include "wallet/tx_service.h"

#include <gtest/gtest.h>

namespace wallet_services_e2e_test {

namespace {

using nuv::test::runTask;
using nuv::wallet::Amount;

// Both addAccount and keyOf turn this phrase into the key pair whose address is kDevAddress, and
// the first test checks that match, so the two constants have to change together.
const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const std::string kUser2 = "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW";
const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

// Derives the key straight from the phrase, with no account record or store involved, for tests
// that exercise sending rather than key storage. Each call builds a fresh key, because a send
// takes it over.
nuv::wallet::SigningKey keyOf(const std::string& phrase) {
    return nuv::wallet::SigningKey(nuv::crypto::keyPairFromPhrase(phrase));
}

// GoogleTest builds a new fixture for each test, so a test starts with its own node object,
// connection and empty store. The first test depends on this: it expects the starting balance
// untouched and the first nonce to be 0.
class WalletServicesE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Captured by value below, so the connection factory does not depend on this local after
        // SetUp returns.
        const QString ca = node.caFile();
        provider = std::make_unique<nuv::wallet::NuvWalletProvider>(
            node.url().toString().toStdString(), [ca](const QUrl& url) {
                auto client = std::make_unique<nuv::rpc::JsonRpcClient>(url, nuv::platform::SystemClock::instance(),
                                                                   nuv::rpc::JsonRpcClientOptions{ca});
                client->open();
                return std::unique_ptr<nuv::rpc::RpcClient>(std::move(client));
            });
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the
        // provider's connection and api without checking them again.
        ASSERT_TRUE(runTask(provider->ensureConnected())) << provider->lastError().value_or("");
    }

    // Asks the node's account storage by raw account id instead of going through the wallet
    // services under test, which makes it an independent check on what they report. The result is
    // in the smallest unit, not in whole NUVT.
    Amount freeBalance(const std::string& address) {
        const auto decoded = nuv::crypto::ss58Decode(address);
        const auto info = runTask(provider->api()->queries.system.account(
            nuv::Bytes(decoded.accountId.begin(), decoded.accountId.end())));
        return info.data.free;
    }

    // Declared before the provider so that it is destroyed after it: the connection is torn down
    // while the node object still exists.
    nuv::test::Devnode node;
    std::unique_ptr<nuv::wallet::NuvWalletProvider> provider;
    nuv::platform::MemorySecureStore store;
    nuv::test::FakeClock clock;
};

TEST_F(WalletServicesE2eTest, ImportSendRecordAndFindTheTransferOnChain) {
    nuv::wallet::AccountManager accounts(store, clock);
    const auto account = runTask(accounts.addAccount(kDevPhrase, "Dev"));
    EXPECT_EQ(account.address, "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV");
    const Amount before = freeBalance(account.address);
    const Amount toBefore = freeBalance(kUser2);
    // Written as a string because the number is too large for a 64-bit integer literal.
    EXPECT_EQ(before, Amount("1000000000000000000000000"));

    const Amount one = nuv::wallet::kNuvUnit();
    nuv::wallet::TxService service(provider->provider(), provider->api());
    nuv::wallet::AccountSigner signer(accounts, store);
    // A lambda rather than one variable, since each key is moved into sendTransfer and the second
    // transfer below needs another.
    const auto key = [&] { return std::move(*runTask(signer.signingKeyFor(account)).key); };
    // Estimated before sending, so that the balance check after the transfer can compare it with
    // the fee really charged.
    const auto fee = runTask(service.estimateFee(one, account.address, kUser2));
    ASSERT_TRUE(fee.has_value());
    EXPECT_GT(*fee, 0);

    const std::string hash = runTask(service.sendTransfer(one, key(), kUser2));
    // "0x" and 64 hex digits, two for each of the 32 bytes of the hash.
    EXPECT_EQ(hash.size(), 66u);
    EXPECT_EQ(hash.substr(0, 2), "0x");

    // The node verified the signature and included the transfer.
    const auto submitted = nuv::test::Devnode::control(*provider->provider(), "dev_submitted");
    ASSERT_TRUE(submitted.is_array());
    const auto& last = submitted.back();
    EXPECT_EQ(last["hash"], hash);
    EXPECT_EQ(last["verdict"], "included");
    EXPECT_EQ(last["nonce"], 0);
    // The recipient gets the whole amount and the sender bears the fee on top. With an estimate f,
    // the sender's balance must drop by exactly one NUVT plus f.
    EXPECT_EQ(freeBalance(kUser2), toBefore + one);
    EXPECT_EQ(freeBalance(account.address), before - one - *fee) << "the estimate is the fee charged";

    nuv::wallet::TransferHistoryStore history(store, clock);
    runTask(history.recordSubmittedSend(one, account.address, kUser2, hash));
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(history.forAccount(account.address).size(), 1u);
    EXPECT_FALSE(history.forAccount(account.address)[0].isOnChain);

    // The scan starts below the best block: one more block brings it in.
    nuv::test::Devnode::control(*provider->provider(), "dev_produceBlocks", {{"count", 1}});
    nuv::wallet::TransferHistoryService scan(provider->api(), clock);
    const auto found = runTask(scan.fetchRecentAccountTransfers(account.address));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].counterpartyAddress, kUser2);
    EXPECT_EQ(found[0].amount, one);
    EXPECT_EQ(found[0].direction, nuv::wallet::TransferDirection::sent);
    // Merging has to recognise the recorded send and the scanned transfer as the same one. If it
    // did not, the account would hold two entries for a single payment.
    runTask(history.mergeOnChainEntries(found));
    const auto entries = history.forAccount(account.address);
    ASSERT_EQ(entries.size(), 1u) << "the chain entry replaced the local one";
    EXPECT_TRUE(entries[0].isOnChain);
    EXPECT_EQ(entries[0].id.substr(0, 6), "chain:");

    // A second transfer gets the next nonce.
    runTask(service.sendTransfer(one, key(), kUser2));
    EXPECT_EQ(nuv::test::Devnode::control(*provider->provider(), "dev_submitted").back()["nonce"], 1);
}

TEST_F(WalletServicesE2eTest, ATransferTheChainRefusesMarksItsLocalEntryFailed) {
    // More than the balance, sent past the screen's check: the node charges
    // the fee and the dispatch fails.
    nuv::wallet::TxService service(provider->provider(), provider->api());
    // Five times the starting balance. The fee alone is still affordable, so the submission is
    // accepted and returns a hash, and the failure shows up only in the block.
    const Amount tooMuch = Amount("5000000000000000000000000");
    const std::string hash = runTask(service.sendTransfer(tooMuch, keyOf(kDevPhrase), kUser2));
    nuv::wallet::TransferHistoryStore history(store, clock);
    runTask(history.recordSubmittedSend(tooMuch, kDevAddress, kUser2, hash));
    nuv::test::Devnode::control(*provider->provider(), "dev_produceBlocks", {{"count", 1}});

    nuv::wallet::TransferHistoryService scan(provider->api(), clock);
    const auto found = runTask(scan.fetchRecentAccountTransfers(kDevAddress));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].failed);
    EXPECT_EQ(found[0].txHash, hash) << "the failed extrinsic is named by the hash its submission returned";
    runTask(history.mergeOnChainEntries(found));
    const auto entries = history.forAccount(kDevAddress);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].failed) << "no longer claims to be submitted";
    // Unlike a successful transfer, which is replaced by its chain entry, a failed one keeps its
    // local entry and has it marked.
    EXPECT_FALSE(entries[0].isOnChain);
}

// Each kind of failure must surface differently: FormatError for a bad address, RpcError for a
// refusal, StateError for an unknown outcome. The silent node comes last because that behaviour is
// not cleared and would affect later submissions.
TEST_F(WalletServicesE2eTest, RefusalsAndSilenceAreReportedNotHidden) {
    nuv::wallet::TxService service(provider->provider(), provider->api());
    // A recipient with a broken checksum: the send fails, the estimate is none.
    std::string bad = kUser2;
    // Changes the last character whatever it is: kUser2 ends in W, so it becomes X. Both letters
    // belong to the Base58 alphabet, so the checksum is what fails, not the decoding of a
    // character.
    bad.back() = bad.back() == 'W' ? 'X' : 'W';
    EXPECT_THROW(runTask(service.sendTransfer(1, keyOf(kDevPhrase), bad)), nuv::FormatError);
    EXPECT_FALSE(runTask(service.estimateFee(1, kDevAddress, bad)));

    // An account that cannot pay the fee: the node refuses; the error carries its text.
    try {
        runTask(service.sendTransfer(
            1, keyOf("shop phrase cook liquid eight december game category asset tribe armor fragile"), kUser2));
        // Without this the test would pass when nothing is thrown. It is non-fatal, so the
        // remaining case still runs.
        ADD_FAILURE() << "expected a refusal";
    } catch (const nuv::rpc::RpcError& e) {
        EXPECT_EQ(e.code(), 1010);
        EXPECT_NE(std::string(e.what()).find("Invalid Transaction"), std::string::npos) << e.what();
    }

    // A node that never answers the submission: "may have been submitted".
    nuv::test::Devnode::control(*provider->provider(), "dev_setMethodBehaviour",
                                {{"method", "author_submitExtrinsic"}, {"never", true}});
    try {
        // The longer limit lets the service's own time-out end the wait, so that its message can
        // be checked.
        runTask(service.sendTransfer(1, keyOf(kDevPhrase), kUser2), std::chrono::seconds(40));
        ADD_FAILURE() << "expected a time-out";
    } catch (const nuv::StateError& e) {
        EXPECT_NE(std::string(e.what()).find("may have been submitted"), std::string::npos) << e.what();
    }
}

TEST_F(WalletServicesE2eTest, PartialFeeIsReadInEveryFormTheNodeUses) {
    nuv::wallet::TxService service(provider->provider(), provider->api());
    // Holds the fee from the first format, decimal; the hex and number readings must equal it. No
    // transfer is sent between the estimates, so the format is the one thing the test changes.
    std::optional<Amount> first;
    for (const char* format : {"decimal", "hex", "number"}) {
        nuv::test::Devnode::control(*provider->provider(), "dev_setFeeFormat", {{"format", format}});
        const auto fee = runTask(service.estimateFee(nuv::wallet::kNuvUnit(), kDevAddress, kUser2));
        ASSERT_TRUE(fee) << format;
        if (!first) first = fee;
        EXPECT_EQ(*fee, *first) << format;
    }
    // With no fee in the answer the estimate must be empty, not zero, which would read as a free
    // transfer.
    nuv::test::Devnode::control(*provider->provider(), "dev_setFeeFormat", {{"format", "absent"}});
    EXPECT_FALSE(runTask(service.estimateFee(nuv::wallet::kNuvUnit(), kDevAddress, kUser2)));
}

}  // namespace

}  // namespace wallet_services_e2e_test
