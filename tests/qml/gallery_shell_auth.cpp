// Gallery states of start-up and the PIN screens:
//   splash, pin-setup, pin-unlock, pin-unlock-lockout, pin-prompt, change-pin,
//   change-pin-error, startup-error

#include "gallery_states.h"

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/device_auth.h"
#include "platform/link_opener.h"
#include "platform/secure_store.h"
#include "ui/app_context.h"
#include "ui/auth_flow.h"
#include "ui/dialogs.h"
#include "ui/dialogs/change_pin_dialog.h"
#include "ui/screens/first_run_splash_screen.h"
#include "ui/screens/pin_setup_screen.h"
#include "ui/screens/pin_unlock_screen.h"
#include "ui/screens/startup_error_screen.h"
#include "ui/shell.h"
#include "wallet/account_manager.h"
#include "wallet/key_store.h"
#include "wallet/transfer_history.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace gallery_shell_auth {

namespace {

using nuv::ui::Shell;

// A wallet over an in-memory store, alive until the application object goes.
struct GalleryWallet : QObject {
    explicit GalleryWallet(QObject* parent) : QObject(parent) {
        // The members are already built when this runs; this is the store's one seeded entry, with
        // no PIN or account beside it.
        store.seed("biometrics_enabled", "false");
        // The flow takes the context in its constructor, so the context has to exist first and
        // gets its pointer back to the flow here.
        context.auth = &auth;
    }
    // Members are built in this order and destroyed in reverse: the store and services must stay
    // above the objects that take references to them, and auth below context.
    nuv::platform::MemorySecureStore store;
    nuv::platform::SystemClock& clock = nuv::platform::SystemClock::instance();
    nuv::platform::QtClipboard clipboard;
    nuv::platform::QtLinkOpener links;
    nuv::platform::UnavailableDeviceAuth deviceAuth;
    nuv::wallet::KeyStore keyStore{store, clock};
    nuv::wallet::AccountManager accounts{store, clock};
    nuv::wallet::TransferHistoryStore history{store, clock};
    nuv::ui::AppContext context{store, clock, clipboard, links, deviceAuth, keyStore, accounts, history, {}};
    nuv::ui::WalletAuthFlow auth{context};
};

// Built on the first call, when a state is shown, because the wallet needs the application object
// as its parent and registrations run before main. Later calls share the same wallet.
nuv::ui::AppContext& galleryContext() {
    static GalleryWallet* wallet = new GalleryWallet(QCoreApplication::instance());
    return wallet->context;
}

// The navigator owns the screen; the reference holds only while that screen stays on its stack.
nuv::ui::ScreenState& showUnlock(Shell& shell) {
    shell.navigator().resetTo(std::make_unique<nuv::ui::PinUnlockScreen>(galleryContext(), nuv::ui::ScreenBuilder()));
    return *shell.navigator().top();
}

const nuv::gallery::Registration splash("splash", [](Shell& shell) {
    shell.navigator().resetTo(std::make_unique<nuv::ui::FirstRunSplashScreen>(galleryContext().clock, nullptr));
});

const nuv::gallery::Registration pinSetup("pin-setup", [](Shell& shell) {
    shell.navigator().resetTo(std::make_unique<nuv::ui::PinSetupScreen>(galleryContext()));
});

const nuv::gallery::Registration pinUnlock("pin-unlock", [](Shell& shell) { showUnlock(shell); });

const nuv::gallery::Registration pinUnlockLockout("pin-unlock-lockout", [](Shell& shell) {
    // No PIN is tried: the refusal text for a 29.2 second wait (29,200,000 microseconds) is put
    // straight on the screen.
    showUnlock(shell).showMessage(nuv::ui::pinRefusedMessage(std::chrono::microseconds(29'200'000)));
});

const nuv::gallery::Registration pinPrompt("pin-prompt", [](Shell& shell) {
    nuv::ui::ScreenState& screen = showUnlock(shell);
    // The prompt needs a screen to open over, so the unlock screen comes first; the call's result
    // is not used.
    galleryContext().auth->authenticateWalletForSensitiveAction(screen, QStringLiteral("Authenticate to send NUVT"));
});

const nuv::gallery::Registration changePin("change-pin", [](Shell& shell) {
    galleryContext().auth->showChangePinDialog(showUnlock(shell));
});

const nuv::gallery::Registration changePinError("change-pin-error", [](Shell& shell) {
    galleryContext().auth->showChangePinDialog(showUnlock(shell));
    // The dialog opened last is at the back of the list, so it must already be open here; the cast
    // gives null for another type.
    auto* dialog = qobject_cast<nuv::ui::detail::ChangePinDialog*>(shell.dialogs().openDialogs().back());
    // The last two entries differ in their final digit, 654321 against 654322, which brings up the
    // error.
    if (dialog) dialog->change(QStringLiteral("123456"), QStringLiteral("654321"), QStringLiteral("654322"));
});

const nuv::gallery::Registration startupError("startup-error", [](Shell& shell) {
    // Both texts are fixed samples, so nothing is loaded and the shared wallet is not touched.
    shell.navigator().resetTo(std::make_unique<nuv::ui::StartupErrorScreen>(
        QStringLiteral("The account list could not be read."),
        QStringLiteral("Format error: The stored account list is not a JSON list of account objects.")));
});

}  // namespace

}  // namespace gallery_shell_auth
