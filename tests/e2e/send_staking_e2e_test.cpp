// The send and staking screens against the local test node: a transfer
// between two local accounts that the node verifies and includes, recorded on
// both sides (also with the recipient written with another network prefix)
// and found again by the activity scan; bond and nominate on
// consecutive nonces, bond extra, unbond; the status card as the chain has it.

#include "nuv/nuv.h"
#include "platform/crypto/ss58.h"
#include "support/devnode_fixture.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/screens/send_flow.h"
#include "ui/screens/staking_screen.h"
#include "support/wallet_test_support.h"
#include "wallet/activity_scan.h"

#include <gtest/gtest.h>

namespace send_staking_e2e_test {

namespace {

using namespace std::chrono_literals;
using nuv::rpc::Json;
using nuv::test::Devnode;
using nuv::test::kDevAddress;
using nuv::test::kDevPhrase;
using nuv::test::kUser2Address;
using nuv::test::kUser2Phrase;
using nuv::test::runTask;
using nuv::wallet::Amount;
using nuv::wallet::TransferDirection;

const Amount kUnit = nuv::wallet::kNuvUnit();
const std::string kUser3Phrase = "twelve mail actor couch manage return warfare ship age stadium old mango";

nuv::Bytes idOf(const std::string& address) {
    const auto decoded = nuv::crypto::ss58Decode(address);
    return nuv::Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

class SendStakingE2e : public ::testing::Test {
protected:
    SendStakingE2e() {
        const QString ca = node.caFile();
        const std::string endpoint = node.url().toString().toStdString();
        wallet.connectionFactory = [ca, endpoint] {
            return std::make_unique<nuv::wallet::NuvWalletProvider>(endpoint, [ca](const QUrl& url) {
                auto client = std::make_unique<nuv::rpc::JsonRpcClient>(url, nuv::platform::SystemClock::instance(),
                                                                       nuv::rpc::JsonRpcClientOptions{ca});
                client->open();
                return std::unique_ptr<nuv::rpc::RpcClient>(std::move(client));
            });
        };
        control = node.connect();
    }

    std::string importAccount(const std::string& phrase, const std::string& name) {
        const auto account = runTask(wallet.accounts.addAccount(phrase, name));
        ui.messenger.messages.clear();
        return account.id;
    }

    Json submissions() { return Devnode::control(*control, "dev_submitted"); }

    template <typename Predicate>
    void waitFor(Predicate done) {
        ASSERT_TRUE(nuv::test::waitUntil(done, 60s));
    }

    nuv::test::DrainPostedEvents drain;
    Devnode node;
    std::unique_ptr<nuv::rpc::JsonRpcClient> control;
    nuv::test::WalletContext wallet;
    nuv::test::UiHarness ui;
};

TEST_F(SendStakingE2e, SendBetweenTwoLocalAccountsIsIncludedRecordedAndFoundOnChain) {
    importAccount(kUser2Phrase, "User 2");
    runTask(wallet.accounts.setActive(importAccount(kDevPhrase, "Dev")));

    ui.show(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
    auto owned = std::make_unique<nuv::ui::SendScreen>(wallet.context);
    nuv::ui::SendScreen* send = owned.get();
    auto result = std::make_shared<nuv::test::ScreenResult>();
    nuv::test::captureResult(ui.navigator.push(std::move(owned)), result);
    send->setRecipientText(QString::fromStdString(kUser2Address));
    send->setAmount("1");

    runTask(send->runEstimateFee());
    EXPECT_EQ(send->estimatedFeeText(), "Estimated Fee: 0.01149 NUVT") << "the node's price of a 149-byte transfer";

    runTask(send->runSend());
    const Json last = submissions().back();
    const std::string hash = last["hash"].get<std::string>();
    EXPECT_EQ(ui.messenger.messages, QStringList{QString::fromStdString("Transaction submitted: " + hash)});
    EXPECT_EQ(last["verdict"], "included") << last.dump();
    EXPECT_EQ(last["dispatch"]["ok"], true) << last.dump();
    EXPECT_EQ(last["call"], "transferAllowDeath") << last.dump();
    waitFor([&] { return result->done; });
    EXPECT_EQ(result->value, QVariant(true));

    const auto sent = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].direction, TransferDirection::sent);
    EXPECT_EQ(sent[0].txHash, hash);
    const auto received = wallet.history.forAccount(kUser2Address);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].direction, TransferDirection::received);
    EXPECT_EQ(received[0].txHash, hash);

