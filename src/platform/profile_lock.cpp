#include "platform/profile_lock.h"

#include <QDir>

namespace nuv::platform {

ProfileLock::ProfileLock(const QString& folder) : lock_(QDir(folder).filePath(kFileName)) {
    QDir().mkpath(folder);
    // Age never makes the lock stale: a wallet may run for days.
    lock_.setStaleLockTime(0);
}

ProfileLock::~ProfileLock() = default;

bool ProfileLock::tryAcquire() { return lock_.isLocked() || lock_.tryLock(0); }

}  // namespace nuv::platform
