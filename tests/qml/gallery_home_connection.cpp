// Gallery state "home-connection": the home screen's connection line against
// the local test node as the connection ends, in a real window.
//   1. Connected: "Connected to Nuv node.".
//   2. The node sends a frame the wallet cannot read (a result nested 513
//      deep): the wallet closes the connection, and the line says so at once
//      and why; nothing connects again by itself. Refresh connects again.
//   3. The node sends a text frame that is not UTF-8: the wallet's WebSocket
//      layer closes the connection, and the line says the wallet closed it.
//   4. The node closes the connection with a reason of markup: the line shows
//      its characters as they are, on one line, and the wallet fetches
//      nothing the markup names (a local HTTP server hears no request).
//   5. A reason with a direction override: written out, not obeyed.
//   6. An error answer of a million characters to the balance read: the
//      balance note and the snack bar hold 200 of them, marked as cut, and
//      the next click is answered.
//   7. The node stops: the line says the node closed the connection.
// Shots and lines as the workspace walks (out/screenshots/home-connection).
//
//   xvfb-run -a -s "-screen 0 1280x900x24" build/tests/qml/nuv-ui-gallery --state home-connection

#include "gallery_states.h"
#include "gallery_workspace_walk.h"

#include "ui/navigator.h"
#include "ui/screens/wallet_home_screen.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTcpServer>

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
    // The node closes the wallet's connection with that reason (code 4000):
    // the line says `expected`, the label keeps one line and nothing is
    // fetched; then the shot `name`, and Refresh connects again.
    QCoro::Task<> closedWithTheNodesWords(QString reason, QString expected, QString name);
    // An HTTP server on loopback that the markup names: nothing may reach it.
    QTcpServer fetched;
    int fetches = 0;
    QString labelText(const char* name) const {
        const QObject* label = find(name);
        return label ? label->property("text").toString() : QString();
    }
    // The node sends that hostile frame to the wallet's connection; the line
    // says `expected` at once and keeps saying it (nothing reconnects by
    // itself); then the shot `name`, and Refresh connects again.
    QCoro::Task<> closedByTheWallet(const char* shape, QString expected, QString name);
    // The shot `name`, then Refresh connects again.
    QCoro::Task<> shotThenConnectAgain(QString name);
};

QCoro::Task<> HomeConnectionWalk::shotThenConnectAgain(QString name) {
    auto s = shot(std::move(name));
    co_await std::move(s);
    if (home()) home()->refreshBalance();
    auto again = connected();
    const bool reconnected = co_await std::move(again);
    check(reconnected, QStringLiteral("Refresh connects again: ") + line());
}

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
    auto s = shotThenConnectAgain(std::move(name));
    co_await std::move(s);
}

