#pragma once

#include "ui/app_context.h"
#include "ui/screen_state.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace nuv::ui {

// The first screen: a plain progress page while it reads "has_seen_splash",
// then the first-run splash (unless the flag is exactly "true") and then the
// gate, each in this route's place. The splash's onDone stores the flag and
// hands the route to the gate.
class SplashDecider final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showSplash READ showSplash NOTIFY changed)

public:
    static constexpr const char* kHasSeenSplashKey = "has_seen_splash";

    explicit SplashDecider(AppContext& context);

    bool loading() const { return loading_; }
    bool showSplash() const { return showSplash_; }

signals:
    void changed();

protected:
    void onShown() override;

private:
    QCoro::Task<> decide();

    AppContext& context_;
    bool loading_ = true;
    bool showSplash_ = false;
};

}  // namespace nuv::ui