    // One more block and the scan reads the transfer's block: the chain entry replaces the local one.
    Devnode::control(*control, "dev_produceBlocks", {{"count", 1}});
    nuv::wallet::TransferHistoryService scan(wallet.context.connection().api(), wallet.clock);
    const auto found = runTask(scan.fetchRecentAccountTransfers(kDevAddress));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].counterpartyAddress, kUser2Address);
    EXPECT_EQ(found[0].amount, kUnit);
    runTask(wallet.history.mergeOnChainEntries(found));
    const auto merged = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_TRUE(merged[0].isOnChain);

    // The same recipient written with prefix 0: the node pays the same
    // account, the wallet still knows it as User 2.
    const std::string user2AtPrefix0 = nuv::crypto::ss58Encode(idOf(kUser2Address), 0);
    auto again = std::make_unique<nuv::ui::SendScreen>(wallet.context);
    send = again.get();
    result = std::make_shared<nuv::test::ScreenResult>();
    nuv::test::captureResult(ui.navigator.push(std::move(again)), result);
    send->setRecipientText(QString::fromStdString(user2AtPrefix0));
    send->setAmount("2");
    ui.messenger.messages.clear();
    wallet.clock.advance(1s);  // recorded after the first send
    runTask(send->runSend());
    const Json second = submissions().back();
    const std::string secondHash = second["hash"].get<std::string>();
    ASSERT_NE(secondHash, hash);
    EXPECT_EQ(second["verdict"], "included") << second.dump();
    EXPECT_EQ(second["dispatch"]["ok"], true) << second.dump();
    waitFor([&] { return result->done; });
    const auto receivedAgain = wallet.history.forAccount(kUser2Address);
    ASSERT_EQ(receivedAgain.size(), 2u);
    EXPECT_EQ(receivedAgain[0].direction, TransferDirection::received);
    EXPECT_EQ(receivedAgain[0].txHash, secondHash);
    EXPECT_EQ(receivedAgain[0].counterpartyAddress, kDevAddress);
    EXPECT_TRUE(wallet.history.forAccount(user2AtPrefix0).empty());

    // The scan writes the counterparty with prefix 42; the local send still goes.
    Devnode::control(*control, "dev_produceBlocks", {{"count", 1}});
    runTask(wallet.history.mergeOnChainEntries(runTask(scan.fetchRecentAccountTransfers(kDevAddress))));
    const auto mergedAgain = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(mergedAgain.size(), 2u);
    EXPECT_TRUE(mergedAgain[0].isOnChain);
    EXPECT_TRUE(mergedAgain[1].isOnChain);
    EXPECT_EQ(mergedAgain[0].amount, 2 * kUnit);
}

TEST_F(SendStakingE2e, BondAndNominateThenBondExtraThenUnbond) {
    importAccount(kDevPhrase, "Dev");
    auto* staking = ui.show(std::make_unique<nuv::ui::StakingScreen>(wallet.context));
    ui.frames.frame();
    waitFor([&] { return staking->validators().size() == 3 && !staking->statusLoading(); });
    EXPECT_EQ(staking->shownBonded().value(), Amount(0)) << "not bonded yet";
    const QString validator = staking->validators()[1];
    staking->selectValidator(1);

    const auto reloaded = [&] {
        wallet.clock.advance(6s);
        nuv::test::spinFor(10ms);
        waitFor([&] { return !staking->statusLoading(); });
    };

    staking->setAmount("100");
    const std::size_t before = submissions().size();
    runTask(staking->runBondAndNominate());
    Json all = submissions();
    ASSERT_EQ(all.size(), before + 2) << all.dump();
    const Json& bond = all[before];
    const Json& nominate = all[before + 1];
    EXPECT_EQ(bond["call"], "bond");
    EXPECT_EQ(nominate["call"], "nominate");
    EXPECT_EQ(bond["verdict"], "included") << bond.dump();
    EXPECT_EQ(nominate["verdict"], "included") << nominate.dump();
    EXPECT_EQ(bond["dispatch"]["ok"], true) << bond.dump();
    EXPECT_EQ(nominate["dispatch"]["ok"], true) << nominate.dump();
    EXPECT_EQ(nominate["nonce"].get<int>(), bond["nonce"].get<int>() + 1);
    EXPECT_EQ(ui.messenger.messages,
              QStringList({QString::fromStdString("Bond submitted: " + bond["hash"].get<std::string>()),
                           QString::fromStdString("Nominate submitted: " + nominate["hash"].get<std::string>())}));
    reloaded();
    EXPECT_EQ(staking->shownBonded().value(), 100 * kUnit);
    EXPECT_EQ(staking->nominations(), QStringList{validator}) << "read from the chain";

    staking->setAmount("50");
    ui.messenger.messages.clear();
    runTask(staking->runBondAndNominate());
    all = submissions();
    EXPECT_EQ(all[all.size() - 2]["call"], "bondExtra");
    EXPECT_EQ(all[all.size() - 2]["dispatch"]["ok"], true) << all[all.size() - 2].dump();
    ASSERT_FALSE(ui.messenger.messages.isEmpty());
    EXPECT_TRUE(ui.messenger.messages[0].startsWith("BondExtra submitted: 0x"));
    reloaded();
    EXPECT_EQ(staking->shownBonded().value(), 150 * kUnit);

    staking->setAmount("30");
    runTask(staking->runUnbond());
    EXPECT_EQ(submissions().back()["call"], "unbond");
    EXPECT_EQ(submissions().back()["dispatch"]["ok"], true);
    const auto ledger = runTask(wallet.context.connection().api()->queries.staking.ledger(idOf(kDevAddress)));
    ASSERT_TRUE(ledger.has_value());
    EXPECT_EQ(ledger->active, 120 * kUnit);
    ASSERT_EQ(ledger->unlocking.size(), 1u);
    EXPECT_EQ(ledger->unlocking[0].value, 30 * kUnit);
    reloaded();
    EXPECT_EQ(staking->shownBonded().value(), 120 * kUnit);

    const auto kinds = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[0].kind, nuv::wallet::TransferHistoryKind::stakingUnbonded);
    EXPECT_EQ(kinds[1].kind, nuv::wallet::TransferHistoryKind::stakingBonded);
}

