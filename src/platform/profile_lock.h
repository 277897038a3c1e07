#pragma once

#include <QLockFile>
#include <QString>

namespace nuv::platform {

// One running wallet per profile: a lock file in the profile's folder, held
// for the whole run. Two processes on one profile would each keep their own
// copy of the store and undo each other's writes. A lock left by a process
// that died is taken over; a lock of a running process never is, however old.
class ProfileLock {
public:
    static constexpr const char* kFileName = "nuv-wallet.lock";

    // For the profile whose files live in this folder (made when missing).
    explicit ProfileLock(const QString& folder);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // True when this process holds the profile now; false when another
    // running process holds it, or the folder cannot hold a lock file.
    bool tryAcquire();
    bool held() const { return lock_.isLocked(); }

private:
    QLockFile lock_;
};

}  // namespace nuv::platform
