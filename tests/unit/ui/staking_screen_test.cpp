// The staking screen over fakes: the status read across stash and
// controller, the nomination-target cache, the validator list, every check
// of the two actions, bond or bond extra with the nomination on the next
// nonce, unbond, their records and the delayed status reload.

#include "support/fake_ui.h"
#include "support/failing_store.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/app_context.h"
#include "ui/screens/staking_screen.h"
#include "support/fake_chain.h"
#include "support/wallet_test_support.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace staking_screen_test {

namespace {

using namespace std::chrono_literals;
using nuv::Bytes;
using nuv::test::accountIdOf;
using nuv::test::FakeChain;
using nuv::test::FakeReply;
using nuv::test::kDevAddress;
using nuv::test::kDevPhrase;
using nuv::test::kUser2Address;
using nuv::test::kUser2Phrase;
using nuv::test::kUser3Address;
using nuv::test::kValidator1;
using nuv::test::kValidator2;
using nuv::test::kValidator3;
using nuv::test::runTask;
using nuv::test::signedParts;
using nuv::ui::StakingScreen;
using nuv::wallet::Amount;
using nuv::wallet::TransferHistoryKind;
using nuv::wallet::WalletAccount;

// One NUVT in the chain's smallest unit. Chain values are written as multiples of it, so 5 * kUnit
// is shown as "5 NUVT".
const Amount kUnit = nuv::wallet::kNuvUnit();

// Total and active get the same amount and nothing is unlocking, so a test that sets one figure
// need not care which of the two the screen reads.
nuv::types::pallet_staking::StakingLedger ledger(const std::string& stash, const Amount& active) {
    return {accountIdOf(stash), active, active, {}, {}};
}

// Turns the std::string addresses of the test constants into the QStringList that the screen
// returns, so that the two can be compared directly.
QStringList q(std::initializer_list<std::string> items) {
    QStringList list;
    for (const auto& item : items) list.append(QString::fromStdString(item));
    return list;
}

TEST(StakingHelpersTest, ShortAddresses) {
    using nuv::ui::detail::shortStakingAddress;
    EXPECT_EQ(shortStakingAddress(""), "");
    // Eighteen characters stay whole. From nineteen on, the first and last eight are kept around
    // three dots, which makes 8 + 3 + 8 = 19.
    EXPECT_EQ(shortStakingAddress("123456789012345678"), "123456789012345678");
    EXPECT_EQ(shortStakingAddress("1234567890123456789"), "12345678...23456789");
    EXPECT_EQ(shortStakingAddress(QString::fromStdString(kValidator1)), "5EfSMa2C...E5jRhmcq");
}

// Runs a real staking screen and wallet over a fake chain. Most tests set the chain's storage,
// open the screen, run one of its coroutines to the end with runTask and then compare messages,
// submitted extrinsics and history. The chain does not carry out what is submitted, so a ledger
// changes when the test changes it, and amounts shown after an action are the screen's own
// reckoning until it reloads.
class StakingScreenTest : public ::testing::Test {
protected:
    // No coroutine of a screen may outlive the test (the fakes it awaits die with it).
    ~StakingScreenTest() override { EXPECT_TRUE(ui.finishScreens()) << "a screen coroutine outlived its test"; }

    // Three validators and 1000 NUVT free let a bond pass the balance check unless a test changes
    // them.
    StakingScreenTest() {
        wallet.connectionFactory = chain.connectionFactory();
        chain.setValidators({accountIdOf(kValidator1), accountIdOf(kValidator2), accountIdOf(kValidator3)});
        chain.setFree(kDevAddress, 1000 * kUnit);
    }

    // Goes through the real import, so the phrase is stored and the account becomes the active
    // one. Messages are cleared afterwards so that tests see those of the staking screen alone.
    void importDev() {
        const WalletAccount dev = runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));
        ui.messenger.messages.clear();
        devId = dev.id;
    }

    // Showing the new screen takes the place of the one before. A context passed in must outlive
    // the screen, which is why tests with a local one put another page up before it goes.
    StakingScreen* open(nuv::ui::AppContext* context = nullptr) {
        screen = ui.show(std::make_unique<StakingScreen>(context ? *context : wallet.context));
        return screen;
    }

    // Shown, with the validators listed and the status read.
    StakingScreen* loaded() {
        // Runs the two reads one after the other by hand instead of firing the first frame, so
        // both have ended when this returns.
        StakingScreen* s = open();
        runTask(s->runLoadValidators());
        runTask(s->runLoadStakingStatus());
        return s;
    }

    // Lets the scheduled reloads run to their end.
    void advancePastReload() {
        // Six seconds is the delay of the reload after an action; idle() then waits for the reads
        // that it starts.
        wallet.clock.advance(6s);
        idle();
    }

    // Until every flow of the shown screen has ended.
    void idle() {
        // A QPointer turns null when the screen is destroyed, so the wait below also ends for a
        // screen that has gone. For this to work, screen itself must still be valid on entry.
        const QPointer<StakingScreen> shown = screen;
        EXPECT_TRUE(nuv::test::waitUntil([&] { return !shown || shown->activeGuards() == 0; }));
        EXPECT_EQ(chain.pendingCalls(), 0u);
    }

    // Declared first and so destroyed last, after the screens and the fakes. In the same way ui
    // comes after chain and wallet, so the screens it holds go before what they refer to.
    nuv::test::DrainPostedEvents drain;
    FakeChain chain;
    nuv::test::WalletContext wallet;
    nuv::test::UiHarness ui;
    // A plain pointer that does not notice the screen's end. Tests that replace the screen with
    // another page reset it to null.
    StakingScreen* screen = nullptr;
    std::string devId;
    // Builds the expected calls, whose encoded bytes are compared with those inside the signed
    // extrinsics.
    const nuv::pallets::staking::Txs txs{};
};