// Not bonded: the chain would fail the unbond and keep its fee.
TEST_F(SendStakingE2e, AnUnbondWithNothingBondedIsRefusedAndCostsNothing) {
    importAccount(kDevPhrase, "Dev");
    auto* staking = ui.show(std::make_unique<nuv::ui::StakingScreen>(wallet.context));
    ui.frames.frame();
    waitFor([&] { return staking->completeBonded().known() && !staking->statusLoading(); });
    EXPECT_EQ(staking->bondedText(), "0 NUVT bonded");
    const auto freeNow = [&] {
        return runTask(wallet.context.connection().api()->queries.system.account(idOf(kDevAddress))).data.free;
    };
    const auto free = freeNow();
    const std::size_t before = submissions().size();

    staking->setAmount("5");
    runTask(staking->runUnbond());
    EXPECT_EQ(ui.messenger.messages,
              QStringList{"Cannot unbond 5 NUVT: the account has 0 NUVT bonded. Nothing was signed."});
    // More than the free balance with the fees: no bond of less than asked.
    staking->setAmount("1000001");
    ui.messenger.messages.clear();
    runTask(staking->runBondAndNominate());
    ASSERT_EQ(ui.messenger.messages.size(), 1);
    EXPECT_TRUE(ui.messenger.messages[0].startsWith("Insufficient balance: 1000001 NUVT plus an estimated fee of "))
        << ui.messenger.messages[0].toStdString();
    EXPECT_TRUE(ui.messenger.messages[0].endsWith(" is more than the free balance of 1000000 NUVT. Nothing was signed."))
        << ui.messenger.messages[0].toStdString();

    EXPECT_TRUE(wallet.auth.reasons.isEmpty()) << "no PIN asked";
    EXPECT_EQ(submissions().size(), before);
    EXPECT_EQ(freeNow(), free);
    EXPECT_TRUE(wallet.history.forAccount(kDevAddress).empty());
}

TEST_F(SendStakingE2e, StatusCardShowsTheNodesValues) {
    importAccount(kUser3Phrase, "User 3");
    auto* staking = ui.show(std::make_unique<nuv::ui::StakingScreen>(wallet.context));
    ui.frames.frame();
    waitFor([&] { return staking->validators().size() == 3 && staking->nominations().size() == 2; });
    EXPECT_EQ(staking->bondedText(), "5000 NUVT bonded");
    EXPECT_EQ(staking->nominations(), QStringList({QString::fromStdString(nuv::test::kValidator1),
                                                   QString::fromStdString(nuv::test::kValidator2)}));
    EXPECT_TRUE(staking->validators().contains(QString::fromStdString(nuv::test::kValidator3)));
    EXPECT_EQ(staking->selectedIndex(), 0);
}

}  // namespace

}  // namespace send_staking_e2e_test
