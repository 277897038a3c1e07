/*
 * Fills the context's factory table with lambdas, so a screen can open another without knowing its
 * concrete class. Each call builds a new screen owned by the caller; nothing is built while the
 * table is filled.
 */
#include "app/app_wiring.h"

#include "ui/app_context.h"
#include "ui/screens/accounts_flow.h"
#include "ui/screens/pin_setup_screen.h"
#include "ui/screens/pin_unlock_screen.h"
#include "ui/screens/send_flow.h"
#include "ui/screens/production_information_screen.h"
#include "ui/screens/staking_screen.h"
#include "ui/screens/wallet_home_screen.h"

#include <memory>
#include <utility>

namespace nuv::app {

void wireApp(ui::AppContext& context, ui::AuthFlow& auth) {
    // Only the address is kept, and the lambdas below hold the context by reference, so both
    // objects must stay in place for as long as a factory can be called.
    context.auth = &auth;
    ui::ScreenFactories& screens = context.screens;

    // Start-up and PIN.
    screens.pinSetup = [&context] { return std::make_unique<ui::PinSetupScreen>(context); };
    // The callback arrives by value and belongs to this one call, so moving it into the screen
    // leaves the factory ready to be called again.
    screens.pinUnlock = [&context](ui::ScreenBuilder onUnlocked) {
        return std::make_unique<ui::PinUnlockScreen>(context, std::move(onUnlocked));
    };

    // Accounts and home.
    screens.home = [&context] { return std::make_unique<ui::WalletHomeScreen>(context); };
    screens.accounts = [&context](ui::ScreenBuilder onAddAccount) {
        return std::make_unique<ui::AccountsScreen>(context, std::move(onAddAccount));
    };
    screens.addAccount = [&context](ui::ScreenBuilder onAdded) {
        return std::make_unique<ui::AddAccountScreen>(context, std::move(onAdded));
    };

    // Send and staking.
    screens.send = [&context] { return std::make_unique<ui::SendScreen>(context); };
    screens.recipientScanner = [&context] { return std::make_unique<ui::RecipientQrScannerScreen>(context); };
    screens.staking = [&context] { return std::make_unique<ui::StakingScreen>(context); };
    screens.productionInformation = [&context] { return std::make_unique<ui::ProductionInformationScreen>(context); };
}

}  // namespace nuv::app
