// The sensitive clipboard copy with its wipe, the link opener's schemes, and
// the lifecycle mapping.

#include "platform/app_lifecycle.h"
#include "platform/clipboard.h"
#include "platform/link_opener.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <vector>

namespace platform_services_test {

using namespace std::chrono_literals;
using nuv::platform::AppLifecycleEvent;
using nuv::platform::copySensitiveTextWithAutoClear;
using nuv::test::FakeClipboard;
using nuv::test::FakeClock;
using nuv::test::runTask;

// Exercises the clipboard wipe, the lifecycle source and the link opener directly, against fakes.
// In the clipboard tests runTask finishes the copy itself, while the wipe stays behind as a sleep
// on the FakeClock and runs inside clock.advance, so no real time passes. The lifecycle test calls
// the source's handlers by hand in place of Qt's signals. The first case pins the delay from both
// sides: the text is still there after 59'999 ms and gone 1 ms later.
TEST(SensitiveCopy, WipedAfterSixtySecondsWhenUnchanged) {
    FakeClock clock;
    FakeClipboard clipboard;
    runTask(copySensitiveTextWithAutoClear(clipboard, clock, "phrase words"));
    EXPECT_EQ(clipboard.contents, QString("phrase words"));
    clock.advance(59'999ms);
    EXPECT_EQ(clipboard.contents, QString("phrase words"));
    clock.advance(1ms);
    EXPECT_EQ(clipboard.contents, QString(""));
}

// The wipe reads the clipboard before clearing it. Assigning contents directly acts as a copy made
// elsewhere within the minute, which must survive.
TEST(SensitiveCopy, ClipboardChangedMeanwhileIsLeftAlone) {
    FakeClock clock;
    FakeClipboard clipboard;
    runTask(copySensitiveTextWithAutoClear(clipboard, clock, "phrase words"));
    clipboard.contents = "5Grw...address";
    clock.advance(60s);
    EXPECT_EQ(clipboard.contents, QString("5Grw...address"));
}

// The first copy at 0 s is due at 60 s, the second at 30 s is due at 90 s. A wipe that did not
// compare the text would clear "second" after only half its time.
TEST(SensitiveCopy, EachCopyHasItsOwnTimer) {
    FakeClock clock;
    FakeClipboard clipboard;
    runTask(copySensitiveTextWithAutoClear(clipboard, clock, "first"));
    clock.advance(30s);
    runTask(copySensitiveTextWithAutoClear(clipboard, clock, "second"));
    clock.advance(30s);  // the first timer fires: the clipboard holds "second"
    EXPECT_EQ(clipboard.contents, QString("second"));
    clock.advance(30s);  // the second timer fires
    EXPECT_EQ(clipboard.contents, QString(""));
}

TEST(SensitiveCopy, CopyFailurePropagatesWipeFailureDoesNot) {
    FakeClock clock;
    FakeClipboard clipboard;
    clipboard.failWrites = true;
    EXPECT_THROW(runTask(copySensitiveTextWithAutoClear(clipboard, clock, "phrase")), nuv::StateError);
    // The wipe is scheduled only once the write has succeeded.
    EXPECT_EQ(clock.pendingSleeps(), 0u) << "no wipe for a copy that failed";

    clipboard.failWrites = false;
    runTask(copySensitiveTextWithAutoClear(clipboard, clock, "phrase"));
    // The wipe cannot tell whose text it would clear if the read fails, so it leaves the clipboard
    // as it is and keeps the error out of advance().
    clipboard.failReads = true;
    EXPECT_NO_THROW(clock.advance(60s));
    EXPECT_EQ(clipboard.contents, QString("phrase"));
}

TEST(AppLifecycle, ApplicationStatesMapOntoEvents) {
    EXPECT_EQ(nuv::platform::lifecycleEventFor(Qt::ApplicationActive), AppLifecycleEvent::resumed);
    EXPECT_EQ(nuv::platform::lifecycleEventFor(Qt::ApplicationInactive), AppLifecycleEvent::inactive);
    EXPECT_EQ(nuv::platform::lifecycleEventFor(Qt::ApplicationHidden), AppLifecycleEvent::hidden);
    EXPECT_EQ(nuv::platform::lifecycleEventFor(Qt::ApplicationSuspended), AppLifecycleEvent::paused);
}

TEST(AppLifecycle, FocusLossIsInactiveAndRepeatsAreNotReported) {
    // The cast gives null under a plain QCoreApplication, so the assertion stops the test before
    // *app is used.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    nuv::platform::QtAppLifecycleSource source(*app);
    std::vector<AppLifecycleEvent> seen;
    QObject::connect(&source, &nuv::platform::AppLifecycleSource::lifecycleEvent,
                     [&](AppLifecycleEvent e) { seen.push_back(e); });

    source.focusWindowChanged(nullptr);
    source.applicationStateChanged(Qt::ApplicationInactive);  // the same news from the other source
    source.applicationStateChanged(Qt::ApplicationHidden);
    source.applicationStateChanged(Qt::ApplicationActive);
    QWindow window;
    source.focusWindowChanged(&window);
    // Detached has no application state behind it here; it comes from quitting. The six calls give
    // four events, because the second and the fifth repeat the state already reported.
    source.aboutToQuit();
    EXPECT_EQ(seen, (std::vector<AppLifecycleEvent>{AppLifecycleEvent::inactive, AppLifecycleEvent::hidden,
                                                    AppLifecycleEvent::resumed, AppLifecycleEvent::detached}));
}

TEST(LinkOpener, OnlyWebAndMailLinksLeaveTheProgram) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"https://nuv.network/privacy", true},   {"http://nuv.network", true},
        {"mailto:support@nuv.network", true},    {"HTTPS://NUV.NETWORK", true},
        {"file:///etc/passwd", false},           {"javascript:alert(1)", false},
        {"nuv://open?address=5Grw", false},      {"https://", false},
        {"mailto:", false},                      {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nuv::platform::QtLinkOpener::isOpenable(QUrl(c.url)), c.openable) << c.url;
    }
    nuv::platform::QtLinkOpener opener;
    // For a refused link open() answers false rather than throwing.
    EXPECT_FALSE(runTask(opener.open(QUrl("file:///etc/passwd"))));
}

}  // namespace platform_services_test
