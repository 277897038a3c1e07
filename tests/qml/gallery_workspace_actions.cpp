// Gallery state of the workspace's live actions in the real window, over the
// market-state test node, each started by clicking its button:
//
//   workspace-actions  Stake YES, Stake NO, Unstake and Claim, each through its
//                      amount dialog (none for a claim), the first
//                      authentication, the review with the exact fee (the
//                      node's balance moves by exactly that fee and the
//                      amount), the second authentication, one broadcast to
//                      finality, the post-state check, the refresh and the
//                      receipt; after each, the balance, every market card's
//                      position, the positions and the claims on screen are
//                      read against the node apart. The first refresh is
//                      shot while it loads, and the first stake in each of
//                      its states (the second authentication, the runtime
//                      re-check, signing, submitted with its countdown, in
//                      block). Then what must stop: a YES stake where the
//                      account holds NO on a market whose position My
//                      Positions does not show (the position read, the
//                      button busy meanwhile, and refused before the first
//                      authentication), a NO stake where the account holds
//                      YES (the card's button disabled, and started anyway
//                      refused before the first authentication),
//                      Escape in the amount dialog and in the review, a
//                      cancelled second authentication (its receipt says
//                      so), a stake the free balance cannot cover (refused in
//                      the amount dialog, before any authentication) and one
//                      the fee leaves uncovered (refused before signing), a
//                      syncing node and a node without peers (refused at the
//                      fee step); for each the node's submission log shows
//                      nothing received. Last, the node freezes inside the
//                      second authentication: the runtime re-check waits on
//                      it, the silence is said, its first request gives up
//                      after 20 s ("Not submitted: The node did not answer
//                      for 20 seconds ... Nothing was broadcast.", nothing
//                      received) and, the node back, Refresh loads again;
//                      then the node stops right after a broadcast with the
//                      transaction in its pool: the silence is said, the
//                      deadline leaves the record for Verify, and once the
//                      node is back Verify settles it; then the node takes a
//                      stake but answers its watch request with a member
//                      nested deeper than the wallet reads: the panel says
//                      at once that the connection is lost and the outcome
//                      uncertain, the record is left for Verify without the
//                      clock moving, and Verify settles it; then the node
//                      sends a frame the wallet cannot read while a review is
//                      open (the client closes the connection): confirmed,
//                      the stake stops saying so, with no second
//                      authentication and nothing received; last, the node's
//                      process ends and a stake stops once its amount is
//                      entered, saying the connection was lost and asking for
//                      no authentication. The clock moves
//                      only as the walk moves it, the node's time-outs
//                      included. A refresh that a busy node fails is met as
//                      a user would: the banner's Refresh pressed once.
//
// The amount and review dialogs, every receipt and every refusal are saved
// wide and narrow in $NUV_WORKSPACE_SHOTS (scripts/workspace-walkthrough
// --actions); exit code 1 when a check failed.

#include "gallery_states.h"
#include "gallery_workspace_walk.h"

#include "nuv/nuv.h"
#include "platform/crypto/ss58.h"
#include "predictions/enum_names.h"
#include "rpc/json_rpc_client.h"
#include "ui/navigator.h"
#include "ui/predictions/action_dialogs.h"
#include "ui/predictions/receipt_screen.h"
#include "wallet/node_connection.h"
#include "wallet/amounts.h"
#include "workspace/action_path.h"
#include "workspace/live_submission.h"
#include "workspace/workspace_state.h"

#include <QCoroTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace gallery_workspace_actions {

