// Qt Quick Test runner for the NuvWallet QML module. Each engine gets the
// module, the list of its QML files (`moduleFiles`) and `fixtures`, which
// hands a state object to the files that need one to show anything.

#include "platform/clipboard.h"
#include "predictions/lifecycle_record.h"
#include "ui/dialogs.h"
#include "ui/predictions/receipt_screen.h"
#include "ui/qml_module.h"
#include "ui/screen_state.h"

#include <QDirIterator>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>
#include <vector>

namespace {

struct NoClipboard : nuv::platform::Clipboard {
    QCoro::Task<> setText(QString) override { co_return; }
    QCoro::Task<std::optional<QString>> text() override { co_return std::nullopt; }
};

// A receipt with every card filled: the warning and one event.
std::unique_ptr<nuv::ui::UiState> receipt() {
    using namespace nuv::predictions;
    static NoClipboard clipboard;
    Json args = Json::object();
    args["token_id"] = "7";
    auto record = TransactionLifecycleRecord::preparing(TransactionIntent("AiPredictions", "claim_prediction_market_payout", args, "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV"),
                                                        WallTime(std::chrono::seconds(1'704'067'200)), true);
    TransactionLifecycleRecord::Changes c;
    c.txHash = "0x" + std::string(64, 'b');
    c.submittedAt = record.createdAt();
    c.inclusionBlock = BlockReference{12, "0x" + std::string(64, 'd')};
    c.relevantEvents = std::vector<LifecycleRelevantEvent>{LifecycleRelevantEvent("System", "ExtrinsicSuccess", Json::object())};
    record = record.transitionTo(TransactionLifecycleState::awaitingAuthentication)
                 .transitionTo(TransactionLifecycleState::signing)
                 .transitionTo(TransactionLifecycleState::submitting, c)
                 .transitionTo(TransactionLifecycleState::submitted)
                 .transitionTo(TransactionLifecycleState::inBlock, c)
                 .transitionTo(TransactionLifecycleState::unknownNeedsVerification);
    return std::make_unique<nuv::ui::FinalizedTransactionReceiptScreen>(record, clipboard);
}

// State objects for the module's files, by file name. A screen author whose
// page needs its own state to load adds it here.
class QmlFixtures : public QObject {
    Q_OBJECT
public:
    // The object to set, or null when the file loads without one.
    Q_INVOKABLE QObject* stateFor(const QString& file) {
        using namespace nuv::ui;
        std::unique_ptr<UiState> state;
        if (file == QLatin1String("ConfirmDialog.qml")) {
            state = std::make_unique<ConfirmDialogState>(
                ConfirmOptions{"Copy recovery phrase?", "Anyone with this phrase can control your wallet.", "Cancel",
                               "I understand — copy", false});
        } else if (file == QLatin1String("StartupPage.qml")) {
            state = std::make_unique<ScreenState>("qml/StartupPage.qml");
        } else if (file == QLatin1String("ReceiptPage.qml")) {
            state = receipt();
        }
        if (!state) return nullptr;
        states_.push_back(std::move(state));
        return states_.back().get();
    }

    // The property that takes the state: `dialog` on dialogs, `screen` on pages.
    Q_INVOKABLE QString propertyFor(QObject* state) const {
        return qobject_cast<nuv::ui::DialogState*>(state) ? QStringLiteral("dialog") : QStringLiteral("screen");
    }

private:
    std::vector<std::unique_ptr<nuv::ui::UiState>> states_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        nuv::ui::initQmlEngine(*engine);
        QStringList files;
        QDirIterator it(QStringLiteral(":/NuvWallet/qml"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(QStringLiteral("qrc") + it.next());
        files.sort();
        engine->rootContext()->setContextProperty(QStringLiteral("moduleFiles"), files);
        engine->rootContext()->setContextProperty(QStringLiteral("fixtures"), &fixtures_);
    }

private:
    QmlFixtures fixtures_;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(nuv_qml, Setup)

#include "tst_qml.moc"
