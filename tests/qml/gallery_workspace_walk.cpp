/*
 * Drives the AI Predictions workspace in a real window the way a user would, as coroutines that
 * click, wait, check and save pictures. Steps look items up afresh by object name, wait through
 * until() in real time or untilOnClock() on the wallet's fake clock, and report through check(),
 * which counts failures for the exit code finish() sets. startMarketWalk() has to run before any
 * step, as it creates the node, the connection and the home screen the steps rely on. Freezing the
 * node takes two calls: freezeAtTheSecondAuthentication() before the review is confirmed, then
 * frozenUntilNotSubmitted().
 */
#include "gallery_workspace_walk.h"

#include "rpc/json_rpc_client.h"
#include "ui/navigator.h"
#include "ui/screens/wallet_home_screen.h"
#include "wallet/node_connection.h"
#include "workspace/action_path.h"
#include "workspace/live_submission.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdio>

namespace nuv::gallery {

using namespace std::chrono_literals;
using ui::Phase6bWorkspaceScreen;

// The application object is the parent, so it deletes the walk and nobody else should. The screen
// factory set here refers to the walk's own context and must not be called after that.
Walk::Walk(ui::Shell& s) : QObject(QCoreApplication::instance()), shell(s) {
    ui::AppContext& context = wallet.context;
    context.screens.aiPredictions = [&context] { return std::make_unique<Phase6bWorkspaceScreen>(context); };
    // An unset variable and an empty one both read as an empty array, so both give the default
    // folder.
    const QByteArray dir = qgetenv("NUV_WORKSPACE_SHOTS");
    out = dir.isEmpty() ? QStringLiteral("out/screenshots/workspace") : QString::fromLocal8Bit(dir);
    elapsed.start();
}

QObject* Walk::find(const char* name) const {
    return window() ? findIn(window()->contentItem(), QString::fromLatin1(name)) : nullptr;
}

// Depth first, and the first match in child order wins when a name occurs twice. A hidden item
// ends the search of its whole branch, so something on a page that isn't showing counts as absent
// even though the object exists.
QObject* Walk::findIn(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QObject* found = findIn(child, name)) return found;
    }
    return nullptr;
}

namespace {

// The class is private to Qt's controls, so it is recognised by its name rather than by a cast.
bool isPopup(const QQuickItem* item) { return QByteArray(item->metaObject()->className()) == "QQuickPopupItem"; }

int visiblePopups(QQuickItem* item) {
    if (!item || !item->isVisible()) return 0;
    // A popup counts as one and its inside is not searched.
    if (isPopup(item)) return 1;
    int n = 0;
    for (QQuickItem* child : item->childItems()) n += visiblePopups(child);
    return n;
}

}  // namespace

bool Walk::takesKeys(const QObject* dialog) const {
    if (!window() || !dialog) return false;
    // Its popup opened (its enter transition ended: its Escape is live) and
    // the only one shown (one still closing would take the key instead)...
    bool opened = false;
    // A popup is a QObject but not an item, so it is looked for among the window's object
    // children; the item tree holds just the item it draws with.
    for (QObject* o : window()->findChildren<QObject*>()) {
        if (o->inherits("QQuickPopup") && o->property("dialog").value<QObject*>() == dialog) {
            opened = o->property("opened").toBool();
        }
    }
    if (!opened || visiblePopups(window()->contentItem()) != 1) return false;
    // ... and the keyboard focus in it.
    for (QQuickItem* i = window()->activeFocusItem(); i; i = i->parentItem()) {
        // Climbing from the focused item to a popup item is enough: the count above has shown that
        // a single popup is visible, and that the dialog's own is open.
        if (isPopup(i)) return true;
    }
    return false;
}

Phase6bWorkspaceScreen* Walk::workspace() const {
    return qobject_cast<Phase6bWorkspaceScreen*>(shell.navigator().top());
}

ui::FinalizedTransactionReceiptScreen* Walk::receipt() const {
    return qobject_cast<ui::FinalizedTransactionReceiptScreen*>(shell.navigator().top());
}

QString Walk::firstMarketOpenForStakes() const {
    ui::Phase6bWorkspaceScreen* w = workspace();
    if (!w) return {};
    for (const QVariant& card : w->markets().value(QStringLiteral("markets")).toList()) {
        const QVariantMap m = card.toMap();
        if (m.value(QStringLiteral("stakeYesEnabled")).toBool()) return m.value(QStringLiteral("tokenId")).toString();
    }
    return {};
}

QString Walk::snackBar() { return shell.messenger().text(); }