TEST_F(StakingScreenTest, StatusOfAStashCollectsItsControllerLedgerAndEveryTarget) {
    importDev();
    const Bytes controller = accountIdOf(kUser2Address);
    chain.setBonded(accountIdOf(kDevAddress), controller);
    chain.setLedger(controller, ledger(kDevAddress, 5 * kUnit));
    // The two lists overlap in the second validator. The result names it once, with the stash's
    // targets first and the controller's added after them: 1, 2, then 3.
    chain.setNominations(accountIdOf(kDevAddress), {accountIdOf(kValidator1), accountIdOf(kValidator2)});
    chain.setNominations(controller, {accountIdOf(kValidator2), accountIdOf(kValidator3)});
    nuv::test::LogCapture log;
    StakingScreen* s = open();
    EXPECT_EQ(s->bondedText(), "Bonded amount not known") << "nothing read yet";
    ui.frames.frame();  // the first frame starts both reads
    idle();
    EXPECT_EQ(s->shownBonded().value(), 5 * kUnit);
    EXPECT_EQ(s->bondedText(), "5 NUVT bonded");
    EXPECT_EQ(s->nominations(), q({kValidator1, kValidator2, kValidator3}));
    EXPECT_FALSE(s->statusLoading());
    // A successful read also refreshes the cache, under a key that ends in the account's address,
    // so accounts do not share targets.
    EXPECT_EQ(wallet.store.values().at("staking_nomination_targets_v1:" + kDevAddress),
              nlohmann::json::array({kValidator1, kValidator2, kValidator3}).dump());
    EXPECT_TRUE(log.contains(QString::fromStdString("STAKING: status for active account (controller?) " + kDevAddress)));
    EXPECT_TRUE(log.contains(
        QString::fromStdString("STAKING: bonded(" + kDevAddress + ") controller = " + kUser2Address)));
    EXPECT_TRUE(log.mentions(QString::fromStdString("STAKING: ledger(" + kUser2Address + ") = StakingLedger{")));
    EXPECT_TRUE(log.contains(QString::fromStdString("STAKING: ledger(" + kDevAddress + ") = null")));
    EXPECT_TRUE(log.mentions("(runtimeType=Option<Nominations>) for nominators key "));
}

TEST_F(StakingScreenTest, StatusOfAControllerShowsItsStashesLedgerAndNominations) {
    importDev();
    // The account holds a ledger that names another account as its stash, which makes it a
    // controller. The nominations are then looked up under that stash.
    chain.setLedger(accountIdOf(kDevAddress), ledger(kUser3Address, 7 * kUnit));
    chain.setNominations(accountIdOf(kUser3Address), {accountIdOf(kValidator2)});
    nuv::test::LogCapture log;
    StakingScreen* s = loaded();
    EXPECT_EQ(s->shownBonded().value(), 7 * kUnit);
    EXPECT_EQ(s->nominations(), q({kValidator2}));
    EXPECT_TRUE(log.contains(QString::fromStdString("STAKING: ledger.stash = " + kUser3Address)));
}

TEST_F(StakingScreenTest, CachedTargetsFillInOnlyForABondedAccountWithoutTargetsOnChain) {
    importDev();
    // The cache names a validator that the chain does not. With an active amount of 0 it is
    // ignored; once the ledger shows 2 NUVT and still no targets are on chain, it fills the gap.
    wallet.store.seed("staking_nomination_targets_v1:" + kDevAddress, nlohmann::json::array({kValidator3}).dump());
    chain.setLedger(accountIdOf(kDevAddress), ledger(kDevAddress, 0));
    StakingScreen* s = loaded();
    EXPECT_EQ(s->shownBonded().value(), Amount(0));
    EXPECT_TRUE(s->nominations().isEmpty()) << "active 0: no cached targets";

    chain.setLedger(accountIdOf(kDevAddress), ledger(kDevAddress, 2 * kUnit));
    nuv::test::LogCapture log;
    runTask(s->runLoadStakingStatus());
    EXPECT_EQ(s->nominations(), q({kValidator3}));
    EXPECT_TRUE(log.mentions("STAKING: using cached nomination targets while on-chain nominators storage is empty: "));
}

TEST_F(StakingScreenTest, FailedReadsAreLoggedAndTheRestOfTheStatusStillShows) {
    importDev();
    // Both ways to the bonded amount fail while the nominations can be read, so the test shows
    // that each read is handled on its own.
    chain.failReads(nuv::pallets::staking::items().bonded.key(accountIdOf(kDevAddress)));
    chain.failReads(nuv::pallets::staking::items().ledger.key(accountIdOf(kDevAddress)));
    chain.setNominations(accountIdOf(kDevAddress), {accountIdOf(kValidator1)});
    nuv::test::LogCapture log;
    StakingScreen* s = loaded();
    EXPECT_FALSE(s->shownBonded().value().has_value());
    // Empty as well, which later keeps an unbond from being checked against an amount that nobody
    // knows.
    EXPECT_FALSE(s->completeBonded());
    EXPECT_EQ(s->bondedText(), "Bonded amount not known") << "not 0: a ledger may be there";
    EXPECT_EQ(s->bondedNote(), "Could not read the staking ledger (RPC error -32000: storage unavailable).");
    EXPECT_EQ(s->nominations(), q({kValidator1}));
    EXPECT_TRUE(log.mentions("STAKING: error reading bonded: "));
    EXPECT_TRUE(log.mentions(QString::fromStdString("STAKING: error reading ledger(" + kDevAddress + "): ")));
    EXPECT_TRUE(ui.messenger.messages.isEmpty()) << "reads never show a message";

    // Without an account the status is cleared, with no request.
    runTask(wallet.accounts.deleteAccount(devId));
    // Counted just before the call, so an equal count afterwards proves that no storage was read
    // without an account.
    const std::size_t reads = chain.storageReads();
    runTask(s->runLoadStakingStatus());
    EXPECT_TRUE(s->nominations().isEmpty());
    EXPECT_FALSE(s->hasActiveAccount());
    EXPECT_EQ(chain.storageReads(), reads);
}

