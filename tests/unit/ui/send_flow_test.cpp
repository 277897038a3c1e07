// The send screen and the recipient scanner over fakes: every message of the
// preparation, the legacy phrase migration, the fee estimate, the send with
// its history records, the recipient actions and the scanner's rules.

#include "platform/camera/qr_decode.h"
#include "platform/crypto/ss58.h"
#include "platform/qr_scanner.h"
#include "support/fake_platform.h"
#include "support/fake_ui.h"
#include "support/failing_store.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/app_context.h"
#include "ui/screens/screen_text.h"
#include "ui/screens/send_flow.h"
#include "support/fake_chain.h"
#include "support/wallet_test_support.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <qrencode.h>

#include <algorithm>

namespace send_flow_test {

namespace {

using namespace std::chrono_literals;
using nuv::test::FakeChain;
using nuv::test::FakeReply;
using nuv::test::kDevAddress;
using nuv::test::kDevPhrase;
using nuv::test::kUser2Address;
using nuv::test::kUser2Phrase;
using nuv::test::runTask;
using nuv::ui::RecipientQrScannerScreen;
using nuv::ui::SendScreen;
using nuv::ui::detail::normalizeScannedAddress;
using nuv::wallet::TransferDirection;
using nuv::wallet::WalletAccount;

// Runs the send screen, the recipient scanner and the address normaliser against a fake chain,
// wallet, clipboard, authentication and camera. The fixture ties them together: the wallet
// connects through the chain's factory, the harness holds navigator and messenger, and a shared
// result catches what a pushed screen closes with. Tests either run an action to its end with
// runTask or start it in a small coroutine and look at the state midway. Outcomes are read from
// what the fakes recorded, so accounts, scripted replies and failures have to be set up before the
// action starts.
const QString kDev = QString::fromStdString(kDevAddress);
const QString kUser2 = QString::fromStdString(kUser2Address);
// An unanswered submission leaves the outcome open, so this text warns against simply sending
// again. It is compared in full, not just by its prefix.
const QString kMaybeSubmitted = QStringLiteral(
    "Send failed: Bad state: The node did not answer in time. The transaction may have been submitted; check the "
    "activity history before sending again.");

TEST(NormalizeScannedAddressTest, TakesTheAddressFromEveryFormItComesIn) {
    // The cases also fix a precedence. A query parameter beats the path, and address beats to even
    // when it comes later in the query. Text without a scheme or query is cut at its first blank,
    // which is why "not an address" becomes "not"; judging whether the result is an address is
    // left to later checks.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {kDev, kDev},
        {"  " + kDev + "\n", kDev},
        {kDev + " thanks for lunch", kDev},
        {kDev + "\tnote", kDev},
        {"substrate:" + kDev + "?amount=1.5", kDev},
        {"nuv:" + kDev, kDev},
        {"nuv:pay?to=" + kUser2, kUser2},
        {"nuv://pay?to=" + kUser2 + "&address=" + kDev, kDev},
        {"nuv:?recipient=" + kUser2 + "&amount=3", kUser2},
        {"nuv:" + kDev + "?address=%20%20&to=" + kUser2, kUser2},  // a blank value is skipped
        {"https://wallet.example/send?address=" + kUser2, kUser2},
        {"nuv:%20" + kDev + "%20", kDev},                             // the path, decoded and trimmed
        {"?to=" + kUser2, kUser2},                                    // a query without a scheme still counts
        {"nuv:?amount=1", "nuv:?amount=1"},                           // nothing to take: the text itself
        {"not an address", "not"},
        {"", ""},
        {" \t ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeScannedAddress(c.text), c.expected) << c.text.toStdString();
}

// Members are destroyed in reverse order of declaration, so the harness with its screens goes
// before the wallet and the chain those screens refer to. Moving ui above them would leave screens
// holding references to dead objects during teardown.
class SendScreenTest : public ::testing::Test {
protected:
    // No coroutine of a screen may outlive the test (the fakes it awaits die with it).
    ~SendScreenTest() override { EXPECT_TRUE(ui.finishScreens()) << "a screen coroutine outlived its test"; }

    SendScreenTest() {
        wallet.connectionFactory = chain.connectionFactory();
        // Balances are in the smallest unit, with 18 decimals to one NUVT. Each account gets a
        // million NUVT, so only the tests about balances have to think about them.
        chain.setFree(kDevAddress, nuv::scale::BigInt("1000000000000000000000000"));
        chain.setFree(kUser2Address, nuv::scale::BigInt("1000000000000000000000000"));
    }

    // Both development accounts with their phrases, dev active.
    void importAccounts() {
        runTask(wallet.accounts.addAccount(kUser2Phrase, "User 2"));
        const WalletAccount dev = runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));
        // The id is assigned when the account is added, so it is taken from the returned account.
        // Activating it explicitly keeps the setup independent of which account adding leaves
        // active.
        runTask(wallet.accounts.setActive(dev.id));
    }

