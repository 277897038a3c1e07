#pragma once
// "AI Predictions": the prediction workspace. The screen owns the workspace
// state (workspace/workspace_state.h), lends it its guard and its messages,
// and hands its page the tabs as plain values (workspace_tabs.h). After its
// first frame it restores a stored controlled-session checkpoint and then
// refreshes; it observes the program's lifecycle while it is shown.
//
//   QVariant none = co_await navigator()->push(std::make_unique<Phase6bWorkspaceScreen>(context));
//
// The live actions (stake, unstake, claim, admin finalization) are offered as
// the tabs' rules say and run the screen's one guarded action path
// (workspace/action_path.h) with the wallet's prompts over this screen.
// A restored controlled session's gates and evidence recording ride along on
// that path and on Verify (workspace/session_recording.h).
// Verify runs the journal-record verification (the state's verify action);
// the latest receipt's link opens that record's receipt.

#include "predictions/views.h"
#include "ui/screen_state.h"
#include "workspace/workspace_state.h"
// moc cannot parse the chain types these pull in.
#ifndef Q_MOC_RUN
#include "workspace/action_host.h"
#include "workspace/action_path.h"
#include "workspace/session_recording.h"
#endif

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace nuv::ui {

class AppContext;

class Phase6bWorkspaceScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(QStringList sections READ sections CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The app bar's refresh: neither a refresh nor an action runs.
    Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY changed)
    // The banner under the progress bar (a failure or the verification notice), or empty.
    Q_PROPERTY(QString bannerMessage READ bannerMessage NOTIFY changed)
    // Why controlled-session actions are blocked, or empty.
    Q_PROPERTY(QString sessionBlockReason READ sessionBlockReason NOTIFY changed)
    // The restored controlled session at a glance, or empty without one.
    Q_PROPERTY(QString sessionLine READ sessionLine NOTIFY changed)
    Q_PROPERTY(bool hasDiagnostics READ hasDiagnostics NOTIFY changed)
    // The tabs are shown (configuration and all four pages loaded).
    Q_PROPERTY(bool dataLoaded READ dataLoaded NOTIFY changed)
    // The empty state without diagnostics: loading while a refresh runs, else
    // "Runtime state unavailable" with the failure.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QVariantMap compatibilityView READ compatibilityView NOTIFY changed)
    // Told on every change and whenever the connection changes: its
    // "Connection" row is the connection as it is now.
    Q_PROPERTY(QVariantMap overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(QVariantMap models READ models NOTIFY changed)
    Q_PROPERTY(QVariantMap predictions READ predictions NOTIFY changed)
    Q_PROPERTY(QVariantMap markets READ markets NOTIFY changed)
    Q_PROPERTY(QVariantMap positions READ positions NOTIFY changed)
    Q_PROPERTY(QVariantMap claims READ claims NOTIFY changed)
    Q_PROPERTY(QVariantMap diagnostics READ diagnostics NOTIFY changed)
    Q_PROPERTY(QString modelSearchText READ modelSearchText NOTIFY changed)
    // The live submission of this program, from its second authentication
    // until its outcome is told: {active, title, record, activity, timeLeft,
    // warning}; it counts down once a second while its deadline runs.
    Q_PROPERTY(QVariantMap submission READ submission NOTIFY submissionChanged)

public:
    static constexpr const char* kCopied = "Diagnostics copied.";

    // `chainReads`: the reads of each refresh; the engine's over the
    // context's connection when not given. `actionChain` and `actionPrompts`:
    // the live actions' chain and prompts; the engine's over the configured
    // endpoint and the wallet's dialogs over this screen when not given.
    explicit Phase6bWorkspaceScreen(AppContext& context, workspace::Phase6bWorkspaceChainFactory chainReads = {},
                                    workspace::Phase6bActionChainFactory actionChain = {},
                                    std::unique_ptr<workspace::Phase6bActionPrompts> actionPrompts = nullptr);
    ~Phase6bWorkspaceScreen() override;

    workspace::Phase6bWorkspaceScreenState& state() { return *state_; }
    const workspace::Phase6bWorkspaceScreenState& state() const { return *state_; }
    workspace::Phase6bActionPath& actionPath() { return *actionPath_; }

    QStringList sections() const;
    bool loading() const { return state_->loading(); }
    bool canRefresh() const { return !state_->loading() && !state_->actionInProgress(); }
    QString bannerMessage() const;
    QString sessionBlockReason() const;
    QString sessionLine() const;
    bool hasDiagnostics() const { return state_->diagnostics().has_value(); }
    bool dataLoaded() const { return state_->dataLoaded() && state_->diagnostics(); }
    QString emptyTitle() const;
    QString emptyIcon() const;
    QString emptyMessage() const;
    QVariantMap compatibilityView() const;
    QVariantMap overview() const;
    QVariantMap models() const;
    QVariantMap predictions() const;
    QVariantMap markets() const;
    QVariantMap positions() const;
    QVariantMap claims() const;
    QVariantMap diagnostics() const;
    QString modelSearchText() const { return QString::fromStdString(state_->modelSearchText()); }
    QVariantMap submission() const;

    Q_INVOKABLE void refresh();
    // list: "models", "predictions", "markets" or "positions".
    Q_INVOKABLE void previousPage(const QString& list);
    Q_INVOKABLE void nextPage(const QString& list);
    Q_INVOKABLE void setModelSearchText(const QString& text);
    Q_INVOKABLE void setModelStatusFilter(const QString& filter);
    // A model of the current page, by its place in the page.
    Q_INVOKABLE void openModel(int index);
    Q_INVOKABLE void copyDiagnostics();

    // The live actions, by the market's token id as the tabs show it; a
    // market or position no longer on the loaded pages does nothing.
    // side: "Yes" or "No".
    Q_INVOKABLE void stake(const QString& tokenId, const QString& side);
    Q_INVOKABLE void unstake(const QString& tokenId);
    Q_INVOKABLE void claim(const QString& tokenId);
    Q_INVOKABLE void adminFinalize(const QString& tokenId);
    Q_INVOKABLE void verify(const QString& recordId);
    Q_INVOKABLE void openLatestReceipt();

    // Pushes the model's detail screen, waits until it is closed, then refreshes.
    QCoro::Task<> showModel(predictions::Phase6bModel model);
    // Puts the text on the clipboard, then "Diagnostics copied."; a failed
    // copy says nothing.
    QCoro::Task<> copyText(QString text);
    // Tells a submission's outcome that its own screen could not (it was
    // left, or the wallet locked): refreshes, then opens its receipt, or
    // shows its message when it has none. Dropped untold when this screen
    // goes first.
    QCoro::Task<> tellOutcome(workspace::Phase6bOutcomeClaim claim);

signals:
    void changed();
    void overviewChanged();
    void submissionChanged();
    void modelSearchCleared();
    void focusDropRequested();

protected:
    void onShown() override;
    void onRemoved() override;

private:
    class Host;

    AppContext& context_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<workspace::Phase6bWorkspaceScreenState> state_;
    std::unique_ptr<workspace::Phase6bSessionRecording> sessionRecording_;
    std::unique_ptr<workspace::Phase6bWorkspaceActionHost> actionHost_;
    std::unique_ptr<workspace::Phase6bActionPrompts> actionPrompts_;
    std::unique_ptr<workspace::Phase6bActionPath> actionPath_;
    QMetaObject::Connection lifecycleConnection_;
    // Says submissionChanged once a second while the live submission counts
    // down to its deadline (on the context's clock).
    void tick();
    std::unique_ptr<platform::Alarm> countdown_;
};

// One model of the Models tab with every field and its decoded JSON; no actions.
class Phase6bModelDetailScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(QString json READ json CONSTANT)

public:
    explicit Phase6bModelDetailScreen(predictions::Phase6bModel model);

    const predictions::Phase6bModel& model() const { return model_; }
    QString title() const;
    QVariantList rows() const;
    QString json() const;

private:
    predictions::Phase6bModel model_;
    QVariantMap detail_;
};

}  // namespace nuv::ui
