// The account signer: the one way from an account to its key pair, with the
// stored phrase's checks and the migration of the older encrypted phrase.

#include "platform/crypto/sr25519.h"
#include "support/failing_store.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/wallet_test_support.h"
#include "wallet/account_signer.h"

#include <gtest/gtest.h>

namespace account_signer_test {

namespace {

using nuv::test::kDevAddress;
using nuv::test::kDevPhrase;
using nuv::test::kUser2Address;
using nuv::test::kUser2Phrase;
using nuv::test::runTask;
using nuv::wallet::AccountSigner;
using nuv::wallet::LegacyPhraseMigration;
using nuv::wallet::SignerRefusal;
using nuv::wallet::WalletAccount;

// Id 1 means that this account's phrase is stored under acc_mnemonic_1, the key the tests below
// look up.
const WalletAccount kDev{"1", "Dev", kDevAddress};

// Bundles an account manager and a signer over one store that the test owns, so the test can seed
// and inspect what both use. Member order matters: the manager is built from the store and clock,
// and the signer from the manager and store.
struct Signer {
    explicit Signer(nuv::platform::MemorySecureStore& s) : store(s) {}
    nuv::platform::MemorySecureStore& store;
    nuv::test::FakeClock clock;
    nuv::wallet::AccountManager accounts{store, clock};
    AccountSigner signer{accounts, store};

