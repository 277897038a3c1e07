// Gallery states of the live action dialogs:
//   amount-dialog          "Stake NUVT" as it opens
//   amount-dialog-error    the same after "Review" with an amount below the minimum
//   review-dialog          a stake with its exact fee, the box ticked
//   review-dialog-claim    a payout claim on a settled market, the signer's stake loaded
//   review-dialog-phrase   a settlement proposal without a fee, its phrase half typed
//   settlement-dialog      an administrative finalization whose evidence reads like a recovery phrase

#include "gallery_states.h"

#include "nuv/nuv.h"
#include "predictions/call_factory.h"
#include "support/fake_rpc_client.h"
#include "ui/navigator.h"
#include "ui/predictions/action_dialogs.h"
#include "ui/screen_state.h"
#include "ui/shell.h"

#include <memory>

namespace gallery_action_dialogs {

namespace {

using namespace nuv;
using nuv::ui::Shell;
using Side = predictions::Phase6bCallFactory::Side;

// 10^18, the scale of the amounts below. The arithmetic is on integers, so fractions are written
// as a multiplication followed by a division: kUnit * 5 / 2 is exactly 2.5 units.
const predictions::BigInt kUnit("1000000000000000000");
const std::string kAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

// Builds call intents over a fake client, so no node is needed. The three statics are made on the
// first call, each from the one before, and destroyed in reverse, so their order matters.
const predictions::Phase6bCallFactory& factory() {
    static test::FakeRpcClient rpc;
    static const Nuv api(rpc);
    static const predictions::Phase6bCallFactory made(api);
    return made;
}

// Gives the dialogs a screen to open on. The navigator owns that screen, so the reference is good
// only until the stack is changed.
ui::ScreenState& workspace(Shell& shell) {
    shell.navigator().resetTo(std::make_unique<ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    return *shell.navigator().top();
}

// Opens with 0.5 units as the first bound and 12.5 as the second figure.
ui::StakeAmountDialog* openAmount(Shell& shell) {
    auto dialog = std::make_unique<ui::StakeAmountDialog>(
        workspace::Phase6bStakeAmountDialog{kUnit / 2, kUnit * 25 / 2, "Stake NUVT", std::nullopt});
    // Taken before the move, which hands over ownership but leaves the dialog at the same address.
    // Callers borrow the pointer and must not delete it.
    ui::StakeAmountDialog* raw = dialog.get();
    workspace(shell).openDialog(std::move(dialog));
    return raw;
}

// Market 1 of prediction 4, as the workspace's pages hold it.
workspace::Phase6bReviewedMarket marketOne(std::optional<predictions::Phase6bPosition> position = std::nullopt) {
    predictions::Phase6bMarket market;
    market.tokenId = 1;
    market.predictionId = 4;
    predictions::Phase6bPrediction prediction;
    prediction.id = 4;
    prediction.metadataReference = "ipfs://bafy-nuv-prediction-4";
    return {market, prediction, std::move(position)};
}

// An empty fee stands for a call without one, and a default subject for a call with no market
// loaded. The returned pointer is borrowed, for driving the dialog further once it is open.
ui::LiveCallConfirmationDialog* openReview(Shell& shell, predictions::Phase6bCallIntent intent,
                                           std::optional<predictions::BigInt> fee,
                                           workspace::Phase6bReviewedMarket subject = {}) {
    auto dialog = std::make_unique<ui::LiveCallConfirmationDialog>(workspace::Phase6bLiveCallConfirmationDialog{
        std::move(intent), kAddress, "Main", std::move(fee), std::move(subject)});
    ui::LiveCallConfirmationDialog* raw = dialog.get();
    workspace(shell).openDialog(std::move(dialog));
    return raw;
}

// Namespace-scope registrations are constructed before main looks a state up by name; the lambda
// runs only if its state is chosen.
const nuv::gallery::Registration amount("amount-dialog", [](Shell& shell) { openAmount(shell); });

// 0.25 is under the 0.5 passed by openAmount, and the text has to be set before review() for it to
// be judged.
const nuv::gallery::Registration amountError("amount-dialog-error", [](Shell& shell) {
    ui::StakeAmountDialog* dialog = openAmount(shell);
    dialog->setText(QStringLiteral("0.25"));
    dialog->review();
});

// A stake of 2.5 units with a fee of 0.01132 units (1.132 * 10^16).
const nuv::gallery::Registration review("review-dialog", [](Shell& shell) {
    openReview(shell, factory().stake(1, Side::yes, kUnit * 5 / 2), predictions::BigInt("11320000000000000"),
               marketOne())
        ->setReviewed(true);
});

// The claim, the market and the position all carry token 1, and the position's account is the
// signer's address, so the 31 units on Yes belong to this claim.
const nuv::gallery::Registration reviewClaim("review-dialog-claim", [](Shell& shell) {
    predictions::Phase6bPosition position;
    position.tokenId = 1;
    position.account = kAddress;
    position.side = "Yes";
    position.amount = kUnit * 31;
    openReview(shell, factory().claim(1), predictions::BigInt("11320000000000000"), marketOne(position));
});

// The evidence is passed as raw bytes, here the characters of a short ipfs reference.
const nuv::gallery::Registration reviewPhrase("review-dialog-phrase", [](Shell& shell) {
    const Bytes evidence{'i', 'p', 'f', 's', ':', '/', '/', 'b', 'a', 'f', 'y'};
    openReview(shell,
               factory().proposeOutcome(1, predictions::Phase6bCallFactory::Outcome::correct, evidence),
               std::nullopt)
        ->setPhraseText(QStringLiteral("I understand this"));
});

// The dialog is opened first and then driven through the raw pointer: the evidence goes in before
// review(), which then has the twelve words to check.
const nuv::gallery::Registration settlement("settlement-dialog", [](Shell& shell) {
    auto dialog = std::make_unique<ui::SettlementDialog>(true);
    ui::SettlementDialog* raw = dialog.get();
    workspace(shell).openDialog(std::move(dialog));
    raw->setEvidenceText(QStringLiteral("bottom drive obey lake curtain smoke basket hold race lonely fit walk"));
    raw->review();
});

}  // namespace

}  // namespace gallery_action_dialogs
