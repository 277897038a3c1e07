/*
 * Checks that the wallet context builds its connection through the factory on the first request,
 * and that a second request returns the same object. It also checks that the new connection starts
 * disconnected and that the context reports biometric login as enabled.
 */
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "support/wallet_context.h"

#include <gtest/gtest.h>

namespace app_context_test {

namespace {

TEST(AppContextTest, MakesTheConnectionOnFirstUseOnlyAndDisconnected) {
    nuv::test::WalletContext wallet;
    int made = 0;
    wallet.connectionFactory = [&made] {
        ++made;
        return std::make_unique<nuv::wallet::NuvWalletProvider>("wss://node.example/", [](const QUrl&) {
            return std::unique_ptr<nuv::rpc::RpcClient>(std::make_unique<nuv::test::FakeRpcClient>());
        });
    };
    // Asked before connection(), because that call is what creates the connection.
    EXPECT_FALSE(wallet.context.hasConnection());
    auto& first = wallet.context.connection();
    EXPECT_EQ(first.state(), nuv::wallet::WalletConnectionState::disconnected);
    EXPECT_EQ(&wallet.context.connection(), &first);
    EXPECT_EQ(made, 1);
    const auto result = nuv::test::runTask(wallet.context.auth->isBiometricLoginEnabled());
    EXPECT_TRUE(result);
}

}  // namespace

}  // namespace app_context_test
