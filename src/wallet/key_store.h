#pragma once

#include "platform/clock.h"
#include "platform/secure_store.h"

#include <QObject>

#include <chrono>
#include <string>

namespace nuv::wallet {

// The wallet's PIN state for the run: whether a PIN exists and whether the
// wallet is unlocked. Checks are counted, and repeated failures lock PIN entry
// out for a growing time that survives restarts.
class KeyStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSaltKey = "pin_salt";
    static constexpr const char* kVerifierKey = "pin_verifier";
    static constexpr const char* kFailedAttemptsKey = "failed_pin_attempts";
    static constexpr const char* kLockedUntilKey = "pin_locked_until";
    // A stored count is taken within these bounds, so a damaged value can
    // neither grant free attempts nor overflow.
    static constexpr std::int64_t kMaxCountedFailures = 1'000'000;

    KeyStore(platform::SecureStore& store, platform::Clock& clock, QObject* parent = nullptr);

    bool hasPin() const { return hasPin_; }
    bool isUnlocked() const { return isUnlocked_; }

    QCoro::Task<> init();
    // Throws ArgumentError "PIN must contain 6 to 12 digits." before any
    // storage access when the PIN is not 6 to 12 ASCII digits.
    QCoro::Task<> setupPin(std::string pin);
    QCoro::Task<bool> verifyPin(std::string pin);
    QCoro::Task<bool> unlockWithPin(std::string pin);
    void lock();
    void forceUnlock();
    QCoro::Task<> changePin(std::string currentPin, std::string newPin);
    QCoro::Task<std::chrono::microseconds> pinLockoutRemaining();

    static bool isValidPin(std::string_view pin);
    // Lockout after n consecutive failures (zero below five).
    static std::chrono::seconds lockoutFor(std::int64_t failures);

signals:
    void changed();

private:
    QCoro::Task<> recordFailedAttempt();
    QCoro::Task<> writePin(const std::string& pin);
    static std::vector<platform::StoreEntry> clearedAttempts();

    platform::SecureStore& store_;
    platform::Clock& clock_;
    bool hasPin_ = false;
    bool isUnlocked_ = false;
};

}  // namespace nuv::wallet
