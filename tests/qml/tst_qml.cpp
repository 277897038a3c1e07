// Qt Quick Test runner for the NuvWallet QML module. Each engine gets the
// module, the list of its QML files (`moduleFiles`) and `fixtures`, which
// hands a state object to the files that need one to show anything.

#include "ui/dialogs.h"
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
