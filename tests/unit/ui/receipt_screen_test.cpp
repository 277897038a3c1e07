// The finalized receipt screen: status by state, the rows and their defaults,
// the events, and "Copy receipt" putting exactly the journal record on the
// clipboard.

#include "predictions/lifecycle_codec.h"
#include "support/fake_platform.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "ui/predictions/receipt_screen.h"
#include "workspace/action_path.h"

#include <gtest/gtest.h>

#include <map>

namespace receipt_screen_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace std::chrono_literals;
using nuv::ui::FinalizedTransactionReceiptScreen;
using S = TransactionLifecycleState;

// Checks what a receipt screen shows for records built by walking the lifecycle transitions, not
// by filling in fields. One helper yields records without chain data, another a record that failed
// after finality with block, event and decoded error, and the tests compare labels, defaults,
// colours and text against these. The later tests also put the screen on a navigator, where
// copying reports through the messenger and closing completes the awaited opening. Each record
// starts at the same fixed instant, 2024-01-01 00:00:00 UTC, so rendered times can be compared as
// text.
const WallTime kCreated = WallTime(std::chrono::seconds(1'704'067'200));

// The Arguments row is later compared with these keys in the order they are set here: token_id,
// side, amount. That is not alphabetical, so reordering the assignments breaks that check.
TransactionIntent intent() {
    Json args = Json::object();
    args["token_id"] = "7";
    args["side"] = "Yes";
    args["amount"] = "2000000000000000000";
    return TransactionIntent("AiPredictions", "stake_on_prediction_outcome_side", args,
                             "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV");
}

// Walks the shortest chain of transitions to the requested state and passes no changes on the way,
// so nonce, hash and blocks stay unset. A state not tested for below, such as finalized, would
// fall through to the last line and come back as unknownNeedsVerification.
TransactionLifecycleRecord bare(S state) {
    auto r = TransactionLifecycleRecord::preparing(intent(), kCreated, false);
    if (state == S::preparing) return r;
    if (state == S::failed) return r.transitionTo(S::failed);
    r = r.transitionTo(S::awaitingAuthentication);
    if (state == S::awaitingAuthentication) return r;
    return r.transitionTo(S::signing).transitionTo(S::submitting).transitionTo(S::unknownNeedsVerification);
}

// Goes through the whole successful submission, then finalizes with a failed dispatch and moves on
// to failed. The two sets of changes are attached to the submitting and the finalized steps, so
// the final record carries both the submission data and the chain evidence.
TransactionLifecycleRecord finalizedFailure() {
    TransactionLifecycleRecord::Changes c;
    c.nonce = BigInt(5);
    c.genesisHash = "0x" + std::string(64, 'e');
    c.mortalityReferenceBlock = BigInt(1000);
    c.mortalityPeriod = 64;
    c.txHash = "0x" + std::string(64, 'b');
    // The half second makes the millisecond part of the Submitted row visible: it must read
    // 00:00:01.500.
    c.submittedAt = kCreated + 1500ms;
    auto r = TransactionLifecycleRecord::preparing(intent(), kCreated, false)
                 .transitionTo(S::awaitingAuthentication)
                 .transitionTo(S::signing)
                 .transitionTo(S::submitting, c)
                 .transitionTo(S::submitted);
    Json info = Json::object();
    // The event carries the raw error, index 12 with bytes 27, 0, 0, 0, and the decoded module
    // error below uses the same numbers. The screen shows the first in the event list and the
    // second in the Module error row.
    info["dispatchError"] = Json{{"Module", Json{{"index", 12}, {"error", Json::array({27, 0, 0, 0})}}}};
    TransactionLifecycleRecord::Changes fin;
    fin.inclusionBlock = BlockReference{1001, "0x" + std::string(64, 'd')};
    fin.finalityBlock = fin.inclusionBlock;
    fin.relevantEvents = std::vector<LifecycleRelevantEvent>{LifecycleRelevantEvent("System", "ExtrinsicFailed", info)};
    DecodedModuleError module{"AiPredictions", "StakeBelowMinimum", 12, {27, 0, 0, 0}, {}};
    fin.dispatchResult = TransactionDispatchResult(
        DispatchResultStatus::failure, RuntimeDispatchError{"Module", module, std::nullopt}, std::nullopt);
    return r.transitionTo(S::finalized, fin).transitionTo(S::failed);
}

// Looks rows up by label. The map drops their order and would keep only the last of two equal
// labels, so order is tested separately on the cards themselves. A card index out of range throws.
std::map<QString, QString> rows(const FinalizedTransactionReceiptScreen& screen, int card) {
    std::map<QString, QString> out;
    const auto cards = screen.cards();
    for (const auto& [label, value] : cards.at(std::size_t(card)).rows) out[label] = value;
    return out;
}

// A failed record is grey with the cancel icon only when the user cancelled
// the second authentication; any other note (the workspace closed before it)
// keeps the failure's look.
TEST(ReceiptScreen, StatusByStateAndCauseAndTheWarningOnlyWhenItNeedsVerification) {
    test::FakeClipboard clipboard;
    const std::string cancelled(workspace::Phase6bActionPath::kSecondAuthenticationCancelled);
    const std::string closed(workspace::Phase6bActionPath::kScreenGoneBeforeSigning);
    const struct {
        S state;
        std::optional<std::string> note;
        const char* text;
        const char* tone;
        const char* icon;
    } cases[] = {
        {S::awaitingAuthentication, std::nullopt, "Awaiting authentication", "success", "verified"},
        {S::failed, std::nullopt, "Failed", "danger", "error_outline"},
        {S::failed, cancelled, "Failed", "muted", "cancel"},
        {S::failed, closed, "Failed", "danger", "error_outline"},
        {S::unknownNeedsVerification, std::nullopt, "Unknown \u2014 needs verification", "warning", "help_outline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.value_or(c.text));
        FinalizedTransactionReceiptScreen screen(bare(c.state), clipboard, c.note);
        // An absent note is shown as an empty string, so the page needs no separate case for it.
        EXPECT_EQ(screen.note(), QString::fromStdString(c.note.value_or("")));
        EXPECT_EQ(screen.statusText(), QString::fromUtf8(c.text));
        EXPECT_EQ(screen.statusTone(), QString(c.tone));
        EXPECT_EQ(screen.statusIcon(), QString(c.icon));
        EXPECT_EQ(screen.needsVerification(), c.state == S::unknownNeedsVerification);
    }
    // This one is built without a note from a record still in preparing. An empty and a null
    // QString compare equal, so either satisfies the check.
    FinalizedTransactionReceiptScreen succeeded(bare(S::preparing), clipboard);
    EXPECT_EQ(succeeded.warningText(), QString());
}

TEST(ReceiptScreen, RowsInOrderWithTheirDefaults) {
    test::FakeClipboard clipboard;
    FinalizedTransactionReceiptScreen screen(bare(S::awaitingAuthentication), clipboard);
    const auto cards = screen.cards();
    // The lines below index both cards, so a wrong count has to end the test here.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].title, "Call");
    EXPECT_EQ(cards[1].title, "Chain evidence");
    std::vector<QString> labels;
    for (const auto& card : cards) {
        for (const auto& row : card.rows) labels.push_back(row.first);
    }
    // The labels of both cards are joined into one list, which pins the order inside each card and
    // the split between them at once.
    EXPECT_EQ(labels, (std::vector<QString>{"Exact path", "Signer", "Nonce", "Arguments", "Transaction hash",
                                            "Submitted", "Inclusion block", "Finalized block", "Dispatch",
                                            "Module error", "Post-state"}));
    const auto call = rows(screen, 0);
    EXPECT_EQ(call.at("Exact path"), "AiPredictions.stake_on_prediction_outcome_side");
    EXPECT_EQ(call.at("Nonce"), "Not assigned");
    EXPECT_EQ(call.at("Arguments"),
              "{\n  \"token_id\": \"7\",\n  \"side\": \"Yes\",\n  \"amount\": \"2000000000000000000\"\n}");
    const auto chain = rows(screen, 1);
    EXPECT_EQ(chain.at("Transaction hash"), "Unavailable");
    EXPECT_EQ(chain.at("Submitted"), "No");
    EXPECT_EQ(chain.at("Inclusion block"), "Unavailable");
    EXPECT_EQ(chain.at("Finalized block"), "Unavailable");
    EXPECT_EQ(chain.at("Dispatch"), "Unknown");
    EXPECT_EQ(chain.at("Module error"), "None");
    EXPECT_EQ(chain.at("Post-state"), "notRun");
    EXPECT_TRUE(screen.eventList().isEmpty());

    FinalizedTransactionReceiptScreen failed(finalizedFailure(), clipboard);
    const auto evidence = rows(failed, 1);
    EXPECT_EQ(rows(failed, 0).at("Nonce"), "5");
    // The creation time plus 1500 ms, written in UTC with three decimals.
    EXPECT_EQ(evidence.at("Submitted"), "2024-01-01T00:00:01.500Z");
    EXPECT_EQ(evidence.at("Inclusion block"), QString("1001 (0x") + QString(64, 'd') + ")");
    EXPECT_EQ(evidence.at("Dispatch"), "failure");
    EXPECT_EQ(evidence.at("Module error"), "AiPredictions.StakeBelowMinimum");
    const QVariantList events = failed.eventList();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].toMap()["title"].toString(), "System.ExtrinsicFailed");
    // Event fields are printed compactly, unlike the indented Arguments row, and keep the key
    // order of the record.
    EXPECT_EQ(events[0].toMap()["fields"].toString(),
              R"({"dispatchError":{"Module":{"index":12,"error":[27,0,0,0]}}})");
}

TEST(ReceiptScreen, CopyPutsTheJournalRecordIndentedByTwoThenSaysSo) {
    test::UiHarness ui;
    test::FakeClipboard clipboard;
    const TransactionLifecycleRecord record = finalizedFailure();
    auto* screen = ui.show(std::make_unique<FinalizedTransactionReceiptScreen>(record, clipboard));
    test::runTask(screen->copyReceipt());
    ASSERT_TRUE(clipboard.contents);
    EXPECT_EQ(clipboard.contents->toStdString(), record.toJson().dump(2));
    // the journal's own text holds the same record
    const auto stored = TransactionLifecycleCodec::decode(TransactionLifecycleCodec::encode({record}));
    EXPECT_EQ(stored.at(0).toJson().dump(2), clipboard.contents->toStdString());
    EXPECT_EQ(ui.messenger.messages, QStringList{"Redacted receipt copied."});

    // a clipboard that refuses: the failure is what the snack bar says
    clipboard.failWrites = true;
    test::runTask(screen->copyReceipt());
    // The message of the first copy is still in the list, so a total of two means the refused copy
    // added exactly one.
    EXPECT_EQ(ui.messenger.messages.size(), 2);
    EXPECT_TRUE(ui.messenger.messages.back().startsWith("Copy failed: "));
}

TEST(ReceiptScreen, OpenReceiptShowsTheRecordOnTopUntilItIsClosed) {
    test::UiHarness ui;
    test::FakeClipboard clipboard;
    ui.show(std::make_unique<FinalizedTransactionReceiptScreen>(bare(S::preparing), clipboard));
    const TransactionLifecycleRecord shown = finalizedFailure();
    bool closed = false;
    // The values come in as parameters because the lambda object is gone after this statement,
    // while the coroutine is still suspended. Captures would dangle; parameters live in the
    // coroutine's own frame.
    [](ui::Navigator& navigator, platform::Clipboard& c, TransactionLifecycleRecord r, bool& done) -> QCoro::Task<> {
        auto opening = ui::openReceipt(navigator, c, std::move(r));
        co_await std::move(opening);
        done = true;
    }(ui.navigator, clipboard, shown, closed);
    // No event loop has run yet: the coroutine runs straight to its first suspension, so the
    // receipt is already on top of the first screen.
    ASSERT_EQ(ui.navigator.depth(), 2);
    const auto* top = qobject_cast<FinalizedTransactionReceiptScreen*>(ui.navigator.top());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->record().id(), shown.id());
    EXPECT_EQ(ui.view.pages.back(), "qml/predictions/ReceiptPage.qml");
    EXPECT_FALSE(closed);
    ASSERT_TRUE(ui.navigator.pop());
    // Popping ends the awaited opening, but the coroutine may resume on a later turn of the event
    // loop. Waiting also keeps the local flag alive until it has been written.
    EXPECT_TRUE(test::waitUntil([&] { return closed; }));
    EXPECT_EQ(ui.navigator.depth(), 1);
}

}  // namespace

}  // namespace receipt_screen_test
