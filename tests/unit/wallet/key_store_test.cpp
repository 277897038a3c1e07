/*
 * Drives the PIN store against an in-memory store and a hand-moved clock, then the PIN key
 * derivation and decryption on their own. A PIN passes a form check, is stretched with a stored
 * salt and compared through a stored verifier; wrong attempts are counted in the same store, and
 * from the fifth on each counted one starts a lockout. The tests read the stored keys directly to
 * see what was persisted, and use the public calls to see what the user would get. Time passes
 * when a test advances the clock, so the exact seconds of a lockout can be asserted.
 */
#include "base/errors.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/base64.h"
#include "platform/iso_time.h"
#include "support/failing_store.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "wallet/key_store.h"
#include "wallet/pin_crypto.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace key_store_test {

namespace {

using namespace std::chrono_literals;
using nuv::test::runTask;
using nuv::wallet::KeyStore;
using nuv::wallet::PinCrypto;

class KeyStoreTest : public ::testing::Test {
protected:
    // Reads the fake's map and not the key store, so a test sees what was really written. An
    // absent key gives an empty optional, which keeps "deleted" apart from "stored as empty text".
    std::optional<std::string> stored(const char* key) {
        auto it = store.values().find(key);
        if (it == store.values().end()) return std::nullopt;
        return it->second;
    }
    // Makes one wrong attempt, given that the test has set up another PIN. During a lockout
    // verifyPin also returns false but counts nothing, so a test that wants the count to rise must
    // first wait the lockout out.
    void fail() { EXPECT_FALSE(runTask(keys.verifyPin("000000"))); }

