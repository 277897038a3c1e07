/*
 * Checks a PIN by deriving a key from it and the stored salt and testing that key against the
 * stored verifier; the PIN itself is not stored. A check first asks pinLockoutRemaining(), and a
 * failure goes through recordFailedAttempt(), which raises the count and from the fifth failure on
 * starts a lockout. The lockout is kept both as a stored wall-clock end and as runLockout_ on the
 * monotonic clock, while unsavedFailures_ stands in for a count that could not be written. Until
 * init() or setupPin() has finished, hasPin() stays false whatever the store holds.
 */
#include "wallet/key_store.h"

#include "base/errors.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/secure_buffer.h"
#include "platform/debug_log.h"
#include "platform/iso_time.h"
#include "wallet/integer_text.h"
#include "wallet/pin_crypto.h"

#include <algorithm>

namespace nuv::wallet {

namespace {

const char* kPinFormError = "PIN must contain 6 to 12 digits.";

}  // namespace

KeyStore::KeyStore(platform::SecureStore& store, platform::Clock& clock, QObject* parent)
    : QObject(parent), store_(store), clock_(clock) {}

bool KeyStore::isValidPin(std::string_view pin) {
    return pin.size() >= 6 && pin.size() <= 12 &&
           std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The wait doubles from 30 seconds and stops at 900: 5 failures give 30, 6 give 60, 9 give 480,
// and 10 would give 960 but is capped. Limiting the doublings to 5 also keeps the shift in range
// for huge counts.
std::chrono::seconds KeyStore::lockoutFor(std::int64_t failures) {
    if (failures < 5) return std::chrono::seconds(0);
    const std::int64_t doublings = std::min<std::int64_t>(failures - 5, 5);
    return std::chrono::seconds(std::min<std::int64_t>(30 * (std::int64_t(1) << doublings), 900));
}

std::vector<platform::StoreEntry> KeyStore::clearedAttempts() {
    return {{kFailedAttemptsKey, std::nullopt}, {kLockedUntilKey, std::nullopt}};
}

QCoro::Task<> KeyStore::init() {
    const auto salt = co_await store_.read(kSaltKey);
    const auto verifier = co_await store_.read(kVerifierKey);
    hasPin_ = salt.has_value() && verifier.has_value();
    isUnlocked_ = false;
    emit changed();
}

QCoro::Task<> KeyStore::writePin(const std::string& pin) {
    const Bytes salt = PinCrypto::randomBytes();
    const crypto::SecretBytes key = PinCrypto::deriveKeyFromPin(pin, salt);
    // Salt, verifier and the cleared count belong together: one write.
    std::vector<platform::StoreEntry> entries = {
        {kSaltKey, crypto::base64Encode(salt)},
        {kVerifierKey, PinCrypto::createPinVerifier(key)},
    };
    for (auto& e : clearedAttempts()) entries.push_back(std::move(e));
    co_await store_.writeAll(std::move(entries));
}

QCoro::Task<> KeyStore::setupPin(std::string pin) {
    if (!isValidPin(pin)) {
        crypto::wipe(pin);
        throw ArgumentError(kPinFormError);
    }
    co_await writePin(pin);
    crypto::wipe(pin);
    // Reached only after the write succeeded: if it throws, the lockout, the count and the flags
    // stay as they were.
    runLockout_.reset();
    unsavedFailures_.reset();
    isUnlocked_ = true;
    hasPin_ = true;
    emit changed();
}

QCoro::Task<bool> KeyStore::verifyPin(std::string pin) {
    // During a lockout the PIN is neither checked nor counted, so trying again does not lengthen
    // the wait.
    const auto lockout = co_await pinLockoutRemaining();
    if (lockout.count() > 0) {
        crypto::wipe(pin);
        co_return false;
    }
    const auto salt = co_await store_.read(kSaltKey);
    const auto verifier = co_await store_.read(kVerifierKey);
    if (!salt || !verifier) {
        crypto::wipe(pin);
        // A missing salt or verifier counts as a failed attempt, just like a wrong PIN.
        co_await recordFailedAttempt();
        co_return false;
    }
    Bytes saltBytes;
    try {
        saltBytes = crypto::base64Decode(*salt);
    } catch (...) {
        crypto::wipe(pin);
        throw;
    }
    const crypto::SecretBytes key = PinCrypto::deriveKeyFromPin(pin, saltBytes);
    crypto::wipe(pin);
    if (PinCrypto::verifyPinWithStoredVerifier(key, *verifier)) {
        runLockout_.reset();
        unsavedFailures_.reset();
        try {
            co_await store_.writeAll(clearedAttempts());
        } catch (const platform::SecureStoreWriteError& e) {
            // The PIN is right; a count left standing only makes the next
            // lockout come sooner.
            platform::debugLog(std::string("The PIN failure count could not be reset: ") + e.what());
        }
        co_return true;
    }
    co_await recordFailedAttempt();
    co_return false;
}

QCoro::Task<bool> KeyStore::unlockWithPin(std::string pin) {
    const bool ok = co_await verifyPin(std::move(pin));
    if (ok) {
        isUnlocked_ = true;
        emit changed();
    }
    co_return ok;
}

void KeyStore::lock() {
    if (!isUnlocked_) return;
    isUnlocked_ = false;
    emit changed();
}

void KeyStore::forceUnlock() {
    isUnlocked_ = true;
    emit changed();
}

QCoro::Task<> KeyStore::changePin(std::string currentPin, std::string newPin) {
    if (!isValidPin(newPin)) {
        crypto::wipe(currentPin);
        crypto::wipe(newPin);
        throw ArgumentError(kPinFormError);
    }
    // The current PIN goes through the same counted check, so wrong entries here lead to the same
    // lockout, and a running lockout refuses even the right PIN.
    const bool verified = co_await verifyPin(std::move(currentPin));
    if (!verified) {
        crypto::wipe(newPin);
        throw StateError("Current PIN is incorrect or temporarily locked.");
    }
    co_await writePin(newPin);
    crypto::wipe(newPin);
    runLockout_.reset();
    unsavedFailures_.reset();
}

QCoro::Task<std::int64_t> KeyStore::storedFailures() {
    const auto stored = co_await store_.read(kFailedAttemptsKey);
    const std::int64_t count = stored ? parseIntegerText(*stored).value_or(0) : 0;
    // The larger count wins, so a failure that could not be stored is not forgotten when the older
    // stored value is read back. Text that does not parse counts as 0.
    co_return std::clamp<std::int64_t>(std::max(count, unsavedFailures_.value_or(0)), 0, kMaxCountedFailures);
}

QCoro::Task<> KeyStore::recordFailedAttempt() {
    // With 4 stored failures n is 5, which sets a 30-second lockout; the count and the lockout end
    // then go out in one write.
    const std::int64_t n = co_await storedFailures() + 1;
    std::vector<platform::StoreEntry> entries = {{kFailedAttemptsKey, std::to_string(n)}};
    const auto lockout = lockoutFor(n);
    if (lockout.count() > 0) {
        std::string until = platform::formatUtcIso(clock_.now() + lockout);
        // Measured from now in this run, whether or not the write succeeds.
        runLockout_ = RunLockout{until, clock_.monotonicNow(), lockout};
        entries.emplace_back(kLockedUntilKey, std::move(until));
    }
    try {
        co_await store_.writeAll(std::move(entries));
    } catch (...) {
        unsavedFailures_ = n;
        throw;
    }
    unsavedFailures_.reset();
    // Set only after the write: until then pinLockoutRemaining() must not compare storedUntil with
    // the store, which may hold an older end or none.
    if (runLockout_ && lockout.count() > 0) runLockout_->saved = true;
}

QCoro::Task<> KeyStore::forgetExpiredLockout() {
    try {
        co_await store_.remove(kLockedUntilKey);
    } catch (const platform::SecureStoreWriteError& e) {
        // The lockout is over either way; the stale end is deleted next time.
        platform::debugLog(std::string("An expired PIN lockout could not be deleted: ") + e.what());
    }
}

QCoro::Task<std::chrono::microseconds> KeyStore::pinLockoutRemaining() {
    using std::chrono::microseconds;
    const auto stored = co_await store_.read(kLockedUntilKey);
    // This run's own lockout, measured on the monotonic clock, while the
    // stored end is still the one it wrote (or it could write none).
    if (runLockout_ && (!runLockout_->saved || stored == runLockout_->storedUntil)) {
        if (!runLockout_->over) {
            const auto elapsed = clock_.monotonicNow() - runLockout_->start;
            // The time left is the length minus what has elapsed: 10 seconds into a 30-second
            // lockout gives 20.
            if (elapsed < runLockout_->length) co_return microseconds(runLockout_->length - elapsed);
            runLockout_->over = true;
        }
        if (runLockout_->saved) {
            // Waited out in this run, whatever the wall clock says now.
            co_await forgetExpiredLockout();
            co_return microseconds(0);
        }
    }
    // Here no lockout of this run matches the stored end, or an unsaved one is over, so the stored
    // end decides.
    if (!stored) co_return microseconds(0);
    const auto until = platform::parseIsoTime(*stored);
    if (!until) co_return microseconds(0);
    const auto remaining = *until - clock_.now();
    if (remaining.count() <= 0) {
        co_await forgetExpiredLockout();
        co_return microseconds(0);
    }
    // First seen in this run (after a restart): at most what the count
    // allows, then measured on the monotonic clock.
    const std::int64_t count = co_await storedFailures();
    // With 6 failures and an end that lies an hour ahead, the wait is 60 seconds. A count below 5
    // is raised to 5, since its own table entry is zero and would void the stored lockout.
    const microseconds length = std::min<microseconds>(remaining, lockoutFor(std::max<std::int64_t>(count, 5)));
    runLockout_ = RunLockout{*stored, clock_.monotonicNow(), length, true};
    co_return length;
}

}  // namespace nuv::wallet