    // The send screen pushed over a first screen, as the home screen does.
    SendScreen* open(nuv::ui::AppContext* context = nullptr) {
        // The screen below gives the send screen something to return to when it closes or is
        // popped.
        ui.show(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
        auto screen = std::make_unique<SendScreen>(context ? *context : wallet.context);
        // The raw pointer is taken before ownership moves to the navigator. It is usable only as
        // long as the screen stays there.
        screen_ = screen.get();
        // The same result object serves each call, so a test that opens several screens cannot
        // tell from it which of them closed.
        nuv::test::captureResult(ui.navigator.push(std::move(screen)), result);
        return screen_;
    }

    SendScreen* ready(const QString& recipient, const QString& amount) {
        SendScreen* s = open();
        s->setRecipientText(recipient);
        s->setAmount(amount);
        return s;
    }

    // Gives posted events, deferred deletions and resumed coroutines a short time to run. It suits
    // checks that nothing more happens; where something must happen, the tests use waitUntil
    // instead.
    void settle() { nuv::test::spinFor(5ms); }

    nuv::test::DrainPostedEvents drain;
    FakeChain chain;
    nuv::test::WalletContext wallet;
    nuv::test::UiHarness ui;
    SendScreen* screen_ = nullptr;
    std::shared_ptr<nuv::test::ScreenResult> result = std::make_shared<nuv::test::ScreenResult>();
};

TEST_F(SendScreenTest, ChecksBeforeTheNodeStopWithTheirMessage) {
    // No account: nothing else happens.
    SendScreen* s = ready(kUser2, "1");
    // Both actions share the checks, so each must produce its own copy of the message; hence the
    // two equal entries.
    runTask(s->runSend());
    runTask(s->runEstimateFee());
    EXPECT_EQ(ui.messenger.messages, QStringList({"No active account selected", "No active account selected"}));

    importAccounts();
    // Beyond the chain's 128-bit balances too, however long.
    for (const QString& amount : {QString(""), QString("0"), QString("-1"), QString("0.000"), QString("abc"),
                                 QString("1,5"), QString("1.2.3"), QString(" "),
                                 QString("340282366920938463463.374607431768211456"), QString(400000, QChar('7'))}) {
        ui.messenger.messages.clear();
        // The long decimal is the 128-bit limit plus one smallest unit: 2^128 - 1 ends in 455 and
        // this value ends in 456. The last input, 400000 digits, must be turned down by the same
        // message.
        s->setAmount(amount);
        runTask(s->runSend());
        runTask(s->runEstimateFee());
        EXPECT_EQ(ui.messenger.messages, QStringList({"Invalid amount", "Invalid amount"}))
            << amount.left(40).toStdString();
    }
    // The recipient comes next, still before the node and any authentication.
    std::string badChecksum = kUser2Address;
    // The replacement is still a valid base58 character, so the address decodes and fails on its
    // checksum, not on its alphabet.
    badChecksum.back() = 'X';
    for (const auto& [recipient, message] : std::vector<std::pair<QString, QString>>{
             {" \t", "Recipient address is empty"},
             {QString::fromStdString(badChecksum), "Invalid recipient address: FormatException: Invalid decoded address"},
             {"not-an-address", "Invalid recipient address: "}}) {
        ui.messenger.messages.clear();
        s->setRecipientText(recipient);
        s->setAmount("1");
        runTask(s->runSend());
        runTask(s->runEstimateFee());
        // The loop below would pass on an empty list, so the count is settled first.
        ASSERT_EQ(ui.messenger.messages.size(), 2) << recipient.toStdString();
        for (const QString& shown : ui.messenger.messages) {
            EXPECT_TRUE(shown.startsWith(message)) << shown.toStdString();
        }
    }
    EXPECT_FALSE(wallet.context.hasConnection()) << "no connection attempt before the request is valid";
    EXPECT_TRUE(wallet.auth.reasons.isEmpty());
    s->setRecipientText(kUser2);

    chain.reachable = false;
    ui.messenger.messages.clear();
    // The blanks around the amount are accepted: the action gets past the amount check and stops
    // only at the unreachable node.
    s->setAmount(" 2.5 ");
    runTask(s->runSend());
    EXPECT_EQ(ui.messenger.messages, QStringList{"Not connected to Nuv node"});
    EXPECT_TRUE(wallet.auth.reasons.isEmpty()) << "no authentication without a node";
}

TEST_F(SendScreenTest, RefusedAuthenticationEndsSilently) {
    importAccounts();
    SendScreen* s = ready(kUser2, "1");
    // One scripted answer: not approved, and no PIN typed.
    wallet.auth.results = {{false, std::nullopt}};
    nuv::test::LogCapture log;
    runTask(s->runSend());
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
    EXPECT_EQ(wallet.auth.reasons, QStringList{"Authenticate to send NUVT"});
    // The user caused the refusal and is told nothing, so the log line is the only trace of where
    // the send ended.
    EXPECT_TRUE(log.contains("SEND: auth failed/cancelled"));
    EXPECT_TRUE(chain.submitted.empty());
    EXPECT_FALSE(s->sending());
}

TEST_F(SendScreenTest, StoredPhraseProblemsAreNamedForEachAction) {
    // The fee estimate needs no phrase: it works for all three.
    const struct {
        std::optional<std::string> phrase;
        QString send;
    } cases[] = {
        {std::nullopt,
         "No mnemonic stored for this account on this device.\nPlease remove and re-add this account (with its seed "
         "phrase) to enable sending."},
        {"bottom drive obey lake curtain smoke basket hold race lonely fit fit",
         "Stored seed phrase for this account is not a valid BIP39 mnemonic.\nPlease remove this account and "
         "re-import it with the correct phrase."},
        {"  " + kUser2Phrase + " ",
         "Stored mnemonic for this account does not match its address.\nPlease remove and re-add the account with "
         "the correct seed."},
    };
    for (const auto& c : cases) {
        // Each case has its own wallet, so a phrase seeded for one cannot be found by the next.
        nuv::test::WalletContext local;
        local.connectionFactory = chain.connectionFactory();
        nuv::test::seedAccounts(local.store, local.accounts, {{WalletAccount{"1", "Dev", kDevAddress}, c.phrase}});
        ui.messenger.messages.clear();
        SendScreen* s = open(&local.context);
        s->setRecipientText(kUser2);
        s->setAmount("1");
        runTask(s->runSend());
        runTask(s->runEstimateFee());
        // A single message after two actions shows that the estimate ran without complaint.
        EXPECT_EQ(ui.messenger.messages, QStringList{c.send});
        EXPECT_EQ(s->estimatedFeeText(), "Estimated Fee: 0.01149 NUVT");
        // The screen refers to the local wallet's context, which dies at the end of this round.
        // Replacing the screens and letting the event loop run removes the screen first.
        ui.navigator.resetTo(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
        settle();
    }
    EXPECT_TRUE(chain.submitted.empty());
}

TEST_F(SendScreenTest, LegacyPhraseMigratesOnlyWithTheTypedPinAndOnlyForItsAccount) {
    // The older format holds one phrase for the whole device, sealed with the PIN, not one for
    // each account. It belongs to the Dev account here, while User 2 is active at first.
    nuv::test::seedLegacyPhrase(wallet.store, "123456", kDevPhrase);
    // Two accounts without phrases; user-2 active first.
    nuv::test::seedAccounts(wallet.store, wallet.accounts,
                            {{WalletAccount{"2", "User 2", kUser2Address}, std::nullopt},
                             {WalletAccount{"1", "Dev", kDevAddress}, std::nullopt}});
    const QString noMnemonic =
        "No mnemonic stored for this account on this device.\nPlease remove and re-add this account (with its seed "
        "phrase) to enable sending.";
    SendScreen* s = ready(kUser2, "1");

    // Another account's phrase is not taken.
    runTask(s->runSend());
    EXPECT_EQ(ui.messenger.messages, QStringList{noMnemonic});
    // Nothing may be stored under the account either, or a later send would sign with a foreign
    // phrase.
    EXPECT_FALSE(wallet.store.values().contains("acc_mnemonic_2"));

    runTask(wallet.accounts.setActive("1"));
    // Device authentication gives no PIN: nothing to open the older phrase with.
    wallet.auth.results = {{true, std::nullopt}};
    ui.messenger.messages.clear();
    runTask(s->runSend());
    // The same text as for an account without any phrase: the user is not told that an older one
    // exists but stayed closed.
    EXPECT_EQ(ui.messenger.messages, QStringList{noMnemonic});
    EXPECT_FALSE(wallet.store.values().contains("acc_mnemonic_1"));

    // The typed PIN opens it: stored under the account, not offered for backup, and the send goes out.
    nuv::test::LogCapture log;
    ui.messenger.messages.clear();
    // No scripted answer is left for this send, so the authentication's default has to approve and
    // supply the PIN that the phrase was sealed with.
    runTask(s->runSend());
    ASSERT_EQ(chain.submitted.size(), 1u);
    EXPECT_EQ(wallet.store.values().at("acc_mnemonic_1"), kDevPhrase);
    EXPECT_FALSE(wallet.accounts.getPendingRevealMnemonic("1").has_value());
    // Migration copies the phrase and leaves the older entries in place.
    EXPECT_TRUE(wallet.store.values().contains("mnemonic_blob"));
    EXPECT_TRUE(wallet.store.values().contains("mnemonic_nonce"));
    EXPECT_TRUE(log.contains("SEND: no per-account mnemonic, trying legacy migration..."));
    EXPECT_TRUE(log.contains("SEND: legacy mnemonic MATCHES active account, migrating."));
    EXPECT_FALSE(log.mentions("123456")) << "the PIN is never logged";
    // One word of the phrase is enough to look for, as it would show up in a log of the whole.
    EXPECT_FALSE(log.mentions("curtain")) << "nor the phrase";
}

TEST_F(SendScreenTest, FeeEstimateShowsUntilReplacedAndSaysWhenTheNodeGaveNone) {
    importAccounts();
    SendScreen* s = ready(kUser2, "1");
    runTask(s->runEstimateFee());
    EXPECT_TRUE(ui.messenger.messages.isEmpty());
    EXPECT_EQ(s->estimatedFeeText(), "Estimated Fee: 0.01149 NUVT");
    EXPECT_FALSE(s->estimating());
    // One question to the node for one estimate; the count also rules out a hidden retry.
    EXPECT_EQ(chain.callsOf("payment_queryInfo"), 1u);
    EXPECT_TRUE(chain.submitted.empty()) << "an estimate broadcasts nothing";
    EXPECT_TRUE(wallet.auth.reasons.isEmpty()) << "an estimate touches no key: no authentication";

    // Typing keeps it, a pasted recipient clears it.
    s->setAmount("2");
    // Setting the text through the typing path leaves a fee on display even though it was worked
    // out for other input. Only the paste below removes it.
    s->setRecipientText(kDev);
    EXPECT_TRUE(s->hasEstimatedFee());
    wallet.clipboard.contents = kUser2;
    runTask(s->runPasteRecipientAddress());
    EXPECT_FALSE(s->hasEstimatedFee());

    // A fee has to be on display again, so that the next reply can be seen to take it away.
    runTask(s->runEstimateFee());
    ASSERT_TRUE(s->hasEstimatedFee());
    // The reply is well formed but has no partialFee. The old fee must go as well, otherwise it
    // would stand beside a message saying there is none.
    chain.feeResult = nuv::rpc::Json{{"weight", 1}};
    runTask(s->runEstimateFee());
    EXPECT_FALSE(s->hasEstimatedFee());
    EXPECT_EQ(ui.messenger.messages, QStringList{"Fee estimation not available (node did not return partialFee)."});

    // A question the node left unanswered is no fee the node declined to give.
    ui.messenger.messages.clear();
    // The timeout of 5000 ms comes back in the message as 5 seconds, so the text is built from the
    // error and not fixed.
    chain.feeReply = FakeReply::fail(std::make_exception_ptr(nuv::rpc::RpcTimeoutError("payment_queryInfo", 5000ms)));
    runTask(s->runEstimateFee());
    EXPECT_FALSE(s->hasEstimatedFee());
    EXPECT_EQ(ui.messenger.messages,
              QStringList{"Fee estimation not available: The node did not answer for 5 seconds while the wallet "
                          "asked for the fee."});
}

TEST_F(SendScreenTest, SendToAnotherLocalAccountRecordsBothSidesAndCloses) {
    importAccounts();
    // The blanks around the recipient are trimmed before use. The amount has 19 decimals, one more
    // than the unit has, and is cut and not rounded: 1.0000000000000000019 becomes
    // 1000000000000000001 units, where rounding would end in 2.
    SendScreen* s = ready(" " + kUser2 + " ", "1.0000000000000000019");  // the 19th digit is cut
    nuv::test::LogCapture log;
    runTask(s->runSend());
    ASSERT_EQ(chain.submitted.size(), 1u);
    const std::string hash = FakeChain::submissionHash(1);
    EXPECT_EQ(ui.messenger.messages, QStringList{QString::fromStdString("Transaction submitted: " + hash)});
    // The screen closes after the message is shown, possibly on a later turn, so the result has to
    // be waited for.
    ASSERT_TRUE(nuv::test::waitUntil([&] { return result->done; }));
    EXPECT_EQ(result->value, QVariant(true));

    const nuv::wallet::Amount amount = nuv::wallet::Amount("1000000000000000001");
    const auto sent = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].direction, TransferDirection::sent);
    EXPECT_EQ(sent[0].counterpartyAddress, kUser2Address);
    EXPECT_EQ(sent[0].amount, amount);
    EXPECT_EQ(sent[0].txHash, hash);
    const auto received = wallet.history.forAccount(kUser2Address);
    // The other account is also in this wallet, so the transfer is recorded a second time from its
    // side, with the same hash and the sender as counterparty.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].direction, TransferDirection::received);
    EXPECT_EQ(received[0].counterpartyAddress, kDevAddress);
    EXPECT_EQ(received[0].txHash, hash);

