#pragma once

#include "ui/screen_state.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace nuv::platform {
class Clock;
}

namespace nuv::ui {

// The first-run splash: the beach, the icon, the name and the tagline for
// three seconds, then onDone (only when it is still shown by then).
class FirstRunSplashScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")

public:
    static constexpr std::chrono::milliseconds kDuration{3000};

    FirstRunSplashScreen(platform::Clock& clock, std::function<void()> onDone);

protected:
    void onShown() override;

private:
    QCoro::Task<> waitThenFinish();

    platform::Clock& clock_;
    std::function<void()> onDone_;
    bool started_ = false;
};

}  // namespace nuv::ui
