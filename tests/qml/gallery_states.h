#pragma once
// Gallery states registered from their own source files, so that screens of
// different authors do not share one list:
//
//   // gallery_send.cpp
//   static const nuv::gallery::Registration sendState("send", [](nuv::ui::Shell& shell) {
//       shell.navigator().resetTo(std::make_unique<SendScreen>(galleryContext()));
//   });
//
// Add the file to nuv-ui-gallery's sources in CMakeLists.txt.

#include <QString>
#include <QStringList>

#include <functional>

namespace nuv::ui {
class Shell;
}

namespace nuv::gallery {

using Show = std::function<void(ui::Shell& shell)>;

struct Registration {
    Registration(const char* name, Show show);
};

// The registered state of that name, or null.
const Show* find(const QString& name);
QStringList names();

}  // namespace nuv::gallery
