// A window with the shell in one chosen state, for looking at the framework's
// pieces (scripts/screenshot --state NAME):
//   startup    the placeholder first page
//   confirm    a confirmation dialog over it
//   snackbar   a transient message over it
//   widgets    a pushed page with app-bar actions, fields, buttons, a card and a FAB
// and the states registered in other files (gallery_states.h).

#include "gallery_states.h"
#include "platform/clock.h"
#include "ui/dialogs.h"
#include "ui/qml_module.h"
#include "ui/screen_state.h"
#include "ui/screenshot.h"
#include "ui/shell.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <memory>

using nuv::ui::ScreenState;

// Runs in a fixed order: options, shell, first page, chosen state, then show and the event loop.
// The exit code is 2 for an unknown state name, and 0 or 1 for whether the screenshot was written.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/nuv_icon.png")));
    // Qt Quick Controls reads the style when its QML is first loaded, so this must come before the
    // shell loads anything.
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption state("state", "startup, confirm, snackbar, widgets or a registered state (an unknown name lists them).", "name", "startup");
    QCommandLineOption screenshot("screenshot", "Save a PNG once settled, then quit.", "file");
    QCommandLineOption quitAfter("quit-after", "Quit after this many milliseconds.", "ms");
    QCommandLineOption screenshotDelay("screenshot-delay", "Let the window settle this long first.", "ms", "1500");
    parser.addOptions({state, screenshot, quitAfter, screenshotDelay});
    // Prints the help or an error and ends the process itself on --help or an unknown option, so
    // the code below sees only options declared above.
    parser.process(app);
    const QString name = parser.value(state);

    QQmlEngine engine;  // outlives the shell
    nuv::ui::Shell shell(nuv::platform::SystemClock::instance());
    nuv::ui::initQmlEngine(engine);
    QQuickWindow* window = shell.load(engine);
    auto& navigator = shell.navigator();
    // Every state starts with this page in place: confirm and snackbar call top(), which needs a
    // screen to act on.
    navigator.resetTo(std::make_unique<ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    if (name == "confirm") {
        navigator.top()->confirm(
            {"Copy recovery phrase?",
             "Anyone with this phrase can control your wallet. Keep it offline, never send it to support, and clear "
             "any clipboard history. Nuv Wallet will attempt to clear this clipboard value after 60 seconds.\n\nBy "
             "continuing, you acknowledge that you are responsible for an offline backup.",
             "Cancel", "I understand — copy", false});
    } else if (name == "snackbar") {
        navigator.top()->showMessage("Recovery phrase copied for \"Main\". It will be cleared after 60 seconds when supported.");
    } else if (name == "widgets") {
        navigator.push(std::make_unique<ScreenState>(QStringLiteral("qrc:/gallery/WidgetsPage.qml")));
    } else if (const nuv::gallery::Show* show = nuv::gallery::find(name)) {
        (*show)(shell);
    } else if (name != "startup") {
        // The four built-in names are written out by hand here and in the option's help, while
        // registered ones come from names(). A new branch above has to be added to both texts.
        std::fprintf(stderr, "unknown state: %s\nstates: startup confirm snackbar widgets %s\n", qPrintable(name),
                     qPrintable(nuv::gallery::names().join(QLatin1Char(' '))));
        return 2;
    }
    shell.show();

    // The timer can fire only once exec() runs. With --quit-after 1000 and the default screenshot
    // delay of 1500, the application quits before the settling time is over. Text that is not a
    // number becomes 0 and quits almost at once.
    if (parser.isSet(quitAfter)) QTimer::singleShot(parser.value(quitAfter).toInt(), &app, &QCoreApplication::quit);
    if (parser.isSet(screenshot)) {
        nuv::ui::scheduleScreenshot(*window, parser.value(screenshot),
                                    std::chrono::milliseconds(parser.value(screenshotDelay).toInt()),
                                    [](bool written) { QCoreApplication::exit(written ? 0 : 1); });
    }
    return QGuiApplication::exec();
}