// Nominations that were not read are never shown as none: as with the
// bonded amount, the chip says they are not known and the line beneath says
// why (once, where the bonded amount's note says it already). "0
// nominations" and the empty-list line are for a list that was read and
// found empty. A cause's own full stop never doubles the one that ends the
// note.
TEST_F(StakingScreenTest, NominationsThatWereNotReadAreNotShownAsNone) {
    importDev();
    const Bytes dev = accountIdOf(kDevAddress);
    const auto& staking = nuv::pallets::staking::items();
    // Written without the closing full stop that the failing reads below are given, because the
    // note drops it and puts its own after the bracket.
    const QString unreadable = "RPC error -32000: the node could not read its storage";
    // Each case changes a chain that starts with 5 NUVT bonded and no nominations, then names the
    // two chips and the line expected beneath each.
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString bondedText;
        QString bondedNote;
        QString nominationsText;
        QString nominationsNote;
    } cases[] = {
        {"read, none", [] {}, "5 NUVT bonded", "", "0 nominations", "No nomination targets found for this account."},
        {"read, two", [&] { chain.setNominations(dev, {accountIdOf(kValidator1), accountIdOf(kValidator2)}); },
         "5 NUVT bonded", "", "2 nominations", ""},
        {"the node gone", [&] { chain.reachable = false; }, "Bonded amount not known", "Not connected to Nuv node.",
         "Nominations not known", ""},
        {"the nominations unreadable", [&] { chain.failReads(staking.nominators.key(dev), "the node could not read its storage."); },
         "5 NUVT bonded", "", "Nominations not known", "Could not read the nomination targets (" + unreadable + ")."},
        {"the ledger unreadable", [&] { chain.failReads(staking.ledger.key(dev), "the node could not read its storage."); },
         "Bonded amount not known", "Could not read the staking ledger (" + unreadable + ").", "Nominations not known",
         ""},
        {"the nominations unreadable, some found under the controller",
         [&] {
             // The stash's own list fails but the controller's holds one target. A partial result
             // is shown as a count, since something was found, and not as unknown.
             chain.setBonded(dev, accountIdOf(kUser2Address));
             chain.setNominations(accountIdOf(kUser2Address), {accountIdOf(kValidator3)});
             chain.failReads(staking.nominators.key(dev));
         },
         "5 NUVT bonded", "", "1 nominations", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chain supplies untouched storage, which removes what the case before has put
        // there. The resets have to come before arrange(), or they would undo it.
        nuv::test::FakeChain fresh;
        chain.storage = fresh.storage;
        chain.failingKeys.clear();
        chain.reachable = true;
        chain.setLedger(dev, ledger(kDevAddress, 5 * kUnit));
        runTask(wallet.store.remove("staking_nomination_targets_v1:" + kDevAddress));  // no stand-in targets
        c.arrange();
        // Drops the connection left from the case before, so that an unreachable node is noticed
        // when the status read connects again.
        runTask(wallet.context.connection().disconnect());
        StakingScreen* s = open();
        runTask(s->runLoadStakingStatus());
        EXPECT_EQ(s->bondedText(), c.bondedText);
        EXPECT_EQ(s->bondedNote(), c.bondedNote);
        EXPECT_EQ(s->nominationsText(), c.nominationsText);
        EXPECT_EQ(s->nominationsNote(), c.nominationsNote);
        // Waits until nothing is running, so that no read of this screen meets the storage of the
        // next case.
        idle();
    }
}

TEST_F(StakingScreenTest, ValidatorSelectionFollowsTheList) {
    importDev();
    StakingScreen* s = loaded();
    EXPECT_EQ(s->validators(), q({kValidator1, kValidator2, kValidator3}));
    EXPECT_EQ(s->validatorLabels()[0], "5EfSMa2C...E5jRhmcq");
    // Nothing has been picked yet, so the first validator of the list is selected.
    EXPECT_EQ(s->selectedValidator(), QString::fromStdString(kValidator1));
    s->selectValidator(2);
    EXPECT_EQ(s->selectedIndex(), 2);
    EXPECT_TRUE(s->canBond());

    // The chosen validator moves from index 2 to index 0 and stays selected, so the selection is
    // held by address and not by position.
    chain.setValidators({accountIdOf(kValidator3), accountIdOf(kValidator2)});
    runTask(s->runLoadValidators());
    EXPECT_EQ(s->selectedValidator(), QString::fromStdString(kValidator3)) << "kept while listed";
    chain.setValidators({accountIdOf(kValidator2)});
    runTask(s->runLoadValidators());
    EXPECT_EQ(s->selectedValidator(), QString::fromStdString(kValidator2)) << "else the first";

    // Makes the validator list itself unreadable. The old list stays usable, so a passing node
    // failure does not take the choice away.
    chain.failReads(nuv::pallets::session::items().validators.key());
    nuv::test::LogCapture log;
    runTask(s->runLoadValidators());
    EXPECT_EQ(s->validators(), q({kValidator2})) << "a failed read keeps the list";
    EXPECT_FALSE(s->validatorsLoading());
    EXPECT_TRUE(log.mentions("STAKING: loadValidators error: "));

    chain.failingKeys.clear();
    chain.setValidators({});
    runTask(s->runLoadValidators());
    EXPECT_TRUE(s->validators().isEmpty());
    // With an empty list there is no valid index, and without a validator the bond button stays
    // off.
    EXPECT_EQ(s->selectedIndex(), -1);
    EXPECT_FALSE(s->canBond());
}

