// Gallery state "home-connection": the home screen's connection line against
// the local test node as the connection ends, in a real window.
//   1. Connected: "Connected to Nuv node.".
//   2. The node sends a frame the wallet cannot read (a result nested 513
//      deep): the wallet closes the connection, and the line says so at once
//      and why; nothing connects again by itself. Refresh connects again.
//   3. The node sends a text frame that is not UTF-8: the wallet's WebSocket
//      layer closes the connection, and the line says the wallet closed it.
//   4. The node stops: the line says the node closed the connection.
// Shots and lines as the workspace walks (out/screenshots/home-connection).
//
//   xvfb-run -a -s "-screen 0 1280x900x24" build/tests/qml/nuv-ui-gallery --state home-connection

#include "gallery_states.h"
#include "gallery_workspace_walk.h"

#include "ui/navigator.h"
#include "ui/screens/wallet_home_screen.h"

#include <QCoroTimer>

#include <chrono>
#include <memory>

namespace gallery_home_connection {

namespace {

using namespace std::chrono_literals;
using nuv::gallery::Walk;

const QString kConnected = QStringLiteral("Connected to Nuv node.");

struct HomeConnectionWalk : Walk {
    using Walk::Walk;

    nuv::ui::WalletHomeScreen* home() const {
        return qobject_cast<nuv::ui::WalletHomeScreen*>(shell.navigator().top());
    }
    QString line() const { return home() ? home()->connectionText() : QString(); }
    // Home connected, its balance read.
    QCoro::Task<bool> connected() {
        return until([this] { return home() && line() == kConnected && !home()->balanceLoading(); });
    }

    QCoro::Task<> run();
    // The node sends that hostile frame to the wallet's connection; the line
    // says `expected` at once and keeps saying it (nothing reconnects by
    // itself); then the shot `name`, and Refresh connects again.
    QCoro::Task<> closedByTheWallet(const char* shape, QString expected, QString name);
};

QCoro::Task<> HomeConnectionWalk::closedByTheWallet(const char* shape, QString expected, QString name) {
    auto reader = node->connect();
    const std::int64_t mark = nuv::test::Devnode::requestMark(*reader);
    nuv::test::Devnode::control(*reader, "dev_sendHostileFrame", {{"shape", shape}, {"to", "others"}});
    auto said = until([this, expected] { return line() == expected; }, 30s);
    const bool saidAtOnce = co_await std::move(said);
    check(saidAtOnce, QStringLiteral("the line says who closed the connection: ") + line());
    check(home() && home()->connectionTone() == QLatin1String("danger"), QStringLiteral("in the danger tone"));
    co_await QCoro::sleepFor(1s);
    check(line() == expected && nuv::test::Devnode::requestsSince(*reader, mark).empty(),
          QStringLiteral("nothing connected again by itself"));
    auto s = shot(std::move(name));
    co_await std::move(s);
    if (home()) home()->refreshBalance();
    auto again = connected();
    const bool reconnected = co_await std::move(again);
    check(reconnected, QStringLiteral("Refresh connects again: ") + line());
}

QCoro::Task<> HomeConnectionWalk::run() {
    auto ready = homeReady();
    check(co_await std::move(ready), QStringLiteral("home ready"));
    auto first = connected();
    const bool isConnected = co_await std::move(first);
    check(isConnected, QStringLiteral("connected: ") + line());
    auto connectedShot = shot(QStringLiteral("home-1-connected"));
    co_await std::move(connectedShot);

    say(QStringLiteral("step unreadable frame"));
    auto unreadable = closedByTheWallet(
        "tooDeep",
        QStringLiteral("Connection error: The wallet closed the connection because the node sent a frame the wallet "
                       "cannot read (the JSON text nests deeper than 512 levels)."),
        QStringLiteral("home-2-closed-by-the-wallet-unreadable-frame"));
    co_await std::move(unreadable);

    say(QStringLiteral("step text frame not UTF-8"));
    auto notUtf8 = closedByTheWallet(
        "notUtf8",
        QStringLiteral("Connection error: The wallet closed the connection because the node sent a text frame that "
                       "is not valid UTF-8."),
        QStringLiteral("home-3-closed-by-the-wallet-not-utf8"));
    co_await std::move(notUtf8);

    say(QStringLiteral("step node stopped"));
    node.reset();
    const QString stopped = QStringLiteral("Connection error: The node closed the connection.");
    auto closed = until([this, stopped] { return line() == stopped; }, 30s);
    const bool saidClosed = co_await std::move(closed);
    check(saidClosed, QStringLiteral("the line says the node closed the connection: ") + line());
    auto stoppedShot = shot(QStringLiteral("home-4-closed-by-the-node"));
    co_await std::move(stoppedShot);
}

QCoro::Task<> homeConnectionWalk(HomeConnectionWalk* walk) {
    auto running = walk->run();
    co_await std::move(running);
    walk->finish(QStringLiteral("home connection walk"));
}

const nuv::gallery::Registration homeConnection("home-connection", [](nuv::ui::Shell& shell) {
    homeConnectionWalk(nuv::gallery::marketWalk<HomeConnectionWalk>(shell));
});

}  // namespace

}  // namespace gallery_home_connection