    for (const char* line : {"SEND: tapped", "SEND: ensuring connection...", "SEND: authenticating...",
                             "SEND: building and submitting extrinsic..."}) {
        EXPECT_TRUE(log.contains(line)) << line;
    }
    EXPECT_TRUE(log.contains(QString::fromStdString("SEND: UI active address: " + kDevAddress)));
    EXPECT_TRUE(log.contains(QString::fromStdString("SEND: signer address:    " + kDevAddress)));
    EXPECT_TRUE(log.contains(QString::fromStdString("SEND: Transaction submitted: " + hash)));
    EXPECT_FALSE(log.mentions("curtain")) << "the phrase is never logged";
    EXPECT_FALSE(log.mentions("123456")) << "nor the PIN";
}

TEST_F(SendScreenTest, SendToTheOwnAddressRecordsOnlyTheSentEntry) {
    importAccounts();
    SendScreen* s = ready(kDev, "3");
    runTask(s->runSend());
    const auto entries = wallet.history.forAccount(kDevAddress);
    // Sender and recipient share one history here, so a received entry would appear as a second
    // element of this list.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].direction, TransferDirection::sent);
    EXPECT_TRUE(wallet.history.forAccount(kUser2Address).empty());
}

// The key ring reads any network prefix: the account behind a recipient is
// known by its account id, and its received entry goes under its own address.
TEST_F(SendScreenTest, ARecipientWrittenWithAnotherPrefixIsStillKnownAsALocalAccount) {
    importAccounts();
    // The same account id written with network prefix 0. The text differs from the stored address,
    // so comparing strings would miss the match.
    const auto prefix0 = [](const std::string& address) {
        return nuv::crypto::ss58Encode(nuv::test::accountIdOf(address), 0);
    };
    const struct {
        const char* what;
        std::string recipient;
        bool user2Receives;
    } cases[] = {
        {"another account", prefix0(kUser2Address), true},
        {"the sending account itself", prefix0(kDevAddress), false},
    };
    // The history keeps growing over the cases, so entries are picked by the hash of the current
    // submission and not by position or total.
    std::size_t submissions = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.recipient.front(), '1') << "the prefix-0 form";
        SendScreen* s = ready(QString::fromStdString(c.recipient), "2");
        runTask(s->runSend());
        ASSERT_EQ(chain.submitted.size(), ++submissions);
        const std::string hash = FakeChain::submissionHash(submissions);

