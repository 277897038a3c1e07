#pragma once

class QQmlEngine;

namespace nuv::ui {

// Makes the NuvWallet QML module (its C++ types and its files under
// qrc:/NuvWallet/) and the wallet's own images ("image://assets/<file>", see
// AssetImageProvider) known to the engine. Call once per engine, before
// loading.
void initQmlEngine(QQmlEngine& engine);

}  // namespace nuv::ui