QCoro::Task<> HomeConnectionWalk::closedWithTheNodesWords(QString reason, QString expected, QString name) {
    auto reader = node->connect();
    try {
        nuv::test::Devnode::control(*reader, "dev_closeConnections",
                                    {{"code", 4000}, {"reason", reason.toStdString()}, {"to", "others"}});
    } catch (const std::exception& e) {
        check(false, QStringLiteral("the node closes the connection: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    auto said = until([this, expected] { return line() == expected; }, 30s);
    const bool saidIt = co_await std::move(said);
    check(saidIt, QStringLiteral("the line shows the node's words as they are: ") + line());
    co_await QCoro::sleepFor(1s);
    const QObject* label = find("connectionText");
    check(label && label->property("text").toString() == expected, QStringLiteral("the label shows that text"));
    check(label && label->property("textFormat").toInt() == Qt::PlainText, QStringLiteral("as plain text"));
    check(fetches == 0, QStringLiteral("nothing was fetched: ") + QString::number(fetches) + QStringLiteral(" requests"));
    auto s = shotThenConnectAgain(std::move(name));
    co_await std::move(s);
}

QCoro::Task<> HomeConnectionWalk::run() {
    check(fetched.listen(QHostAddress::LocalHost, 0), QStringLiteral("a loopback HTTP server listens"));
    QObject::connect(&fetched, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = fetched.nextPendingConnection()) {
            ++fetches;
            socket->deleteLater();
        }
    });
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

    say(QStringLiteral("step close reason with markup"));
    const QString image = QStringLiteral("<img src=\"http://127.0.0.1:%1/close.png\">").arg(fetched.serverPort());
    // A close frame's reason holds at most 123 bytes.
    const QString markup =
        QStringLiteral("<b>bold</b> <i>italic</i> a<br>b <a href=\"https://x.org\">link</a> ") + image;
    auto markupStep = closedWithTheNodesWords(
        markup, QStringLiteral("Connection error: The node closed the connection, giving the reason \"") + markup +
                    QStringLiteral("\"."),
        QStringLiteral("home-4-close-reason-with-markup"));
    co_await std::move(markupStep);

    say(QStringLiteral("step close reason with a direction override"));
    auto bidiStep = closedWithTheNodesWords(
        QStringLiteral("bidi \u202E" "evil\u202C done"),
        QStringLiteral("Connection error: The node closed the connection, giving the reason \"bidi \\u202Eevil"
                       "\\u202C done\"."),
        QStringLiteral("home-5-close-reason-with-a-direction-override"));
    co_await std::move(bidiStep);

    say(QStringLiteral("step an error answer of a million characters"));
    {
        auto reader = node->connect();
        nuv::test::Devnode::control(
            *reader, "dev_setMethodBehaviour",
            {{"method", "state_getStorage"},
             {"error", {{"code", -32000}, {"message", std::string(999'000, 'x') + "<img src=\"http://127.0.0.1:" +
                                                          std::to_string(fetched.serverPort()) + "/error.png\">"}}}});
        const QString cut = QStringLiteral("Error fetching balance: RPC error -32000: ") + QString(200, QLatin1Char('x')) +
                            QStringLiteral("\u2026 (cut after 200 characters)");
        if (home()) home()->refreshBalance();
        auto noted = until([this, cut] { return home() && home()->balanceNote() == cut; }, 60s);
        const bool isNoted = co_await std::move(noted);
        check(isNoted, QStringLiteral("the balance note holds 200 of the node's characters: ") +
                           (home() ? home()->balanceNote().left(120) : QString()));
        auto barred = until([this, cut] { return snackBar() == cut; }, 30s);
        const bool inBar = co_await std::move(barred);
        check(inBar, QStringLiteral("and so does the snack bar: ") + snackBar().left(120));
        check(labelText("balanceNote") == cut, QStringLiteral("the balance note's label shows it"));
        auto s = shot(QStringLiteral("home-6-error-answer-of-a-million-characters"));
        co_await std::move(s);
        // The next click: the refresh button answers it at once.
        QElapsedTimer answered;
        answered.start();
        click("refreshBalanceButton");
        auto clicked = until([this] { return home() && home()->balanceLoading(); }, 30s);
        const bool wasAnswered = co_await std::move(clicked);
        check(wasAnswered, QStringLiteral("the next click is answered (after ") +
                               QString::number(answered.elapsed()) + QStringLiteral(" ms)"));
        check(fetches == 0, QStringLiteral("nothing was fetched: ") + QString::number(fetches) + QStringLiteral(" requests"));
        nuv::test::Devnode::control(*reader, "dev_clearMethodBehaviours", nullptr);
        auto idle = until([this] { return home() && !home()->balanceLoading(); }, 60s);
        co_await std::move(idle);
        if (home()) home()->refreshBalance();
        auto again = connected();
        const bool reconnected = co_await std::move(again);
        check(reconnected, QStringLiteral("the balance reads again: ") + line());
    }

    say(QStringLiteral("step node stopped"));
    node.reset();
    const QString stopped = QStringLiteral("Connection error: The node closed the connection.");
    auto closed = until([this, stopped] { return line() == stopped; }, 30s);
    const bool saidClosed = co_await std::move(closed);
    check(saidClosed, QStringLiteral("the line says the node closed the connection: ") + line());
    auto stoppedShot = shot(QStringLiteral("home-7-closed-by-the-node"));
    co_await std::move(stoppedShot);
}

const nuv::gallery::Registration homeConnection("home-connection", [](nuv::ui::Shell& shell) {
    nuv::gallery::runWalk(nuv::gallery::marketWalk<HomeConnectionWalk>(shell), QStringLiteral("home connection walk"));
});

}  // namespace

}  // namespace gallery_home_connection
