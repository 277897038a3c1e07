#include "ui/shell.h"

#include "base/errors.h"

#include <QCoroSignal>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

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
    if (window_) window_->removeEventFilter(this);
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
    window.installEventFilter(this);
}

FirstWindowSize fitFirstWindow(QSize preferred, QSize minimum, QSize available) {
    if (available.isEmpty()) return {preferred, minimum, true};
    FirstWindowSize fitted;
    fitted.size = preferred.boundedTo(available);
    fitted.minimum = minimum.boundedTo(available);
    fitted.fits = fitted.size == preferred;
    return fitted;
}

void Shell::show() {
    QQuickWindow* window = window_.get();
    if (!window) return;
    QScreen* screen = window->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const FirstWindowSize fitted = fitFirstWindow(window->size(), window->minimumSize(), room.size());
    window->setMinimumSize(fitted.minimum);
    QRect frame(QPoint(), fitted.size);
    if (!room.isEmpty()) frame.moveCenter(room.center());
    window->setGeometry(frame);
    window->show();
    // Asked for, not left to the window manager: a window that opens
    // without the keyboard focus sends the PIN typed at once elsewhere.
    window->requestActivate();
}

namespace {

// Enter presses the buttons that Space presses: push buttons, tool buttons,
// list tiles; not the ones that toggle (check boxes, switches, tabs), where
// Enter would change a choice instead of confirming it.
bool pressesOnEnter(const QQuickItem* item) {
    return item && item->inherits("QQuickAbstractButton") && !item->property("checkable").toBool() &&
           item->isEnabled() && item->isVisible();
}

}  // namespace

bool Shell::eventFilter(QObject* watched, QEvent* event) {
    // The type first: a window being destroyed is no QQuickWindow any more.
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (!window) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return QObject::eventFilter(watched, event);
    }
    QQuickItem* focused = window->activeFocusItem();
    if (!pressesOnEnter(focused)) return QObject::eventFilter(watched, event);
    if (!key->isAutoRepeat()) {
        // The button's own Space: pressed, released, clicked, as it draws it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(focused, &press);
        QCoreApplication::sendEvent(focused, &release);
    }
    return true;
}

}  // namespace nuv::ui
