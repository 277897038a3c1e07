/*
 * Drives an account manager over an in-memory store that can be told to fail writes and a clock
 * that the tests set, so ids and stored values can be compared literally. Asynchronous calls are
 * run to completion through runTask, after which a test checks both sides: what the manager
 * reports and what the store holds. Values are also seeded straight into the store to imitate an
 * earlier run, and a manager sees a seeded list only after loadAccounts.
 */
#include "base/errors.h"
#include "platform/crypto/bip39.h"
#include "support/deep_json.h"
#include "support/failing_store.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "wallet/account_manager.h"
#include "wallet/text.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace account_manager_test {

namespace {

using nlohmann::ordered_json;
using nuv::test::runTask;
using nuv::wallet::AccountManager;
using nuv::wallet::WalletAccount;

const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

class AccountManagerTest : public ::testing::Test {
protected:
    // Reads the store directly, past the manager's phrase cache. An absent key gives nullopt, so a
    // removed value can be told from one stored as an empty string.
    std::optional<std::string> stored(const std::string& key) {
        auto it = store.values().find(key);
        if (it == store.values().end()) return std::nullopt;
        return it->second;
    }
    nuv::test::FailingStore store;
    // Account ids are this time in decimal milliseconds, which is why the tests can expect the
    // literal id 1700000000123. The store and clock must be declared before the manager that is
    // constructed from them.
    nuv::test::FakeClock clock{nuv::platform::WallTime(std::chrono::milliseconds(1'700'000'000'123))};
    AccountManager accounts{store, clock};
};

TEST_F(AccountManagerTest, AddImportsTrimmedPhraseAndPersistsItAllAtOnce) {
    QSignalSpy spy(&accounts, &AccountManager::changed);
    // The tail holds a tab and the two UTF-8 bytes of a no-break space, so trimming ASCII
    // whitespace alone would leave the phrase invalid.
    const auto added = runTask(accounts.addAccount("  \n" + kDevPhrase + "\t\xc2\xa0", "Main"));
    EXPECT_EQ(added, (WalletAccount{"1700000000123", "Main", kDevAddress}));
    EXPECT_EQ(accounts.activeAccount(), added);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(store.writeCount, 1) << "list, active id and phrase are one write";
    EXPECT_EQ(stored("accounts_list"),
              R"([{"id":"1700000000123","name":"Main","address":")" + kDevAddress + R"("}])");
    EXPECT_EQ(stored("active_account_id"), "1700000000123");
    EXPECT_EQ(stored("acc_mnemonic_1700000000123"), kDevPhrase);
    EXPECT_EQ(accounts.getPendingRevealMnemonic(added.id), kDevPhrase);
}

TEST_F(AccountManagerTest, AddWithoutPhraseMakesANewTwelveWordPhrase) {
    // Spaces alone trim to nothing and count as no phrase given, so one is generated instead of a
    // format error being raised.
    const auto added = runTask(accounts.addAccount(std::string("   "), "New"));
    const auto phrase = stored(nuv::wallet::StorageKeys::accountMnemonicKey(added.id));
    ASSERT_TRUE(phrase);
    EXPECT_TRUE(nuv::crypto::validateMnemonic(*phrase));
    // Eleven single spaces separate twelve words.
    EXPECT_EQ(std::count(phrase->begin(), phrase->end(), ' '), 11);
    EXPECT_EQ(accounts.getPendingRevealMnemonic(added.id), *phrase);
}

TEST_F(AccountManagerTest, IdsNeverCollideAndPhrasesAreNeverOverwritten) {
    // No account list names this id, yet its phrase key is occupied. A new account taking the id
    // would overwrite that phrase.
    store.seed("acc_mnemonic_1700000000124", "a phrase left by an earlier run");
    const auto first = runTask(accounts.addAccount(kDevPhrase, "A"));
    // The clock still reads ...123, which the first account holds, and ...124 has the leftover
    // phrase, so the search moves on to ...125.
    const auto second = runTask(accounts.addAccount(kDevPhrase, "B"));  // same millisecond
    clock.set(nuv::platform::WallTime(std::chrono::milliseconds(1'700'000'000'000)));  // clock set back
    const auto third = runTask(accounts.addAccount(kDevPhrase, "C"));
    EXPECT_EQ(first.id, "1700000000123");
    EXPECT_EQ(second.id, "1700000000125");
    EXPECT_EQ(third.id, "1700000000000");
    EXPECT_EQ(stored("acc_mnemonic_1700000000124"), "a phrase left by an earlier run");
    EXPECT_EQ(first.address, second.address) << "the same phrase twice gives the same address";
}

TEST_F(AccountManagerTest, FailedAddLeavesStoreAndMemoryUnchanged) {
    runTask(accounts.addAccount(kDevPhrase, "A"));
    const auto before = store.values();
    // Makes the next write fail. Since an add is a single write, nothing of account B may remain
    // in the store or in memory.
    store.failWrites = 1;
    QSignalSpy spy(&accounts, &AccountManager::changed);
    EXPECT_THROW(runTask(accounts.addAccount(std::nullopt, "B")), nuv::StateError);
    EXPECT_EQ(accounts.accounts().size(), 1u);
    EXPECT_EQ(accounts.activeAccount()->name, "A");
    EXPECT_EQ(store.values(), before);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_THROW(runTask(accounts.addAccount("not a phrase", "C")), nuv::FormatError);
    EXPECT_EQ(accounts.accounts().size(), 1u);
}

TEST_F(AccountManagerTest, LoadPicksTheActiveAccount) {
    const std::string list = R"([{"id":"1","name":"A","address":"x","extra":5},{"id":"2","name":"B","address":"y"}])";
    struct Case {
        std::optional<std::string> activeId;
        std::optional<std::string> expected;
    };
    // Id 2 is in the list and is used. Id 9 names no account and nullopt means nothing was stored,
    // and both fall back to the first account.
    for (const Case& c : {Case{"2", "2"}, Case{"9", "1"}, Case{std::nullopt, "1"}}) {
        nuv::test::FailingStore s;
        s.seed("accounts_list", list);
        if (c.activeId) s.seed("active_account_id", *c.activeId);
        AccountManager m(s, clock);
        QSignalSpy spy(&m, &AccountManager::changed);
        runTask(m.loadAccounts());
        EXPECT_EQ(spy.count(), 1);
        ASSERT_EQ(m.accounts().size(), 2u);
        EXPECT_EQ(m.activeAccount()->id, c.expected);
    }
    nuv::test::FailingStore empty;
    empty.seed("accounts_list", "[]");
    // A stored active id does not bring back an account when the list is empty.
    empty.seed("active_account_id", "1");
    AccountManager m(empty, clock);
    runTask(m.loadAccounts());
    EXPECT_FALSE(m.activeAccount());
}

TEST_F(AccountManagerTest, UnreadableListIsReportedAndNeverOverwritten) {
    const std::string list = "The stored account list (accounts_list) cannot be read: ";
    const std::string notAccounts = list + "it is not a JSON list of accounts.";
    const std::string account = R"({"id":"1","name":"A","address":"x"})";
    // The column in the first row is 2 because the brace is accepted and the letter after it is
    // not. The middle rows are well-formed JSON of the wrong shape: an object, a numeric id, a
    // missing address, a bare number. The last two must report the depth, even when a readable
    // account comes first.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{broken", list + "the JSON text is malformed at line 1, column 2."},
        {R"({"id":"1"})", notAccounts},
        {R"([{"id":1,"name":"A","address":"x"}])", notAccounts},
        {R"([{"id":"1","name":"A"}])", notAccounts},
        {R"([5])", notAccounts},
        {"[" + nuv::test::withDeepMemberFirst(account) + "]", list + "the JSON text nests deeper than 512 levels."},
        {"[" + account + "," + nuv::test::nestedArrays() + "]", list + "the JSON text nests deeper than 512 levels."},
    };
    for (const auto& [bad, message] : cases) {
        nuv::test::FailingStore s;
        s.seed("accounts_list", bad);
        AccountManager m(s, clock);
        // The text is cut to 64 characters because the deeply nested inputs would flood the
        // failure message.
        EXPECT_EQ(nuv::test::failureText<nuv::FormatError>(m.loadAccounts()), message) << bad.substr(0, 64);
        EXPECT_EQ(s.values().at("accounts_list"), bad);
        EXPECT_EQ(s.writeCount, 0);
        EXPECT_TRUE(m.accounts().empty());
    }
}

