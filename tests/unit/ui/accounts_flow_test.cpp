// The accounts screen and the add-account screen over the real account
// manager (in-memory store), navigator and dialogs, with a scripted
// authentication flow.

#include "base/errors.h"
#include "platform/crypto/bip39.h"
#include "support/failing_store.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/dialogs/account_qr_dialog.h"
#include "ui/screens/accounts_flow.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <chrono>

namespace accounts_flow_test {

namespace {

using namespace std::chrono_literals;
using nuv::test::runTask;
using nuv::test::spinFor;
using nuv::ui::AccountsScreen;
using nuv::ui::AddAccountScreen;
using nuv::ui::ConfirmDialogState;
using nuv::ui::ScreenState;

// Runs both account screens against a real AccountManager, with fakes for the clock, clipboard,
// authentication and messages around it. A test calls a screen method as the page would, spins the
// event loop so the asynchronous part can finish, and then reads the result from the manager, the
// store, the clipboard or the page stack. A phrase can be in two places, the secure store and the
// manager's pending reveal, and many tests turn on which of the two changes. Time moves when a
// test advances the fake clock.
const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
const std::string kUser2Phrase = "great issue force blade army liquid life alert cloud burger radar main";
const QString kAccountsPage = QStringLiteral("qml/screens/AccountsPage.qml");
const QString kAddPage = QStringLiteral("qml/screens/AddAccountPage.qml");

// Fixture for the accounts list. Tests that need a phrase waiting for backup call addAccount
// themselves, because add() clears that state.
class AccountsScreenTest : public ::testing::Test {
protected:
    // An account whose phrase no longer waits for backup.
    nuv::wallet::WalletAccount add(const std::string& phrase, const std::string& name) {
        wallet.clock.advance(1ms);  // distinct ids
        auto account = runTask(wallet.accounts.addAccount(phrase, name));
        // Adding an account marks its phrase for reveal; clearing it gives the state of an account
        // whose backup step is over.
        wallet.accounts.clearPendingRevealForAccount(account.id);
        return account;
    }

    // The accounts screen pushed over a bottom screen, as home pushes it.
    AccountsScreen* open() {
        // The screen below gives "go back" somewhere to land.
        ui.show(std::make_unique<ScreenState>(QStringLiteral("test/Home.qml")));
        auto screen = std::make_unique<AccountsScreen>(wallet.context, [this] {
            ++addScreensBuilt;
            return std::make_unique<ScreenState>(QStringLiteral("test/AddAccount.qml"));
        });
        // Taken before the move, because the navigator owns the screen afterwards. The pointer is
        // good while the screen is on the stack.
        AccountsScreen* raw = screen.get();
        ui.navigator.push(std::move(screen));
        return raw;
    }

    // Reads the screen's list afresh on each call, so it shows the state of that moment. An
    // unknown id gives an empty map, which reads as inactive and without a phrase.
    QVariantMap card(AccountsScreen* screen, const std::string& id) const {
        for (const QVariant& item : screen->accounts()) {
            const QVariantMap map = item.toMap();
            if (map.value("id").toString().toStdString() == id) return map;
        }
        return {};
    }

    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
    int addScreensBuilt = 0;
};

TEST_F(AccountsScreenTest, ListsTheAccountsInOrderWithTheRevealButtonOnTheActiveOneOnly) {
    // Adding makes an account active, so "Second" holds that place when the screen opens.
    const auto first = add(kDevPhrase, "Dev");
    const auto second = add(kUser2Phrase, "Second");
    auto* screen = open();
    // A snapshot taken before the taps; later states are read through card().
    const QVariantList cards = screen->accounts();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].toMap().value("name"), "Dev");
    EXPECT_EQ(cards[0].toMap().value("address").toString().toStdString(), kDevAddress);
    EXPECT_FALSE(cards[0].toMap().value("active").toBool());
    EXPECT_TRUE(cards[1].toMap().value("active").toBool()) << "the newest account is active";