    nuv::test::FailingStore store;
    nuv::test::FakeClock clock;
    // Must stay below the store and the clock: members are initialised in order of declaration,
    // and the key store is built from both.
    KeyStore keys{store, clock};
};

TEST_F(KeyStoreTest, SetupStoresSaltAndVerifierOnlyAndUnlocksWithOneNotification) {
    QSignalSpy spy(&keys, &KeyStore::changed);
    runTask(keys.setupPin("123456"));
    EXPECT_TRUE(keys.hasPin());
    EXPECT_TRUE(keys.isUnlocked());
    EXPECT_EQ(spy.count(), 1);
    ASSERT_TRUE(stored("pin_salt"));
    // Base64 writes four characters for each started group of three bytes, so a 16-byte salt gives
    // 24 characters and a 32-byte verifier gives 44.
    EXPECT_EQ(stored("pin_salt")->size(), 24u);
    EXPECT_EQ(stored("pin_verifier")->size(), 44u);
    EXPECT_EQ(store.writeCount, 1) << "salt and verifier are one atomic write";
    for (const auto& [k, v] : store.values()) EXPECT_EQ(v.find("123456"), std::string::npos) << k;

    // The verifier is exactly what the PIN and salt derive.
    const auto key = PinCrypto::deriveKeyFromPin("123456", nuv::crypto::base64Decode(*stored("pin_salt")));
    EXPECT_EQ(PinCrypto::createPinVerifier(key), *stored("pin_verifier"));
}

TEST_F(KeyStoreTest, RefusesMalformedPinsBeforeTouchingStorage) {
    // Five digits and thirteen digits lie just outside the range. The last entry is six
    // Arabic-Indic digits in UTF-8, twelve bytes long, so a length check on bytes would let it
    // through; it is refused because the digits must be ASCII.
    for (const char* pin : {"12345", "1234567890123", "12345 6", "12a456", "", "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5\xd9\xa6"}) {
        try {
            runTask(keys.setupPin(pin));
            ADD_FAILURE() << pin;
        } catch (const nuv::ArgumentError& e) {
            EXPECT_EQ(e.printed(), "Invalid argument(s): PIN must contain 6 to 12 digits.");
        }
    }
    EXPECT_EQ(store.writeCount, 0);
    // Both ends of the range, 6 and 12 digits, are accepted. The second call also shows that
    // setupPin does not refuse when a PIN is already there.
    for (const char* pin : {"000000", "999999999999"}) EXPECT_NO_THROW(runTask(keys.setupPin(pin)));
}

TEST_F(KeyStoreTest, InitCountsAPinOnlyWithBothKeys) {
    store.seed("pin_salt", "AAAAAAAAAAAAAAAAAAAAAA==");
    runTask(keys.init());
    EXPECT_FALSE(keys.hasPin());
    // The verifier's content is not examined by init(), its presence is enough. A second init() is
    // run to pick up the newly seeded key, and finding a PIN leaves the store locked.
    store.seed("pin_verifier", "x");
    runTask(keys.init());
    EXPECT_TRUE(keys.hasPin());
    EXPECT_FALSE(keys.isUnlocked());
}

TEST_F(KeyStoreTest, LockoutGrowsWithConsecutiveFailures) {
    runTask(keys.setupPin("123456"));
    // From the fifth failure the lockout is 30 s doubled for each further one and capped at 900 s:
    // the ninth gives 30 * 2^4 = 480 s, and the tenth would give 960 s, so it gets the cap.
    const std::pair<int, std::chrono::seconds> table[] = {{1, 0s},   {2, 0s},   {3, 0s},   {4, 0s},   {5, 30s},
                                                           {6, 60s}, {7, 120s}, {8, 240s}, {9, 480s}, {10, 900s},
                                                           {11, 900s}};
    for (const auto& [n, lockout] : table) {
        fail();
        EXPECT_EQ(stored("failed_pin_attempts"), std::to_string(n));
        EXPECT_EQ(runTask(keys.pinLockoutRemaining()), std::chrono::microseconds(lockout)) << n;
        if (lockout.count() > 0) {
            EXPECT_EQ(stored("pin_locked_until"), nuv::platform::formatUtcIso(clock.now() + lockout));
            // Without this wait the next attempt would be refused uncounted and the stored number
            // would stay behind n. Expiry ends the lockout but not the run of failures; the right
            // PIN after the loop clears both keys.
            clock.advance(lockout);  // wait it out: the count stays
        } else {
            EXPECT_FALSE(stored("pin_locked_until"));
        }
    }
    EXPECT_TRUE(runTask(keys.verifyPin("123456")));
    EXPECT_FALSE(stored("failed_pin_attempts"));
    EXPECT_FALSE(stored("pin_locked_until"));
}

TEST_F(KeyStoreTest, DuringALockoutEvenTheRightPinIsRefusedAndNothingIsCounted) {
    runTask(keys.setupPin("123456"));
    for (int i = 0; i < 5; ++i) fail();
    // The fifth failure set a 30 s lockout, so at 29 s one second is left and the right PIN is
    // still turned away. The count stays at 5, so trying during the wait does not lengthen it.
    clock.advance(29s);
    EXPECT_FALSE(runTask(keys.verifyPin("123456")));
    EXPECT_EQ(stored("failed_pin_attempts"), "5");
    EXPECT_EQ(runTask(keys.pinLockoutRemaining()), std::chrono::microseconds(1s));
    clock.advance(1s);
    EXPECT_EQ(runTask(keys.pinLockoutRemaining()), std::chrono::microseconds(0));
    EXPECT_FALSE(stored("pin_locked_until")) << "an expired lockout is deleted";
    EXPECT_TRUE(runTask(keys.verifyPin("123456")));
}

TEST_F(KeyStoreTest, StoredCountIsReadWithinItsBounds) {
    runTask(keys.setupPin("123456"));
    // Text that is no number and negative numbers count as zero, so the next failure stores 1.
    // Padded and hexadecimal numbers are read, and large ones are cut to 1000000 before one is
    // added, which also keeps the largest 64-bit value from overflowing.
    const std::pair<const char*, const char*> cases[] = {
        {"garbage", "1"}, {"-50", "1"}, {" 3 ", "4"}, {"0x3", "4"}, {"99999999999", "1000001"},
        {"9223372036854775807", "1000001"}};
    for (const auto& [storedCount, next] : cases) {
        store.seed("failed_pin_attempts", storedCount);
        fail();
        EXPECT_EQ(stored("failed_pin_attempts"), next) << storedCount;
        // Waits out whatever lockout the new count brought, so that the next seeded count meets an
        // attempt that is really checked.
        clock.advance(KeyStore::lockoutFor(std::stoll(next)));
    }
    EXPECT_EQ(KeyStore::lockoutFor(1'000'001), 900s);
}

TEST_F(KeyStoreTest, UnparsableLockoutIsIgnoredAndKept) {
    store.seed("pin_locked_until", "not a time");
    // A time that cannot be read means no lockout, and the entry is left as it was; an expired but
    // readable one is deleted instead.
    EXPECT_EQ(runTask(keys.pinLockoutRemaining()), std::chrono::microseconds(0));
    EXPECT_EQ(stored("pin_locked_until"), "not a time");
}

TEST_F(KeyStoreTest, MissingSaltCountsAsFailureAndBadSaltIsAFormatError) {
    EXPECT_FALSE(runTask(keys.verifyPin("123456")));
    EXPECT_EQ(stored("failed_pin_attempts"), "1");
    // A salt that is present but not Base64 is damage to the stored data, not a wrong guess. It
    // surfaces as an exception and leaves the count alone, whereas the missing salt above was
    // counted as a failure.
    store.seed("pin_salt", "***");
    store.seed("pin_verifier", "x");
    EXPECT_THROW(runTask(keys.verifyPin("123456")), nuv::FormatError);
    EXPECT_EQ(stored("failed_pin_attempts"), "1") << "nothing recorded";
}

TEST_F(KeyStoreTest, LockAndUnlockNotifyOnlyOnChange) {
    runTask(keys.setupPin("123456"));
    QSignalSpy spy(&keys, &KeyStore::changed);
    keys.lock();
    keys.lock();
    EXPECT_EQ(spy.count(), 1);
    // A wrong PIN leaves the store locked and sends no signal, so the final count of 2 is one lock
    // and one unlock.
    EXPECT_FALSE(runTask(keys.unlockWithPin("654321")));
    EXPECT_FALSE(keys.isUnlocked());
    EXPECT_TRUE(runTask(keys.unlockWithPin("123456")));
    EXPECT_TRUE(keys.isUnlocked());
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(KeyStoreTest, ChangePinChecksTheNewFormFirstThenTheCurrentPin) {
    runTask(keys.setupPin("123456"));
    // The current PIN is right here, so the exception can come from the new PIN's form alone. A
    // wrong current PIN, below, goes through the same counting as any other attempt.
    EXPECT_THROW(runTask(keys.changePin("123456", "12")), nuv::ArgumentError);
    EXPECT_FALSE(stored("failed_pin_attempts"));
    try {
        runTask(keys.changePin("000000", "654321"));
        ADD_FAILURE();
    } catch (const nuv::StateError& e) {
        EXPECT_EQ(e.printed(), "Bad state: Current PIN is incorrect or temporarily locked.");
    }
    EXPECT_EQ(stored("failed_pin_attempts"), "1");
    const auto oldSalt = stored("pin_salt");
    runTask(keys.changePin("123456", "654321"));
    // Changing the PIN draws a new salt, so the stored verifier has to be replaced along with it.
    EXPECT_NE(stored("pin_salt"), oldSalt);
    EXPECT_TRUE(runTask(keys.verifyPin("654321")));
    EXPECT_FALSE(runTask(keys.verifyPin("123456")));
}

// The user can move the wall clock; the lockout must follow the time that
// really passed: never longer than the table, never ended by a jump alone.
TEST_F(KeyStoreTest, ClockJumpsNeitherStretchNorEndALockout) {
    struct Case {
        const char* name;
        std::chrono::microseconds jump;
        bool restart;  // a new key store over the same stored state
    };
    const Case cases[] = {
        {"back a year", -std::chrono::hours(24 * 365), false},
        {"back a year, then a restart", -std::chrono::hours(24 * 365), true},
        {"forward an hour", std::chrono::hours(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nuv::test::FailingStore s;
        nuv::test::FakeClock t;
        auto k = std::make_unique<KeyStore>(s, t);
        runTask(k->setupPin("123456"));
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(runTask(k->verifyPin("000000")));
        // The test rests on set() and advance() being different: a jump of an hour by set() must
        // leave the 30 s lockout standing, while 30 s of advance() must end it.
        t.set(t.now() + c.jump);
        if (c.restart) k = std::make_unique<KeyStore>(s, t);
        const auto remaining = runTask(k->pinLockoutRemaining());
        EXPECT_GT(remaining.count(), 0);
        // Taking the stored end time minus the current time would give a year and 30 s after the
        // backward jump. The remaining time must be held to the lockout's own length, also when a
        // new key store reads it from storage.
        EXPECT_LE(remaining, std::chrono::microseconds(30s));
        EXPECT_FALSE(runTask(k->verifyPin("123456"))) << "still locked out";
        t.advance(29s);
        EXPECT_FALSE(runTask(k->verifyPin("123456"))) << "still locked out";
        t.advance(1s);
        EXPECT_EQ(runTask(k->pinLockoutRemaining()), std::chrono::microseconds(0));
        EXPECT_TRUE(runTask(k->verifyPin("123456")));
    }
}

TEST_F(KeyStoreTest, WrongPinsWithTheClockMovedForwardEachTimeSkipNoLockout) {
    runTask(keys.setupPin("123456"));
    int refusedUncounted = 0;
    for (int i = 0; i < 50; ++i) {
        clock.set(clock.now() + 1h);
        EXPECT_FALSE(runTask(keys.verifyPin("000000")));
        if (runTask(keys.pinLockoutRemaining()).count() > 0) ++refusedUncounted;
    }
    EXPECT_EQ(stored("failed_pin_attempts"), "5") << "no attempt counted during the lockout";
    // The first four attempts bring no lockout. The fifth does, and it holds through the rest of
    // the loop, so 50 - 4 = 46 rounds see time remaining.
    EXPECT_EQ(refusedUncounted, 46);
}

// On a full disk the right PIN still unlocks, and a wrong one is refused
// with the reason, counted for the rest of the run.
TEST_F(KeyStoreTest, AFullDiskLetsTheRightPinInAndKeepsCountingWrongOnes) {
    runTask(keys.setupPin("123456"));
    fail();
    fail();
    store.diskFull = true;
    // The unlock succeeds, but its reset is not written and the two failures still stand. Three
    // more wrong PINs therefore reach five, which explains the 30 s lockout below.
    EXPECT_TRUE(runTask(keys.unlockWithPin("123456")));
    EXPECT_EQ(stored("failed_pin_attempts"), "2") << "the reset could not be written";

    for (int i = 0; i < 3; ++i) {
        try {
            runTask(keys.verifyPin("000000"));
            ADD_FAILURE() << "a wrong PIN whose count cannot be stored is refused with the reason";
        } catch (const nuv::platform::SecureStoreWriteError& e) {
            EXPECT_EQ(e.cause(), nuv::platform::SecureStoreWriteError::Cause::diskFull);
            EXPECT_NE(std::string(e.what()).find("the disk is full"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(stored("failed_pin_attempts"), "2");
    // Five failures in this run: locked out although nothing could be stored.
    EXPECT_EQ(runTask(keys.pinLockoutRemaining()), std::chrono::microseconds(30s));
    EXPECT_FALSE(runTask(keys.verifyPin("123456")));
    clock.advance(30s);
    EXPECT_EQ(runTask(keys.pinLockoutRemaining()), std::chrono::microseconds(0));
    EXPECT_TRUE(runTask(keys.verifyPin("123456")));

    // A stored lockout that expires while the disk is full ends all the same.
    store.diskFull = false;
    for (int i = 0; i < 5; ++i) fail();
    // The disk fills up before the lockout expires, so the stored entry cannot be deleted when its
    // time is over. The 30 s wait is enough only if the failures above stopped at the fifth, since
    // a sixth counted one would mean 60 s.
    store.diskFull = true;
    clock.advance(30s);
    EXPECT_TRUE(runTask(keys.verifyPin("123456")));
}

TEST(PinCryptoTest, DecryptsTheOlderPhraseAndRefusesDamage) {
    const auto key = PinCrypto::deriveKeyFromPin("123456", nuv::Bytes(16, 7));
    // A blob made the way the older wallet made it: AES-256-GCM, ciphertext || tag.
    const nuv::Bytes nonce(12, 1);
    const std::string phrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
    const nuv::Bytes sealed = nuv::crypto::aesGcmEncrypt(key.view(), nonce, nuv::asBytes(phrase));
    const std::string blob = nuv::crypto::base64Encode(sealed);
    const std::string nonceText = nuv::crypto::base64Encode(nonce);
    EXPECT_EQ(PinCrypto::decryptLegacyMnemonic(blob, nonceText, key).view(), phrase);

    const auto otherKey = PinCrypto::deriveKeyFromPin("654321", nuv::Bytes(16, 7));
    EXPECT_THROW(PinCrypto::decryptLegacyMnemonic(blob, nonceText, otherKey), nuv::AuthenticationError);
    // "AAAA" is valid Base64 but decodes to three bytes, too short to hold a GCM tag, so it is a
    // range error. A wrong key has a full tag that does not match and gives an authentication
    // error.
    EXPECT_THROW(PinCrypto::decryptLegacyMnemonic("AAAA", nonceText, key), nuv::RangeError);
    EXPECT_THROW(PinCrypto::decryptLegacyMnemonic("%%%", nonceText, key), nuv::FormatError);
    // These bytes are encrypted with the right key, so the tag matches and decryption succeeds.
    // The error comes from the later check that the plaintext is UTF-8.
    const nuv::Bytes notUtf8 = nuv::crypto::aesGcmEncrypt(key.view(), nonce, nuv::Bytes{0xff, 0xfe});
    EXPECT_THROW(PinCrypto::decryptLegacyMnemonic(nuv::crypto::base64Encode(notUtf8), nonceText, key),
                 nuv::FormatError);
}

}  // namespace

}  // namespace key_store_test
