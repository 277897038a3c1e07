#pragma once

namespace nuv::ui {
class AppContext;
class AuthFlow;
}  // namespace nuv::ui

namespace nuv::app {

// Makes the program's real screens and its authentication flow known to
// every screen: sets context.auth and each factory of context.screens. Call
// once, before the first screen is shown.
//
// A screen's author adds the factory line for the new screen to
// app_wiring.cpp, e.g.
//   screens.send = [&context] { return std::make_unique<ui::SendScreen>(context); };
// A factory that is not set yet means the screen does not exist yet.
void wireApp(ui::AppContext& context, ui::AuthFlow& auth);

}  // namespace nuv::app
