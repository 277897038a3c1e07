#pragma once

#include "platform/app_lifecycle.h"
#include "platform/clock.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace nuv::ui {

class AppContext;
class Navigator;

// Locks the wallet when the program comes back after more than a minute
// away. Every pause-like event (paused, inactive, hidden) records the time,
// takes the keyboard focus away and forgets every recovery phrase waiting to
// be revealed. A resume more than 60 seconds after the last such event, with
// a PIN set and the wallet unlocked, locks the key store and makes the
// unlock screen (which opens home once unlocked) the only route. Failures
// are ignored: the stack stays as it was.
//
//   LifecycleLock lock(context, shell.navigator(), lifecycleSource,
//                      [&] { dropFocus(window); });
class LifecycleLock final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kLockAfter{60};

    LifecycleLock(AppContext& context, Navigator& navigator, platform::AppLifecycleSource& source,
                  std::function<void()> dropFocus = {}, QObject* parent = nullptr);

    const std::optional<platform::WallTime>& lastPause() const { return lastPause_; }

private:
    void handle(platform::AppLifecycleEvent event);
    void paused();
    void resumed();

    AppContext& context_;
    Navigator& navigator_;
    std::function<void()> dropFocus_;
    std::optional<platform::WallTime> lastPause_;
};

}  // namespace nuv::ui
