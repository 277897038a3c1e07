#pragma once
// Tells the outcome of a live submission whose own screen could not: the
// workspace was left, opened again, or the wallet locked while it ran. Once
// the wallet is unlocked, the next screen the user sees tells it, once: a
// workspace (while no action of its own runs and no dialog is open)
// refreshes and opens the receipt; any other screen shows one message naming
// the call and its outcome. (However it is told, every home screen then reads
// its balance again: WalletHomeScreen.)
// The unlock screen never tells it: it waits for the screen the unlock opens.
//
//   SubmissionOutcomeTeller teller(context, shell.navigator());   // for the whole run

#include <QObject>

namespace nuv::ui {

class AppContext;
class Navigator;

class SubmissionOutcomeTeller final : public QObject {
    Q_OBJECT
public:
    // Both outlive the object.
    SubmissionOutcomeTeller(AppContext& context, Navigator& navigator, QObject* parent = nullptr);

private:
    // Runs on the next turn of the event loop after whatever woke it (so
    // that a screen just put on top is shown by then).
    void later();
    void tell();

    AppContext& context_;
    Navigator& navigator_;
};

}  // namespace nuv::ui
