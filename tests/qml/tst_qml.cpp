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
#include <QQuickItem>
#include <QSet>
#include <QtQuickTest>

#include <memory>
#include <string_view>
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

    // Every text item under `root` that reads its text as markup (a Text or
    // TextEdit whose textFormat is not plain), one line each: its type, name,
    // text and the types above it. The walk goes through child items and
    // child objects, so popups declared inside an item (and their header,
    // footer and content) are reached too. The recovery phrase's box builds
    // its markup from escaped words and is left out.
    Q_INVOKABLE QStringList notPlainTexts(QObject* root) const {
        QStringList found;
        for (const QObject* text : textItems(root)) {
            // Text.PlainText and TextEdit.PlainText are both 0.
            if (text->property("textFormat").toInt() != 0 && text->objectName() != QLatin1String("mnemonicText")) {
                found.append(described(text));
            }
        }
        return found;
    }

    // Every Text and TextEdit under `root`, reached as notPlainTexts() does.
    Q_INVOKABLE QList<QObject*> texts(QObject* root) const {
        QList<QObject*> found;
        for (const QObject* text : textItems(root)) found.append(const_cast<QObject*>(text));
        return found;
    }

    // The property that takes the state: `dialog` on dialogs, `screen` on pages.
    Q_INVOKABLE QString propertyFor(QObject* state) const {
        return qobject_cast<nuv::ui::DialogState*>(state) ? QStringLiteral("dialog") : QStringLiteral("screen");
    }

private:
    static QString described(const QObject* o) {
        QString line = QString::fromLatin1(o->metaObject()->className());
        if (!o->objectName().isEmpty()) line += " \"" + o->objectName() + "\"";
        line += " text \"" + o->property("text").toString().left(60) + "\" in";
        for (const QObject* up = o->parent(); up; up = up->parent()) {
            line += " < " + QString::fromLatin1(up->metaObject()->className());
            if (!up->objectName().isEmpty()) line += " \"" + up->objectName() + "\"";
        }
        return line;
    }

    static QList<const QObject*> textItems(const QObject* root) {
        QList<const QObject*> found;
        QSet<const QObject*> seen;
        collectTexts(root, seen, found);
        return found;
    }

    static void collectTexts(const QObject* o, QSet<const QObject*>& seen, QList<const QObject*>& found) {
        if (!o || seen.contains(o)) return;
        seen.insert(o);
        if (o->inherits("QQuickText") || o->inherits("QQuickTextEdit")) found.append(o);
        if (const auto* item = qobject_cast<const QQuickItem*>(o)) {
            for (const QQuickItem* child : item->childItems()) collectTexts(child, seen, found);
        }
        for (const QObject* child : o->children()) collectTexts(child, seen, found);
        if (o->inherits("QQuickPopup")) {
            for (const char* part : {"contentItem", "background", "header", "footer"}) {
                const auto* item = o->property(part).value<QQuickItem*>();
                collectTexts(item, seen, found);
                // The popup's own item holds its parts.
                if (item && std::string_view(part) == "contentItem") collectTexts(item->parentItem(), seen, found);
            }
        }
    }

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
