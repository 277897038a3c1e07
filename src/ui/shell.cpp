#include "ui/shell.h"

#include "base/errors.h"

#include <QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace nuv::ui {

Shell::Shell(platform::Clock& clock, QObject* parent)
    : QObject(parent),
      messenger_(clock),
      dialogs_(presenter_),
      navigator_(stackView_, UiServices{&messenger_, &dialogs_, &frames_}) {
    presenter_.setDialogs(&dialogs_);
}

Shell::~Shell() {
    // Dialogs end before the screens they belong to, and the window (with
    // its pages and popups) goes before the screen objects it shows.
    dialogs_.closeAll();
    window_.reset();
}

namespace {

const QUrl& mainQml() {
    static const QUrl url(QStringLiteral("qrc:/NuvWallet/qml/Main.qml"));
    return url;
}

}  // namespace

QQuickWindow* Shell::load(QQmlEngine& engine) {
    QQmlComponent component(&engine, mainQml());
    return create(component);
}

QCoro::Task<QQuickWindow*> Shell::loadWhileEventsRun(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.loadUrl(mainQml(), QQmlComponent::Asynchronous);
    while (component.isLoading()) co_await qCoro(&component, &QQmlComponent::statusChanged);
    co_return create(component);
}

QQuickWindow* Shell::create(QQmlComponent& component) {
    // Qt 6.4 crashes when an unready component is asked for an object.
    if (!component.isReady()) {
        throw StateError("The main window failed to load: " + component.errorString().toStdString());
    }
    QObject* root = component.createWithInitialProperties({{QStringLiteral("shell"), QVariant::fromValue<QObject*>(this)}});
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        delete root;
        throw StateError("The main window failed to load: " + component.errorString().toStdString());
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    attach(*window);
    window_.reset(window);
    return window;
}

void Shell::attach(QQuickWindow& window) {
    stackView_.setStack(window.findChild<QQuickItem*>(QStringLiteral("navigationStack")));
    if (!stackView_.stack()) throw StateError("The main window has no navigation stack.");
    presenter_.setWindow(&window);
    frames_.setWindow(&window);
}

}  // namespace nuv::ui