        const auto withHash = [&hash](const auto& e) { return e.txHash == hash; };
        const auto sent = wallet.history.forAccount(kDevAddress);
        // In the second case the recipient is the sender under another spelling. A count of two
        // would mean that it was taken for a different account.
        ASSERT_EQ(std::count_if(sent.begin(), sent.end(), withHash), 1) << "no received entry beside the sent one";
        const auto own = std::find_if(sent.begin(), sent.end(), withHash);
        EXPECT_EQ(own->direction, TransferDirection::sent);
        EXPECT_EQ(own->counterpartyAddress, c.recipient) << "the recipient as typed";

        const auto received = wallet.history.forAccount(kUser2Address);
        const auto it = std::find_if(received.begin(), received.end(), withHash);
        // Works for both cases: an entry must be found for User 2 and must not be found when the
        // sender pays itself. It also guards the dereferences below.
        ASSERT_EQ(it != received.end(), c.user2Receives);
        if (c.user2Receives) {
            EXPECT_EQ(it->direction, TransferDirection::received);
            EXPECT_EQ(it->counterpartyAddress, kDevAddress);
            EXPECT_EQ(it->amount, 2 * nuv::wallet::kNuvUnit());
        }
        EXPECT_TRUE(wallet.history.forAccount(c.recipient).empty()) << "nothing under the typed text";
    }
}

