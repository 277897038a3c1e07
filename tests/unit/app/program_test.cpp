// The nuv-wallet program itself, started as a user would start it: one
// running wallet per profile, and no core dump of a process that holds
// recovery phrases.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A profile of its own, offscreen, with no session bus: the keyring cannot
// be reached, which the start-up error page shows; the lock comes first.
QProcessEnvironment profileEnvironment(const QTemporaryDir& profile) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = profile.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(name, dir);
    }
    env.remove("DISPLAY");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + profile.filePath("no-bus"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_CONTROLS_STYLE", "Material");
    return env;
}

// The soft and hard core size limits of a running process, as /proc shows them.
QStringList coreLimits(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (line.startsWith("Max core file size")) {
            return QString::fromLatin1(line.mid(18)).split(' ', Qt::SkipEmptyParts).mid(0, 2);
        }
    }
    return {};
}

TEST(ProgramTest, ASecondStartOnTheSameProfileSaysTheWalletRunsAndNoneDumpsCore) {
    QTemporaryDir profile;
    const QProcessEnvironment env = profileEnvironment(profile);
    const QString lockFile = env.value("XDG_DATA_HOME") + "/Nuv/Nuv Wallet/nuv-wallet.lock";

    QProcess first;
    first.setProcessEnvironment(env);
    // Core dumps allowed as far as the shell can, so only the program turns them off.
    first.start("sh", {"-c", "ulimit -S -c unlimited 2>/dev/null; exec \"$0\" \"$@\"", NUV_WALLET_EXE,
                       "--quit-after", "60000"});
    ASSERT_TRUE(first.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(lockFile) && waited.elapsed() < 30000 && first.state() == QProcess::Running) {
        QThread::msleep(20);
    }
    ASSERT_TRUE(QFile::exists(lockFile)) << first.readAllStandardError().toStdString();
#ifdef Q_OS_LINUX
    EXPECT_EQ(coreLimits(first.processId()), (QStringList{"0", "0"}));
#endif

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(NUV_WALLET_EXE, {"--quit-after", "2000"});
    ASSERT_TRUE(second.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains("Nuv Wallet is already running.")) << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first window stays";

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

TEST(ProgramTest, TheCheckpointRemovalRunsWithoutAWindowAndMakesNoStore) {
    QTemporaryDir profile;
    QProcessEnvironment env = profileEnvironment(profile);
    env.remove("QT_QPA_PLATFORM");  // no display either: it opens no window
    QProcess removal;
    removal.setProcessEnvironment(env);
    removal.start(NUV_WALLET_EXE, {"--remove-session-checkpoint"});
    ASSERT_TRUE(removal.waitForFinished(60000));
    EXPECT_EQ(removal.exitCode(), 0) << removal.readAllStandardError().toStdString();
    EXPECT_EQ(removal.readAllStandardOutput().trimmed().toStdString(),
              "No secure store exists for this profile; nothing was removed.");
    EXPECT_FALSE(QFile::exists(env.value("XDG_DATA_HOME") + "/Nuv/Nuv Wallet/secure_store.bin"));
}

}  // namespace