    // Runs the lookup to its end. Leaving out the second argument means no migration, so only the
    // account's own stored phrase can give a key.
    AccountSigner::Outcome keyFor(const WalletAccount& account, std::optional<LegacyPhraseMigration> legacy = {}) {
        return runTask(signer.signingKeyFor(account, std::move(legacy)));
    }
};

TEST(AccountSignerTest, GivesTheKeyOnlyForAValidPhraseOfTheAccountsAddress) {
    // Each row gives the stored phrase, the expected refusal and the address derived from it. The
    // invalid row reuses words of the valid phrase, so its words are known and its checksum is
    // what fails. A mismatch still reports the derived address, while a missing or invalid phrase
    // has none to report.
    const struct {
        const char* what;
        std::optional<std::string> stored;
        std::optional<SignerRefusal> refusal;
        std::optional<std::string> derived;
    } cases[] = {
        {"no phrase", std::nullopt, SignerRefusal::noPhrase, std::nullopt},
        {"not BIP-39", "bottom drive obey lake curtain smoke basket hold race lonely fit fit",
         SignerRefusal::invalidPhrase, std::nullopt},
        {"another account's", kUser2Phrase, SignerRefusal::addressMismatch, kUser2Address},
        {"its own, untrimmed", " \n" + kDevPhrase + "  ", std::nullopt, kDevAddress},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nuv::platform::MemorySecureStore store;
        Signer s(store);
        nuv::test::seedAccounts(store, s.accounts, {{kDev, c.stored}});
        const AccountSigner::Outcome got = s.keyFor(kDev);
        EXPECT_EQ(got.refusal, c.refusal);
        EXPECT_EQ(got.derivedAddress, c.derived);
        // A key and a refusal exclude each other: exactly one of them is present in an outcome.
        ASSERT_EQ(got.key.has_value(), !c.refusal);
        // Refused rows end here, as there is no key to look into.
        if (!got.key) continue;
        EXPECT_EQ(got.key->address(), kDevAddress);
        // The key signs as the account.
        const nuv::Bytes message{1, 2, 3};
        const auto signature = got.key->keyPair().sign(message);
        // Signatures of this scheme contain randomness, so the test verifies the signature instead
        // of comparing it with fixed bytes.
        EXPECT_TRUE(nuv::crypto::sr25519Verify(message, signature, got.key->keyPair().publicKey()));
    }
}

TEST(AccountSignerTest, TakesTheOlderPhraseOnlyWithTheTypedPinAndOnlyForItsAccount) {
    nuv::platform::MemorySecureStore store;
    nuv::test::seedLegacyPhrase(store, "123456", "  " + kDevPhrase + "\n");
    Signer s(store);
    const WalletAccount user2{"2", "User 2", kUser2Address};
    // Neither account gets a phrase of its own, so the older phrase is the one possible source of
    // a key for both.
    nuv::test::seedAccounts(store, s.accounts, {{user2, std::nullopt}, {kDev, std::nullopt}});
    nuv::test::LogCapture log;

    // Without a migration (staking) the older phrase is not looked at.
    EXPECT_EQ(s.keyFor(kDev).refusal, SignerRefusal::noPhrase);
    EXPECT_FALSE(log.mentions("legacy"));
    // Device authentication (no PIN), a wrong PIN, another account: nothing.
    EXPECT_EQ(s.keyFor(kDev, LegacyPhraseMigration{std::nullopt, "FEE: "}).refusal, SignerRefusal::noPhrase);
    // The prefix handed over with the migration starts the log line, which tells the calling flows
    // apart.
    EXPECT_TRUE(log.contains("FEE: no per-account mnemonic, trying legacy migration..."));
    EXPECT_EQ(s.keyFor(kDev, LegacyPhraseMigration{"654321"}).refusal, SignerRefusal::noPhrase);
    EXPECT_EQ(s.keyFor(user2, LegacyPhraseMigration{"123456"}).refusal, SignerRefusal::noPhrase);
    // Checked before the successful attempt, to show that the three failed ones stored nothing
    // under either account.
    EXPECT_FALSE(store.values().contains("acc_mnemonic_1"));
    EXPECT_FALSE(store.values().contains("acc_mnemonic_2"));

    // The typed PIN opens it: stored under the account, trimmed, not offered
    // for backup; the older keys stay.
    const AccountSigner::Outcome got = s.keyFor(kDev, LegacyPhraseMigration{"123456"});
    ASSERT_TRUE(got.key);
    EXPECT_EQ(store.values().at("acc_mnemonic_1"), kDevPhrase);
    EXPECT_FALSE(s.accounts.getPendingRevealMnemonic("1"));
    EXPECT_TRUE(store.values().contains("mnemonic_blob"));
    // This migration was built from the PIN alone, so the line carries the default prefix.
    EXPECT_TRUE(log.contains("SEND: legacy mnemonic MATCHES active account, migrating."));
    EXPECT_FALSE(log.mentions("123456")) << "the PIN is never logged";
    // One word of the phrase is enough to notice if the phrase reached the log.
    EXPECT_FALSE(log.mentions("curtain")) << "nor the phrase";
}

TEST(AccountSignerTest, AFailedStoreWritePropagates) {
    nuv::test::FailingStore store;
    nuv::test::seedLegacyPhrase(store, "123456", kDevPhrase);
    Signer s(store);
    nuv::test::seedAccounts(store, s.accounts, {{kDev, std::nullopt}});
    // Set after the seeding, so the write that fails is the one that stores the migrated phrase.
    // The error must reach the caller and not turn into a noPhrase refusal.
    store.failWrites = 1;
    EXPECT_THROW(s.keyFor(kDev, LegacyPhraseMigration{"123456"}), nuv::StateError);
}

TEST(LegacyMnemonicTest, OnlyTheTypedPinAndTheMatchingAccountOpenIt) {
    nuv::platform::MemorySecureStore store;
    nuv::test::seedLegacyPhrase(store, "123456", "  " + kDevPhrase + "\n");
    const auto before = store.values();
    // Copies the phrase out of its holder into a plain string, because the view must not outlive
    // the holder, and so that results compare directly with text or nullopt.
    const auto load = [&](const std::string& address, std::optional<std::string> pin) {
        auto phrase = runTask(nuv::wallet::tryLoadLegacyMnemonicForAccount(store, address, std::move(pin)));
        return phrase ? std::optional<std::string>(std::string(phrase->view())) : std::nullopt;
    };
    EXPECT_EQ(load(kDevAddress, "123456"), kDevPhrase) << "trimmed";
    EXPECT_EQ(load(kDevAddress, std::nullopt), std::nullopt) << "device authentication";
    // An empty PIN gives nothing, just like an absent one.
    EXPECT_EQ(load(kDevAddress, ""), std::nullopt);
    EXPECT_EQ(load(kDevAddress, "654321"), std::nullopt) << "wrong PIN";
    EXPECT_EQ(load(kUser2Address, "123456"), std::nullopt) << "another account's phrase";
    EXPECT_EQ(store.values(), before) << "never written or deleted";

    store.seed("mnemonic_blob", "AAAA");  // shorter than its tag
    EXPECT_EQ(load(kDevAddress, "123456"), std::nullopt);
    // Here the PIN is right and the content opens, but it is not a valid phrase, so the result is
    // again nothing and not an exception.
    nuv::test::seedLegacyPhrase(store, "123456", "not a recovery phrase");
    EXPECT_EQ(load(kDevAddress, "123456"), std::nullopt);
    // A store without any of the older keys is an ordinary case and gives nothing.
    nuv::platform::MemorySecureStore empty;
    EXPECT_EQ(runTask(nuv::wallet::tryLoadLegacyMnemonicForAccount(empty, kDevAddress, "123456")), std::nullopt);
}

}  // namespace

}  // namespace account_signer_test