TEST_F(SendScreenTest, FailedSubmissionsShowTheirTextKeepTheScreenAndRecordNothing) {
    importAccounts();
    const struct {
        QString recipient;
        std::optional<FakeReply> reply;
        QString message;
    } cases[] = {
        {kUser2, FakeReply::error(1010, "Invalid Transaction", "Inability to pay some fees (e.g. account balance too low)"),
         "Send failed: "},
        // An unanswered submission may have reached the node: the text says so.
        {kUser2,
         FakeReply::fail(std::make_exception_ptr(nuv::rpc::RpcTimeoutError("author_submitExtrinsic", 20000ms))),
         kMaybeSubmitted},
    };
    // One screen serves both failures, which shows that the first leaves it ready for another try.
    SendScreen* s = open();
    s->setAmount("1");
    for (const auto& c : cases) {
        ui.messenger.messages.clear();
        wallet.auth.reasons.clear();
        // The reply is queued before the send starts and used up by it, so each round meets only
        // its own failure.
        if (c.reply) chain.submitReplies.push_back(*c.reply);
        s->setRecipientText(c.recipient);
        runTask(s->runSend());
        ASSERT_EQ(ui.messenger.messages.size(), 1) << c.message.toStdString();
        EXPECT_TRUE(ui.messenger.messages[0].startsWith(c.message)) << ui.messenger.messages[0].toStdString();
        EXPECT_EQ(wallet.auth.reasons, QStringList{"Authenticate to send NUVT"}) << "after authentication";
        EXPECT_FALSE(s->sending());
    }
    // The messages were cleared at the start of each round, so this is the text of the timeout
    // alone. The loop compared only beginnings; here the whole text has to match.
    EXPECT_TRUE(ui.messenger.messages[0] == kMaybeSubmitted);
    EXPECT_TRUE(wallet.history.forAccount(kDevAddress).empty());
    // A close still under way would finish during this pause, so the check below cannot pass
    // merely by being early.
    settle();
    EXPECT_FALSE(result->done) << "the screen stays for another try";
}

TEST_F(SendScreenTest, AFailedHistoryWriteIsAWarningBesideTheSubmission) {
    importAccounts();
    nuv::test::FailingStore failing;
    // Only the history writes to the failing store. Accounts and phrases stay in the wallet's own
    // store, so the send itself gets through.
    nuv::wallet::TransferHistoryStore history(failing, wallet.clock);
    nuv::ui::AppContext context(wallet.store, wallet.clock, wallet.clipboard, wallet.links, wallet.deviceAuth,
                                wallet.keyStore, wallet.accounts, history, chain.connectionFactory());
    // The authentication is not among the constructor's arguments and has to be set separately.
    context.auth = &wallet.auth;
    failing.failWrites = 1;
    SendScreen* s = open(&context);
    s->setRecipientText(kUser2);
    s->setAmount("1");
    runTask(s->runSend());
    ASSERT_EQ(ui.messenger.messages.size(), 1);
    // Submission and warning share one message. The hash comes first, because the transfer is out
    // whatever becomes of the local record.
    EXPECT_EQ(ui.messenger.messages[0],
              QString::fromStdString("Transaction submitted: " + FakeChain::submissionHash(1)) +
                  "\nWarning: it could not be saved in the local activity history (Bad state: Secure store write "
                  "failed).");
    ASSERT_TRUE(nuv::test::waitUntil([&] { return result->done; }));
    EXPECT_EQ(result->value, QVariant(true)) << "closed as sent: the home screen refreshes from the chain";
    // The context and the history are locals and die before the fixture's harness. The screens
    // that refer to them have to be gone by then.
    ui.navigator.resetTo(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
    settle();
}

TEST_F(SendScreenTest, AFailureOutsideTheTransferIsReportedAsUnexpected) {
    // The migrated phrase cannot be stored: the send ends with its own prefix.
    nuv::test::FailingStore failing;
    // Seeding writes to the same store, so it comes before the failure is armed. Otherwise the
    // setup would use it up.
    nuv::test::seedLegacyPhrase(failing, "123456", kDevPhrase);
    nuv::wallet::AccountManager accounts(failing, wallet.clock);
    nuv::test::seedAccounts(failing, accounts, {{WalletAccount{"1", "Dev", kDevAddress}, std::nullopt}});
    nuv::ui::AppContext context(failing, wallet.clock, wallet.clipboard, wallet.links, wallet.deviceAuth,
                                wallet.keyStore, accounts, wallet.history, chain.connectionFactory());
    context.auth = &wallet.auth;
    // The next write is the migrated phrase, stored after authentication and before anything is
    // signed, so the send ends there.
    failing.failWrites = 1;
    SendScreen* s = open(&context);
    s->setRecipientText(kUser2);
    s->setAmount("1");
    runTask(s->runSend());
    EXPECT_EQ(ui.messenger.messages, QStringList{"Unexpected send error: Bad state: Secure store write failed."});
    EXPECT_FALSE(s->sending());
    // An error at this point is certain to precede the submission, so the text need not warn that
    // the transfer may have gone out.
    EXPECT_TRUE(chain.submitted.empty());
    ui.navigator.resetTo(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
    settle();
}

TEST_F(SendScreenTest, LeavingWhileTheTransferRunsStillRecordsItAndSaysSo) {
    importAccounts();
    const std::string hash = FakeChain::submissionHash(1);
    // The delay opens a window in which the node has the transaction but the screen has no answer
    // yet. The screen is left inside that window.
    chain.submitReplies.push_back(FakeReply::result(hash).after(50ms));
    SendScreen* s = ready(kUser2, "1");
    bool finished = false;
    // Task and flag are parameters, not captures: the lambda is a temporary, and the coroutine
    // outlives it.
    [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    }(s->runSend(), finished);
    ASSERT_TRUE(nuv::test::waitUntil([&] { return !chain.submitted.empty(); }));
    ASSERT_EQ(chain.submitted.size(), 1u);
    EXPECT_TRUE(s->sending());
    // The navigator gives up the screen here, so the pointer is not used after this line. The task
    // goes on to its end without it.
    ui.navigator.pop();
    ASSERT_TRUE(nuv::test::waitUntil([&] { return finished; }));
    // The user, now on the screen below, learns that the transfer went out.
    EXPECT_EQ(ui.messenger.messages, QStringList{QString::fromStdString("Transaction submitted: " + hash)});
    const auto entries = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].txHash, hash);
    // Leaving must not cut the bookkeeping short: both entries are written after the screen has
    // been popped.
    EXPECT_EQ(wallet.history.forAccount(kUser2Address).size(), 1u) << "the receiving account's entry too";
}