    // A tap selects and stays; the reveal button moves with the selection.
    screen->selectAccount(QString::fromStdString(first.id));
    // The selection is finished on the event loop, so the cards are read after a spin.
    spinFor(5ms);
    EXPECT_TRUE(card(screen, first.id).value("active").toBool());
    EXPECT_FALSE(card(screen, second.id).value("active").toBool());
    EXPECT_EQ(ui.view.pages.last(), kAccountsPage);

    // The reveal action only acts for the active account.
    screen->revealMnemonic(QString::fromStdString(second.id));
    spinFor(5ms);
    // The fake records the reason of each prompt, so an empty list shows that the inactive account
    // was turned away before authentication.
    EXPECT_TRUE(wallet.auth.reasons.isEmpty());

    // A double tap selects and goes back.
    screen->selectAccountAndGoBack(QString::fromStdString(second.id));
    spinFor(5ms);
    EXPECT_EQ(wallet.accounts.activeAccount()->id, second.id);
    // A single page is left: the accounts screen was popped, not covered by another.
    EXPECT_EQ(ui.view.pages, QStringList{"test/Home.qml"});
}

// Each round builds its own manager and context over the fixture's store, so the phrase has to
// come from the store and not from memory.
TEST_F(AccountsScreenTest, RevealsThePhraseOnlyAfterAuthentication) {
    struct Case {
        const char* what;
        bool authOk;
        bool phraseStored;
        QStringList messages;
        bool revealed;
    };
    // A refused authentication stays silent, while a missing phrase is reported. The prompt comes
    // before the lookup shows in its result: all three rounds expect the same authentication
    // reason.
    const Case cases[] = {
        {"authenticated", true, true, {"Mnemonic revealed for \"Dev\". Save it securely."}, true},
        {"authentication failed", false, true, {}, false},
        {"no phrase on this device", true, false, {"No mnemonic stored for this account on this device."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An account from an earlier run: not yet cached in memory.
        const nuv::wallet::WalletAccount account{"1700000000000", "Dev", kDevAddress};
        // Seeding the list directly bypasses addAccount, which would leave the phrase pending and
        // make the reveal succeed without the store.
        wallet.store.seed("accounts_list", "[" + account.toJson().dump() + "]");
        if (c.phraseStored) {
            wallet.store.seed("acc_mnemonic_1700000000000", kDevPhrase);
        } else {
            // The store is shared by the rounds, and the earlier ones have put a phrase under this
            // key.
            runTask(wallet.store.remove("acc_mnemonic_1700000000000"));
        }
        // A new manager has no pending phrases, so what the card shows later was put there by this
        // round's reveal.
        nuv::wallet::AccountManager accounts(wallet.store, wallet.clock);
        runTask(accounts.loadAccounts());
        nuv::ui::AppContext context(wallet.store, wallet.clock, wallet.clipboard, wallet.links, wallet.deviceAuth,
                                    wallet.keyStore, accounts, wallet.history, {});
        // Swaps in the scripted authentication before the screen is built.
        context.auth = &wallet.auth;
        // The recorded reasons and messages outlive a round, so both are emptied to keep the
        // comparisons below exact.
        wallet.auth.reasons.clear();
        wallet.auth.results = {nuv::ui::AuthResult{c.authOk, std::nullopt}};
        ui.messenger.messages.clear();

        // The add-screen factory can be null because this test does not add an account.
        auto* screen = ui.show(std::make_unique<AccountsScreen>(context, nullptr));
        screen->revealMnemonic(QString::fromStdString(account.id));
        spinFor(10ms);
        EXPECT_EQ(wallet.auth.reasons, QStringList{"Authenticate to view seed phrase"});
        EXPECT_EQ(ui.messenger.messages, c.messages);
        // Read from the front because the seeded list holds one account.
        const QVariantMap shown = screen->accounts().front().toMap();
        EXPECT_EQ(shown.value("pendingMnemonic").toString().toStdString(), c.revealed ? kDevPhrase : "");
        // The screen was built on this round's manager and context, which are destroyed at the end
        // of the loop body, so it has to leave the stack first.
        ui.navigator.resetTo(std::make_unique<ScreenState>(QStringLiteral("test/Other.qml")));
        spinFor(5ms);
    }
}

TEST_F(AccountsScreenTest, CopyingThePhraseAsksFirstThenWipesTheClipboardAfterAMinute) {
    wallet.clock.advance(1ms);
    const auto account = runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));  // pending reveal
    auto* screen = open();
    const QString id = QString::fromStdString(account.id);
    // Precondition for the rest: the phrase must be on the card, or the later check that it
    // disappears would prove nothing.
    ASSERT_EQ(card(screen, account.id).value("pendingMnemonic").toString().toStdString(), kDevPhrase);

    // Cancel keeps the block and copies nothing.
    screen->copySeedPhrase(id);
    // The question is up when copySeedPhrase returns, so no spin is needed before looking for it.
    auto* question = ui.topDialogAs<ConfirmDialogState>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), "Copy recovery phrase?");
    EXPECT_TRUE(question->text().startsWith("Anyone with this phrase can control your wallet."));
    EXPECT_TRUE(question->text().endsWith("you are responsible for an offline backup."));
    EXPECT_EQ(question->cancelLabel(), "Cancel");
    EXPECT_EQ(question->confirmLabel(), "I understand — copy");
    EXPECT_FALSE(question->isDismissible()) << "a tap outside does not close it";
    question->cancel();
    spinFor(5ms);
    // The contents are an optional: unset means nothing was written at all, which differs from the
    // empty string left by the wipe further down.
    EXPECT_FALSE(wallet.clipboard.contents);
    EXPECT_FALSE(card(screen, account.id).value("pendingMnemonic").toString().isEmpty());

    // Copy: on the clipboard, the block gone, wiped 60 s later.
    screen->copySeedPhrase(id);
    ui.topDialogAs<ConfirmDialogState>()->confirm();
    spinFor(5ms);
    EXPECT_EQ(wallet.clipboard.contents, QString::fromStdString(kDevPhrase));
    // The phrase block goes once the copy has succeeded, so the card and the clipboard do not both
    // keep offering it.
    EXPECT_TRUE(card(screen, account.id).value("pendingMnemonic").toString().isEmpty());
    EXPECT_EQ(ui.messenger.messages,
              QStringList{"Recovery phrase copied for \"Dev\". It will be cleared after 60 seconds when supported."});
    // 59 s and then 1 s more test both sides of the limit: the phrase is still there just before
    // the minute is up and gone exactly at 60 s.
    wallet.clock.advance(59s);
    spinFor(5ms);
    EXPECT_EQ(wallet.clipboard.contents, QString::fromStdString(kDevPhrase));
    wallet.clock.advance(1s);
    spinFor(5ms);
    // Set but empty: the wipe writes an empty string over the phrase.
    EXPECT_EQ(wallet.clipboard.contents, QString());

    // Something else copied within the minute is left alone.
    wallet.accounts.markMnemonicForReveal(account.id, kDevPhrase);
    // The first copy removed the pending phrase, so it had to be marked again for there to be
    // something to copy.
    screen->copySeedPhrase(id);
    ui.topDialogAs<ConfirmDialogState>()->confirm();
    spinFor(5ms);
    // Replaces the phrase before the wipe is due. The wipe therefore has to look at what the
    // clipboard holds, or it would destroy text the user copied later.
    wallet.clipboard.contents = QStringLiteral("something else");
    wallet.clock.advance(60s);
    spinFor(5ms);
    EXPECT_EQ(wallet.clipboard.contents, QStringLiteral("something else"));
}