void Walk::say(const QString& line) {
    // Flushed line by line, so that progress shows at once through a pipe and the last step is
    // known if the program dies.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A failed check does not stop the walk. Steps after it still run, so they must cope with a
// missing screen or item.
void Walk::check(bool ok, const QString& what) {
    if (!ok) ++failures;
    say((ok ? QStringLiteral("  ok: ") : QStringLiteral("  FAILED: ")) + what);
}

void Walk::finish(const QString& walkName) {
    say(walkName + QStringLiteral(": %1 failure(s) in %2 s").arg(failures).arg(elapsed.elapsed() / 1000));
    QCoreApplication::exit(failures == 0 ? 0 : 1);
}

// Runs on real time and leaves the wallet's clock alone. The condition is taken by value because
// the coroutine outlives the caller's expression. It must be cheap and repeatable, as it is asked
// every 50 ms.
QCoro::Task<bool> Walk::until(std::function<bool()> condition, std::chrono::milliseconds limit) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limit.count()) {
        if (condition()) co_return true;
        co_await QCoro::sleepFor(50ms);
    }
    // Asked once more, so that a condition that came true during the last sleep still counts.
    co_return condition();
}

QCoro::Task<std::optional<int>> Walk::untilOnClock(std::function<bool()> condition, int limit) {
    for (int seconds = 0; seconds <= limit; ++seconds) {
        // The short real sleep lets the event loop act on the second just added before the
        // condition is read. With a limit of 2 the condition is asked at 0, 1 and 2 seconds; if it
        // first holds after two advances, the result is 2.
        co_await QCoro::sleepFor(20ms);
        if (condition()) co_return seconds;
        wallet.clock.advance(1s);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> Walk::settled() {
    // Gives a refresh just asked for time to begin; otherwise the idle state before it would pass
    // for its end.
    co_await QCoro::sleepFor(100ms);
    auto waiting = until([this] {
        Phase6bWorkspaceScreen* w = workspace();
        return w && !w->loading() && w->activeGuards() == 0;
    });
    co_return co_await std::move(waiting);
}

QCoro::Task<bool> Walk::loaded() {
    auto waiting = settled();
    const bool ended = co_await std::move(waiting);
    check(ended, QStringLiteral("the refresh ended"));
    Phase6bWorkspaceScreen* w = workspace();
    // True here just when the data is loaded; a wait that ran out or a closed workspace gives
    // false. What remains below is a refresh that ended without data.
    if (!ended || !w || w->dataLoaded()) co_return ended && w;
    if (w->bannerMessage().isEmpty()) co_return false;
    say(QStringLiteral("  the refresh ended without the data (\"") + w->bannerMessage() +
        QStringLiteral("\"): pressing Refresh once"));
    click("workspaceBannerButton");
    auto again = settled();
    check(co_await std::move(again), QStringLiteral("the refresh ended"));
    // Read again, since the screen on top may have changed during the wait.
    w = workspace();
    co_return w && w->dataLoaded();
}

QCoro::Task<bool> Walk::homeReady() {
    auto waiting = until([this] {
        auto* home = qobject_cast<ui::WalletHomeScreen*>(shell.navigator().top());
        return home && home->activeGuards() == 0 && find("aiPredictionsTile");
    });
    co_return co_await std::move(waiting);
}

QCoro::Task<> Walk::grab(QString name, QSize size) {
    window()->resize(size);
    // The new size needs time to be laid out and drawn before the window is read back.
    co_await QCoro::sleepFor(900ms);
    const QImage image = window()->grabWindow();
    QDir().mkpath(out);
    const QString path = out + QLatin1Char('/') + name + QStringLiteral(".png");
    check(!image.isNull() && image.save(path, "PNG"), QStringLiteral("saved ") + path);
}

QCoro::Task<> Walk::shot(QString name) {
    say(QStringLiteral("step ") + name);
    auto wide = grab(name + QStringLiteral("-wide"), QSize(1280, 800));
    co_await std::move(wide);
    auto narrow = grab(name + QStringLiteral("-narrow"), QSize(420, 860));
    co_await std::move(narrow);
    // Back to the wide size, so that the next step finds its items in the wide layout.
    window()->resize(1280, 800);
}

QCoro::Task<> Walk::shotAtEnd(QString name, const char* flickable) {
    say(QStringLiteral("step ") + name);
    const struct {
        const char* suffix;
        QSize size;
    } sizes[] = {{"-wide", QSize(1280, 800)}, {"-narrow", QSize(420, 860)}};
    for (const auto& s : sizes) {
        window()->resize(s.size);
        co_await QCoro::sleepFor(600ms);  // laid out at that size
        // Scrolled after the layout has settled, because the content's height can change with the
        // width. The grab then asks for the size the window already has, which leaves the scroll
        // position alone.
        scrollToEnd(flickable);
        auto grabbing = grab(name + QLatin1String(s.suffix), s.size);
        co_await std::move(grabbing);
    }
    if (QObject* flick = find(flickable)) flick->setProperty("contentY", 0);
    window()->resize(1280, 800);
}

void Walk::click(const char* name) {
    QObject* item = find(name);
    // Calls `clicked` by name instead of sending a mouse event, so the item may lie outside the
    // scrolled view, and whether it is enabled is not tested. A missing item or one without such a
    // method fails the check.
    check(item && QMetaObject::invokeMethod(item, "clicked"), QStringLiteral("clicked ") + QLatin1String(name));
}

void Walk::scroll(const char* list, qreal y) {
    QObject* flick = find(list);
    check(flick && flick->setProperty("contentY", y), QStringLiteral("scrolled ") + QLatin1String(list));
}

void Walk::scrollToEnd(const char* flickable) {
    QObject* flick = find(flickable);
    const qreal end = flick ? flick->property("contentHeight").toReal() - flick->property("height").toReal() : 0;
    // Content 1500 high in a view of 800 scrolls to 700; content of 500 would give -300 and stays
    // at 0.
    check(flick && flick->setProperty("contentY", std::max<qreal>(0, end)),
          QStringLiteral("scrolled to the end of ") + QLatin1String(flickable));
}

void Walk::showTab(int index) {
    QObject* tabs = find("workspaceTabs");
    check(tabs && tabs->setProperty("currentIndex", index), QStringLiteral("tab %1").arg(index));
}

QCoro::Task<> Walk::openFromTile() {
    click("aiPredictionsTile");
    auto opened = until([this] { return workspace() != nullptr; });
    check(co_await std::move(opened), QStringLiteral("the workspace is open"));
    auto done = settled();
    // The result is dropped here; a walk that needs the data calls loaded() next, which checks it.
    co_await std::move(done);
}

QCoro::Task<> Walk::closeWorkspace() {
    shell.navigator().pop();
    auto back = until([this] {
        auto* home = qobject_cast<ui::WalletHomeScreen*>(shell.navigator().top());
        return home && home->activeGuards() == 0;
    });
    check(co_await std::move(back), QStringLiteral("back home, balance and history refreshed"));
}

void Walk::freezeAtTheSecondAuthentication() {
    // Reset so that a walk can freeze the node more than once. The flag then keeps later prompts
    // from pausing it again.
    nodeFrozen = false;
    wallet.auth.beforeAnswer = [this](QString reason) -> QCoro::Task<> {
        // Prompts with another wording pass untouched, so the freeze depends on how this reason
        // begins.
        if (!nodeFrozen && reason.startsWith(QStringLiteral("Authenticate to sign"))) {
            nodeFrozen = true;
            node->pause();
        }
        co_return;
    };
}

QCoro::Task<bool> Walk::frozenUntilNotSubmitted(QString tag, int serial) {
    using Live = workspace::Phase6bLiveSubmission;
    const Live& live = wallet.context.liveSubmission;
    const auto shown = [this, &live] {
        const auto v = live.view(wallet.clock.now());
        return QString::fromStdString(v.record + " | " + v.activity + " | " + v.warning);
    };
    // Waited for in real time: the clock must stand still until the re-check is reached, or the
    // seconds counted below would start too early.
    auto rechecking = until([&live] { return live.step() == Live::Step::runtimeRecheck; });
    const bool recheckingOk = co_await std::move(rechecking);
    check(recheckingOk && nodeFrozen && !live.handedToNode(),
          QStringLiteral("frozen at the runtime re-check, nothing handed to the node: ") + shown());
    // A connection check every 5 s, each bounded by the provider's 5 s.
    auto silent = untilOnClock([&live] { return live.connection() == Live::Connection::silent; });
    const std::optional<int> silentAfter = co_await std::move(silent);
    // At worst 5 s pass until the next connection check and 5 s more until it gives up, hence 10.
    check(silentAfter && *silentAfter <= 10 &&
              live.view(wallet.clock.now())
                  .warning.ends_with("Nothing has been handed to it yet; the submission stops if it stays silent."),
          QStringLiteral("the silence is said: ") + shown());
    check(shell.messenger().serial() == serial, QStringLiteral("nothing else said while it waits"));
    auto silentShot = shot(tag + QStringLiteral("-1-silent"));
    co_await std::move(silentShot);

    // The re-check's first request gives up after its 20 s.
    const QString sentence = QStringLiteral("Not submitted: The node did not answer for 20 seconds while the wallet "
                                            "read the finalized head before the broadcast. Nothing was broadcast.");
    auto said = untilOnClock([this, serial] { return shell.messenger().serial() != serial; });
    const std::optional<int> saidAfter = co_await std::move(said);
    // Shots take real time and don't move the clock, so the two counts add up to the time since
    // the freeze: silence after 10 s and the message 10 s later make 20.
    check(saidAfter && *silentAfter + *saidAfter == 20 && snackBar() == sentence,
          QStringLiteral("said after 20 s: ") + snackBar());
    check(!live.active() && !receipt(), QStringLiteral("the submission ended, no receipt"));
    auto saidShot = shot(tag + QStringLiteral("-2-not-submitted"));
    co_await std::move(saidShot);
    // The refresh after the stop meets the frozen node, as time goes on.
    auto ended = untilOnClock([this] {
        Phase6bWorkspaceScreen* w = workspace();
        return w && !w->loading() && w->activeGuards() == 0;
    });
    // Moving the clock is what lets the node's time-outs expire; settled() alone would wait with
    // the clock standing still. The outcome is left to loaded() below.
    co_await std::move(ended);

    // The node goes on; the refresh after the stop met it frozen.
    node->resume();
    // Without this the hook would stay in place for the walk's later authentications.
    wallet.auth.beforeAnswer = nullptr;
    auto reloaded = loaded();
    const bool again = co_await std::move(reloaded);
    check(again, QStringLiteral("loaded again"));
    co_return again;
}

QCoro::Task<bool> Walk::closeByAnUnreadableFrame() {
    // Holding the client keeps it alive to be asked whether it closed, even if the wallet drops it
    // for a new connection meanwhile.
    const std::shared_ptr<rpc::RpcClient> client = wallet.context.connection().provider();
    if (!client || !client->isConnected()) co_return false;
    const rpc::Json frame = {{"shape", "grownUnderNesting"}, {"levels", 600}, {"members", 1}, {"strings", 1},
                             {"to", "asker"}};
    try {
        // The frame comes before the answer, which the closed connection never reads.
        auto sending = client->request("dev_sendHostileFrame", rpc::Json::array({frame}), 20s);
        // The request is expected to fail as its connection closes, so the exception is swallowed;
        // the result rests on isConnected() alone.
        co_await std::move(sending);
    } catch (const std::exception&) {
    }
    auto closed = until([client] { return !client->isConnected(); }, 30s);
    co_return co_await std::move(closed);
}

// Both values are copied into the factory, which is called after this function has returned,
// perhaps more than once.
void Walk::connectTo(const QString& caFile, const std::string& url) {
    // The node's time-outs run on the walk's clock, as every other bound.
    wallet.connectionFactory = [this, caFile, url] {
        return std::make_unique<wallet::NuvWalletProvider>(url, [this, caFile](const QUrl& endpoint) {
            auto client = std::make_unique<rpc::JsonRpcClient>(endpoint, wallet.clock, rpc::JsonRpcClientOptions{caFile});
            client->open();
            return std::unique_ptr<rpc::RpcClient>(std::move(client));
        });
    };
}

// The node comes first because its URL and CA file are needed for the connection, and the home
// screen last, when the connection factory and the accounts are in place.
void startMarketWalk(Walk& w, const QStringList& nodeArgs) {
    test::Devnode::Options options;
    options.extraArgs = {QStringLiteral("--state"),
                         QStringLiteral(NUV_SOURCE_DIR "/tools/devnode/fixtures/market-state.json")};
    options.extraArgs += nodeArgs;
    w.node = std::make_unique<test::Devnode>(options);
    const QString ca = w.caCopy.filePath(QStringLiteral("ca.pem"));
    QFile::copy(w.node->caFile(), ca);
    w.connectTo(ca, w.node->url().toString().toStdString());
    auto& accounts = w.wallet.accounts;
    const auto second = accounts.addAccount(kUser2Phrase, "Savings");
    (void)second;
    // Keeps the two accounts from being added at the same clock reading.
    w.wallet.clock.advance(std::chrono::milliseconds(5));
    const auto first = accounts.addAccount(kDevPhrase, "Main");
    (void)first;
    accounts.clearAllPendingRevealMnemonics();
    w.shell.navigator().resetTo(std::make_unique<ui::WalletHomeScreen>(w.wallet.context));
    if (w.shell.window()) w.shell.window()->resize(1280, 800);
}

}  // namespace nuv::gallery