TEST_F(SendScreenTest, AWindowClosedWhileTheTransferRunsStillGetsItRecorded) {
    // The window's navigator and messenger go before the node answers: the
    // outcome has nobody to be shown to, the history entry is still written.
    importAccounts();
    const std::string hash = FakeChain::submissionHash(1);
    chain.submitReplies.push_back(FakeReply::result(hash).after(50ms));
    // A second harness on the heap stands for the window, so that it can be destroyed midway while
    // the fixture's own harness lives on.
    auto window = std::make_unique<nuv::test::UiHarness>();
    window->show(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
    auto owned = std::make_unique<SendScreen>(wallet.context);
    SendScreen* s = owned.get();
    window->navigator.push(std::move(owned));
    s->setRecipientText(kUser2);
    s->setAmount("1");
    bool finished = false;
    [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    }(s->runSend(), finished);
    // The window may go only once the chain has the transaction. Any earlier, and the test could
    // catch the send before submission, where there is nothing to record.
    ASSERT_TRUE(nuv::test::waitUntil([&] { return !chain.submitted.empty(); }));
    window.reset();
    ASSERT_TRUE(nuv::test::waitUntil([&] { return finished; }));
    const auto entries = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].txHash, hash);
}

TEST_F(SendScreenTest, ASendBeyondTheFreeBalanceIsRefusedBeforeSigning) {
    importAccounts();
    // With a fee of 0.01149 the largest amount that fits is 999896 - 0.01149 = 999895.98851. The
    // cases lie on that limit, one smallest unit above it, at the full balance and far beyond it.
    chain.setFree(kDevAddress, nuv::scale::BigInt("999896000000000000000000"));
    const struct {
        QString amount;
        bool refused;
    } cases[] = {
        {"5000000", true},
        {"999896", true},                // the fee does not fit beside it
        {"999895.98851", false},         // amount and fee are exactly the balance
        {"999895.988510000000000001", true},
    };
    for (const auto& c : cases) {
        SendScreen* s = ready(kUser2, c.amount);
        ui.messenger.messages.clear();
        wallet.auth.reasons.clear();
        // Emptied for each case, so the count of one further down belongs to this send alone.
        chain.submitted.clear();
        runTask(s->runSend());
        ASSERT_EQ(ui.messenger.messages.size(), 1) << c.amount.toStdString();
        if (c.refused) {
            EXPECT_EQ(ui.messenger.messages[0],
                      "Insufficient balance: " + nuv::ui::detail::trimmedText(c.amount) +
                          " NUVT plus an estimated fee of 0.01149 NUVT is more than the free balance of 999896 NUVT. "
                          "Nothing was signed.");
            EXPECT_TRUE(wallet.auth.reasons.isEmpty()) << "nothing to authenticate for";
            EXPECT_TRUE(chain.submitted.empty());
            EXPECT_EQ(s->estimatedFeeText(), "Estimated Fee: 0.01149 NUVT") << "the fee it was checked with";
            EXPECT_FALSE(s->sending());
        } else {
            EXPECT_TRUE(ui.messenger.messages[0].startsWith("Transaction submitted: "));
            // An accepted send does not lower the balance the chain reports, so the next case is
            // still measured against 999896.
            EXPECT_EQ(chain.submitted.size(), 1u);
        }
        // A refused send leaves its screen open while an accepted one closes it. Resetting gives
        // each case the same start.
        ui.navigator.resetTo(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
        settle();
    }

    // Without a fee from the node the amount alone must fit.
    chain.feeResult = nuv::rpc::Json::object();
    SendScreen* s = ready(kUser2, "999897");
    ui.messenger.messages.clear();
    runTask(s->runSend());
    EXPECT_EQ(ui.messenger.messages,
              QStringList{"Insufficient balance: 999897 NUVT is more than the free balance of 999896 NUVT. Nothing "
                          "was signed."});
}

TEST_F(SendScreenTest, OneActionAtATimeBusyFromItsFirstMoment) {
    importAccounts();
    // The delay holds the send in its connecting phase long enough to look at it and to click
    // again.
    chain.healthDelay = 100ms;  // a slow connection
    SendScreen* s = ready(kUser2, "1");
    bool finished = false;
    [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    }(s->runSend(), finished);
    // Checked before the event loop has turned once: the flag has to be set before the first
    // suspension, or a quick second click would slip through.
    EXPECT_TRUE(s->sending()) << "busy while still connecting";
    EXPECT_TRUE(s->busy());
    // More clicks on either button meanwhile do nothing.
    s->send();
    s->estimateFee();
    EXPECT_FALSE(s->estimating());
    ASSERT_TRUE(nuv::test::waitUntil([&] { return finished; }));
    EXPECT_EQ(wallet.auth.reasons, QStringList{"Authenticate to send NUVT"}) << "one prompt, not a queue of them";
    EXPECT_EQ(chain.submitted.size(), 1u);

    // The same for an estimate.
    SendScreen* again = ready(kUser2, "1");
    bool estimated = false;
    [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    }(again->runEstimateFee(), estimated);
    EXPECT_TRUE(again->estimating());
    again->send();
    EXPECT_FALSE(again->sending());
    ASSERT_TRUE(nuv::test::waitUntil([&] { return estimated; }));
    // Still the one submission and the one prompt from the first half: the click during the
    // estimate was dropped, not put off until later.
    EXPECT_EQ(chain.submitted.size(), 1u);
    EXPECT_EQ(wallet.auth.reasons.size(), 1);
}

TEST_F(SendScreenTest, CopyAndPasteTheRecipient) {
    SendScreen* s = open();
    // Counts how often the screen itself replaces the recipient, as opposed to the test setting it
    // as typed text.
    QSignalSpy replaced(s, &SendScreen::recipientReplaced);
    s->setRecipientText("   ");
    runTask(s->runCopyRecipientAddress());
    // An empty recipient must not overwrite what the user has on the clipboard.
    EXPECT_EQ(wallet.clipboard.writes, 0);
    s->setRecipientText(" " + kDev + " ");
    runTask(s->runCopyRecipientAddress());
    EXPECT_EQ(wallet.clipboard.contents, kDev);

    runTask(s->runPasteRecipientAddress());  // the copied address comes back
    // No content at all and content of blanks only are two separate cases with the same message.
    // Neither touches the recipient.
    wallet.clipboard.contents.reset();
    runTask(s->runPasteRecipientAddress());
    wallet.clipboard.contents = QStringLiteral("  \n ");
    runTask(s->runPasteRecipientAddress());
    wallet.clipboard.contents = kUser2 + " for the tickets";
    runTask(s->runPasteRecipientAddress());
    EXPECT_EQ(s->recipient(), kUser2);
    wallet.clipboard.failReads = true;
    runTask(s->runPasteRecipientAddress());
    wallet.clipboard.failWrites = true;
    runTask(s->runCopyRecipientAddress());
    // Six messages for eight actions: the two pastes that succeed say nothing.
    EXPECT_EQ(ui.messenger.messages,
              QStringList({"Recipient address is empty", "Recipient address copied",
                           "Clipboard does not contain an address", "Clipboard does not contain an address",
                           "Paste failed: Bad state: The clipboard is not available.",
                           "Copy failed: Bad state: The clipboard is not available."}));
    // The first paste counts although it puts back the same address. The failed and the empty ones
    // do not.
    EXPECT_EQ(replaced.count(), 2);
    EXPECT_EQ(s->recipient(), kUser2);
}

TEST_F(SendScreenTest, ScanTakesTheScannersTextAndLeavingItChangesNothing) {
    nuv::ui::ScreenState* scanner = nullptr;
    wallet.context.screens.recipientScanner = [&] {
        // A plain screen takes the scanner's place, so the test decides what it closes with and no
        // camera is involved.
        auto stand = std::make_unique<nuv::ui::ScreenState>("qml/screens/RecipientQrScannerPage.qml");
        scanner = stand.get();
        return stand;
    };
    SendScreen* s = ready("typed", "1");

    // Starts a scan, makes sure the scanner is on top, lets the caller answer in its place, then
    // waits for the action to end. The answer has to come in between, because the task is
    // suspended until the scanner closes.
    const auto scan = [&](const std::function<void()>& answer) {
        bool finished = false;
        [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        }(s->runScanRecipientAddress(), finished);
        ASSERT_EQ(ui.navigator.top(), scanner);
        answer();
        ASSERT_TRUE(nuv::test::waitUntil([&] { return finished; }));
    };
    scan([&] { ui.navigator.pop(); });  // back
    EXPECT_EQ(s->recipient(), "typed");
    EXPECT_TRUE(ui.messenger.messages.isEmpty());

    // The scanner hands over the whole code text; the send screen takes the address out of it and
    // drops scheme and amount.
    scan([&] { scanner->close(QString("substrate:" + kUser2 + "?amount=2")); });
    EXPECT_EQ(s->recipient(), kUser2);

    // Closing with an empty text is not the same as going back: a code was read but held nothing,
    // so the user is told, and the earlier recipient stays.
    scan([&] { scanner->close(QString()); });
    EXPECT_EQ(ui.messenger.messages, QStringList{"No address found in QR code"});
    EXPECT_EQ(s->recipient(), kUser2);
}

TEST_F(SendScreenTest, ScannerTakesTheFirstNonEmptyValueOnce) {
    // Has to be set before the scanner screen is made, as the screen already has its camera right
    // after being pushed.
    wallet.camera = true;
    ui.show(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
    auto owned = std::make_unique<RecipientQrScannerScreen>(wallet.context);
    RecipientQrScannerScreen* scanner = owned.get();
    nuv::test::captureResult(ui.navigator.push(std::move(owned)), result);
    ASSERT_EQ(wallet.scanners.size(), 1u);
    nuv::test::FakeQrScanner* camera = wallet.scanners.back();
    EXPECT_TRUE(scanner->cameraActive());
    EXPECT_TRUE(scanner->cameraMessage().isEmpty());
    camera->show({"", "  \t"});
    settle();
    EXPECT_FALSE(result->done) << "only empty values: keeps scanning";
    // Blank values are passed over, and the first one with content wins and is trimmed. The second
    // address in the same frame is ignored.
    camera->show({"", " \n" + kDev + " ", kUser2});
    EXPECT_TRUE(scanner->handled());
    // The camera may deliver another frame before the screen is gone. The handled flag keeps it
    // from closing the screen a second time.
    camera->show({kUser2});  // ignored
    // The screen, and the camera with it, is deleted on a later turn.
    EXPECT_FALSE(camera->active) << "the camera stops with its screen";
    ASSERT_TRUE(nuv::test::waitUntil([&] { return result->done; }));
    EXPECT_EQ(result->value, QVariant(kDev));
}

TEST_F(SendScreenTest, ScannerWithoutACameraSaysSoAndBackChangesNothing) {
    wallet.context.screens.recipientScanner = [&] { return std::make_unique<RecipientQrScannerScreen>(wallet.context); };
    SendScreen* s = ready("typed", "1");
    // Started without a task to wait on; the scanner is on top at once, so it can be fetched on
    // the next line.
    s->scanRecipientAddress();
    auto* scanner = qobject_cast<RecipientQrScannerScreen*>(ui.navigator.top());
    ASSERT_NE(scanner, nullptr);
    EXPECT_FALSE(scanner->cameraActive());
    EXPECT_EQ(scanner->cameraMessage(), RecipientQrScannerScreen::kNoCameraMessage);
    ui.navigator.pop();
    settle();
    EXPECT_EQ(s->recipient(), "typed");
    EXPECT_TRUE(ui.messenger.messages.isEmpty());

    // A camera that fails says why.
    wallet.camera = true;
    // This second scanner is created after the camera became available, so it gets one, and the
    // newest entry in the list is the one to fail.
    s->scanRecipientAddress();
    scanner = qobject_cast<RecipientQrScannerScreen*>(ui.navigator.top());
    ASSERT_NE(scanner, nullptr);
    wallet.scanners.back()->fail("The camera is in use.");
    EXPECT_EQ(scanner->cameraMessage(), "Camera error: The camera is in use.");
    ui.navigator.pop();
    settle();
}

// A QR code as a camera frame might show it: dark modules on white, a quiet
// zone, a width whose rows need padding.
QImage qrImage(const QString& text, int scale = 5) {
    // Version 0 lets the library choose the smallest symbol that fits. The last argument keeps
    // upper and lower case apart, which a base58 address depends on.
    QRcode* code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) throw std::runtime_error("qrencode failed");
    const int quiet = 4;
    // The extra pixel forces the padding. A symbol is 17 + 4v modules wide, so at scale 5 the
    // image is 126 + 20v pixels, always 2 more than a multiple of 4. Version 3 gives 186 pixels,
    // padded to 188 bytes in grayscale.
    const int size = (code->width + 2 * quiet) * scale + 1;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of a module byte says whether it is dark; the other bits carry
            // the library's own information and have to be masked off.
            if (!(code->data[y * code->width + x] & 1)) continue;
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    // The quiet zone is counted in modules, so it is added before scaling.
                    image.setPixel((x + quiet) * scale + dx, (y + quiet) * scale + dy, qRgb(0, 0, 0));
                }
            }
        }
    }
    QRcode_free(code);
    return image;
}

