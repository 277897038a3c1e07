/*
 * Turns one lifecycle record into the status, cards and event rows of a receipt page. The record
 * and the optional note are moved in at construction and only read afterwards, so each getter
 * works its value out anew and gives the same answer every time. State and note together choose
 * tone and icon. The record's own strings pass through the outside-text helpers on their way to
 * the page, and copying sends that same treated JSON to the clipboard.
 */
#include "ui/predictions/receipt_screen.h"

#include "base/errors.h"
#include "predictions/lifecycle_codec.h"
#include "ui/navigator.h"
#include "ui/shown_text.h"
#include "workspace/action_path.h"
#include "workspace/live_submission.h"

#include <QVariantMap>

namespace nuv::ui {

namespace {

using predictions::TransactionLifecycleState;
using S = TransactionLifecycleState;

// The record is stored text: shown as outside words, one line or a block.
QString text(const std::string& s) { return shownOutside(s); }
QString block(const std::string& s) { return shownOutsideBlock(s); }

}  // namespace

// Rows go out as a list of two-key maps, not as one map keyed by label: a QVariantMap sorts its
// keys and holds each once, which would lose the order and merge equal labels.
QVariantMap ReceiptCard::toVariant() const {
    QVariantList list;
    for (const auto& [label, value] : rows) list.push_back(QVariantMap{{"label", label}, {"value", value}});
    return QVariantMap{{"title", title}, {"rows", list}};
}

// The screen owns its record and note but only refers to the clipboard, so the caller may replace
// its own record while the receipt is open.
FinalizedTransactionReceiptScreen::FinalizedTransactionReceiptScreen(predictions::TransactionLifecycleRecord record,
                                                                     platform::Clipboard& clipboard,
                                                                     std::optional<std::string> note)
    : ScreenState(QStringLiteral("qml/predictions/ReceiptPage.qml")),
      record_(std::move(record)),
      clipboard_(clipboard),
      note_(std::move(note)) {}

QString FinalizedTransactionReceiptScreen::note() const { return note_ ? QString::fromStdString(*note_) : QString(); }

// The journal keeps no cause, so the look is taken from the one note the path
// writes when, and only when, the user refused the second authentication: any
// other note (the workspace closed, one added later) keeps the failure's look.
bool FinalizedTransactionReceiptScreen::cancelledByUser() const {
    // Comparing an empty optional with the constant gives false, so a failed record without a note
    // is not taken as cancelled. The whole text has to match.
    return record_.state() == S::failed && note_ == workspace::Phase6bActionPath::kSecondAuthenticationCancelled;
}

QString FinalizedTransactionReceiptScreen::statusText() const {
    return QString::fromStdString(workspace::lifecycleStatusText(record_.state()));
}

QString FinalizedTransactionReceiptScreen::statusTone() const {
    // Stopped by the user before signing: nothing went wrong.
    if (cancelledByUser()) return QStringLiteral("muted");
    // Must come after the cancelled test, because a cancelled record is in state failed too:
    // failed with the cancellation note gives "muted", failed with no note or another one gives
    // "danger".
    if (record_.state() == S::failed) return QStringLiteral("danger");
    if (record_.state() == S::unknownNeedsVerification) return QStringLiteral("warning");
    // Whatever is neither failed nor unknownNeedsVerification ends here, so a state added later
    // with another meaning needs its own test, both here and in statusIcon().
    return QStringLiteral("success");
}

// Asks the same questions in the same order as statusTone(). Change the two together, or colour
// and icon will tell different stories.
QString FinalizedTransactionReceiptScreen::statusIcon() const {
    if (cancelledByUser()) return QStringLiteral("cancel");
    if (record_.state() == S::failed) return QStringLiteral("error_outline");
    if (record_.state() == S::unknownNeedsVerification) return QStringLiteral("help_outline");
    return QStringLiteral("verified");
}

bool FinalizedTransactionReceiptScreen::needsVerification() const {
    return record_.state() == S::unknownNeedsVerification;
}

QString FinalizedTransactionReceiptScreen::blockText(const std::optional<predictions::BlockReference>& block) {
    if (!block) return QStringLiteral("Unavailable");
    return text(block->number.str()) + QStringLiteral(" (") + text(block->hash) + QStringLiteral(")");
}

// The rows are fixed, four in the first card and seven in the second: an absent value gets a word
// such as "Not assigned" or "Unavailable" instead of dropping its row.
std::vector<ReceiptCard> FinalizedTransactionReceiptScreen::cards() const {
    const auto& r = record_;
    ReceiptCard call{QStringLiteral("Call"), {}};
    call.rows.emplace_back(QStringLiteral("Exact path"), text(r.pallet() + "." + r.call()));
    call.rows.emplace_back(QStringLiteral("Signer"), text(r.signer()));
    call.rows.emplace_back(QStringLiteral("Nonce"), r.nonce() ? text(r.nonce()->str()) : QStringLiteral("Not assigned"));
    // dump(2) spreads the JSON over several lines, so it needs block() where the other rows use
    // text().
    call.rows.emplace_back(QStringLiteral("Arguments"), block(r.argumentsSummary().dump(2)));

    ReceiptCard chain{QStringLiteral("Chain evidence"), {}};
    chain.rows.emplace_back(QStringLiteral("Transaction hash"), r.txHash() ? text(*r.txHash()) : QStringLiteral("Unavailable"));
    chain.rows.emplace_back(QStringLiteral("Submitted"),
                            r.submittedAt() ? text(predictions::isoText(*r.submittedAt())) : QStringLiteral("No"));
    chain.rows.emplace_back(QStringLiteral("Inclusion block"), blockText(r.inclusionBlock()));
    chain.rows.emplace_back(QStringLiteral("Finalized block"), blockText(r.finalityBlock()));
    chain.rows.emplace_back(QStringLiteral("Dispatch"),
                            r.dispatchResult() ? text(std::string(predictions::enumName(r.dispatchResult()->status())))
                                               : QStringLiteral("Unknown"));
    // "None" says only that the record holds no decoded module error. Next to a Dispatch of
    // "Unknown" it is no sign that the call succeeded.
    chain.rows.emplace_back(QStringLiteral("Module error"),
                            r.decodedModuleError() ? text(r.decodedModuleError()->qualifiedName()) : QStringLiteral("None"));
    chain.rows.emplace_back(QStringLiteral("Post-state"),
                            text(std::string(predictions::enumName(r.postStateVerification().status()))));
    return {std::move(call), std::move(chain)};
}

QVariantList FinalizedTransactionReceiptScreen::cardList() const {
    QVariantList out;
    for (const ReceiptCard& card : cards()) out.push_back(card.toVariant());
    return out;
}

QVariantList FinalizedTransactionReceiptScreen::eventList() const {
    QVariantList out;
    for (const auto& event : record_.relevantEvents()) {
        out.push_back(QVariantMap{{"title", text(event.pallet() + "." + event.event())},
                                  {"fields", block(event.fields().dump())}});
    }
    return out;
}

QString FinalizedTransactionReceiptScreen::recordJson() const { return block(record_.toJson().dump(2)); }

// The task is dropped, since a QCoro coroutine runs on without its handle. copyReceipt() therefore
// handles a clipboard failure itself: nobody awaits it here to receive the exception.
void FinalizedTransactionReceiptScreen::copy() { copyReceipt(); }

QCoro::Task<> FinalizedTransactionReceiptScreen::copyReceipt() {
    // The guard and the text are both taken before the wait. The user may leave while the
    // clipboard works, so after it the screen is touched only if the guard still holds.
    auto alive = guard();
    const QString json = recordJson();
    try {
        co_await clipboard_.setText(json);
    } catch (const std::exception& e) {
        if (alive) showMessage(QStringLiteral("Copy failed: ") + text(printedText(e)));
        co_return;
    }
    if (alive) showMessage(QString::fromUtf8(kCopied));
}

QCoro::Task<> openReceipt(Navigator& navigator, platform::Clipboard& clipboard,
                          predictions::TransactionLifecycleRecord record) {
    // No note is passed on this way, so a failed record gets the "danger" look here even if the
    // user had cancelled it.
    auto screen = std::make_unique<FinalizedTransactionReceiptScreen>(std::move(record), clipboard);
    auto shown = navigator.push(std::move(screen));
    co_await std::move(shown);
}

}  // namespace nuv::ui
