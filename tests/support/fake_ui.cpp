/*
 * Stands in for the window by keeping the page stack as a list of paths with a log, and by holding
 * frame callbacks until a test runs a frame. UiHarness sets the real navigator and dialog host on
 * these fakes. At the end of a test, finishScreens() clears both and waits for their coroutines.
 */
#include "support/fake_ui.h"

#include "support/run_task.h"
#include "ui/screen_state.h"

#include <QCoreApplication>

#include <utility>

namespace nuv::test {

void FakeStackView::push(ui::ScreenState& screen) {
    pages.append(screen.page());
    log.append("push " + screen.page());
}

void FakeStackView::pop() {
    if (!pages.isEmpty()) pages.removeLast();
    log.append("pop");
}

// On an empty stack this acts as a push.
void FakeStackView::replaceTop(ui::ScreenState& screen) {
    if (!pages.isEmpty()) pages.removeLast();
    pages.append(screen.page());
    log.append("replaceTop " + screen.page());
}

void FakeStackView::replaceAll(ui::ScreenState& screen) {
    pages = QStringList{screen.page()};
    log.append("replaceAll " + screen.page());
}

void FakeFrameScheduler::afterNextFrame(QObject* context, std::function<void()> callback) {
    pending_.emplace_back(context, std::move(callback));
}

void FakeFrameScheduler::frame() {
    // Emptied first, so a callback that queues another leaves it for the next frame.
    auto due = std::exchange(pending_, {});
    for (auto& [context, callback] : due) {
        // Skipped when the context object has been destroyed meanwhile.
        if (context) callback();
    }
}

DrainPostedEvents::~DrainPostedEvents() { QCoreApplication::sendPostedEvents(); }

UiHarness::UiHarness() { presenter.dialogs = &dialogs; }

bool UiHarness::finishScreens() {
    navigator.resetTo(std::make_unique<ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    dialogs.closeAll();
    return waitUntil([] { return ui::StateGuard::held() == 0; }, std::chrono::seconds(10));
}

ui::DialogState* UiHarness::topDialog() const {
    const auto open = dialogs.openDialogs();
    return open.empty() ? nullptr : open.back();
}

}  // namespace nuv::test