TEST_F(SendScreenTest, QrImageOfAnAddressDecodesToTheSameRecipient) {
    wallet.camera = true;
    EXPECT_TRUE(nuv::platform::decodeQrCodes(QImage(120, 120, QImage::Format_RGB32)).empty());

    wallet.context.screens.recipientScanner = [&] { return std::make_unique<RecipientQrScannerScreen>(wallet.context); };
    SendScreen* s = ready("", "1");
    for (const QString& text : {kUser2, "nuv:" + kDev + "?amount=2"}) {
        const QImage image = qrImage(text);
        // Guards the test's own premise: with rows of exactly the image width, a decoder that
        // ignored the stride would pass unnoticed.
        ASSERT_NE(image.convertToFormat(QImage::Format_Grayscale8).bytesPerLine(), image.width())
            << "rows padded: the row stride matters";
        const std::vector<std::string> decoded = nuv::platform::decodeQrCodes(image);
        ASSERT_EQ(decoded.size(), 1u);
        // Decoding returns the code's text untouched, scheme and query included. Only the send
        // screen reduces it to an address.
        EXPECT_EQ(QString::fromStdString(decoded[0]), text);

        s->scanRecipientAddress();
        ASSERT_NE(qobject_cast<RecipientQrScannerScreen*>(ui.navigator.top()), nullptr);
        QStringList values;
        for (const std::string& value : decoded) values.append(QString::fromStdString(value));
        // The decoded text goes through the fake camera, which joins the two halves: from picture
        // to text, and from text to recipient.
        wallet.scanners.back()->show(values);
        const QString expected = text == kUser2 ? kUser2 : kDev;
        ASSERT_TRUE(nuv::test::waitUntil([&] { return s->recipient() == expected; }));
    }
}

}  // namespace

namespace {

// The program's scanner loads the camera module on its first start, not
// before: without a camera it then says so (false), with no load failure.
TEST(QrCameraScannerTest, LoadsTheCameraModuleOnItsFirstStart) {
    // Created before the scanner, so that anything logged from its construction onwards is caught.
    nuv::test::LogCapture log;
    nuv::platform::QrCameraScanner scanner;
    EXPECT_FALSE(scanner.isActive());
    scanner.start();
    // Whether a camera was found is left open, as that depends on the machine running the test.
    // Only the loading of the module is judged.
    scanner.stop();
    EXPECT_FALSE(log.mentions("Camera support could not be loaded")) << log.lines.join("\n").toStdString();
}

}  // namespace

}  // namespace send_flow_test
