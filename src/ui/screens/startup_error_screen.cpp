/*
 * Binds two fixed texts to their QML page; quitting ends the Qt event loop with exit code 1.
 */
#include "ui/screens/startup_error_screen.h"

#include <QCoreApplication>

namespace nuv::ui {

StartupErrorScreen::StartupErrorScreen(QString step, QString reason)
    : ScreenState(QStringLiteral("qml/screens/StartupErrorPage.qml")),
      step_(std::move(step)),
      reason_(std::move(reason)) {}

void StartupErrorScreen::quit() { QCoreApplication::exit(1); }

}  // namespace nuv::ui
