#pragma once
// The shared wallet objects over in-memory stores and fakes, wired into an
// AppContext, for screen tests:
//
//   nuv::test::UiHarness ui;
//   nuv::test::WalletContext wallet;             // key store, accounts, history, fakes
//   wallet.context.screens.send = [&] { return std::make_unique<SendScreen>(wallet.context); };
//   auto* home = ui.show(std::make_unique<WalletHomeScreen>(wallet.context));
//
// The node connection is made on first use by `connectionFactory`, which tests
// set (e.g. to a NuvWalletProvider over a FakeRpcClient or over a Devnode).
// QR scanners are fakes, without a camera unless `camera` is set.

#include "platform/secure_store.h"
#include "support/fake_auth_flow.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "ui/app_context.h"
#include "wallet/account_manager.h"
#include "wallet/key_store.h"
#include "wallet/node_connection.h"
#include "wallet/transfer_history.h"

#include <QPointer>

#include <vector>

namespace nuv::test {

struct WalletContext {
    platform::MemorySecureStore store;
    FakeClock clock;
    FakeClipboard clipboard;
    FakeLinkOpener links;
    FakeDeviceAuth deviceAuth;
    wallet::KeyStore keyStore{store, clock};
    wallet::AccountManager accounts{store, clock};
    wallet::TransferHistoryStore history{store, clock};
    FakeAuthFlow auth;
    ui::AppContext::ConnectionFactory connectionFactory;
    ui::AppContext context{store,    clock,    clipboard, links, deviceAuth, keyStore,
                           accounts, history, [this] { return connectionFactory ? connectionFactory()
                                                                                 : std::make_unique<wallet::NuvWalletProvider>(); }};

    // The QR scanners the screens made, newest last; whether they have a camera.
    bool camera = false;
    std::vector<QPointer<FakeQrScanner>> scanners;

    WalletContext() {
        context.auth = &auth;
        context.qrScanners = [this] {
            auto scanner = std::make_unique<FakeQrScanner>();
            scanner->camera = camera;
            scanners.emplace_back(scanner.get());
            return std::unique_ptr<platform::QrCodeScanner>(std::move(scanner));
        };
    }
};

}  // namespace nuv::test
