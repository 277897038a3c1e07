#pragma once

#include "ui/app_context.h"

#include <QObject>
#include <QPointer>

namespace nuv::wallet {
class KeyStore;
}

namespace nuv::ui {

class Navigator;
class ScreenState;

// A builder of the wallet home screen that looks the factory up when it is
// called (for onUnlocked and onAdded).
ScreenBuilder homeScreenBuilder(AppContext& context);

// The gate follows the key store on the first route: PIN setup while no PIN
// exists, the unlock screen (which opens home once unlocked) while locked,
// and else the wallet home screen.
//
// It is not a page of its own. GateScreen::takeOver(first, context) puts the
// chosen screen in the place of `first` (the splash decider or the splash,
// the top and only route); whenever the key store notifies, the gate swaps
// that route's screen for the new choice. The swap happens on the next turn
// of the event loop, so a screen whose coroutine is still running when the
// key store notifies (PIN setup, which goes on to the add-account screen;
// the unlock screen, which reconnects first) is not taken away under it.
//
// The gate ends once its screen leaves the stack in any other way (PIN setup
// replacing itself with the add-account screen, the unlock screen replacing
// itself with home, the lifecycle lock resetting the stack): from then on it
// is not on the stack for the rest of the run. Should the key store change
// while screens are pushed above the gate's screen, the gate resets the
// stack to its new choice, so a lock never leaves screens of the unlocked
// wallet reachable.
class GateScreen final : public QObject {
    Q_OBJECT
public:
    enum class Content { none, pinSetup, pinUnlock, home };

    // The screen the key store asks for.
    static Content contentFor(const wallet::KeyStore& keyStore);

    // Replaces `first` (which must be the top screen) with the gate's choice.
    // The gate lives as a child of the navigator until it ends.
    static GateScreen* takeOver(ScreenState& first, AppContext& context);

    Content content() const { return shown_; }
    ScreenState* screen() const { return screen_; }

private:
    GateScreen(AppContext& context, Navigator& navigator);

    std::unique_ptr<ScreenState> build(Content content);
    void place(Content content, std::unique_ptr<ScreenState> next);
    void keyStoreChanged();
    void follow();
    void screenShownChanged();
    void end();

    AppContext& context_;
    Navigator& navigator_;
    QPointer<ScreenState> screen_;
    Content shown_ = Content::none;
    bool followScheduled_ = false;
    bool ended_ = false;
};

}  // namespace nuv::ui
