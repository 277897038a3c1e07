#pragma once
// Fakes of the user-interface frame, and a harness that puts the real
// navigator and dialog host on top of them, so a screen's state object can be
// driven without a window:
//
//   nuv::test::UiHarness ui;
//   auto* screen = ui.show(std::make_unique<SendScreen>(...));
//   screen->send();
//   nuv::test::spinFor(10ms);
//   EXPECT_EQ(ui.messenger.messages, QStringList{"Invalid amount"});

#include "ui/dialogs.h"
#include "ui/frame_scheduler.h"
#include "ui/messenger.h"
#include "ui/navigator.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace nuv::test {

// Mirrors the stack as a list of page paths and logs every operation
// ("push qml/A.qml", "pop", "replaceTop ...", "replaceAll ...").
class FakeStackView : public ui::NavigatorView {
public:
    QStringList pages;
    QStringList log;

    void push(ui::ScreenState& screen) override;
    void pop() override;
    void replaceTop(ui::ScreenState& screen) override;
    void replaceAll(ui::ScreenState& screen) override;
};

// Records the dialogs shown; the test answers them through their state
// (dialog->close(result), ConfirmDialogState::confirm()) or dismisses them
// as the user would (dismissByUser).
class FakeDialogPresenter : public ui::DialogPresenter {
public:
    ui::Dialogs* dialogs = nullptr;
    std::vector<QPointer<ui::DialogState>> presented;
    std::vector<QPointer<ui::DialogState>> dismissed;

    // The pages of the dialogs their asking side took away (also dismissed).
    QStringList takenAway;

    void present(ui::DialogState& dialog) override { presented.emplace_back(&dialog); }
    void dismiss(ui::DialogState& dialog) override { dismissed.emplace_back(&dialog); }
    void takeAway(ui::DialogState& dialog) override {
        takenAway.append(dialog.page());
        dismiss(dialog);
    }
    // A tap outside or Escape.
    void dismissByUser(ui::DialogState& dialog) { dialogs->dismissed(dialog); }
};

// Records every message in order.
class FakeMessenger : public ui::Messenger {
public:
    QStringList messages;
    void showMessage(const QString& text) override { messages.append(text); }
};

// Frames happen when the test says so.
class FakeFrameScheduler : public ui::FrameScheduler {
public:
    void afterNextFrame(QObject* context, std::function<void()> callback) override;
    // Runs the callbacks queued before this frame.
    void frame();
    std::size_t pending() const { return pending_.size(); }

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> pending_;
};

// Declared first in a fixture (so destroyed last): delivers what the objects
// torn down before it have posted, above all the results they completed on
// the way out, so no suspended coroutine outlives the test.
struct DrainPostedEvents {
    DrainPostedEvents() = default;
    DrainPostedEvents(const DrainPostedEvents&) = delete;
    DrainPostedEvents& operator=(const DrainPostedEvents&) = delete;
    ~DrainPostedEvents();
};

// The real navigator and dialog host over the fakes above.
class UiHarness {
public:
    UiHarness();

    // Makes the screen the only one on the stack and returns it.
    template <typename S>
    S* show(std::unique_ptr<S> screen) {
        S* raw = screen.get();
        navigator.resetTo(std::move(screen));
        return raw;
    }

    // Ends the test's screens: the stack reset to a plain screen, dialogs
    // closed, then waits until no screen or dialog coroutine runs any more.
    // False when one still runs after a generous bound: it would outlive the
    // test and touch what the test has already destroyed.
    bool finishScreens();

    // The newest open dialog (null when none is open).
    ui::DialogState* topDialog() const;
    template <typename D>
    D* topDialogAs() const {
        return qobject_cast<D*>(topDialog());
    }

    DrainPostedEvents drain;
    FakeStackView view;
    FakeMessenger messenger;
    FakeDialogPresenter presenter;
    ui::Dialogs dialogs{presenter};
    FakeFrameScheduler frames;
    ui::Navigator navigator{view, ui::UiServices{&messenger, &dialogs, &frames}};
};

}  // namespace nuv::test
