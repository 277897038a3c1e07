/*
 * Binds the screens' shared services by reference, so those objects must outlive the context, and
 * puts off making the node connection until connection() is first called.
 */
#include "ui/app_context.h"

#include "platform/qr_scanner.h"
#include "wallet/node_connection.h"

namespace nuv::ui {

AppContext::AppContext(platform::SecureStore& store, platform::Clock& clock, platform::Clipboard& clipboard,
                       platform::LinkOpener& links, platform::DeviceAuthService& deviceAuth,
                       wallet::KeyStore& keyStore, wallet::AccountManager& accounts,
                       wallet::TransferHistoryStore& history, ConnectionFactory connectionFactory)
    : store(store),
      clock(clock),
      clipboard(clipboard),
      links(links),
      deviceAuth(deviceAuth),
      keyStore(keyStore),
      accounts(accounts),
      history(history),
      qrScanners([] { return std::make_unique<platform::QrCameraScanner>(); }),
      connectionFactory_(std::move(connectionFactory)) {}

// Defined here, where the provider's full type is included, because the header only
// forward-declares it and the unique_ptr member must be able to delete it.
AppContext::~AppContext() = default;

wallet::NuvWalletProvider& AppContext::connection() {
    // An empty factory falls back to a provider on the context's clock; hasConnection() stays
    // false until this branch has run.
    if (!connection_) {
        // The node's time-outs run on the program's clock, as every other bound.
        connection_ = connectionFactory_ ? connectionFactory_()
                                         : std::make_unique<wallet::NuvWalletProvider>(
                                               std::string(), wallet::NuvWalletProvider::defaultClientFactory(clock));
    }
    return *connection_;
}

}  // namespace nuv::ui