TEST_F(StakingScreenTest, ActionChecksBeforeTheNodeStopWithTheirMessage) {
    StakingScreen* s = open();
    // A valid amount, so the missing account is the one thing that can stop the two actions here.
    s->setAmount("1");
    runTask(s->runBondAndNominate());
    runTask(s->runUnbond());
    EXPECT_EQ(ui.messenger.messages, QStringList({"No active account selected", "No active account selected"}));

    importDev();
    // Empty, zero, negative, not a number and zero with a fraction: an amount has to be a number
    // above zero for both actions.
    for (const QString amount : {"", "0", "-2", "abc", "0.0"}) {
        ui.messenger.messages.clear();
        s->setAmount(amount);
        runTask(s->runBondAndNominate());
        runTask(s->runUnbond());
        EXPECT_EQ(ui.messenger.messages, QStringList({"Invalid amount to bond", "Invalid amount to unbond"}))
            << amount.toStdString();
    }
    ui.messenger.messages.clear();
    s->setAmount("1");
    // Only the bond is tried, because an unbond needs no validator.
    runTask(s->runBondAndNominate());
    EXPECT_EQ(ui.messenger.messages, QStringList{"Select a validator to nominate"}) << "no validators loaded";
    EXPECT_TRUE(chain.clients.empty()) << "no node request before the checks pass";
    EXPECT_FALSE(s->submitting());

    runTask(s->runLoadValidators());
    chain.reachable = false;
    ui.messenger.messages.clear();
    // Loading the validators had connected the wallet. Without this the actions might go on over
    // that open connection and not find out that the node is gone.
    runTask(wallet.context.connection().disconnect());
    runTask(s->runBondAndNominate());
    runTask(s->runUnbond());
    EXPECT_EQ(ui.messenger.messages, QStringList({"Not connected to Nuv node", "Not connected to Nuv node"}));
    // The node is checked before the user is asked to authenticate, so nobody enters a PIN for an
    // action that cannot be sent.
    EXPECT_TRUE(wallet.auth.reasons.isEmpty());

    chain.reachable = true;
    // One refusal for each of the two actions. A refusal is the user's own choice, so it ends the
    // action without a message.
    wallet.auth.results = {{false, std::nullopt}, {false, std::nullopt}};
    ui.messenger.messages.clear();
    runTask(s->runBondAndNominate());
    runTask(s->runUnbond());
    EXPECT_TRUE(ui.messenger.messages.isEmpty()) << "a refused authentication shows nothing";
    EXPECT_EQ(wallet.auth.reasons, QStringList({"Authenticate to bond and nominate", "Authenticate to unbond NUVT"}));
    EXPECT_TRUE(chain.submitted.empty());
}

