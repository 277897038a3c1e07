// Process-wide protections, each tried in a child process of its own so the
// test program itself keeps its settings.
#include "platform/core_dumps.h"
#include "platform/profile_lock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// Runs `body` in a forked child and returns its exit code (-1: it died).
template <typename Body>
int inChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CoreDumpsTest, TurnedOffSoftAndHardAndTheProcessIsNotDumpable) {
    const int code = inChild([] {
        rlimit allowed{};
        ::getrlimit(RLIMIT_CORE, &allowed);
        allowed.rlim_cur = allowed.rlim_max;  // as far as this user may
        ::setrlimit(RLIMIT_CORE, &allowed);
        if (!nuv::platform::disableCoreDumps()) return 1;
        rlimit now{};
        ::getrlimit(RLIMIT_CORE, &now);
        if (now.rlim_cur != 0 || now.rlim_max != 0) return 2;
#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) return 3;
#endif
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: refused, 2: a core limit is left, 3: still dumpable";
}

TEST(ProfileLockTest, OneHolderAtATimeAndALockOfADeadProcessIsTakenOver) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("profile");
    {
        nuv::platform::ProfileLock first(folder);
        ASSERT_TRUE(first.tryAcquire());
        nuv::platform::ProfileLock second(folder);
        EXPECT_FALSE(second.tryAcquire());
        EXPECT_FALSE(second.held());
    }
    {
        nuv::platform::ProfileLock again(folder);
        EXPECT_TRUE(again.tryAcquire()) << "released with its holder";
    }

    // A holder killed without a chance to release: its lock file stays.
    const int code = inChild([&] {
        nuv::platform::ProfileLock held(folder);
        if (!held.tryAcquire()) return 1;
        ::_exit(0);  // no destructor runs
        return 0;
    });
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(QDir(folder).exists(nuv::platform::ProfileLock::kFileName));
    nuv::platform::ProfileLock next(folder);
    EXPECT_TRUE(next.tryAcquire());
}
#endif

}  // namespace
