/*
 * Turns three Qt signals (application state, focus window, quit) into one stream of lifecycle
 * events. All three slots go through report(), which shares a single last event, so a state change
 * and a focus change that mean the same thing reach listeners once.
 */
#include "platform/app_lifecycle.h"

#include <QGuiApplication>
#include <QWindow>

namespace nuv::platform {

void AppLifecycleSource::report(AppLifecycleEvent event) {
    // last_ starts empty, so the first event always passes. It is updated before the emit, so a
    // listener that causes another report is compared with the current event.
    if (last_ == event) return;
    last_ = event;
    emit lifecycleEvent(event);
}

AppLifecycleEvent lifecycleEventFor(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationSuspended:
        return AppLifecycleEvent::paused;
    case Qt::ApplicationHidden:
        return AppLifecycleEvent::hidden;
    case Qt::ApplicationInactive:
        return AppLifecycleEvent::inactive;
    case Qt::ApplicationActive:
        break;
    }
    // Also covers a value outside the four listed.
    return AppLifecycleEvent::resumed;
}

QtAppLifecycleSource::QtAppLifecycleSource(QGuiApplication& app, QObject* parent) : AppLifecycleSource(parent) {
    connect(&app, &QGuiApplication::applicationStateChanged, this, &QtAppLifecycleSource::applicationStateChanged);
    connect(&app, &QGuiApplication::focusWindowChanged, this, &QtAppLifecycleSource::focusWindowChanged);
    connect(&app, &QCoreApplication::aboutToQuit, this, &QtAppLifecycleSource::aboutToQuit);
}

void QtAppLifecycleSource::applicationStateChanged(Qt::ApplicationState state) {
    report(lifecycleEventFor(state));
}

void QtAppLifecycleSource::focusWindowChanged(QWindow* focused) {
    report(focused ? AppLifecycleEvent::resumed : AppLifecycleEvent::inactive);
}

void QtAppLifecycleSource::aboutToQuit() { report(AppLifecycleEvent::detached); }

}  // namespace nuv::platform
