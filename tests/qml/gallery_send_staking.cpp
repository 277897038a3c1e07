// Gallery states of the send and staking screens, over a scripted node:
//   send-fee           the send screen with a recipient, an amount and the fee estimate
//   send-refused       a send of more than the free balance, refused before signing
//   send-busy          the send button busy while the connection is still being made
//   scanner-no-camera  the QR scanner on a machine without a camera
//   staking            the staking screen with a bonded amount, targets and validators
//   staking-narrow     the same in a narrow window (the action buttons stacked)
//   staking-unbond-refused  nothing bonded: an unbond of 5 NUVT refused before the PIN
//   staking-bonded-unknown  the node refuses the ledger read: the bonded amount not known and why
//   staking-node-gone  no node answers: neither the bonded amount nor the nominations known

#include "gallery_states.h"

#include "support/wallet_context.h"
#include "ui/screens/send_flow.h"
#include "ui/screens/staking_screen.h"
#include "ui/shell.h"
#include "support/fake_chain.h"
#include "support/wallet_test_support.h"

#include <QCoreApplication>

#include <memory>

namespace gallery_send_staking {

namespace {

using nuv::test::accountIdOf;
using nuv::ui::Shell;

// Dev and user-2 imported, dev active, over a node that prices a transfer and
// holds a staking ledger; alive until the application object goes.
struct GalleryChainWallet : QObject {
    explicit GalleryChainWallet(QObject* parent) : QObject(parent) {
        wallet.connectionFactory = chain.connectionFactory();
        const nuv::wallet::Amount unit = nuv::wallet::kNuvUnit();
        const nuv::Bytes dev = accountIdOf(nuv::test::kDevAddress);
        chain.setValidators({accountIdOf(nuv::test::kValidator1), accountIdOf(nuv::test::kValidator2),
                             accountIdOf(nuv::test::kValidator3)});
        chain.setLedger(dev, {dev, 5000 * unit, 5000 * unit, {}, {}});
        chain.setNominations(dev, {accountIdOf(nuv::test::kValidator1), accountIdOf(nuv::test::kValidator2)});
        wallet.accounts.addAccount(nuv::test::kUser2Phrase, "User 2");
        wallet.accounts.addAccount(nuv::test::kDevPhrase, "Main");
        chain.setFree(nuv::test::kDevAddress, 1000000 * unit);
    }
    nuv::test::FakeChain chain;
    nuv::test::WalletContext wallet;
};

GalleryChainWallet& chainWallet() {
    static GalleryChainWallet* wallet = new GalleryChainWallet(QCoreApplication::instance());
    return *wallet;
}

nuv::ui::AppContext& context() { return chainWallet().wallet.context; }

nuv::ui::SendScreen* pushSend(Shell& shell) {
    shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    auto send = std::make_unique<nuv::ui::SendScreen>(context());
    nuv::ui::SendScreen* raw = send.get();
    shell.navigator().push(std::move(send));
    return raw;
}

void showStaking(Shell& shell) {
    shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    auto staking = std::make_unique<nuv::ui::StakingScreen>(context());
    nuv::ui::StakingScreen* raw = staking.get();
    shell.navigator().push(std::move(staking));
    raw->setAmount(QStringLiteral("250"));
    // The page starts both reads after its first frame; pick a validator once
    // they are in.
    QObject::connect(raw, &nuv::ui::StakingScreen::changed, raw, [raw] {
        if (raw->validators().size() == 3 && raw->selectedIndex() == 0) raw->selectValidator(1);
    });
}

const nuv::gallery::Registration sendFee("send-fee", [](Shell& shell) {
    nuv::ui::SendScreen* send = pushSend(shell);
    send->setRecipientText(QString::fromStdString(nuv::test::kUser2Address));
    send->setAmount(QStringLiteral("1.5"));
    send->estimateFee();
});

const nuv::gallery::Registration sendRefused("send-refused", [](Shell& shell) {
    chainWallet().chain.setFree(nuv::test::kDevAddress, nuv::wallet::kNuvUnit() * 999896);
    nuv::ui::SendScreen* send = pushSend(shell);
    send->setRecipientText(QString::fromStdString(nuv::test::kUser2Address));
    send->setAmount(QStringLiteral("5000000"));
    send->send();
});

const nuv::gallery::Registration sendBusy("send-busy", [](Shell& shell) {
    // A node that takes a minute to answer its first request.
    chainWallet().chain.healthDelay = std::chrono::seconds(60);
    nuv::ui::SendScreen* send = pushSend(shell);
    send->setRecipientText(QString::fromStdString(nuv::test::kUser2Address));
    send->setAmount(QStringLiteral("1.5"));
    send->send();
});

const nuv::gallery::Registration scannerNoCamera("scanner-no-camera", [](Shell& shell) {
    pushSend(shell);
    shell.navigator().push(std::make_unique<nuv::ui::RecipientQrScannerScreen>(context()));
});

const nuv::gallery::Registration staking("staking", [](Shell& shell) { showStaking(shell); });

const nuv::gallery::Registration stakingUnbondRefused("staking-unbond-refused", [](Shell& shell) {
    const nuv::Bytes dev = accountIdOf(nuv::test::kDevAddress);
    auto& chain = chainWallet().chain;
    chain.storage.erase(nuv::pallets::staking::items().ledger.key(dev));
    chain.storage.erase(nuv::pallets::staking::items().nominators.key(dev));
    shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    auto staking = std::make_unique<nuv::ui::StakingScreen>(context());
    nuv::ui::StakingScreen* raw = staking.get();
    shell.navigator().push(std::move(staking));
    raw->setAmount(QStringLiteral("5"));
    // Once the status shows what is bonded, the user taps Unbond.
    auto tapped = std::make_shared<bool>(false);
    QObject::connect(raw, &nuv::ui::StakingScreen::changed, raw, [raw, tapped] {
        if (*tapped || !raw->completeBonded().known() || raw->validators().isEmpty()) return;
        *tapped = true;
        raw->unbond();
    });
});

const nuv::gallery::Registration stakingBondedUnknown("staking-bonded-unknown", [](Shell& shell) {
    chainWallet().chain.failReads(nuv::pallets::staking::items().ledger.key(accountIdOf(nuv::test::kDevAddress)));
    showStaking(shell);
});

const nuv::gallery::Registration stakingNodeGone("staking-node-gone", [](Shell& shell) {
    chainWallet().chain.reachable = false;
    showStaking(shell);
});

const nuv::gallery::Registration stakingNarrow("staking-narrow", [](Shell& shell) {
    showStaking(shell);
    if (shell.window()) shell.window()->resize(400, 760);
});

}  // namespace

}  // namespace gallery_send_staking