// Fixes the order of the two steps: the pending phrase may be dropped after the clipboard write
// has succeeded. The other way round, a failed write would take the phrase off the screen with no
// copy made.
TEST_F(AccountsScreenTest, AFailedCopyKeepsThePhraseBlockAndSaysWhy) {
    const auto account = runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));
    auto* screen = open();
    // Makes the write fail after the user has agreed, so the failure comes from the clipboard and
    // not from the question.
    wallet.clipboard.failWrites = true;
    screen->copySeedPhrase(QString::fromStdString(account.id));
    ui.topDialogAs<ConfirmDialogState>()->confirm();
    spinFor(5ms);
    EXPECT_EQ(ui.messenger.messages, QStringList{"Bad state: The clipboard is not available."});
    EXPECT_FALSE(card(screen, account.id).value("pendingMnemonic").toString().isEmpty());
}

// Separates the two places a phrase lives: leaving clears the pending copy in memory, while the
// stored one must survive.
TEST_F(AccountsScreenTest, LeavingTheScreenForgetsPhrasesShownForBackup) {
    const auto account = runTask(wallet.accounts.addAccount(kDevPhrase, "Dev"));
    auto* screen = open();
    EXPECT_FALSE(card(screen, account.id).value("pendingMnemonic").toString().isEmpty());
    // Popping takes the screen off the stack, so the pointer from open() is not used after this; a
    // second screen is opened for the last check.
    ui.navigator.pop();
    spinFor(5ms);
    EXPECT_FALSE(wallet.accounts.getPendingRevealMnemonic(account.id));
    EXPECT_TRUE(runTask(wallet.accounts.loadMnemonicForAccount(account.id))) << "the phrase itself stays";
    // A new screen over the same manager shows that the phrase is really gone and was not just
    // hidden by the old screen.
    auto* again = open();
    EXPECT_TRUE(card(again, account.id).value("pendingMnemonic").toString().isEmpty());
}

