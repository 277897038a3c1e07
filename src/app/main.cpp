// Nuv Wallet: start-up in a fixed order, then the one window.
//
// Options for test infrastructure:
//   --screenshot FILE        save a PNG of the window once it has settled, then quit
//   --screenshot-delay MS    how long to let it settle first (default 1500)
//   --quit-after MS          quit after that many milliseconds

#include "platform/clock.h"
#include "ui/qml_module.h"
#include "ui/screen_state.h"
#include "ui/screenshot.h"
#include "ui/shell.h"

#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace {

struct Options {
    QString screenshot;
    int screenshotDelayMs = 1500;
    std::optional<int> quitAfterMs;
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
    parser.addOptions({screenshot, screenshotDelay, quitAfter});
    parser.process(app);
    Options options;
    options.screenshot = parser.value(screenshot);
    options.screenshotDelayMs = msValue(parser, screenshotDelay);
    if (parser.isSet(quitAfter)) options.quitAfterMs = msValue(parser, quitAfter);
    return options;
}

// Everything that lives for the whole run. Members are destroyed in reverse:
// the shell (with the window) while the QML engine still lives.
struct App {
    QQmlApplicationEngine engine;
    nuv::ui::Shell shell{nuv::platform::SystemClock::instance()};
};

// The start-up steps, strictly in order and before the first frame. The
// shared wallet objects are made and loaded here (key store, accounts,
// history); a failing step stops start-up before any window is shown.
QCoro::Task<> startUp([[maybe_unused]] App& app) {
    co_return;
}

// The window with its first screen.
void showShell(App& app, const Options& options) {
    nuv::ui::initQmlEngine(app.engine);
    QQuickWindow* window = app.shell.load(app.engine);
    app.shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    window->show();
    if (!options.screenshot.isEmpty()) {
        nuv::ui::scheduleScreenshot(*window, options.screenshot, std::chrono::milliseconds(options.screenshotDelayMs),
                                    [](bool written) { QCoreApplication::exit(written ? 0 : 1); });
    }
}

QCoro::Task<> run(App& app, Options options) {
    try {
        co_await startUp(app);
        showShell(app, options);
    } catch (const std::exception& e) {
        qCritical().noquote() << "Nuv Wallet could not start:" << e.what();
        QCoreApplication::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication qtApp(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Nuv Wallet"));
    QGuiApplication::setOrganizationName(QStringLiteral("Nuv"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/nuv_icon.png")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const Options options = parseOptions(qtApp);

    App app;
    if (options.quitAfterMs) QTimer::singleShot(*options.quitAfterMs, &qtApp, &QCoreApplication::quit);
    QTimer::singleShot(0, &qtApp, [&app, options] { run(app, options); });
    return QGuiApplication::exec();
}
