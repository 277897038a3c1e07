// The unlock screen's reconnection against the local test node: after the
// PIN unlocks the wallet, the one connection comes up (a health check over
// wss) before the screen opens home.

#include "support/devnode_fixture.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/auth_flow.h"
#include "ui/screens/gate_screen.h"
#include "ui/screens/pin_unlock_screen.h"

#include <gtest/gtest.h>

#include <chrono>

namespace unlock_e2e_test {

namespace {

// The wallet starts locked and without a connection, so the connection checked at the end can only
// have come from the unlock.
TEST(UnlockE2eTest, UnlockReconnectsToTheNodeThenOpensHome) {
    nuv::test::Devnode node;
    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
    nuv::ui::WalletAuthFlow flow(wallet.context);
    wallet.context.auth = &flow;
    wallet.context.screens.home = [] { return std::make_unique<nuv::ui::ScreenState>(QStringLiteral("test/Home.qml")); };
    // The client comes from the fixture's own connect(), so the URL handed to the inner lambda is
    // ignored. Both lambdas hold the node by reference, so it must be declared before the wallet
    // and outlive it.
    wallet.connectionFactory = [&node] {
        return std::make_unique<nuv::wallet::NuvWalletProvider>(
            node.url().toString().toStdString(),
            [&node](const QUrl&) { return std::unique_ptr<nuv::rpc::RpcClient>(node.connect()); });
    };
    // The PIN has to exist before the lock, or the unlock below would have nothing to match.
    nuv::test::runTask(wallet.keyStore.setupPin("123456"));
    wallet.keyStore.lock();

    auto* unlock = ui.show(std::make_unique<nuv::ui::PinUnlockScreen>(wallet.context,
                                                                        nuv::ui::homeScreenBuilder(wallet.context)));
    EXPECT_FALSE(wallet.context.hasConnection());
    unlock->unlock(QStringLiteral("123456"));
    // Reconnecting goes on after unlock() returns, hence the wait; the list must hold home alone.
    nuv::test::waitUntil([&] { return ui.view.pages == QStringList{"test/Home.qml"}; }, std::chrono::seconds(60));
    EXPECT_EQ(ui.view.pages, QStringList{"test/Home.qml"});
    // ASSERT stops the test here, since the lines below use the connection.
    ASSERT_TRUE(wallet.context.hasConnection());
    EXPECT_EQ(wallet.context.connection().state(), nuv::wallet::WalletConnectionState::connected);
    nuv::test::runTask(wallet.context.connection().disconnect());
}

}  // namespace

}  // namespace unlock_e2e_test