TEST_F(AccountsScreenTest, DeletesAfterConfirmationAndTheNextAccountBecomesActive) {
    const auto first = add(kDevPhrase, "Dev");
    const auto second = add(kUser2Phrase, "Second");
    // Adding "Second" made it active. Switching back means the delete hits the active account, so
    // a successor has to be chosen.
    runTask(wallet.accounts.setActive(first.id));
    auto* screen = open();

    screen->deleteAccount(QString::fromStdString(first.id));
    auto* question = ui.topDialogAs<ConfirmDialogState>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), "Delete account");
    EXPECT_EQ(question->text(),
              "Delete \"Dev\" from this device?\n\nThis does NOT delete the account on-chain. If you don't have its "
              "mnemonic backed up, you may lose access.");
    EXPECT_EQ(question->confirmLabel(), "Delete");
    // Closing the question without a button gives no answer, which has to count as a refusal.
    ui.presenter.dismissByUser(*question);  // no answer: nothing happens
    spinFor(5ms);
    EXPECT_EQ(screen->accounts().size(), 2);

    screen->deleteAccount(QString::fromStdString(first.id));
    // The first question is gone, so this one is a new dialog from the second request.
    ui.topDialogAs<ConfirmDialogState>()->confirm();
    spinFor(5ms);
    EXPECT_EQ(ui.messenger.messages, QStringList{"Deleted account \"Dev\""});
    // One card must be left before the check on who is active means anything.
    ASSERT_EQ(screen->accounts().size(), 1);
    EXPECT_TRUE(card(screen, second.id).value("active").toBool()) << "the reveal button moved";
    // The phrase is stored under its own key, apart from the account list, and has to be removed
    // along with the entry.
    EXPECT_FALSE(wallet.store.values().count("acc_mnemonic_" + first.id));
}

TEST_F(AccountsScreenTest, CopiesTheAddressShowsItsQrAndPushesTheAddScreen) {
    const auto account = add(kDevPhrase, "Dev");
    auto* screen = open();
    const QString id = QString::fromStdString(account.id);
    screen->copyAddress(id);
    spinFor(5ms);
    EXPECT_EQ(wallet.clipboard.contents, QString::fromStdString(kDevAddress));
    EXPECT_EQ(ui.messenger.messages, QStringList{"Address copied: Dev"});

    // The QR dialog gets its name and address from the account behind the id.
    screen->showAddressQr(id);
    auto* qr = ui.topDialogAs<nuv::ui::AccountQrDialogState>();
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->name(), "Dev");
    EXPECT_EQ(qr->address().toStdString(), kDevAddress);
    // Closes the dialog first, so the add screen is pushed with nothing open above the list.
    qr->done();
    spinFor(5ms);

    screen->addAccount();
    // Counted without a spin: the factory runs inside addAccount itself.
    EXPECT_EQ(addScreensBuilt, 1);
    EXPECT_EQ(ui.view.pages.last(), "test/AddAccount.qml");
}

