#pragma once
// What a gallery walk through the AI Predictions workspace in the real window
// needs: the shell's wallet over fakes (prompts, clipboard, store), a local
// test node, finding and clicking items by object name, polling, and PNG
// shots wide and narrow, with one line per step on stdout.
//
//   struct MyWalk : nuv::gallery::Walk {
//       using Walk::Walk;
//       QCoro::Task<> run();                    // steps: click, until, check, shot
//   };
//   const nuv::gallery::Registration mine("my-state", [](nuv::ui::Shell& shell) {
//       nuv::gallery::runWalk(nuv::gallery::marketWalk<MyWalk>(shell), QStringLiteral("my walk"));
//   });
//
// Shots go to $NUV_WORKSPACE_SHOTS (default out/screenshots/workspace).

#include "support/devnode_fixture.h"
#include "support/wallet_context.h"
#include "ui/dialogs.h"
#include "ui/predictions/receipt_screen.h"
#include "ui/predictions/workspace_screen.h"
#include "ui/shell.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <string>

namespace nuv::gallery {

// The test node's funded accounts: dev (the market state's staker) and user-2.
inline const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
inline const std::string kUser2Phrase = "great issue force blade army liquid life alert cloud burger radar main";

// The longest a walk waits for one thing. Generous: a busy machine slows the
// node and the window alike, and a wait ends as soon as what it waits for
// holds.
inline constexpr std::chrono::seconds kWalkWait{180};

// Lives until the application object goes (after the shell and its screens).
struct Walk : QObject {
    explicit Walk(ui::Shell& s);

    ui::Shell& shell;
    std::unique_ptr<test::Devnode> node;
    // The node's CA, copied: it outlives the stopped node, so that the
    // failure shown is the node's absence.
    QTemporaryDir caCopy;
    test::WalletContext wallet;
    QString out;
    int failures = 0;
    QElapsedTimer elapsed;  // since the walk began, for its last line

    QQuickWindow* window() const { return shell.window(); }
    // A visible item of that object name, searched through the item tree.
    QObject* find(const char* name) const;
    static QObject* findIn(QQuickItem* item, const QString& name);
    ui::Phase6bWorkspaceScreen* workspace() const;
    // The token of the first market card whose Stake YES is enabled; empty
    // when none is.
    QString firstMarketOpenForStakes() const;
    // That dialog (its state object) is open, the only one shown, and has
    // the keyboard focus: a key pressed now goes to it.
    bool takesKeys(const QObject* dialog) const;
    // The receipt screen on top of the navigation stack, or null.
    ui::FinalizedTransactionReceiptScreen* receipt() const;
    QString snackBar();

    void say(const QString& line);
    void check(bool ok, const QString& what);
    // Says how many checks failed, and after how long, and quits (exit code
    // 1 when any did).
    void finish(const QString& walkName);

    // Polls until the condition holds or the time is up.
    QCoro::Task<bool> until(std::function<bool()> condition, std::chrono::milliseconds limit = kWalkWait);
    // Moves the walk's clock on a second at a time, the program running
    // between, until the condition holds: time passing as a user waits, for
    // every bound on it (the node's time-outs among them). The seconds it
    // took; none once `limit` have passed.
    QCoro::Task<std::optional<int>> untilOnClock(std::function<bool()> condition, int limit = 300);
    // No refresh runs and the workspace's flows have ended.
    QCoro::Task<bool> settled();
    // Settled with its data loaded. A refresh that ended without the data
    // (a busy node failed its health check) is met as a user would: the
    // banner's failure is said, its Refresh pressed once, and the walk waits
    // again. False when the data is still not loaded.
    QCoro::Task<bool> loaded();
    // The home screen has loaded and shows the workspace's tile.
    QCoro::Task<bool> homeReady();

    QCoro::Task<> grab(QString name, QSize size);
    // The step wide, then narrow.
    QCoro::Task<> shot(QString name);
    // The same with that flickable scrolled to its end at each size.
    QCoro::Task<> shotAtEnd(QString name, const char* flickable);

    void click(const char* name);
    // Scrolls a tab's list so that its content from `y` on shows.
    void scroll(const char* list, qreal y);
    // Scrolls that flickable to the end of its content.
    void scrollToEnd(const char* flickable);
    void showTab(int index);

    QCoro::Task<> openFromTile();
    QCoro::Task<> closeWorkspace();

    // The node freezes (stops) as the second authentication is asked, before
    // anything is signed.
    void freezeAtTheSecondAuthentication();
    bool nodeFrozen = false;
    // With the review confirmed and the node frozen there: the runtime
    // re-check waits on it, the silence is said before anything was handed
    // to it and nothing else is said, and the step's bound stops the
    // submission with "Not submitted: ... Nothing was broadcast." (shots
    // TAG-1-silent and TAG-2-not-submitted; `serial`: the messenger's before
    // the review was confirmed). Then the node goes on and the workspace
    // loads again; false when it did not.
    QCoro::Task<bool> frozenUntilNotSubmitted(QString tag, int serial);

    // The node sends the wallet's connection one frame nested deeper than the
    // wallet reads (dev_sendHostileFrame to the asker): the client closes the
    // connection. True once it is closed.
    QCoro::Task<bool> closeByAnUnreadableFrame();

    // The wallet's node connection: that node's URL, trusting that CA file.
    void connectTo(const QString& caFile, const std::string& url);

    // The open dialog of that type, or null.
    template <typename D>
    D* openDialog() const {
        ui::Phase6bWorkspaceScreen* w = workspace();
        if (!w || !w->dialogs()) return nullptr;
        for (ui::DialogState* d : w->dialogs()->openDialogs()) {
            if (auto* wanted = qobject_cast<D*>(d)) return wanted;
        }
        return nullptr;
    }
};

// Starts the market-state node (with extra node options, if any), connects
// the wallet to it, adds the two accounts (dev active) and shows the home
// screen.
void startMarketWalk(Walk& walk, const QStringList& nodeArgs = {});

template <typename W = Walk>
W* marketWalk(ui::Shell& shell, const QStringList& nodeArgs = {}) {
    auto* w = new W(shell);
    startMarketWalk(*w, nodeArgs);
    return w;
}

// Runs the walk's steps (run(), or the member given), then ends the program
// under the walk's name: exit code 1 when a check failed.
template <typename W>
QCoro::Task<> runWalk(W* walk, QString name, QCoro::Task<> (W::*steps)() = &W::run) {
    auto running = (walk->*steps)();
    co_await std::move(running);
    walk->finish(name);
}

}  // namespace nuv::gallery