TEST_F(StakingScreenTest, StoredPhraseProblemsStopBothActions) {
    // No phrase, the development words in reverse order, and a valid phrase of another account.
    // The second has known words and the right number of them, so it is the checksum that fails;
    // the third is caught by deriving its address and comparing.
    const struct {
        std::optional<std::string> phrase;
        QString message;
    } cases[] = {
        {std::nullopt,
         "No mnemonic stored for this account on this device.\nPlease remove and re-add this account (with its seed "
         "phrase) to enable staking."},
        {"walk fit lonely race hold basket smoke curtain lake obey drive bottom",
         "Stored seed phrase for this account is not a valid BIP39 mnemonic.\nPlease remove this account and "
         "re-import it with the correct phrase."},
        {kUser2Phrase,
         "Stored mnemonic for this account does not match its address.\nPlease remove and re-add the account with "
         "the correct seed."},
    };
    for (const auto& c : cases) {
        nuv::test::WalletContext local;
        local.connectionFactory = chain.connectionFactory();
        // Puts the account and its phrase straight into the store, as an import would not accept a
        // phrase that is not valid.
        nuv::test::seedAccounts(local.store, local.accounts, {{WalletAccount{"1", "Dev", kDevAddress}, c.phrase}});
        ui.messenger.messages.clear();
        StakingScreen* s = open(&local.context);
        runTask(s->runLoadValidators());
        s->setAmount("1");
        runTask(s->runBondAndNominate());
        runTask(s->runUnbond());
        EXPECT_EQ(ui.messenger.messages, QStringList({c.message, c.message}));
        EXPECT_FALSE(s->submitting());
        // The screen refers to local, which ends with this pass, so another page takes its place
        // first and the loop gets a turn to let go of the old one.
        ui.show(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
        nuv::test::spinFor(5ms);
    }
    screen = nullptr;
    EXPECT_TRUE(chain.submitted.empty());
}

TEST_F(StakingScreenTest, BondAndNominateOnAnUnbondedAccountUseConsecutiveNonces) {
    importDev();
    StakingScreen* s = loaded();
    // Index 1 is the second validator, not the default, so the nomination below must come from the
    // selection.
    s->selectValidator(1);
    s->setAmount(" 10 ");
    // Loading the screen may already have asked for nonces, so later checks compare with this
    // count and not with zero.
    const std::size_t nonceQueries = chain.callsOf("system_accountNextIndex");
    runTask(s->runBondAndNominate());

    ASSERT_EQ(chain.submitted.size(), 2u);
    const auto bond = signedParts(chain.submitted[0]);
    const auto nominate = signedParts(chain.submitted[1]);
    // Comparing encoded bytes covers the call and its amount together; the blanks around the typed
    // 10 have been trimmed.
    EXPECT_EQ(bond.call, txs.bond(10 * kUnit).encode());
    EXPECT_EQ(bond.nonce, chain.nextNonce);
    std::vector<nuv::types::sp_runtime::MultiAddress> targets{nuv::types::sp_runtime::MultiAddress::Id{accountIdOf(kValidator2)}};
    EXPECT_EQ(nominate.call, txs.nominate(targets).encode());
    // The fake's next nonce does not move when it accepts an extrinsic, so the + 1 is the screen's
    // own. Asking the node again between the two could return the same number twice.
    EXPECT_EQ(nominate.nonce, chain.nextNonce + 1);
    EXPECT_EQ(chain.callsOf("system_accountNextIndex"), nonceQueries + 2)
        << "once for the fee estimate before the PIN, once for N and N + 1";

    const QString h1 = QString::fromStdString(FakeChain::submissionHash(1));
    const QString h2 = QString::fromStdString(FakeChain::submissionHash(2));
    EXPECT_EQ(ui.messenger.messages, QStringList({"Bond submitted: " + h1, "Nominate submitted: " + h2}));
    const auto entries = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(entries.size(), 1u) << "the nomination is not recorded";
    EXPECT_EQ(entries[0].kind, TransferHistoryKind::stakingBonded);
    EXPECT_EQ(entries[0].amount, 10 * kUnit);
    EXPECT_EQ(entries[0].txHash, h1.toStdString());
    // The chosen target is cached at once, so the screen can show it while the chain's own list is
    // still empty.
    EXPECT_EQ(wallet.store.values().at("staking_nomination_targets_v1:" + kDevAddress),
              nlohmann::json::array({kValidator2}).dump());

    // At once: the amount added, the validator among the targets, the field cleared.
    EXPECT_EQ(s->shownBonded().value(), 10 * kUnit);
    EXPECT_EQ(s->nominations(), q({kValidator2}));
    EXPECT_EQ(s->amount(), "");
    EXPECT_FALSE(s->submitting());

    // Six seconds later: what the chain holds.
    chain.setLedger(accountIdOf(kDevAddress), ledger(kDevAddress, 9 * kUnit));
    // One sleeper is waiting: the reload. The ledger was set to 9 NUVT, unlike the 10 shown, so it
    // is visible when the reload has happened. After 5 s it has not.
    EXPECT_EQ(wallet.clock.pendingSleeps(), 1u);
    wallet.clock.advance(5s);
    EXPECT_EQ(s->shownBonded().value(), 10 * kUnit);
    advancePastReload();
    EXPECT_EQ(s->shownBonded().value(), 9 * kUnit);
}

TEST_F(StakingScreenTest, TheLedgerDecidesBetweenBondAndBondExtra) {
    importDev();
    const Bytes dev = accountIdOf(kDevAddress);
    const Bytes controller = accountIdOf(kUser2Address);
    // A ledger with nothing active still needs a plain bond, and an active one takes bond extra.
    // The cases run in this order on one screen, each building on the chain that the one before
    // left.
    const struct {
        std::function<void()> setUp;
        bool extra;
    } cases[] = {
        {[&] { chain.setLedger(dev, ledger(kDevAddress, 0)); }, false},
        {[&] { chain.setLedger(dev, ledger(kDevAddress, 3 * kUnit)); }, true},
        // A stash whose controller holds the ledger.
        {[&] {
             // Removes the ledger set by the case before. Otherwise the account's own ledger would
             // decide and the way through the controller would go untested.
             chain.storage.erase(nuv::pallets::staking::items().ledger.key(dev));
             chain.setBonded(dev, controller);
             chain.setLedger(controller, ledger(kDevAddress, kUnit));
         },
         true},
    };
    // Loaded while there was no ledger at all. The later choice of bond extra shows that the
    // action reads the chain again and does not go by the status on screen.
    StakingScreen* s = loaded();
    for (const auto& c : cases) {
        c.setUp();
        chain.submitted.clear();
        ui.messenger.messages.clear();
        s->setAmount("2");
        runTask(s->runBondAndNominate());
        ASSERT_EQ(chain.submitted.size(), 2u);
        EXPECT_EQ(signedParts(chain.submitted[0]).call,
                  c.extra ? txs.bondExtra(2 * kUnit).encode() : txs.bond(2 * kUnit).encode());
        ASSERT_EQ(ui.messenger.messages.size(), 2);
        EXPECT_TRUE(ui.messenger.messages[0].startsWith(c.extra ? "BondExtra submitted: 0x" : "Bond submitted: 0x"));
    }
    // Each pass scheduled its own reload, so all of them run to their end before the fixture goes.
    advancePastReload();
}

TEST_F(StakingScreenTest, ALedgerThatCannotBeReadStopsBeforeAnythingIsSigned) {
    importDev();
    StakingScreen* s = loaded();
    // Set after loading, so the screen believes that nothing is bonded. The action must not rely
    // on that, and stops when its own read fails.
    chain.failReads(nuv::pallets::staking::items().ledger.key(accountIdOf(kDevAddress)));
    s->setAmount("2");
    const std::size_t nonceQueries = chain.callsOf("system_accountNextIndex");
    nuv::test::LogCapture log;
    runTask(s->runBondAndNominate());
    EXPECT_TRUE(chain.submitted.empty()) << "a blind bond could double-bond or be refused";
    EXPECT_EQ(chain.callsOf("system_accountNextIndex"), nonceQueries + 1) << "only the fee estimate's";
    ASSERT_EQ(ui.messenger.messages.size(), 1);
    // The start and the end are checked separately because the node's error text stands between
    // them.
    EXPECT_TRUE(ui.messenger.messages[0].startsWith("Bond & Nominate failed: Could not read the existing bond ("));
    EXPECT_TRUE(ui.messenger.messages[0].endsWith("storage unavailable). Nothing was signed."))
        << ui.messenger.messages[0].toStdString();
    EXPECT_TRUE(log.mentions("STAKING: error reading ledger before bond: "));
    // The amount stays in the field after a failure, so the user can try again without typing it
    // anew.
    EXPECT_EQ(s->amount(), "2");
    EXPECT_FALSE(s->submitting());
}

TEST_F(StakingScreenTest, FailuresAfterTheBondKeepItRecordedAndScheduleNoReload) {
    importDev();
    StakingScreen* s = loaded();
    s->setAmount("4");
    // The first reply goes to the bond, the second to the nomination, so the failure falls between
    // the two and the bond is already out.
    chain.submitReplies = {FakeReply::result(FakeChain::submissionHash(1)),
                           FakeReply::error(1010, "Invalid Transaction", "Transaction is outdated")};
    nuv::test::LogCapture log;
    runTask(s->runBondAndNominate());
    ASSERT_EQ(ui.messenger.messages.size(), 2);
    EXPECT_EQ(ui.messenger.messages[0], QString::fromStdString("Bond submitted: " + FakeChain::submissionHash(1)));
    EXPECT_TRUE(ui.messenger.messages[1].startsWith("Bond & Nominate failed: ")) << ui.messenger.messages[1].toStdString();
    EXPECT_TRUE(log.mentions("STAKING: bond+nominate error: "));
    EXPECT_TRUE(log.mentions("STAKING: stack: "));
    EXPECT_EQ(wallet.history.forAccount(kDevAddress).size(), 1u);
    EXPECT_EQ(s->amount(), "4");
    // No sleeper means that no reload was scheduled; one follows only when both extrinsics went
    // through.
    EXPECT_EQ(wallet.clock.pendingSleeps(), 0u);
    EXPECT_FALSE(s->submitting());

    // A bond the node did not answer may be on its way: the text says so and
    // no nomination follows.
    chain.submitted.clear();
    ui.messenger.messages.clear();
    chain.submitReplies = {
        FakeReply::fail(std::make_exception_ptr(nuv::rpc::RpcTimeoutError("author_submitExtrinsic", 20000ms)))};
    runTask(s->runBondAndNominate());
    // The chain notes an extrinsic before the reply fails, as a real node may have done. The count
    // of one also shows that no nomination was sent after it.
    EXPECT_EQ(chain.submitted.size(), 1u);
    EXPECT_EQ(ui.messenger.messages,
              QStringList{"Bond & Nominate failed: Bad state: The node did not answer in time. The transaction may "
                          "have been submitted; check the activity history before sending again."});
}

TEST_F(StakingScreenTest, AFailedHistoryWriteIsAWarningAndTheNominationStillGoesOut) {
    importDev();
    // Only the history writes to this store. Accounts, keys and the nomination cache keep the
    // fixture's store, so the failure hits the record of the bond alone.
    nuv::test::FailingStore failing;
    nuv::wallet::TransferHistoryStore history(failing, wallet.clock);
    nuv::ui::AppContext context(wallet.store, wallet.clock, wallet.clipboard, wallet.links, wallet.deviceAuth,
                                wallet.keyStore, wallet.accounts, history, chain.connectionFactory());
    context.auth = &wallet.auth;
    StakingScreen* s = open(&context);
    runTask(s->runLoadValidators());
    s->setAmount("1");
    // Set after loading, and for one write: the record that follows the bond. The nomination makes
    // no history record, so it is not touched by this.
    failing.failWrites = 1;
    runTask(s->runBondAndNominate());
    EXPECT_EQ(chain.submitted.size(), 2u);
    EXPECT_EQ(ui.messenger.messages,
              QStringList({QString::fromStdString("Bond submitted: " + FakeChain::submissionHash(1)) +
                               "\nWarning: it could not be saved in the local activity history (Bad state: Secure "
                               "store write failed).",
                           QString::fromStdString("Nominate submitted: " + FakeChain::submissionHash(2))}));
    // The pending reload and then the screen have to end here, because both refer to the context
    // and history that are local to this test.
    advancePastReload();
    ui.show(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
    nuv::test::spinFor(5ms);
    screen = nullptr;
}

TEST_F(StakingScreenTest, UnbondLowersTheShownAmountUntilTheReload) {
    importDev();
    chain.setLedger(accountIdOf(kDevAddress), ledger(kDevAddress, 5 * kUnit));
    StakingScreen* s = loaded();
    s->setAmount("3");
    runTask(s->runUnbond());
    ASSERT_EQ(chain.submitted.size(), 1u);
    const auto unbond = signedParts(chain.submitted[0]);
    EXPECT_EQ(unbond.call, txs.unbond(3 * kUnit).encode());
    EXPECT_EQ(unbond.nonce, chain.nextNonce) << "the node's next nonce";
    EXPECT_EQ(ui.messenger.messages, QStringList{QString::fromStdString("Unbond submitted: " + FakeChain::submissionHash(1))});
    // 5 bonded less the 3 just sent gives 2. The chain still says 5, so this figure is the
    // screen's own.
    EXPECT_EQ(s->shownBonded().value(), 2 * kUnit);
    EXPECT_EQ(s->amount(), "");
    const auto entries = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, TransferHistoryKind::stakingUnbonded);
    EXPECT_EQ(entries[0].amount, 3 * kUnit);

    // The next submission is refused by the node. Its amount stays in the field, whereas the
    // successful one before cleared it.
    chain.submitReplies = {FakeReply::error(1010, "Invalid Transaction", "Transaction has a bad signature")};
    s->setAmount("1");
    ui.messenger.messages.clear();
    runTask(s->runUnbond());
    ASSERT_EQ(ui.messenger.messages.size(), 1);
    EXPECT_TRUE(ui.messenger.messages[0].startsWith("Unbond failed: ")) << ui.messenger.messages[0].toStdString();
    EXPECT_EQ(s->amount(), "1");

    advancePastReload();
    // The fake did not carry out the unbond, so its ledger still holds 5 NUVT. Seeing 5 again
    // proves that the reload replaces the reckoned amount with the one read.
    EXPECT_EQ(s->shownBonded().value(), 5 * kUnit) << "the reload shows the chain's value";
}

// The first unbond lowered what is bonded: a second one before the reload is
// checked against what it left, and one the chain would refuse costs nothing.
TEST_F(StakingScreenTest, ASecondUnbondBeforeTheReloadIsCheckedAgainstWhatTheFirstLeft) {
    importDev();
    chain.setLedger(accountIdOf(kDevAddress), ledger(kDevAddress, 10 * kUnit));
    StakingScreen* s = loaded();
    s->setAmount("6");
    runTask(s->runUnbond());
    ASSERT_EQ(chain.submitted.size(), 1u);
    // 10 less 6 leaves 4, and the lowered amount still counts as completely known. That is why the
    // next request for 6 can be refused without asking the node.
    EXPECT_EQ(s->completeBonded().value(), 4 * kUnit);

    ui.messenger.messages.clear();
    // Cleared so that an empty list below speaks for the second unbond alone.
    wallet.auth.reasons.clear();
    s->setAmount("6");
    runTask(s->runUnbond());
    EXPECT_EQ(ui.messenger.messages,
              QStringList{"Cannot unbond 6 NUVT: the account has 4 NUVT bonded. Nothing was signed."});
    EXPECT_TRUE(wallet.auth.reasons.isEmpty()) << "refused before any authentication";
    EXPECT_EQ(chain.submitted.size(), 1u) << "nothing signed";
    EXPECT_EQ(wallet.history.forAccount(kDevAddress).size(), 1u);

    // Exactly what is left is allowed, as the check refuses just amounts above it: 4 - 4 = 0.
    s->setAmount("4");
    runTask(s->runUnbond());
    EXPECT_EQ(chain.submitted.size(), 2u) << "what is left can still go";
    EXPECT_EQ(s->completeBonded().value(), Amount(0));
    advancePastReload();
}

// The chain fails an unbond without a ledger and keeps its fee.
TEST_F(StakingScreenTest, AnUnbondAboveTheKnownBondedAmountIsRefusedBeforeThePin) {
    importDev();
    const Bytes dev = accountIdOf(kDevAddress);
    // The cases separate an amount known to be complete, which can refuse an unbond, from one that
    // is unknown or only partly read, which must let it through to the PIN and leave the decision
    // to the chain.
    const struct {
        const char* what;
        std::function<void()> setUp;
        bool readStatus;
        QString shown;
        QString amount;
        QString refusal;  // empty: it goes on to the PIN
    } cases[] = {
        {"nothing bonded", [] {}, true, "0 NUVT bonded", "5",
         "Cannot unbond 5 NUVT: the account has 0 NUVT bonded. Nothing was signed."},
        {"more than bonded", [&] { chain.setLedger(dev, ledger(kDevAddress, 5 * kUnit)); }, true, "5 NUVT bonded",
         "5.5", "Cannot unbond 5.5 NUVT: the account has 5 NUVT bonded. Nothing was signed."},
        {"all that is bonded", [&] { chain.setLedger(dev, ledger(kDevAddress, 5 * kUnit)); }, true, "5 NUVT bonded",
         "5", ""},
        {"status never read", [] {}, false, "Bonded amount not known", "5", ""},
        {"ledger unreadable", [&] { chain.failReads(nuv::pallets::staking::items().ledger.key(dev)); }, true,
         "Bonded amount not known", "5", ""},
        // Shown, but a controller's ledger may hold more: not the whole amount.
        {"a ledger found while the controller read failed",
         [&] {
             chain.setLedger(dev, ledger(kDevAddress, 5 * kUnit));
             // The ledger gives 5 NUVT to show, but without the controller read the amount is not
             // complete, so 5.5 is not refused.
             chain.failReads(nuv::pallets::staking::items().bonded.key(dev));
         },
         true, "5 NUVT bonded", "5.5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the ledger and the failing reads of the case before, as the chain is shared
        // by them all.
        chain.storage.erase(nuv::pallets::staking::items().ledger.key(dev));
        chain.failingKeys.clear();
        c.setUp();
        StakingScreen* s = open();
        if (c.readStatus) runTask(s->runLoadStakingStatus());
        EXPECT_EQ(s->bondedText(), c.shown);
        ui.messenger.messages.clear();
        wallet.auth.reasons.clear();
        // Ends an unbond that passes the check at the authentication, so no case submits anything
        // or alters the amount shown.
        wallet.auth.results = {{false, std::nullopt}};  // stop at the PIN
        s->setAmount(c.amount);
        runTask(s->runUnbond());
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(wallet.auth.reasons, QStringList{"Authenticate to unbond NUVT"}) << "an unknown amount never blocks";
            EXPECT_TRUE(ui.messenger.messages.isEmpty());
        } else {
            EXPECT_EQ(ui.messenger.messages, QStringList{c.refusal});
            EXPECT_TRUE(wallet.auth.reasons.isEmpty()) << "refused before any authentication";
        }
        EXPECT_FALSE(s->submitting());
        EXPECT_EQ(s->amount(), c.amount);
    }
    EXPECT_TRUE(chain.submitted.empty());
}

// The fee estimate covers both extrinsics: 2 x 0.01149 = 0.02298 NUVT. A bond of the whole 10 NUVT
// therefore exceeds the free balance by exactly the fee and is stopped before the PIN.
TEST_F(StakingScreenTest, ABondTheFreeBalanceCannotPayWithItsFeesIsRefusedBeforeThePin) {
    importDev();
    StakingScreen* s = loaded();
    // The node prices the bond and the nomination at 0.01149 NUVT each.
    chain.setFree(kDevAddress, 10 * kUnit);
    s->setAmount("10");
    runTask(s->runBondAndNominate());
    EXPECT_EQ(ui.messenger.messages,
              QStringList{"Insufficient balance: 10 NUVT plus an estimated fee of 0.02298 NUVT is more than the free "
                          "balance of 10 NUVT. Nothing was signed."});
    EXPECT_TRUE(wallet.auth.reasons.isEmpty());
    EXPECT_EQ(s->amount(), "10");
    EXPECT_FALSE(s->submitting());

    // Where the balance cannot be read, the bond goes on as before.
    chain.failReads(nuv::pallets::system::items().account.key(accountIdOf(kDevAddress)));
    ui.messenger.messages.clear();
    // A single refusal ends the action right after the balance check. That the user was asked at
    // all shows that an unreadable balance does not block it.
    wallet.auth.results = {{false, std::nullopt}};
    runTask(s->runBondAndNominate());
    EXPECT_EQ(wallet.auth.reasons, QStringList{"Authenticate to bond and nominate"});
    EXPECT_TRUE(ui.messenger.messages.isEmpty());

    chain.failingKeys.clear();
    // 9.9 + 0.02298 = 9.92298 NUVT, which the free balance of 10 covers, so both extrinsics go
    // out.
    s->setAmount("9.9");
    runTask(s->runBondAndNominate());
    EXPECT_EQ(chain.submitted.size(), 2u) << "a bond the balance pays";
    advancePastReload();
}

TEST_F(StakingScreenTest, OneActionAtATimeAndNoReloadOnceTheScreenIsGone) {
    importDev();
    StakingScreen* s = loaded();
    s->setAmount("1");
    // The late reply holds the bond open long enough for the second action to be tried in the
    // middle of it.
    chain.submitReplies = {FakeReply::result(FakeChain::submissionHash(1)).after(30ms)};
    bool finished = false;
    // Starts the action without waiting and reports its end through the flag. The task and the
    // flag are parameters, not captures: parameters are kept in the coroutine's frame, while
    // captures would go with the temporary lambda at the end of this statement.
    [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    }(s->runBondAndNominate(), finished);
    EXPECT_TRUE(s->submitting());
    // Returns at once because the bond still holds the screen busy; the single authentication
    // reason checked below confirms it.
    runTask(s->runUnbond());
    ASSERT_TRUE(nuv::test::waitUntil([&] { return finished; }));
    EXPECT_EQ(wallet.auth.reasons, QStringList{"Authenticate to bond and nominate"}) << "the second action did nothing";
    EXPECT_EQ(chain.submitted.size(), 2u);

    ui.show(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
    screen = nullptr;
    // Taken after the screen has gone and before the six seconds pass, so any read by the
    // scheduled reload would raise the count.
    const std::size_t reads = chain.storageReads();
    wallet.clock.advance(6s);
    nuv::test::spinFor(10ms);
    EXPECT_EQ(chain.storageReads(), reads) << "a reload after leaving does nothing";
}

TEST_F(StakingScreenTest, BusyWhileConnectingAndLeavingMidActionStillRecordsAndSaysSo) {
    importDev();
    chain.setLedger(accountIdOf(kDevAddress), ledger(kDevAddress, 5 * kUnit));
    StakingScreen* s = loaded();
    s->setAmount("2");
    // Slows the connection check, so there is a stretch before authentication in which the screen
    // must already be busy.
    chain.healthDelay = 30ms;
    const std::string hash = FakeChain::submissionHash(1);
    // The 50 ms leave time to close the screen after the node has received the extrinsic and
    // before its answer arrives.
    chain.submitReplies = {FakeReply::result(hash).after(50ms)};
    bool finished = false;
    [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    }(s->runUnbond(), finished);
    EXPECT_TRUE(s->submitting()) << "busy from the first moment, the connection check included";
    // Two more presses while busy. The single reason and single extrinsic checked further down
    // show that neither had an effect.
    s->unbond();
    s->bondAndNominate();
    // Leaving earlier would test something else: the extrinsic has to be out first, because from
    // then on its outcome must be recorded.
    ASSERT_TRUE(nuv::test::waitUntil([&] { return !chain.submitted.empty(); }));
    ui.show(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));  // the user leaves
    screen = nullptr;
    // The action goes on without its screen. It still holds what it needs to write the history
    // entry and show the message, so an unbond that was sent does not go unnoticed.
    ASSERT_TRUE(nuv::test::waitUntil([&] { return finished; }));
    EXPECT_EQ(wallet.auth.reasons, QStringList{"Authenticate to unbond NUVT"});
    EXPECT_EQ(chain.submitted.size(), 1u);
    EXPECT_EQ(ui.messenger.messages, QStringList{QString::fromStdString("Unbond submitted: " + hash)});
    const auto entries = wallet.history.forAccount(kDevAddress);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, nuv::wallet::TransferHistoryKind::stakingUnbonded);
    EXPECT_EQ(entries[0].txHash, hash);
}

}  // namespace

}  // namespace staking_screen_test