// ---------------------------------------------------------------------------

class AddAccountScreenTest : public ::testing::Test {
protected:
    // Takes the context as a parameter so that a test can put the screen over a different store.
    // The home factory counts its calls, which tells whether the screen was left.
    AddAccountScreen* open(nuv::ui::AppContext& context) {
        return ui.show(std::make_unique<AddAccountScreen>(context, [this] {
            ++homesBuilt;
            return std::make_unique<ScreenState>(QStringLiteral("test/Home.qml"));
        }));
    }

    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
    int homesBuilt = 0;
};

// The rounds share one manager, so an account created by mistake in an early round would also fail
// the later ones.
TEST_F(AddAccountScreenTest, RefusedInputCreatesNothingAndKeepsTheFields) {
    struct Case {
        QString name;
        bool importExisting;
        QString phrase;
        QString message;
    };
    std::string badChecksum = kDevPhrase;
    // "wall" is a BIP39 word too, so each word passes on its own and the phrase is refused for its
    // checksum. rfind picks the last word.
    badChecksum.replace(badChecksum.rfind("walk"), 4, "wall");
    // The blank name with a good phrase shows that the name is checked by itself. Whitespace
    // counts as empty for both fields, and an upper-case phrase is refused, not lower-cased.
    const Case cases[] = {
        {"", false, "", "Please enter a name"},
        {" \t ", true, QString::fromStdString(kDevPhrase), "Please enter a name"},
        {"Main", true, "", "Please paste a mnemonic to import."},
        {"Main", true, " \n ", "Please paste a mnemonic to import."},
        {"Main", true, "not a recovery phrase", "Imported mnemonic is not a valid BIP39 phrase."},
        {"Main", true, QString::fromStdString(badChecksum), "Imported mnemonic is not a valid BIP39 phrase."},
        {"Main", true, QString::fromStdString(kDevPhrase).toUpper(), "Imported mnemonic is not a valid BIP39 phrase."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " / " + c.phrase.toStdString());
        ui.messenger.messages.clear();
        // A new screen per round, so no field is carried over from the previous case.
        auto* screen = open(wallet.context);
        screen->setName(c.name);
        screen->setImportExisting(c.importExisting);
        screen->setMnemonic(c.phrase);
        screen->create();
        spinFor(5ms);
        // The whole list is compared, so a second message for the same mistake would fail as well.
        EXPECT_EQ(ui.messenger.messages, QStringList{c.message});
        EXPECT_TRUE(wallet.accounts.accounts().empty());
        EXPECT_FALSE(screen->saving()) << "the button reads \"Create Account\" and is enabled";
        // The fields come back as typed, spaces and tabs included: trimming is for checking and
        // must not alter what the user sees.
        EXPECT_EQ(screen->name(), c.name);
        EXPECT_EQ(screen->importExisting(), c.importExisting);
        EXPECT_EQ(screen->mnemonic(), c.phrase);
        EXPECT_EQ(ui.view.pages, QStringList{kAddPage});
        EXPECT_EQ(homesBuilt, 0);
    }
}

