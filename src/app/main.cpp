// Nuv Wallet: start-up in a fixed order, then the one window.
//
// Options for test infrastructure:
//   --screenshot FILE        save a PNG of the window once it has settled, then quit
//   --screenshot-delay MS    how long to let it settle first (default 1500)
//   --quit-after MS          quit after that many milliseconds
//   --report-first-frame     print "first-frame-epoch-ms N" when the first frame is shown
//
// Maintenance (no window):
//   --remove-session-checkpoint   delete the stored controlled test session, and nothing else

#include "app/checkpoint_removal.h"
#include "app/wallet_app.h"
#include "platform/core_dumps.h"
#include "platform/encrypted_file_store.h"
#include "platform/heap_trim.h"
#include "platform/keychain_key_provider.h"
#include "ui/screenshot.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kRemoveCheckpoint = "--remove-session-checkpoint";

struct Options {
    QString screenshot;
    int screenshotDelayMs = 1500;
    std::optional<int> quitAfterMs;
    bool reportFirstFrame = false;
};

int msValue(QCommandLineParser& parser, const QCommandLineOption& option) {
    bool ok = false;
    const int ms = parser.value(option).toInt(&ok);
    if (!ok || ms < 0) parser.showHelp(2);
    return ms;
}

Options parseOptions(const QGuiApplication& app) {
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot("screenshot", "Save a PNG of the window once it has settled, then quit.", "file");
    QCommandLineOption screenshotDelay("screenshot-delay", "Let the window settle this long first.", "ms", "1500");
    QCommandLineOption quitAfter("quit-after", "Quit after this many milliseconds.", "ms");
    QCommandLineOption reportFirstFrame("report-first-frame", "Print the wall-clock time of the first frame.");
    // Handled before the window exists (removeCheckpointMain); listed for --help.
    QCommandLineOption removeCheckpoint(kRemoveCheckpoint.substr(2).data(),
                                        "Delete the stored controlled test session, and nothing else, then quit.");
    parser.addOptions({screenshot, screenshotDelay, quitAfter, reportFirstFrame, removeCheckpoint});
    parser.process(app);
    Options options;
    options.screenshot = parser.value(screenshot);
    options.screenshotDelayMs = msValue(parser, screenshotDelay);
    if (parser.isSet(quitAfter)) options.quitAfterMs = msValue(parser, quitAfter);
    options.reportFirstFrame = parser.isSet(reportFirstFrame);
    return options;
}

// Runs `then` once, on the UI thread, when the window's first frame is out.
// The render thread can swap several frames before the UI thread takes the
// first queued call, so the calls already queued are let go by the flag.
void afterFirstFrame(QQuickWindow& window, std::function<void()> then) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto done = std::make_shared<bool>(false);
    *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [connection, done, then] {
        QObject::disconnect(*connection);
        if (std::exchange(*done, true)) return;
        then();
    });
}

void reportFirstFrame(QQuickWindow& window) {
    afterFirstFrame(window, [] {
        std::printf("first-frame-epoch-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    });
}

QCoro::Task<> run(nuv::app::WalletApp& app, Options options) {
    try {
        co_await app.start();
    } catch (const std::exception& e) {
        qCritical().noquote() << "Nuv Wallet could not start:" << e.what();
        QCoreApplication::exit(1);
        co_return;
    }
    QQuickWindow* window = app.shell().window();
    if (!window) co_return;
    if (app.failure()) {
        qCritical().noquote() << "Nuv Wallet could not start:" << app.failure()->step << app.failure()->reason;
    }
    // What start-up freed goes back to the system once the first frame is out.
    afterFirstFrame(*window, [window] { QTimer::singleShot(0, window, [] { nuv::platform::releaseFreeHeap(); }); });
    if (options.reportFirstFrame) reportFirstFrame(*window);
    if (!options.screenshot.isEmpty()) {
        nuv::ui::scheduleScreenshot(*window, options.screenshot, std::chrono::milliseconds(options.screenshotDelayMs),
                                    [](bool written) { QCoreApplication::exit(written ? 0 : 1); });
    }
}

// The names that place the store file; the window and the maintenance command must agree.
void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Nuv Wallet"));
    QCoreApplication::setOrganizationName(QStringLiteral("Nuv"));
}

QCoro::Task<> removeCheckpointAndQuit(nuv::platform::StoreKeyProvider& keys) {
    auto removing =
        nuv::app::removeStoredSessionCheckpoint(nuv::platform::EncryptedFileSecureStore::defaultFilePath(), keys);
    const nuv::app::CheckpointRemoval result = co_await std::move(removing);
    std::fprintf(result.exitCode == 0 ? stdout : stderr, "%s\n", result.message.toUtf8().constData());
    QCoreApplication::exit(result.exitCode);
}

// The maintenance command runs without a window (and without a display);
// any other option is ignored.
int removeCheckpointMain(int argc, char** argv) {
    QCoreApplication coreApp(argc, argv);
    nameApplication();
    nuv::platform::KeychainKeyProvider keys;
    QTimer::singleShot(0, &coreApp, [&keys] { removeCheckpointAndQuit(keys); });
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything secret exists: no core dump may ever hold a phrase.
    if (!nuv::platform::disableCoreDumps()) std::fprintf(stderr, "Nuv Wallet could not turn off core dumps.\n");
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == kRemoveCheckpoint) return removeCheckpointMain(argc, argv);
    }
    QGuiApplication qtApp(argc, argv);
    nameApplication();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/nuv_icon.png")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const Options options = parseOptions(qtApp);

    nuv::platform::KeychainKeyProvider keys;
    nuv::app::WalletApp app(qtApp, keys, nuv::platform::EncryptedFileSecureStore::defaultFilePath());
    if (options.quitAfterMs) {
        QTimer::singleShot(*options.quitAfterMs, &qtApp, [options] {
            if (options.screenshot.isEmpty()) {
                QCoreApplication::quit();
                return;
            }
            // Still no picture: the start hangs (a keyring prompt nobody
            // sees, a store that does not answer). That is a failure.
            qCritical().noquote() << "Nuv Wallet: no screenshot within" << *options.quitAfterMs
                                  << "ms; the start did not finish (is a keyring prompt waiting?).";
            QCoreApplication::exit(1);
        });
    }
    QTimer::singleShot(0, &qtApp, [&app, options] { run(app, options); });
    return QGuiApplication::exec();
}