TEST_F(AccountManagerTest, DeleteMovesTheActiveAccountAndRemovesThePhrase) {
    const auto a = runTask(accounts.addAccount(kDevPhrase, "A"));
    clock.advance(std::chrono::milliseconds(5));
    const auto b = runTask(accounts.addAccount(kDevPhrase, "B"));
    // Makes A active explicitly, so that removing B exercises the deletion of an account that is
    // not active.
    runTask(accounts.setActive(a.id));
    runTask(accounts.deleteAccount(b.id));
    EXPECT_EQ(accounts.activeAccount()->id, a.id) << "deleting another account keeps the active one";
    EXPECT_FALSE(stored("acc_mnemonic_" + b.id));
    EXPECT_EQ(stored("acc_mnemonic_" + a.id), kDevPhrase);
    runTask(accounts.deleteAccount(a.id));
    EXPECT_FALSE(accounts.activeAccount());
    // With no account left the active id is removed altogether, while the list stays as an empty
    // array.
    EXPECT_FALSE(stored("active_account_id"));
    EXPECT_EQ(stored("accounts_list"), "[]");
    EXPECT_THROW(runTask(accounts.setActive("nope")), nuv::StateError);
}

TEST_F(AccountManagerTest, PhraseCacheAndPendingReveal) {
    store.seed("accounts_list", R"([{"id":"1","name":"A","address":")" + kDevAddress + R"("}])");
    runTask(accounts.loadAccounts());
    EXPECT_FALSE(runTask(accounts.loadMnemonicForAccount("1")));
    store.seed("acc_mnemonic_1", kDevPhrase);
    EXPECT_EQ(runTask(accounts.loadMnemonicForAccount("1"))->view(), kDevPhrase) << "absent is read again";
    // Changes the store without the manager knowing. The phrase was cached by the read above, so
    // the next load must still return the earlier text.
    store.seed("acc_mnemonic_1", "changed behind our back");
    EXPECT_EQ(runTask(accounts.loadMnemonicForAccount("1"))->view(), kDevPhrase) << "read once per run";

    accounts.markMnemonicForReveal("1", " " + kDevPhrase + " ");
    EXPECT_EQ(accounts.getPendingRevealMnemonic("1"), kDevPhrase);
    accounts.clearAllPendingRevealMnemonics();
    EXPECT_FALSE(accounts.getPendingRevealMnemonic("1"));
    // Clearing the pending reveals leaves the phrase cache alone: the store now holds other text,
    // so this value can only come from memory.
    EXPECT_EQ(runTask(accounts.loadMnemonicForAccount("1"))->view(), kDevPhrase);

    // The false argument keeps the phrase out of the pending reveals, unlike addAccount, which
    // puts it there.
    runTask(accounts.storeMnemonicForAccount("1", kDevPhrase + "\n", false));
    EXPECT_EQ(stored("acc_mnemonic_1"), kDevPhrase);
    EXPECT_FALSE(accounts.getPendingRevealMnemonic("1"));
}

TEST(TrimWhitespaceTest, TrimsAsciiAndUnicodeSpaces) {
    EXPECT_EQ(nuv::wallet::trimWhitespace(" \t\n a b \r\n"), "a b");
    // The literals are split because a hex escape takes in every hex digit that follows, and the
    // letter a is one. The bytes are a no-break space before and an ideographic space after.
    EXPECT_EQ(nuv::wallet::trimWhitespace("\xc2\xa0" "a" "\xe3\x80\x80"), "a");
    // The byte order mark in front is trimmed as well, while the two-byte letter at the end must
    // survive whole.
    EXPECT_EQ(nuv::wallet::trimWhitespace("\xef\xbb\xbf" "a\xc3\xa9"), "a\xc3\xa9");
    EXPECT_EQ(nuv::wallet::trimWhitespace("   "), "");
}

}  // namespace

}  // namespace account_manager_test