// The first import checks the states during and after saving; the second shows that a repeated
// phrase is accepted.
TEST_F(AddAccountScreenTest, ImportingReplacesTheScreenAndLeavesThePhraseForReveal) {
    auto* screen = open(wallet.context);
    screen->setName(QStringLiteral("  Dev  "));
    screen->setImportExisting(true);
    // Whitespace around a pasted phrase must be dropped before validation and storage; the pending
    // phrase is later compared with the bare one.
    screen->setMnemonic(QString::fromStdString("\n  " + kDevPhrase + " \n"));
    screen->create();
    // Read before the event loop runs: create() has started but not finished, so this is the state
    // in which the button is blocked.
    EXPECT_TRUE(screen->saving());
    EXPECT_TRUE(screen->mnemonic().isEmpty()) << "the field lets the phrase go once it is used";
    spinFor(10ms);
    EXPECT_EQ(homesBuilt, 1);
    // Replacing rather than pushing means that going back from home cannot return to the used
    // form.
    EXPECT_EQ(ui.view.log.last(), "replaceTop test/Home.qml");
    const auto active = wallet.accounts.activeAccount();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->name, "Dev");
    EXPECT_EQ(active->address, kDevAddress);
    // The phrase stays pending after an import too, so the accounts screen can offer it for
    // backup.
    EXPECT_EQ(wallet.accounts.getPendingRevealMnemonic(active->id), kDevPhrase);

    // The same phrase again: a second account with the same address.
    auto* again = open(wallet.context);
    again->setName(QStringLiteral("Dev again"));
    again->setImportExisting(true);
    again->setMnemonic(QString::fromStdString(kDevPhrase));
    // Time moves on so that the second account gets an id of its own. The addresses are equal, so
    // the id is what tells the two apart.
    wallet.clock.advance(1ms);
    again->create();
    spinFor(10ms);
    ASSERT_EQ(wallet.accounts.accounts().size(), 2u);
    EXPECT_EQ(wallet.accounts.accounts()[1].address, kDevAddress);
    EXPECT_NE(wallet.accounts.accounts()[1].id, wallet.accounts.accounts()[0].id);
}

// Text typed for an import and then abandoned must not end up as the new account's phrase.
TEST_F(AddAccountScreenTest, CreatingWithoutImportMakesANewTwelveWordPhrase) {
    auto* screen = open(wallet.context);
    screen->setImportExisting(true);
    screen->setMnemonic(QStringLiteral("typed then abandoned"));
    // Switched off after typing, since clearing an empty field would show nothing.
    screen->setImportExisting(false);
    EXPECT_TRUE(screen->mnemonic().isEmpty()) << "turning the switch off empties the field";
    screen->setName(QStringLiteral("Fresh"));
    screen->create();
    spinFor(10ms);
    const auto active = wallet.accounts.activeAccount();
    ASSERT_TRUE(active);
    // The user did not type this phrase, so the pending reveal is where the test can get it.
    const auto phrase = wallet.accounts.getPendingRevealMnemonic(active->id);
    ASSERT_TRUE(phrase);
    // Eleven spaces separate twelve words.
    EXPECT_EQ(std::count(phrase->begin(), phrase->end(), ' '), 11);
    // Also checks the checksum, which twelve random words would usually fail.
    EXPECT_TRUE(nuv::crypto::validateMnemonic(*phrase));
    EXPECT_EQ(homesBuilt, 1);
}

// Needs its own manager and context, because the fixture's are tied to a store that works.
TEST_F(AddAccountScreenTest, AFailedStoreWriteIsShownAndTheScreenStays) {
    nuv::test::FailingStore store;
    nuv::wallet::AccountManager accounts(store, wallet.clock);
    nuv::ui::AppContext context(store, wallet.clock, wallet.clipboard, wallet.links, wallet.deviceAuth,
                                wallet.keyStore, accounts, wallet.history, {});
    context.auth = &wallet.auth;
    store.failWrites = 1;
    auto* screen = open(context);
    screen->setName(QStringLiteral("Main"));
    screen->create();
    spinFor(10ms);
    // The screen puts its own prefix before the text of the store's error.
    EXPECT_EQ(ui.messenger.messages, QStringList{"Failed to add account: Bad state: Secure store write failed."});
    // Saving has to end on failure as well, or the button would stay blocked and the user could
    // not try again.
    EXPECT_FALSE(screen->saving());
    EXPECT_EQ(ui.view.pages, QStringList{kAddPage});
    EXPECT_EQ(homesBuilt, 0);
}

}  // namespace

}  // namespace accounts_flow_test
