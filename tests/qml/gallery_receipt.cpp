// Gallery states of the finalized receipt screen:
//   receipt-succeeded            a stake that succeeded and was finalized, with its events
//   receipt-failed               a stake whose dispatch failed with a module error
//   receipt-needs-verification   a submission whose outcome is unknown (the watch went silent)
//   receipt-not-found            Verify proved it absent from its whole mortal window: failed, no block
//   receipt-post-state-open      Verify found it dispatched, but the post-state was not confirmed
//   receipt-cancelled            the user cancelled the second authentication: grey, its note
//   receipt-workspace-closed     the workspace closed before the second authentication: failed, its note

#include "gallery_states.h"

#include "platform/clipboard.h"
#include "predictions/lifecycle_record.h"
#include "ui/navigator.h"
#include "ui/predictions/receipt_screen.h"
#include "ui/shell.h"
#include "workspace/action_path.h"

#include <chrono>
#include <memory>

namespace gallery_receipt {

namespace {

using namespace nuv::predictions;
using nuv::ui::Shell;
using S = TransactionLifecycleState;
using namespace std::chrono_literals;

// Both preparing() calls below start from this fixed instant, and later times are offsets from it,
// so a state carries the same times on each run. Submission, 2400 ms on, falls at
// 1765900002.523456 s.
const WallTime kCreated = WallTime(std::chrono::seconds(1'765'900'000)) + 123456us;

// The side and amount are repeated in the staked event of succeeded(), so change them in both
// places. The argument key is token_id with a string value, while the event uses tokenId with a
// number.
TransactionIntent stakeIntent() {
    Json args = Json::object();
    args["token_id"] = "1";
    args["side"] = "Yes";
    args["amount"] = "2500000000000000000";
    return TransactionIntent("AiPredictions", "stake_on_prediction_outcome_side", args,
                             "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV");
}

// Common trunk of the records that got as far as a broadcast. It steps through the lifecycle one
// state at a time, and callers branch off with a further transitionTo.
TransactionLifecycleRecord submitted() {
    TransactionLifecycleRecord::Changes c;
    c.nonce = BigInt(3);
    c.genesisHash = "0x7e1b162fd9b7d5d4daf334e6a0271848ba603fba7e798999e521d5979ac64ce4";
    // Reference block 41 with a period of 64 puts the end of the mortal window near block 105, so
    // the inclusion in block 42 used below lies well inside it.
    c.mortalityReferenceBlock = BigInt(41);
    c.mortalityPeriod = 64;
    c.txHash = "0x9c4e1f0b6a2d83f5e7c1a9b0d4f6e2c8a1b3d5f7e9c0a2b4d6f8e1c3a5b7d9f0";
    c.submittedAt = kCreated + 2400ms;
    return TransactionLifecycleRecord::preparing(stakeIntent(), kCreated, false)
        .transitionTo(S::awaitingAuthentication)
        .transitionTo(S::signing)
        .transitionTo(S::submitting, c)
        .transitionTo(S::submitted);
}

// Takes a successful or a failed dispatch alike: finalized only says that the block is final, and
// the caller adds the closing state.
TransactionLifecycleRecord finalizedWith(TransactionDispatchResult dispatch, std::vector<LifecycleRelevantEvent> events) {
    TransactionLifecycleRecord::Changes f;
    f.inclusionBlock = BlockReference{42, "0x5be2c0a5b1e04f3d7a9c8e6b2d1f0a3c5e7b9d1f2a4c6e8b0d2f4a6c8e1b3d5f"};
    // Copied from the inclusion block, which must be set first. Both then name block 42, as when
    // the including block itself is reported final.
    f.finalityBlock = f.inclusionBlock;
    f.relevantEvents = std::move(events);
    f.dispatchResult = std::move(dispatch);
    return submitted().transitionTo(S::finalized, f);
}

LifecycleRelevantEvent event(const char* pallet, const char* name, Json fields) {
    return LifecycleRelevantEvent(pallet, name, fields);
}

// The events agree with each other: the Withdraw amount equals actualFee plus a tip of 0, its
// account is the staker, and the staked amount is the one in stakeIntent().
TransactionLifecycleRecord succeeded() {
    Json staked = Json::object();
    staked["tokenId"] = 1;
    staked["staker"] = "0x46ebddef8cd9bb167dc30878d7113b7e168e6f0646beffd77d69d39bad76b47a";
    staked["side"] = "Yes";
    staked["amount"] = "2500000000000000000";
    const std::vector<LifecycleRelevantEvent> events = {
        event("Balances", "Withdraw", Json{{"who", "0x46ebddef8cd9bb167dc30878d7113b7e168e6f0646beffd77d69d39bad76b47a"}, {"amount", "11320000000000000"}}),
        event("AiPredictions", "PredictionOutcomeSideStaked", staked),
        event("TransactionPayment", "TransactionFeePaid", Json{{"actualFee", "11320000000000000"}, {"tip", "0"}}),
        event("System", "ExtrinsicSuccess", Json{{"dispatchInfo", Json{{"class", "Normal"}, {"paysFee", "Yes"}}}}),
    };
    TransactionLifecycleRecord::Changes done;
    Json details = Json::object();
    details["call"] = "AiPredictions.stake_on_prediction_outcome_side";
    // The confirmed check travels with the step to succeeded. It is dated 9 s after creation, so
    // 6.6 s after submission.
    done.postStateVerification = PostStateVerification(PostStateVerificationStatus::confirmed, kCreated + 9s, details);
    return finalizedWith(TransactionDispatchResult(DispatchResultStatus::success, std::nullopt, std::nullopt), events)
        .transitionTo(S::succeeded, done);
}

// The module error appears twice, raw in the ExtrinsicFailed event and decoded in the dispatch
// result. Index 12 and the bytes 27, 0, 0, 0 must stay equal in both. No post-state check is
// attached.
TransactionLifecycleRecord failed() {
    Json error = Json{{"Module", Json{{"index", 12}, {"error", Json::array({27, 0, 0, 0})}}}};
    const DecodedModuleError module{"AiPredictions", "StakeBelowMinimum", 12, {27, 0, 0, 0}, {}};
    return finalizedWith(TransactionDispatchResult(DispatchResultStatus::failure,
                                                   RuntimeDispatchError{"Module", module, std::nullopt}, std::nullopt),
                         {event("System", "ExtrinsicFailed", Json{{"dispatchError", error}})})
        .transitionTo(S::failed);
}

// Discards what is copied and reads back as empty, so using the receipt in the gallery leaves the
// desktop clipboard alone. The co_return in each body is what makes it a coroutine that finishes
// at once.
struct NoClipboard : nuv::platform::Clipboard {
    QCoro::Task<> setText(QString) override { co_return; }
    QCoro::Task<std::optional<QString>> text() override { co_return std::nullopt; }
};
// Static storage, so it outlives the call to show() that passes it to a screen.
NoClipboard clipboard;

// The note stays empty unless the caller gives one; only the two states stopped before signing do.
void show(Shell& shell, TransactionLifecycleRecord record, std::optional<std::string> note = std::nullopt) {
    shell.navigator().resetTo(
        std::make_unique<nuv::ui::FinalizedTransactionReceiptScreen>(std::move(record), clipboard, std::move(note)));
}

// Stopped at the second authentication, as the runner leaves it: nothing signed.
void showStoppedBeforeSigning(Shell& shell, std::string_view note) {
    // Signing and submitting are skipped, so the record has no nonce, transaction hash or block.
    // Both callers get the same record, and the note alone tells their receipts apart. It needs
    // the explicit std::string because a string_view does not convert implicitly.
    show(shell,
         TransactionLifecycleRecord::preparing(stakeIntent(), kCreated, false)
             .transitionTo(S::awaitingAuthentication)
             .transitionTo(S::failed),
         std::string(note));
}

// The record is built inside the lambda, when the state is shown, not while the globals are being
// constructed.
const nuv::gallery::Registration receiptSucceeded("receipt-succeeded", [](Shell& shell) { show(shell, succeeded()); });
const nuv::gallery::Registration receiptFailed("receipt-failed", [](Shell& shell) { show(shell, failed()); });
// The dispatch succeeded in final block 42, yet the inconclusive check leads to
// unknownNeedsVerification instead of succeeded. Unlike receipt-needs-verification, this record
// has blocks, an event and a dispatch result.
TransactionLifecycleRecord postStateOpen() {
    Json details = Json::object();
    details["call"] = "AiPredictions.stake_on_prediction_outcome_side";
    TransactionLifecycleRecord::Changes open;
    open.postStateVerification = PostStateVerification(PostStateVerificationStatus::inconclusive, kCreated + 9s, details);
    return finalizedWith(TransactionDispatchResult(DispatchResultStatus::success, std::nullopt, std::nullopt),
                         {event("System", "ExtrinsicSuccess", Json{{"dispatchInfo", Json{{"class", "Normal"}}}})})
        .transitionTo(S::unknownNeedsVerification, open);
}

const nuv::gallery::Registration receiptNotFound("receipt-not-found", [](Shell& shell) {
    // Passes through the unknown state first and never through finalized, so this failure has a
    // transaction hash but no block, event or dispatch error, unlike failed().
    show(shell, submitted().transitionTo(S::unknownNeedsVerification).transitionTo(S::failed));
});
const nuv::gallery::Registration receiptPostStateOpen("receipt-post-state-open",
                                                      [](Shell& shell) { show(shell, postStateOpen()); });
const nuv::gallery::Registration receiptCancelled("receipt-cancelled", [](Shell& shell) {
    // The note is the action path's own constant, so the gallery text follows any change made
    // there.
    showStoppedBeforeSigning(shell, nuv::workspace::Phase6bActionPath::kSecondAuthenticationCancelled);
});
const nuv::gallery::Registration receiptWorkspaceClosed("receipt-workspace-closed", [](Shell& shell) {
    showStoppedBeforeSigning(shell, nuv::workspace::Phase6bActionPath::kScreenGoneBeforeSigning);
});
const nuv::gallery::Registration receiptUnknown("receipt-needs-verification", [](Shell& shell) {
    // Stops one step earlier than receipt-not-found: the same submitted record, with its outcome
    // still undecided.
    show(shell, submitted().transitionTo(S::unknownNeedsVerification));
});

}  // namespace

}  // namespace gallery_receipt
