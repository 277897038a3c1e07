#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

namespace nuv::ui {

// The keys a user goes on typing for a prompt that was taken away under
// their fingers (its asking side no longer wanted the answer): they reach
// nothing in the window, so that the rest of a PIN, its Enter or an Escape
// starts no action on the screen behind the prompt (Enter or Space on a
// focused button would press it; Escape on a page goes back).
//
//   keys.hold(window);     // as the prompt goes
//
// It ends with the user's next deliberate act, which goes through as usual:
// a click or a touch, Tab or Shift+Tab; also when the window loses the
// keyboard focus, when a new dialog opens (release()), and, as a generous
// bound counted in keys, not in time, once kMostKeys keys were held back.
// Modifier keys alone pass and do not count.
class TakenPromptKeys final : public QObject {
    Q_OBJECT
public:
    // A PIN of 12 digits and its Enter, twice over, and some more.
    static constexpr int kMostKeys = 32;

    explicit TakenPromptKeys(QObject* parent = nullptr) : QObject(parent) {}
    ~TakenPromptKeys() override { release(); }

    void hold(QQuickWindow* window);
    void release();
    bool holding() const { return window_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickWindow> window_;
    int held_ = 0;
};

}  // namespace nuv::ui
