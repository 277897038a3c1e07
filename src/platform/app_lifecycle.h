#pragma once

#include <QObject>

#include <optional>

class QGuiApplication;
class QWindow;

namespace nuv::platform {

// What the program is told about its own state. Paused, inactive and hidden
// are the pause-like events; resumed means the window is in front and focused.
enum class AppLifecycleEvent { paused, inactive, hidden, resumed, detached };

// A source of lifecycle events. Only changes are reported: the same event is
// never sent twice in a row.
class AppLifecycleSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void lifecycleEvent(nuv::platform::AppLifecycleEvent event);

protected:
    // Emits the event unless it is the last one reported.
    void report(AppLifecycleEvent event);

private:
    std::optional<AppLifecycleEvent> last_;
};

// Maps Qt's application state onto a lifecycle event.
AppLifecycleEvent lifecycleEventFor(Qt::ApplicationState state);

// Listens to the application's state, to the window focus (a program whose
// windows all lost the focus is inactive, one that regains it is resumed) and
// to the quit (detached).
class QtAppLifecycleSource final : public AppLifecycleSource {
    Q_OBJECT
public:
    explicit QtAppLifecycleSource(QGuiApplication& app, QObject* parent = nullptr);

public slots:
    void applicationStateChanged(Qt::ApplicationState state);
    void focusWindowChanged(QWindow* focused);
    void aboutToQuit();
};

}  // namespace nuv::platform
