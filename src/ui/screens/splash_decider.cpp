/*
 * Picks the first real screen from one stored flag and then gives up its own route. onShown starts
 * decide, which either lets the gate take over the route or puts the first-run splash there. The
 * splash's callback later runs markSeenThenOpenGate, which passes the splash's route on to the
 * gate. Both coroutines check after their wait that their screen still exists.
 */
#include "ui/screens/splash_decider.h"

#include "base/errors.h"
#include "platform/debug_log.h"
#include "ui/screens/first_run_splash_screen.h"
#include "ui/screens/gate_screen.h"

#include <QPointer>

#include <exception>
#include <memory>

namespace nuv::ui {

namespace {

// The splash's onDone: store the flag, then give the splash's route to the
// gate. A failing write leaves the splash shown.
QCoro::Task<> markSeenThenOpenGate(AppContext& context, QPointer<ScreenState> splash) {
    StateGuard alive(splash.data());
    try {
        co_await context.store.write(SplashDecider::kHasSeenSplashKey, std::string("true"));
    } catch (const std::exception& e) {
        platform::debugLog("Could not store has_seen_splash: " + logText(e));
        co_return;
    }
    if (!alive) co_return;
    GateScreen::takeOver(*splash, context);
}

}  // namespace

SplashDecider::SplashDecider(AppContext& context)
    : ScreenState(QStringLiteral("qml/screens/SplashDeciderPage.qml")), context_(context) {}

void SplashDecider::onShown() {
    if (loading_) decide();
}

QCoro::Task<> SplashDecider::decide() {
    auto alive = guard();
    std::optional<std::string> seen;
    try {
        seen = co_await context_.store.read(kHasSeenSplashKey);
    } catch (const std::exception& e) {
        // The progress page stays up.
        platform::debugLog("Could not read has_seen_splash: " + logText(e));
        co_return;
    }
    if (!alive) co_return;
    loading_ = false;
    showSplash_ = !(seen && *seen == "true");
    emit changed();
    if (!showSplash_) {
        GateScreen::takeOver(*this, context_);
        co_return;
    }
    // The callback is built before the splash it must point to, so both share a holder that is
    // filled once the splash exists. Filling it must come before the move, which leaves splash
    // empty.
    auto splashRef = std::make_shared<QPointer<ScreenState>>();
    auto splash = std::make_unique<FirstRunSplashScreen>(context_.clock, [&context = context_, splashRef] {
        markSeenThenOpenGate(context, *splashRef);
    });
    *splashRef = splash.get();
    replaceWith(std::move(splash));
}

}  // namespace nuv::ui