namespace {

using namespace std::chrono_literals;
using nuv::scale::BigInt;
using nuv::gallery::Walk;
using nuv::predictions::TransactionLifecycleRecord;
using nuv::predictions::TransactionLifecycleState;
using nuv::ui::FinalizedTransactionReceiptScreen;
using nuv::ui::LiveCallConfirmationDialog;
using nuv::ui::StakeAmountDialog;
using RpcJson = nuv::rpc::Json;

const char* const kDev = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
const BigInt kNuvt("1000000000000000000");

QString nuvt(const BigInt& units) { return QString::fromStdString(nuv::wallet::formatNuv(units)) + QStringLiteral(" NUVT"); }
QString text(const BigInt& n) { return QString::fromStdString(n.str()); }

// The value of the row of that label in a [{label, value}] list.
QString rowValue(const QVariantList& rows, const QString& label) {
    for (const QVariant& row : rows) {
        const QVariantMap r = row.toMap();
        if (r.value(QStringLiteral("label")).toString() == label) return r.value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("(no row %1)").arg(label);
}

// One action as the user starts it and what the node must show after it.
struct Action {
    QString name;          // shots' prefix
    QString button;        // object name of the button clicked
    QString amount;        // typed into the amount dialog; empty: no dialog
    QString callName;
    BigInt token;
    bool showRunning = false;  // shots of the submission in each of its states
};

// Where the user was when an action started: the tab, the list's scroll
// position and the card that was open.
struct Place {
    int tab = -1;
    QPointer<QObject> list;
    qreal contentY = 0;
    QString card;
};

QObject* ancestorWith(QObject* item, const char* property) {
    for (auto* i = qobject_cast<QQuickItem*>(item); i; i = i->parentItem()) {
        if (i->property(property).isValid()) return i;
    }
    return nullptr;
}

struct ActionsWalk : Walk {
    using Walk::Walk;

    Place placeOf(const char* button) {
        Place place;
        QObject* tabs = find("workspaceTabs");
        place.tab = tabs ? tabs->property("currentIndex").toInt() : -1;
        QObject* item = find(button);
        place.list = ancestorWith(item, "pullDistance");
        if (place.list) {
            // Scrolled somewhat, as a user would be, where the list is long enough.
            const qreal end = place.list->property("contentHeight").toReal() - place.list->property("height").toReal();
            place.list->setProperty("contentY", std::clamp<qreal>(end, 0, 150));
            place.contentY = place.list->property("contentY").toReal();
        }
        if (QObject* card = ancestorWith(item, "expanded")) place.card = card->property("name").toString();
        return place;
    }
    // Scrolls the list that holds the item so that the item sits mid-height.
    void scrollIntoView(const char* name) {
        auto* item = qobject_cast<QQuickItem*>(find(name));
        auto* list = qobject_cast<QQuickItem*>(ancestorWith(item, "pullDistance"));
        auto* content = list ? qvariant_cast<QQuickItem*>(list->property("contentItem")) : nullptr;
        check(item && content, QStringLiteral("%1 in a list").arg(QLatin1String(name)));
        if (!item || !content) return;
        const qreal end = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y() - list->height() / 2;
        list->setProperty("contentY", std::clamp<qreal>(y, 0, end));
    }
    // Back from the receipt, the same tab, scroll position and open card.
    void checkPlace(const Place& before) {
        QObject* tabs = find("workspaceTabs");
        check(tabs && tabs->property("currentIndex").toInt() == before.tab, QStringLiteral("back on the same tab"));
        check(before.list && qAbs(before.list->property("contentY").toReal() - before.contentY) < 1,
              QStringLiteral("the list where it was (%1)").arg(before.list ? before.list->property("contentY").toReal() : -1));
        if (!before.card.isEmpty()) {
            const QByteArray header = before.card.toLatin1();
            QObject* card = ancestorWith(find(header.constData()), "expanded");
            check(card && card->property("expanded").toBool(), before.card + QStringLiteral(" still open"));
        }
    }

    // The node read apart from the wallet's own connection.
    std::unique_ptr<nuv::rpc::JsonRpcClient> reader;
    std::unique_ptr<nuv::Nuv> chain;
    nuv::Bytes dev;

    QCoro::Task<> run();

    RpcJson control(const std::string& method, RpcJson params = nullptr) {
        return nuv::test::Devnode::control(*reader, method, std::move(params));
    }
    std::size_t submissions() { return control("dev_submitted").size(); }
    std::int64_t requestMark() { return nuv::test::Devnode::requestMark(*reader); }
    // How many requests of that method the node received since the mark.
    std::ptrdiff_t requestsSince(std::int64_t mark, const std::string& method) {
        return std::ranges::count(nuv::test::Devnode::requestsSince(*reader, mark), method);
    }

    QCoro::Task<BigInt> freeBalance() {
        auto reading = chain->queries.system.account(dev);
        const auto info = co_await std::move(reading);
        co_return BigInt(info.data.free);
    }

    // Clicks a market card's (or the Claims tab's) button, opening its card
    // first; a disabled button counts as a failure.
    QCoro::Task<bool> press(QString button);
    // Waits for the amount dialog; then, unless the amount is empty, types it and presses Review.
    QCoro::Task<bool> enterAmount(QString amount);
    // The review dialog: its rows shot, the fee it shows, confirmed.
    QCoro::Task<std::optional<QString>> confirmReview(QString shotName);
    // That stake button pressed, 1 NUVT entered, the review confirmed (shot
    // as named); false when the button could not be pressed.
    QCoro::Task<bool> stakeOneNuvt(QString button, QString reviewShot);
    // What the workspace shows after its refresh, read against the node.
    QCoro::Task<> matchesNode(QString when);
    QCoro::Task<> live(Action action);
    // An action that must end in that snack bar with nothing received by the node.
    QCoro::Task<> refused(QString name, QString button, QString amount, QString sentence, bool reviewed);
    // The first refresh, shot while it loads.
    QCoro::Task<> openWhileLoading();
    // Slows the steps after the second PIN and holds the transaction out of a
    // block so that each state of the submission can be shot.
    void slowTheSubmission();
    QCoro::Task<> runningStates(QString name);
    QCoro::Task<> refusedOtherSide();
    QCoro::Task<> refusedOtherSideNotInView();
    QCoro::Task<> aboveTheFreeBalance();
    QCoro::Task<> nodeFrozenInTheSecondAuthentication();
    QCoro::Task<> nodeStoppedAfterTheBroadcast();
    QCoro::Task<> unreadableAnswerToTheBroadcast();
    QCoro::Task<> reviewWhenTheConnectionCloses();
    QCoro::Task<> stakeWhenTheNodeIsGone();
    // Verify on the record's tile in the Diagnostics tab: it succeeds, and the
    // node received the transaction once since `submittedBefore`.
    QCoro::Task<> verifyOnItsTile(nuv::predictions::TransactionLifecycleRecord record, QString tag,
                                  std::size_t submittedBefore);

    const nuv::workspace::Phase6bLiveSubmission& submission() const { return wallet.context.liveSubmission; }
    QString submissionText() const {
        const auto v = submission().view(wallet.clock.now());
        return QString::fromStdString(v.record + " | " + v.activity + " | " + v.timeLeft + " | " + v.warning);
    }
};

QCoro::Task<bool> ActionsWalk::press(QString button) {
    const QByteArray name = button.toLatin1();
    // stakeYes0, stakeNo0, unstake0, claimPayout0 sit in the card market0; claim0 in the Claims tab.
    QString card;
    if (!button.startsWith(QStringLiteral("claim")) || button.startsWith(QStringLiteral("claimPayout"))) {
        qsizetype digits = button.size();
        while (digits > 0 && button.at(digits - 1).isDigit()) --digits;
        card = QStringLiteral("market") + button.mid(digits);
    }
    if (!find(name.constData()) && !card.isEmpty()) {
        const QByteArray header = card.toLatin1();
        click(header.constData());
        auto shown = until([this, name] { return find(name.constData()) != nullptr; });
        co_await std::move(shown);
    }
    QObject* item = find(name.constData());
    const bool enabled = item && item->property("enabled").toBool();
    check(enabled, button + QStringLiteral(" shown and enabled"));
    if (enabled) click(name.constData());
    co_return enabled;
}

QCoro::Task<bool> ActionsWalk::enterAmount(QString amount) {
    auto open = until([this] { return openDialog<StakeAmountDialog>() != nullptr; });
    const bool opened = co_await std::move(open);
    check(opened, QStringLiteral("the amount dialog is open"));
    StakeAmountDialog* dialog = openDialog<StakeAmountDialog>();
    if (dialog && !amount.isEmpty()) {
        dialog->setText(amount);
        dialog->review();
    }
    co_return opened;
}

QCoro::Task<std::optional<QString>> ActionsWalk::confirmReview(QString shotName) {
    auto open = until([this] { return openDialog<LiveCallConfirmationDialog>() != nullptr; });
    check(co_await std::move(open), QStringLiteral("the review dialog is open"));
    auto s = shot(shotName);
    co_await std::move(s);
    LiveCallConfirmationDialog* review = openDialog<LiveCallConfirmationDialog>();
    if (!review) co_return std::nullopt;
    check(workspace() && workspace()->state().actionInProgress(), QStringLiteral("busy while the review is open"));
    const QString fee = rowValue(review->rows(), QStringLiteral("Exact fee estimate"));
    say(QStringLiteral("  fee row: ") + fee);
    const QString market = rowValue(review->rows(), QStringLiteral("Market"));
    say(QStringLiteral("  market row: ") + market);
    check(market.contains(QStringLiteral("(prediction #")), QStringLiteral("the review names the market's prediction"));
    check(!review->valid(), QStringLiteral("confirm disabled before the review is acknowledged"));
    if (review->needsPhrase()) {
        review->setPhraseText(review->phrasePrompt().mid(QStringLiteral("Type exactly: ").size()));
    } else {
        review->setReviewed(true);
    }
    check(review->valid(), QStringLiteral("confirm enabled once acknowledged"));
    review->confirm();
    co_return fee;
}

QCoro::Task<> ActionsWalk::matchesNode(QString when) {
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    if (!w || !w->dataLoaded()) {
        check(false, when + QStringLiteral(": the workspace shows its data"));
        co_return;
    }
    auto balance = freeBalance();
    const BigInt free = co_await std::move(balance);
    const QString shown = rowValue(w->overview().value(QStringLiteral("runtimeRows")).toList(), QStringLiteral("NUVT balance"));
    check(shown == nuvt(free), when + QStringLiteral(": balance shown %1, node %2").arg(shown, nuvt(free)));

    // Every market card's position on the page.
    int cards = 0;
    int mismatches = 0;
    for (const QVariant& card : w->markets().value(QStringLiteral("markets")).toList()) {
        const QVariantMap m = card.toMap();
        const BigInt token(m.value(QStringLiteral("tokenId")).toString().toStdString());
        auto reading = chain->queries.aiPredictions.predictionTokenSideStakes(token, dev);
        const auto stake = co_await std::move(reading);
        const QString expected =
            stake ? QString::fromUtf8(stake->side == nuv::types::pallet_ai_predictions::PredictionOutcomeSide::yes ? "Yes " : "No ") +
                        nuvt(stake->amount)
                  : QStringLiteral("None");
        const QString position = rowValue(m.value(QStringLiteral("rows")).toList(), QStringLiteral("My position"));
        ++cards;
        if (position != expected) {
            ++mismatches;
            say(QStringLiteral("    market %1: shown %2, node %3").arg(text(token), position, expected));
        }
    }
    check(cards > 0 && mismatches == 0, when + QStringLiteral(": %1 market cards' positions as the node holds them").arg(cards));

    // The positions list and the claims: amounts, sides, claimed or not.
    int positions = 0;
    mismatches = 0;
    for (const QVariant& entry : w->positions().value(QStringLiteral("positions")).toList()) {
        const QVariantMap p = entry.toMap();
        const BigInt token(p.value(QStringLiteral("title")).toString().mid(QStringLiteral("Market #").size()).toStdString());
        auto stakeReading = chain->queries.aiPredictions.predictionTokenSideStakes(token, dev);
        const auto stake = co_await std::move(stakeReading);
        auto claimReading = chain->queries.aiPredictions.predictionTokenSidePayoutClaims(token, dev);
        const auto claim = co_await std::move(claimReading);
        const QString side = p.value(QStringLiteral("chip")).toMap().value(QStringLiteral("label")).toString();
        const QString subtitle = p.value(QStringLiteral("subtitle")).toString();
        ++positions;
        const bool same = stake &&
                          side == (stake->side == nuv::types::pallet_ai_predictions::PredictionOutcomeSide::yes ? "Yes" : "No") &&
                          subtitle.startsWith(nuvt(stake->amount) + QStringLiteral(" \u2022 ") +
                                              (claim ? QStringLiteral("Claimed") : QStringLiteral("Unclaimed")));
        if (!same) {
            ++mismatches;
            say(QStringLiteral("    position %1: shown %2 %3").arg(text(token), side, subtitle));
        }
    }
    check(positions > 0 && mismatches == 0, when + QStringLiteral(": %1 positions as the node holds them").arg(positions));
}

QCoro::Task<> ActionsWalk::live(Action action) {
    say(QStringLiteral("action ") + action.name);
    const qsizetype asked = wallet.auth.reasons.size();
    const std::size_t submittedBefore = submissions();
    auto before = freeBalance();
    const BigInt freeBefore = co_await std::move(before);

    auto pressing = press(action.button);
    if (!co_await std::move(pressing)) co_return;
    const QByteArray button = action.button.toLatin1();
    const Place place = placeOf(button.constData());

    BigInt typed = 0;
    if (!action.amount.isEmpty()) {
        auto open = enterAmount(QString());
        co_await std::move(open);
        auto s = shot(action.name + QStringLiteral("-1-amount"));
        co_await std::move(s);
        if (auto* amount = openDialog<StakeAmountDialog>()) {
            say(QStringLiteral("  amount dialog: %1 / %2 / %3").arg(amount->title(), amount->balanceLine(), amount->minimumLine()));
            check(amount->text() == QLatin1String("0.01"), QStringLiteral("the field starts at 0.01"));
            // The "1 NUVT" chip replaces the field's text.
            click("quickAmount2");
            check(amount->text() == QLatin1String("1"), QStringLiteral("the chip put 1 in the field"));
            amount->setText(action.amount);
            amount->review();
        }
        typed = BigInt(action.amount.toStdString()) * kNuvt;
    }
    if (action.showRunning) slowTheSubmission();
    auto reviewing = confirmReview(action.name + QStringLiteral("-2-review"));
    const std::optional<QString> fee = co_await std::move(reviewing);
    if (action.showRunning) {
        auto states = runningStates(action.name);
        co_await std::move(states);
    }

    auto opened = until([this] { return receipt() != nullptr; });
    check(co_await std::move(opened), QStringLiteral("the receipt is open"));
    FinalizedTransactionReceiptScreen* r = receipt();
    if (!r) co_return;
    const TransactionLifecycleRecord record = r->record();
    say(QStringLiteral("  record %1: %2").arg(QString::fromStdString(record.id()),
                                              QString::fromStdString(std::string(nuv::predictions::enumName(record.state())))));
    const bool claim = action.callName == QLatin1String("claim_prediction_market_payout");
    check(record.state() == TransactionLifecycleState::succeeded, QStringLiteral("finalized and succeeded"));
    // A plain stake or unstake needs no post-state check; a claim always has one.
    check(record.requiresPostStateVerification() == claim,
          claim ? QStringLiteral("a post-state check required") : QStringLiteral("no post-state check required"));
    check(record.postStateVerification().status() == nuv::predictions::PostStateVerificationStatus::confirmed,
          QStringLiteral("the post-state confirmed against the node"));
    const QString path = QStringLiteral("AiPredictions.") + action.callName;
    check(wallet.auth.reasons.mid(asked) ==
              QStringList{QStringLiteral("Authenticate to estimate the live ") + path + QStringLiteral(" fee"),
                          QStringLiteral("Authenticate to sign live ") + path},
          QStringLiteral("both authentications asked, in order"));

    // Broadcast once, and the node's balance moved by the shown fee exactly.
    const RpcJson submitted = control("dev_submitted");
    const auto mine = std::count_if(submitted.begin(), submitted.end(), [&](const RpcJson& s) {
        return record.txHash() && s.at("hash") == *record.txHash();
    });
    check(submitted.size() == submittedBefore + 1 && mine == 1, QStringLiteral("broadcast once"));
    auto after = freeBalance();
    const BigInt freeAfter = co_await std::move(after);
    BigInt credited = 0;
    if (action.callName == QLatin1String("unstake_from_prediction_outcome_side")) credited = typed;
    if (claim) {
        auto reading = chain->queries.aiPredictions.predictionTokenSidePayoutClaims(action.token, dev);
        const auto claim = co_await std::move(reading);
        check(claim.has_value(), QStringLiteral("the node holds the claim"));
        if (claim) credited = claim->stakeReturned + claim->rewardPaid;
    }
    const BigInt staked = action.callName == QLatin1String("stake_on_prediction_outcome_side") ? typed : BigInt(0);
    const BigInt charged = freeBefore + credited - staked - freeAfter;
    check(fee && *fee == nuvt(charged), QStringLiteral("the review's fee is the node's charge: ") + nuvt(charged));

    auto s = shot(action.name + QStringLiteral("-3-receipt"));
    co_await std::move(s);
    auto end = shotAtEnd(action.name + QStringLiteral("-4-receipt-end"), "receiptScroller");
    co_await std::move(end);
    shell.navigator().pop();
    auto back = loaded();
    check(co_await std::move(back), QStringLiteral("back on the workspace, its data loaded"));
    checkPlace(place);
    auto matching = matchesNode(action.name);
    co_await std::move(matching);
}

QCoro::Task<> ActionsWalk::refused(QString name, QString button, QString amount, QString sentence, bool reviewed) {
    say(QStringLiteral("refusal ") + name);
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    const std::size_t submittedBefore = submissions();
    const std::int64_t mark = requestMark();
    const int serial = shell.messenger().serial();
    auto pressing = press(button);
    if (!co_await std::move(pressing)) co_return;
    auto entering = enterAmount(amount);
    co_await std::move(entering);
    if (reviewed) {
        auto reviewing = confirmReview(name + QStringLiteral("-review"));
        co_await std::move(reviewing);
    }
    auto said = until([this, serial, sentence] { return shell.messenger().serial() != serial && snackBar() == sentence; });
    const bool heard = co_await std::move(said);
    check(heard, QStringLiteral("said: ") + snackBar());
    if (!reviewed) check(!openDialog<LiveCallConfirmationDialog>(), QStringLiteral("no review"));
    auto s = shot(name);
    co_await std::move(s);
    auto done = loaded();
    co_await std::move(done);
    check(w == workspace() && !w->state().actionInProgress(), QStringLiteral("still on the workspace, not busy"));
    check(submissions() == submittedBefore && requestsSince(mark, "author_submitAndWatchExtrinsic") == 0 &&
              requestsSince(mark, "author_submitExtrinsic") == 0,
          QStringLiteral("the node received nothing"));
    if (!reviewed) {
        check(requestsSince(mark, "payment_queryInfo") == 0, QStringLiteral("no fee asked of the node"));
    }
}

QCoro::Task<> ActionsWalk::run() {
    auto ready = homeReady();
    check(co_await std::move(ready), QStringLiteral("home ready"));
    reader = node->connect();
    chain = std::make_unique<nuv::Nuv>(*reader);
    const auto decoded = nuv::crypto::ss58Decode(kDev);
    dev = nuv::Bytes(decoded.accountId.begin(), decoded.accountId.end());

    auto opening = openWhileLoading();
    co_await std::move(opening);
    auto loading = loaded();
    const bool tabs = co_await std::move(loading);
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    check(tabs, QStringLiteral("every tab loaded"));
    if (!tabs) co_return;
    auto first = matchesNode(QStringLiteral("as loaded"));
    co_await std::move(first);

    // Dev holds YES 1 NUVT on market 0 and NO 2 NUVT on market 1 (the fixture).
    showTab(3);
    const Action open[] = {
        {QStringLiteral("stake-yes"), QStringLiteral("stakeYes0"), QStringLiteral("1"),
         QStringLiteral("stake_on_prediction_outcome_side"), 0, true},
        {QStringLiteral("stake-no"), QStringLiteral("stakeNo1"), QStringLiteral("1"),
         QStringLiteral("stake_on_prediction_outcome_side"), 1},
        {QStringLiteral("unstake"), QStringLiteral("unstake0"), QStringLiteral("1"),
         QStringLiteral("unstake_from_prediction_outcome_side"), 0},
    };
    for (const Action& action : open) {
        showTab(3);
        auto acting = live(action);
        co_await std::move(acting);
    }

    // The second markets page over the first positions page: its cards say
    // that their positions are not loaded, and the empty Claims tab says
    // that no market is on both and what to page.
    w->nextPage(QStringLiteral("markets"));
    auto marketsPaged = loaded();
    co_await std::move(marketsPaged);
    showTab(3);
    click("market25");
    co_await QCoro::sleepFor(300ms);
    {
        const QVariantList cards = w->markets().value(QStringLiteral("markets")).toList();
        const QString shown = cards.isEmpty() ? QString()
                                              : rowValue(cards[0].toMap().value(QStringLiteral("rows")).toList(),
                                                         QStringLiteral("My position"));
        check(shown == QStringLiteral("Not loaded: My Positions shows markets #0\u2013#24"),
              QStringLiteral("market 25's position: ") + shown);
        auto cardShot = shot(QStringLiteral("positions-not-loaded-1-card"));
        co_await std::move(cardShot);
        showTab(5);
        const QString claims = w->claims().value(QStringLiteral("emptyState")).toMap().value(QStringLiteral("message")).toString();
        check(claims.contains(QStringLiteral("My Positions shows markets #0\u2013#24 and Markets shows markets "
                                             "#25\u2013#39, so no market was looked at. To look at markets "
                                             "#25\u2013#39, page My Positions forward to them")),
              QStringLiteral("the Claims tab says what it looked at and what to page: ") + claims);
        auto claimsShot = shot(QStringLiteral("positions-not-loaded-2-claims"));
        co_await std::move(claimsShot);
    }

    // Market 30 (finalized Correct, dev YES) from the Claims tab of the second pages.
    w->nextPage(QStringLiteral("positions"));
    auto paged = loaded();
    co_await std::move(paged);
    showTab(5);
    auto claiming = live({QStringLiteral("claim"), QStringLiteral("claim30"), QString(),
                          QStringLiteral("claim_prediction_market_payout"), 30});
    co_await std::move(claiming);
    w->previousPage(QStringLiteral("markets"));
    auto firstMarkets = loaded();
    co_await std::move(firstMarkets);
    auto notInView = refusedOtherSideNotInView();
    co_await std::move(notInView);
    w->previousPage(QStringLiteral("positions"));
    auto firstPages = loaded();
    co_await std::move(firstPages);

    auto otherSide = refusedOtherSide();
    co_await std::move(otherSide);

    // Escape leaves the amount dialog, then the review, with nothing started.
    say(QStringLiteral("refusal escape"));
    showTab(3);
    {
        const std::size_t submittedBefore = submissions();
        const int serial = shell.messenger().serial();
        const qsizetype asked = wallet.auth.reasons.size();
        window()->requestActivate();
        auto focused = until([this] { return QGuiApplication::focusWindow() == window(); });
        check(co_await std::move(focused), QStringLiteral("the window has the focus"));
        auto pressing = press(QStringLiteral("stakeYes0"));
        if (co_await std::move(pressing)) {
            auto amountOpen = enterAmount(QString());
            co_await std::move(amountOpen);
            auto amountFocused = until([this] { return takesKeys(openDialog<StakeAmountDialog>()); });
            check(co_await std::move(amountFocused), QStringLiteral("the amount dialog has the keyboard focus"));
            QTest::keyClick(window(), Qt::Key_Escape);
            auto amountGone = until([this] { return openDialog<StakeAmountDialog>() == nullptr; });
            check(co_await std::move(amountGone), QStringLiteral("Escape closed the amount dialog"));
            auto again = press(QStringLiteral("stakeYes0"));
            co_await std::move(again);
            auto reopened = enterAmount(QStringLiteral("1"));
            co_await std::move(reopened);
            auto reviewOpen = until([this] { return openDialog<LiveCallConfirmationDialog>() != nullptr; });
            check(co_await std::move(reviewOpen), QStringLiteral("the review dialog is open"));
            auto reviewFocused = until([this] { return takesKeys(openDialog<LiveCallConfirmationDialog>()); });
            check(co_await std::move(reviewFocused), QStringLiteral("the review has the keyboard focus"));
            QTest::keyClick(window(), Qt::Key_Escape);
            auto reviewGone = until([this] { return openDialog<LiveCallConfirmationDialog>() == nullptr; });
            check(co_await std::move(reviewGone), QStringLiteral("Escape cancelled the review"));
            if (auto* review = openDialog<LiveCallConfirmationDialog>()) review->cancel();
            auto done = settled();
            co_await std::move(done);
            check(workspace() && !workspace()->state().actionInProgress(), QStringLiteral("still on the workspace, not busy"));
            check(shell.messenger().serial() == serial && submissions() == submittedBefore &&
                      wallet.auth.reasons.size() == asked + 1,
                  QStringLiteral("no message, no second authentication, nothing received"));
        }
    }

    // A cancelled second authentication: the receipt of a failed record, no
    // message, nothing received.
    say(QStringLiteral("refusal second-authentication-cancelled"));
    showTab(3);
    wallet.auth.results = {nuv::ui::AuthResult{true, std::string("123456")}, nuv::ui::AuthResult{false, std::nullopt}};
    const std::size_t submittedBefore = submissions();
    const int serial = shell.messenger().serial();
    auto pressing = press(QStringLiteral("stakeYes2"));
    if (co_await std::move(pressing)) {
        auto amountOpen = enterAmount(QStringLiteral("1"));
        co_await std::move(amountOpen);
        auto reviewing = confirmReview(QStringLiteral("cancelled-2-review"));
        co_await std::move(reviewing);
        auto opened = until([this] { return receipt() != nullptr; });
        check(co_await std::move(opened), QStringLiteral("a receipt is open"));
        check(receipt() && receipt()->record().state() == TransactionLifecycleState::failed,
              QStringLiteral("its record failed"));
        const QString cancelled = QStringLiteral("You cancelled the second authentication. Nothing was signed.");
        check(receipt() && receipt()->note() == cancelled && receipt()->statusTone() == QLatin1String("muted"),
              QStringLiteral("the receipt says the user cancelled, not in red"));
        check(shell.messenger().serial() != serial && snackBar() == cancelled, QStringLiteral("said: ") + snackBar());
        check(submissions() == submittedBefore, QStringLiteral("the node received nothing"));
        auto s = shot(QStringLiteral("cancelled-3-receipt"));
        co_await std::move(s);
        auto end = shotAtEnd(QStringLiteral("cancelled-4-receipt-end"), "receiptScroller");
        co_await std::move(end);
        shell.navigator().pop();
        auto back = loaded();
        co_await std::move(back);
    }

    auto poor = aboveTheFreeBalance();
    co_await std::move(poor);

    // Not ready for signing: stopped at the fee step, before any review.
    const struct {
        const char* name;
        RpcJson health;
        const char* sentence;
    } nodes[] = {
        {"syncing-node", {{"peers", 3}, {"isSyncing", true}, {"shouldHavePeers", true}},
         "Fee estimation failed: Bad state: The NUV endpoint is not ready for signing (syncing=true, peers=3)."},
        {"no-peers", {{"peers", 0}, {"isSyncing", false}, {"shouldHavePeers", true}},
         "Fee estimation failed: Bad state: The NUV endpoint is not ready for signing (syncing=false, peers=0)."},
    };
    for (const auto& n : nodes) {
        control("dev_setMethodBehaviour", {{"method", "system_health"}, {"result", n.health}});
        auto stopped = refused(QString::fromLatin1(n.name), QStringLiteral("stakeYes0"), QStringLiteral("1"),
                               QString::fromLatin1(n.sentence), false);
        co_await std::move(stopped);
    }
    control("dev_clearMethodBehaviours");

    auto frozen = nodeFrozenInTheSecondAuthentication();
    co_await std::move(frozen);
    auto stopped = nodeStoppedAfterTheBroadcast();
    co_await std::move(stopped);
    auto unreadable = unreadableAnswerToTheBroadcast();
    co_await std::move(unreadable);
    auto closing = reviewWhenTheConnectionCloses();
    co_await std::move(closing);
    auto gone = stakeWhenTheNodeIsGone();
    co_await std::move(gone);
}

QCoro::Task<> ActionsWalk::openWhileLoading() {
    say(QStringLiteral("step first refresh"));
    // The first refresh's runtime probe waits a while for the metadata (well
    // within the probe's bound on each request).
    control("dev_setMethodBehaviour", {{"method", "state_getMetadata"}, {"delayMs", 12000}, {"times", 1}});
    click("aiPredictionsTile");
    auto opened = until([this] { return workspace() != nullptr; });
    check(co_await std::move(opened), QStringLiteral("the workspace is open"));
    auto loading = until([this] { return workspace() && workspace()->loading() && !workspace()->hasDiagnostics(); }, 10s);
    check(co_await std::move(loading), QStringLiteral("its first refresh runs"));
    co_await QCoro::sleepFor(1500ms);  // the page has slid in
    if (nuv::ui::Phase6bWorkspaceScreen* w = workspace()) {
        check(w->emptyTitle() == QLatin1String("Loading the runtime state"),
              QStringLiteral("it says it is loading: ") + w->emptyTitle());
    }
    auto s = shot(QStringLiteral("first-refresh-loading"));
    co_await std::move(s);
    auto done = settled();
    co_await std::move(done);
}

void ActionsWalk::slowTheSubmission() {
    wallet.auth.beforeAnswer = [this](QString reason) -> QCoro::Task<> {
        if (!reason.startsWith(QStringLiteral("Authenticate to sign"))) co_return;
        wallet.auth.beforeAnswer = nullptr;
        check(submission().active() && submission().recordState() == TransactionLifecycleState::awaitingAuthentication,
              QStringLiteral("shown while the second authentication is asked: ") + submissionText());
        auto s = shot(QStringLiteral("running-1-second-authentication"));
        co_await std::move(s);
        // The re-check and the signing each wait a moment; the block waits
        // for the pool, its finality for the lag.
        control("dev_setMethodBehaviour", {{"method", "state_getRuntimeVersion"}, {"delayMs", 2500}, {"times", 1}});
        control("dev_setMethodBehaviour", {{"method", "system_accountNextIndex"}, {"delayMs", 2500}, {"times", 1}});
        control("dev_holdPool", {{"hold", true}});
        control("dev_setFinalityLag", {{"lag", 2}});
    };
}

QCoro::Task<> ActionsWalk::runningStates(QString name) {
    using Step = nuv::workspace::Phase6bLiveSubmission::Step;
    const struct {
        const char* shot;
        std::function<bool()> reached;
    } states[] = {
        {"running-2-runtime-recheck", [this] { return submission().step() == Step::runtimeRecheck; }},
        {"running-3-signing", [this] { return submission().step() == Step::signing; }},
        {"running-4-submitted",
         [this] { return submission().recordState() == TransactionLifecycleState::submitted; }},
    };
    for (const auto& state : states) {
        auto reached = until(state.reached);
        const bool reachedOk = co_await std::move(reached);
        check(reachedOk, QString::fromLatin1(state.shot) + QStringLiteral(": ") + submissionText());
        auto s = shot(QString::fromLatin1(state.shot));
        co_await std::move(s);
    }
    check(submission().view(wallet.clock.now()).timeLeft == "Time left before the deadline: 3 min 0 s.",
          QStringLiteral("the countdown once the node has it"));
    // Half a minute later, the transaction in a block, not yet final.
    wallet.clock.advance(30s);
    control("dev_holdPool", {{"hold", false}});
    auto included = until([this] { return submission().recordState() == TransactionLifecycleState::inBlock; });
    const bool includedOk = co_await std::move(included);
    check(includedOk, QStringLiteral("in block: ") + submissionText());
    check(submission().view(wallet.clock.now()).timeLeft == "Time left before the deadline: 2 min 30 s.",
          QStringLiteral("the countdown went on"));
    auto s = shot(QStringLiteral("running-5-in-block"));
    co_await std::move(s);
    control("dev_setFinalityLag", {{"lag", 0}});
    control("dev_finalize");
    (void)name;
}

QCoro::Task<> ActionsWalk::refusedOtherSide() {
    say(QStringLiteral("refusal no-stake-holding-yes"));
    showTab(3);
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    // Dev holds YES on market 0: Stake NO is offered but disabled.
    if (!find("stakeNo0")) {
        click("market0");
        auto shown = until([this] { return find("stakeNo0") != nullptr; });
        co_await std::move(shown);
    }
    co_await QCoro::sleepFor(600ms);  // the card laid out open
    scrollIntoView("stakeNo0");
    QObject* no = find("stakeNo0");
    check(no && !no->property("enabled").toBool(), QStringLiteral("Stake NO disabled where the account holds YES"));
    check(find("stakeYes0") && find("stakeYes0")->property("enabled").toBool(), QStringLiteral("Stake YES enabled"));
    auto cardShot = shot(QStringLiteral("refused-no-stake-1-card"));
    co_await std::move(cardShot);

    // Started anyway (the card's button bypassed): refused at once, before
    // the amount dialog and any authentication.
    const std::size_t submittedBefore = submissions();
    const qsizetype asked = wallet.auth.reasons.size();
    const std::int64_t mark = requestMark();
    const int serial = shell.messenger().serial();
    if (w) w->stake(QStringLiteral("0"), QStringLiteral("No"));
    auto said = until([this, serial] {
        return shell.messenger().serial() != serial &&
               snackBar().startsWith(QStringLiteral("Stake NO refused: the signer already holds a position on the "
                                                    "other side (YES ")) &&
               snackBar().endsWith(QStringLiteral(" NUVT on market #0). Nothing was signed."));
    });
    const bool saidOk = co_await std::move(said);
    check(saidOk, QStringLiteral("said: ") + snackBar());
    check(!openDialog<StakeAmountDialog>() && wallet.auth.reasons.size() == asked,
          QStringLiteral("no amount dialog, no authentication"));
    auto messageShot = shot(QStringLiteral("refused-no-stake-2-message"));
    co_await std::move(messageShot);
    auto done = loaded();
    co_await std::move(done);
    check(submissions() == submittedBefore && requestsSince(mark, "author_submitAndWatchExtrinsic") == 0 &&
              requestsSince(mark, "payment_queryInfo") == 0,
          QStringLiteral("the node received nothing"));
}

QCoro::Task<> ActionsWalk::refusedOtherSideNotInView() {
    say(QStringLiteral("refusal yes-stake-holding-no-not-in-view"));
    showTab(3);
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    // My Positions shows #25-#39: market 1's position (dev NO) is not loaded,
    // so Stake YES is offered; pressed, it reads that one position first.
    const QVariantList cards = w ? w->markets().value(QStringLiteral("markets")).toList() : QVariantList();
    const QVariantMap one = cards.size() > 1 ? cards[1].toMap() : QVariantMap();
    check(rowValue(one.value(QStringLiteral("rows")).toList(), QStringLiteral("My position")) ==
              QStringLiteral("Not loaded: My Positions shows markets #25\u2013#39"),
          QStringLiteral("market 1's position is not loaded"));
    const std::size_t submittedBefore = submissions();
    const qsizetype asked = wallet.auth.reasons.size();
    const std::int64_t mark = requestMark();
    const int serial = shell.messenger().serial();
    // A node slow to answer, so that the read can be seen.
    control("dev_setMethodBehaviour", {{"method", "state_getStorage"}, {"delayMs", 6000}, {"times", 3}});
    auto pressing = press(QStringLiteral("stakeYes1"));
    if (!co_await std::move(pressing)) co_return;
    auto reading = until([this] {
        QObject* button = find("stakeYes1");
        return button && button->property("text").toString() == QStringLiteral("Reading position\u2026") &&
               !button->property("enabled").toBool() && find("marketActivity1") != nullptr;
    });
    check(co_await std::move(reading), QStringLiteral("Stake YES busy while the position is read, and says so"));
    co_await QCoro::sleepFor(600ms);  // the card laid out open
    scrollIntoView("stakeYes1");
    auto readingShot = shot(QStringLiteral("refused-yes-stake-1-reading"));
    check(find("marketActivity1") != nullptr, QStringLiteral("shot while the read runs"));
    co_await std::move(readingShot);
    auto said = until([this, serial] {
        return shell.messenger().serial() != serial &&
               snackBar().startsWith(QStringLiteral("Stake YES refused: the signer already holds a position on the "
                                                    "other side (NO ")) &&
               snackBar().endsWith(QStringLiteral(" NUVT on market #1). Nothing was signed."));
    });
    const bool heard = co_await std::move(said);
    check(heard, QStringLiteral("said: ") + snackBar());
    check(!openDialog<StakeAmountDialog>() && wallet.auth.reasons.size() == asked,
          QStringLiteral("refused before the amount dialog and the first authentication"));
    scrollIntoView("stakeYes1");
    auto refusedShot = shot(QStringLiteral("refused-yes-stake-2-message"));
    co_await std::move(refusedShot);
    control("dev_clearMethodBehaviours");
    auto done = settled();
    co_await std::move(done);
    check(w == workspace() && !w->state().actionInProgress() && find("marketActivity1") == nullptr,
          QStringLiteral("not busy any more"));
    check(submissions() == submittedBefore && requestsSince(mark, "author_submitAndWatchExtrinsic") == 0 &&
              requestsSince(mark, "payment_queryInfo") == 0,
          QStringLiteral("the node received nothing"));
}

QCoro::Task<> ActionsWalk::aboveTheFreeBalance() {
    say(QStringLiteral("refusal above-balance"));
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    control("dev_setBalance", {{"account", kDev}, {"free", BigInt(3 * kNuvt).str()}});
    w->refresh();
    auto reloaded = loaded();
    co_await std::move(reloaded);
    showTab(3);
    // 3 NUVT free: a stake of 3 leaves nothing for the reserve; refused in
    // the dialog, before any authentication.
    const qsizetype asked = wallet.auth.reasons.size();
    const std::int64_t mark = requestMark();
    auto pressing = press(QStringLiteral("stakeYes0"));
    if (co_await std::move(pressing)) {
        auto entering = enterAmount(QStringLiteral("3"));
        co_await std::move(entering);
        auto* dialog = openDialog<StakeAmountDialog>();
        const QString error = dialog ? dialog->error() : QString();
        check(error == QLatin1String("Balance: The free balance of 3 NUVT cannot cover a stake of 3 NUVT and the "
                                     "0.0001 NUVT the account must keep."),
              QStringLiteral("the dialog says: ") + error);
        auto s = shot(QStringLiteral("above-balance-1-dialog"));
        co_await std::move(s);
        if (dialog) dialog->cancel();
        auto done = settled();
        co_await std::move(done);
        check(wallet.auth.reasons.size() == asked && requestsSince(mark, "payment_queryInfo") == 0,
              QStringLiteral("no authentication asked, no fee asked of the node"));
    }
    // What the reserve leaves, but not the fee: refused before signing.
    auto poor = refused(QStringLiteral("above-balance-2-preflight"), QStringLiteral("stakeYes0"), QStringLiteral("2.9999"),
                        QStringLiteral("Not submitted: Balance: Insufficient spendable balance after fee and reserve. "
                                       "Nothing was broadcast."),
                        true);
    co_await std::move(poor);
    check(!w->state().journalRecords().empty() &&
              w->state().journalRecords().front().state() == TransactionLifecycleState::failed,
          QStringLiteral("its record failed"));
    control("dev_setBalance", {{"account", kDev}, {"free", BigInt(1000000 * kNuvt).str()}});
    w->refresh();
    auto restored = loaded();
    co_await std::move(restored);
}

QCoro::Task<> ActionsWalk::nodeFrozenInTheSecondAuthentication() {
    say(QStringLiteral("step node-frozen-in-second-authentication"));
    // The last refusal's message gone, so that the shots show this step's.
    auto quiet = until([this] { return !shell.messenger().isVisible(); });
    co_await std::move(quiet);
    showTab(3);
    const std::size_t submittedBefore = submissions();
    const std::int64_t mark = requestMark();
    auto pressing = press(QStringLiteral("stakeYes2"));
    if (!co_await std::move(pressing)) co_return;
    auto entering = enterAmount(QStringLiteral("1"));
    co_await std::move(entering);
    // The node freezes while the second PIN is typed, before anything is signed.
    freezeAtTheSecondAuthentication();
    const int serial = shell.messenger().serial();
    auto reviewing = confirmReview(QStringLiteral("node-frozen-0-review"));
    co_await std::move(reviewing);
    auto stopped = frozenUntilNotSubmitted(QStringLiteral("node-frozen"), serial);
    if (!co_await std::move(stopped)) co_return;
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    check(w && !w->state().journalRecords().empty() &&
              w->state().journalRecords().front().state() == TransactionLifecycleState::failed &&
              w->state().verifyTiles().empty(),
          QStringLiteral("its record failed, nothing left to verify"));
    check(submissions() == submittedBefore && requestsSince(mark, "author_submitAndWatchExtrinsic") == 0,
          QStringLiteral("the node received nothing"));
    auto reloadedShot = shot(QStringLiteral("node-frozen-3-loaded-again"));
    co_await std::move(reloadedShot);
}

QCoro::Task<bool> ActionsWalk::stakeOneNuvt(QString button, QString reviewShot) {
    auto pressing = press(std::move(button));
    if (!co_await std::move(pressing)) co_return false;
    auto entering = enterAmount(QStringLiteral("1"));
    co_await std::move(entering);
    auto reviewing = confirmReview(std::move(reviewShot));
    co_await std::move(reviewing);
    co_return true;
}

QCoro::Task<> ActionsWalk::nodeStoppedAfterTheBroadcast() {
    say(QStringLiteral("step node-stopped-after-broadcast"));
    showTab(3);
    const std::size_t submittedBefore = submissions();
    control("dev_holdPool", {{"hold", true}});
    auto staking = stakeOneNuvt(QStringLiteral("stakeYes2"), QStringLiteral("node-stopped-0-review"));
    if (!co_await std::move(staking)) co_return;
    // The node has the transaction in its pool and stops.
    auto handed = until([this] { return submission().recordState() == TransactionLifecycleState::submitted; });
    const bool handedOk = co_await std::move(handed);
    check(handedOk, QStringLiteral("submitted: ") + submissionText());
    node->pause();
    // The next health check is due within 5 s, and bounded by 5 s.
    auto silent = untilOnClock([this] {
        return submission().connection() == nuv::workspace::Phase6bLiveSubmission::Connection::silent;
    });
    const std::optional<int> silentAfter = co_await std::move(silent);
    check(silentAfter && *silentAfter <= 10, QStringLiteral("the silence is said: ") + submissionText());
    auto silentShot = shot(QStringLiteral("node-stopped-1-silent"));
    co_await std::move(silentShot);

    wallet.clock.advance(std::chrono::seconds(181));
    // The refresh before the receipt meets the stopped node as time goes on.
    auto receiptOpen = untilOnClock([this] { return receipt() != nullptr; });
    check((co_await std::move(receiptOpen)).has_value(), QStringLiteral("the receipt is open"));
    const std::optional<TransactionLifecycleRecord> record =
        receipt() ? std::optional<TransactionLifecycleRecord>(receipt()->record()) : std::nullopt;
    check(record && record->state() == TransactionLifecycleState::unknownNeedsVerification,
          QStringLiteral("left for Verify"));
    auto receiptShot = shot(QStringLiteral("node-stopped-2-receipt"));
    co_await std::move(receiptShot);

    // The node is back, the transaction goes into a block.
    node->resume();
    control("dev_holdPool", {{"hold", false}});
    shell.navigator().pop();
    // The refresh before the receipt met the stopped node.
    auto back = loaded();
    check(co_await std::move(back), QStringLiteral("loaded again"));
    if (!record) co_return;
    auto verifying = verifyOnItsTile(*record, QStringLiteral("node-stopped-3"), submittedBefore);
    co_await std::move(verifying);
}

QCoro::Task<> ActionsWalk::verifyOnItsTile(TransactionLifecycleRecord record, QString tag,
                                           std::size_t submittedBefore) {
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    if (!w) co_return;
    showTab(6);
    co_await QCoro::sleepFor(300ms);
    scrollToEnd("diagnosticsTab");
    const auto tiles = w->state().verifyTiles();
    check(tiles.size() == 1 && tiles.front().record.id() == record.id() && tiles.front().enabled,
          QStringLiteral("its Verify tile, enabled"));
    auto tileShot = shot(tag + QStringLiteral("-verify-tile"));
    co_await std::move(tileShot);
    const int serial = shell.messenger().serial();
    w->verify(QString::fromStdString(record.id()));
    auto verified = until([this, serial] {
        return shell.messenger().serial() != serial && workspace() && !workspace()->state().actionInProgress();
    });
    check(co_await std::move(verified), QStringLiteral("Verify ran"));
    auto done = settled();
    co_await std::move(done);
    check(snackBar() == QLatin1String("Chain verification result: succeeded."), QStringLiteral("said: ") + snackBar());
    check(submissions() == submittedBefore + 1, QStringLiteral("broadcast once"));
    auto verifiedShot = shot(tag + QStringLiteral("-verified"));
    co_await std::move(verifiedShot);
}

// The node takes the stake but answers the watch request with one member
// nested deeper than the wallet reads: the connection is closed at once, the
// panel says the outcome is uncertain and how to settle it, the record is left
// for Verify at once, and Verify settles it.
QCoro::Task<> ActionsWalk::unreadableAnswerToTheBroadcast() {
    using Live = nuv::workspace::Phase6bLiveSubmission;
    say(QStringLiteral("step unreadable-answer-to-the-broadcast"));
    showTab(3);
    const std::size_t submittedBefore = submissions();
    const int serial = shell.messenger().serial();
    control("dev_setMethodBehaviour", {{"method", "author_submitAndWatchExtrinsic"},
                                       {"extraRaw", {{"deep", std::string(513, '[') + std::string(513, ']')}}},
                                       {"times", 1}});
    // The outcome follows the lost connection within the same moment: the
    // panel is grabbed there and then, as it is drawn.
    QString lostWarning;
    const QString lostShot = out + QStringLiteral("/unreadable-1-connection-lost-wide.png");
    const QMetaObject::Connection watching = QObject::connect(&submission(), &Live::changed, [&] {
        if (!lostWarning.isEmpty() || !submission().active() || submission().connection() != Live::Connection::lost) {
            return;
        }
        lostWarning = QString::fromStdString(submission().view(wallet.clock.now()).warning);
        QDir().mkpath(out);
        check(window()->grabWindow().save(lostShot, "PNG"), QStringLiteral("saved ") + lostShot);
    });
    auto staking = stakeOneNuvt(QStringLiteral("stakeYes2"), QStringLiteral("unreadable-0-review"));
    if (!co_await std::move(staking)) co_return;
    const QString sentence =
        QStringLiteral("Submission outcome may be uncertain: While the wallet handed the signed transaction to the "
                       "node, the wallet closed the connection because the node sent a frame the wallet cannot read "
                       "(the JSON text nests deeper than 512 levels).\n") +
        QLatin1String(nuv::workspace::Phase6bActionPath::kUncertainSuffix.data(),
                      qsizetype(nuv::workspace::Phase6bActionPath::kUncertainSuffix.size()));
    auto said = until([this, serial] { return shell.messenger().serial() != serial; }, 10s);
    check(co_await std::move(said), QStringLiteral("said at once, the clock not moved"));
    QObject::disconnect(watching);
    check(snackBar() == sentence, QStringLiteral("said: ") + snackBar());
    check(lostWarning.contains(QStringLiteral("its outcome is uncertain")) &&
              lostWarning.contains(QStringLiteral("Verify in the Diagnostics tab settles it")),
          QStringLiteral("the panel said: ") + lostWarning);
    // Beside "Journal record: submitting": settled now, not at the deadline.
    check(lostWarning.contains(QStringLiteral("The node's answer to the hand-over never came")) &&
              !lostWarning.contains(QStringLiteral("deadline")),
          QStringLiteral("the panel says the record is settled at once: ") + lostWarning);
    check(!submission().active() && !receipt(), QStringLiteral("the submission ended, no receipt"));
    auto saidShot = shot(QStringLiteral("unreadable-2-uncertain"));
    co_await std::move(saidShot);
    auto back = loaded();
    check(co_await std::move(back), QStringLiteral("loaded again"));
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    const auto& latest = w ? w->state().latestRecord() : std::nullopt;
    check(latest && latest->state() == TransactionLifecycleState::unknownNeedsVerification,
          QStringLiteral("left for Verify"));
    if (!latest) co_return;
    auto verifying = verifyOnItsTile(*latest, QStringLiteral("unreadable-3"), submittedBefore);
    co_await std::move(verifying);
}

// The node sends the wallet's connection a frame the wallet cannot read
// while the review is open, so the client closes it: confirmed, the stake
// stops there, saying the connection was lost and nothing was signed, with
// no second authentication asked and nothing received by the node; a refresh
// connects again.
QCoro::Task<> ActionsWalk::reviewWhenTheConnectionCloses() {
    say(QStringLiteral("refusal review-connection-closed"));
    auto quiet = until([this] { return !shell.messenger().isVisible(); });
    co_await std::move(quiet);
    showTab(3);
    const std::size_t submittedBefore = submissions();
    const std::int64_t mark = requestMark();
    const qsizetype asked = wallet.auth.reasons.size();
    auto pressing = press(QStringLiteral("stakeYes2"));
    if (!co_await std::move(pressing)) co_return;
    auto entering = enterAmount(QStringLiteral("1"));
    co_await std::move(entering);
    auto open = until([this] { return openDialog<LiveCallConfirmationDialog>() != nullptr; });
    check(co_await std::move(open), QStringLiteral("the review dialog is open"));
    auto closing = closeByAnUnreadableFrame();
    check(co_await std::move(closing), QStringLiteral("the wallet closed the connection"));
    check(openDialog<LiveCallConfirmationDialog>() != nullptr, QStringLiteral("the review still open"));
    auto reviewShot = shot(QStringLiteral("review-connection-closed-1-review"));
    co_await std::move(reviewShot);

    const int serial = shell.messenger().serial();
    if (auto* review = openDialog<LiveCallConfirmationDialog>()) {
        review->setReviewed(true);
        review->confirm();
    }
    const QString sentence =
        QString::fromLatin1(nuv::workspace::Phase6bActionPath::kConnectionLostBeforeSigning.data(),
                            qsizetype(nuv::workspace::Phase6bActionPath::kConnectionLostBeforeSigning.size()));
    auto said = until([this, serial] { return shell.messenger().serial() != serial; }, 10s);
    check(co_await std::move(said), QStringLiteral("said at once"));
    check(snackBar() == sentence, QStringLiteral("said: ") + snackBar());
    check(wallet.auth.reasons.size() == asked + 1, QStringLiteral("no second authentication asked"));
    check(!submission().inView() && !receipt(), QStringLiteral("no submission, no receipt"));
    auto saidShot = shot(QStringLiteral("review-connection-closed-2-message"));
    co_await std::move(saidShot);
    auto done = settled();
    co_await std::move(done);
    nuv::ui::Phase6bWorkspaceScreen* w = workspace();
    check(w && !w->state().actionInProgress(), QStringLiteral("still on the workspace, not busy"));
    check(submissions() == submittedBefore && requestsSince(mark, "author_submitAndWatchExtrinsic") == 0 &&
              requestsSince(mark, "author_submitExtrinsic") == 0,
          QStringLiteral("the node received nothing"));
    if (!w) co_return;
    w->refresh();
    auto back = loaded();
    check(co_await std::move(back), QStringLiteral("a refresh connects again"));
}

// The node's process ends: the wallet's connection closes with it, and a
// stake then stops once its amount is entered, saying the connection was
// lost and nothing was signed, with no authentication asked.
QCoro::Task<> ActionsWalk::stakeWhenTheNodeIsGone() {
    say(QStringLiteral("refusal node-gone"));
    auto quiet = until([this] { return !shell.messenger().isVisible(); });
    co_await std::move(quiet);
    showTab(3);
    const qsizetype asked = wallet.auth.reasons.size();
    reader.reset();
    node.reset();
    nuv::wallet::NuvWalletProvider& provider = wallet.context.connection();
    auto closed = until([&provider] { return provider.state() == nuv::wallet::WalletConnectionState::error; }, 30s);
    check(co_await std::move(closed), QStringLiteral("the connection closed with the node"));
    const int serial = shell.messenger().serial();
    auto pressing = press(QStringLiteral("stakeYes2"));
    if (!co_await std::move(pressing)) co_return;
    // The amount dialog holds no more than the last refresh's figures; its
    // amount is checked, and then the connection.
    auto entering = enterAmount(QStringLiteral("1"));
    co_await std::move(entering);
    const QString sentence = QString::fromLatin1(nuv::workspace::Phase6bActionPath::kNoConnection.data(),
                                                 qsizetype(nuv::workspace::Phase6bActionPath::kNoConnection.size()));
    auto said = until([this, serial] { return shell.messenger().serial() != serial; }, 10s);
    check(co_await std::move(said), QStringLiteral("said at once"));
    check(snackBar() == sentence, QStringLiteral("said: ") + snackBar());
    check(wallet.auth.reasons.size() == asked && !openDialog<StakeAmountDialog>(),
          QStringLiteral("the dialog closed, no authentication asked"));
    auto s = shot(QStringLiteral("node-gone-1-stake-stopped"));
    co_await std::move(s);
}

const nuv::gallery::Registration actions("workspace-actions", [](nuv::ui::Shell& shell) {
    nuv::gallery::runWalk(nuv::gallery::marketWalk<ActionsWalk>(shell), QStringLiteral("actions walk"));
});

}  // namespace

}  // namespace gallery_workspace_actions
