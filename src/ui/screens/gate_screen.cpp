/*
 * Keeps the stack's screen in step with the key store: PIN setup without a PIN, unlock while
 * locked, home otherwise. takeOver() replaces the first screen; from then on key store changes
 * lead through follow(), build() and place() to the next one. The gate ends itself for good once
 * its screen is gone by other hands.
 */
#include "ui/screens/gate_screen.h"

#include "platform/debug_log.h"
#include "ui/navigator.h"
#include "ui/screen_state.h"
#include "wallet/key_store.h"

#include <QTimer>

namespace nuv::ui {

ScreenBuilder homeScreenBuilder(AppContext& context) {
    // Holds the context by reference, so the context must outlive the builder.
    return [&context]() -> std::unique_ptr<ScreenState> {
        if (!context.screens.home) return nullptr;
        return context.screens.home();
    };
}

GateScreen::Content GateScreen::contentFor(const wallet::KeyStore& keyStore) {
    // Asked first: without a PIN the unlocked state does not matter.
    if (!keyStore.hasPin()) return Content::pinSetup;
    return keyStore.isUnlocked() ? Content::home : Content::pinUnlock;
}

GateScreen::GateScreen(AppContext& context, Navigator& navigator)
    : QObject(&navigator), context_(context), navigator_(navigator) {
    connect(&context_.keyStore, &wallet::KeyStore::changed, this, &GateScreen::keyStoreChanged);
}

GateScreen* GateScreen::takeOver(ScreenState& first, AppContext& context) {
    Navigator* navigator = first.navigator();
    if (!navigator || navigator->top() != &first) return nullptr;
    auto* gate = new GateScreen(context, *navigator);
    const Content content = contentFor(context.keyStore);
    std::unique_ptr<ScreenState> next = gate->build(content);
    // Nothing was placed yet, so the first screen stays and the caller gets null.
    if (!next) {
        delete gate;
        return nullptr;
    }
    gate->place(content, std::move(next));
    return gate;
}

std::unique_ptr<ScreenState> GateScreen::build(Content content) {
    std::unique_ptr<ScreenState> next;
    switch (content) {
    case Content::pinSetup:
        if (context_.screens.pinSetup) next = context_.screens.pinSetup();
        break;
    case Content::pinUnlock:
        if (context_.screens.pinUnlock) next = context_.screens.pinUnlock(homeScreenBuilder(context_));
        break;
    case Content::home:
        if (context_.screens.home) next = context_.screens.home();
        break;
    case Content::none:
        break;
    }
    if (!next) platform::debugLog("Gate: no screen is available for the wallet's state yet");
    return next;
}

void GateScreen::place(Content content, std::unique_ptr<ScreenState> next) {
    ScreenState* previous = screen_;
    // Must precede the replacement: otherwise the old screen's own shownChanged would reach
    // screenShownChanged() and end the gate.
    if (previous) disconnect(previous, nullptr, this, nullptr);
    screen_ = next.get();
    shown_ = content;
    connect(screen_, &UiState::shownChanged, this, &GateScreen::screenShownChanged);
    // With other screens on top of the old one, a replacement is not enough and the whole stack is
    // reset.
    if (!previous || navigator_.top() == previous) {
        navigator_.replace(std::move(next));
    } else {
        navigator_.resetTo(std::move(next));
    }
}

void GateScreen::keyStoreChanged() {
    // Several changes in a row, say three, lead to one follow() in the next event loop turn, which
    // reads the final state.
    if (ended_ || followScheduled_) return;
    followScheduled_ = true;
    QTimer::singleShot(0, this, &GateScreen::follow);
}

void GateScreen::follow() {
    followScheduled_ = false;
    if (ended_) return;
    if (!screen_ || !navigator_.contains(screen_)) {
        end();
        return;
    }
    const Content wanted = contentFor(context_.keyStore);
    if (wanted == shown_) return;
    std::unique_ptr<ScreenState> next = build(wanted);
    // When no screen could be built, shown_ keeps its old value, so the next change tries again.
    if (next) place(wanted, std::move(next));
}

void GateScreen::screenShownChanged() {
    if (!screen_ || !screen_->isShown()) end();
}

void GateScreen::end() {
    if (ended_) return;
    ended_ = true;
    disconnect(&context_.keyStore, nullptr, this, nullptr);
    if (screen_) disconnect(screen_, nullptr, this, nullptr);
    // Deferred, since end() can run inside a slot called by a signal.
    deleteLater();
}

}  // namespace nuv::ui
