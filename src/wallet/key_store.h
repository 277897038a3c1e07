#pragma once

#include "platform/clock.h"
#include "platform/secure_store.h"

#include <QObject>

#include <chrono>
#include <optional>
#include <string>

namespace nuv::wallet {

// The wallet's PIN state for the run: whether a PIN exists and whether the
// wallet is unlocked. Checks are counted, and repeated failures lock PIN entry
// out for a growing time that survives restarts.
//
// The stored end of a lockout is a wall-clock time, which the user can move.
// So within a run the wait is measured on the monotonic clock: setting the
// clock forward ends no lockout, and a lockout is never longer than the table
// allows for the stored count (setting the clock back does not stretch it). A
// failure whose count cannot be stored (a full disk) still counts for the
// rest of the run.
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
    // A lockout as this run measures it: from `start` on the monotonic clock
    // for `length`. `storedUntil` is the stored end it stands for, `saved`
    // whether that end could be written.
    struct RunLockout {
        std::string storedUntil;
        platform::MonotonicTime start;
        std::chrono::microseconds length;
        bool saved = false;
        bool over = false;
    };

    QCoro::Task<std::int64_t> storedFailures();
    QCoro::Task<> forgetExpiredLockout();
    QCoro::Task<> recordFailedAttempt();
    QCoro::Task<> writePin(const std::string& pin);
    static std::vector<platform::StoreEntry> clearedAttempts();

    platform::SecureStore& store_;
    platform::Clock& clock_;
    bool hasPin_ = false;
    bool isUnlocked_ = false;
    std::optional<RunLockout> runLockout_;
    // The count of the last failure when it could not be stored.
    std::optional<std::int64_t> unsavedFailures_;
};

}  // namespace nuv::wallet
