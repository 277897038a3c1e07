/*
 * Starts one wait when the splash is first shown and calls onDone_ after kDuration, unless the
 * screen has gone.
 */
#include "ui/screens/first_run_splash_screen.h"

#include "platform/clock.h"

namespace nuv::ui {

FirstRunSplashScreen::FirstRunSplashScreen(platform::Clock& clock, std::function<void()> onDone)
    : ScreenState(QStringLiteral("qml/screens/FirstRunSplashPage.qml")), clock_(clock), onDone_(std::move(onDone)) {}

void FirstRunSplashScreen::onShown() {
    // Being shown again starts no second wait, so onDone_ runs at most once.
    if (started_) return;
    started_ = true;
    waitThenFinish();
}

QCoro::Task<> FirstRunSplashScreen::waitThenFinish() {
    auto alive = guard();
    co_await clock_.sleep(kDuration);
    if (!alive) co_return;
    if (onDone_) onDone_();
}

}  // namespace nuv::ui
