/*
 * Turns lifecycle events into a lock decision: pause-like events stamp the time, and a resume
 * compares that stamp with the clock before it touches the key store or the route stack. The stamp
 * is never cleared, so a resume measures from the latest pause-like event.
 */
#include "ui/lifecycle_lock.h"

#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/screens/gate_screen.h"
#include "wallet/account_manager.h"
#include "wallet/key_store.h"

#include <exception>

namespace nuv::ui {

LifecycleLock::LifecycleLock(AppContext& context, Navigator& navigator, platform::AppLifecycleSource& source,
                             std::function<void()> dropFocus, QObject* parent)
    : QObject(parent), context_(context), navigator_(navigator), dropFocus_(std::move(dropFocus)) {
    connect(&source, &platform::AppLifecycleSource::lifecycleEvent, this, &LifecycleLock::handle);
}

void LifecycleLock::handle(platform::AppLifecycleEvent event) {
    switch (event) {
    case platform::AppLifecycleEvent::paused:
    case platform::AppLifecycleEvent::inactive:
    case platform::AppLifecycleEvent::hidden:
        paused();
        break;
    case platform::AppLifecycleEvent::resumed:
        resumed();
        break;
    case platform::AppLifecycleEvent::detached:
        break;
    }
}

void LifecycleLock::paused() {
    // Taken before the cleanup steps, so a failure in one of them cannot lose the time. Each step
    // has its own try, so the second still runs when the first throws.
    lastPause_ = context_.clock.now();
    try {
        if (dropFocus_) dropFocus_();
    } catch (const std::exception&) {
    }
    try {
        context_.accounts.clearAllPendingRevealMnemonics();
    } catch (const std::exception&) {
    }
}

void LifecycleLock::resumed() {
    // A gap of exactly 60 seconds does not lock; 61 seconds does.
    if (!lastPause_ || context_.clock.now() - *lastPause_ <= kLockAfter) return;
    try {
        wallet::KeyStore& keyStore = context_.keyStore;
        if (!keyStore.hasPin() || !keyStore.isUnlocked()) return;
        // Locked before the unlock screen is built, so a failure to build it leaves the keys
        // locked.
        keyStore.lock();
        if (!context_.screens.pinUnlock) return;
        std::unique_ptr<ScreenState> unlock = context_.screens.pinUnlock(homeScreenBuilder(context_));
        if (unlock) navigator_.resetTo(std::move(unlock));
    } catch (const std::exception&) {
    }
}

}  // namespace nuv::ui
