#pragma once

class QQmlEngine;

namespace nuv::ui {

// Makes the NuvWallet QML module (its C++ types and its files under
// qrc:/NuvWallet/) and the wallet's own images ("image://assets/<file>", see
// AssetImageProvider) known to the engine, and gives it a network that
// fetches only the program's own resources (qrc:, data:, local files): any
// other request, an image or a rich text's <img> included, fails at once and
// sends nothing. Call once per engine, before loading.
void initQmlEngine(QQmlEngine& engine);

}  // namespace nuv::ui
