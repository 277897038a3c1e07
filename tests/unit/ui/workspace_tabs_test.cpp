// The workspace tabs' rules on small fixtures: a state refreshed over
// scripted pages, then the tab builders read as the page would.

#include "support/workspace_rig.h"
#include "ui/predictions/workspace_tabs.h"
#include "unit/predictions/records_fixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace workspace_tabs_test {

namespace {

using namespace nuv;
using namespace nuv::test::workspace;
using nuv::test::runTask;
using S = TransactionLifecycleState;
namespace tabs = nuv::ui::tabs;

// One NUVT in base units: the tests expect kUnit * 3 to read "3 NUVT". Fractions must multiply
// before they divide: kUnit * 3 / 2 is 1.5 NUVT, while an int 3 / 2 taken first would be 1. kUnit
// * 10 is already too large for a signed 64-bit integer.
const BigInt kUnit("1000000000000000000");

// Sets what the lists, the search and the detail view are tested on, and leaves the other fields
// at their defaults. ModelDetailShowsNoneNeverAndAnEmptyIndex depends on those defaults to get
// "None" and "Never".
Phase6bModel model(int id, std::string owner, std::string status, std::string meta = "") {
    Phase6bModel m;
    m.id = id;
    m.owner = std::move(owner);
    m.governanceStatus = std::move(status);
    m.metadataReference = std::move(meta);
    return m;
}

// Token and prediction share one number, as in position() below, so a market and a position built
// with the same id belong together. The default is an open market without an outcome.
Phase6bMarket market(int tokenId, std::string status = "NotStarted", std::optional<std::string> outcome = {}) {
    Phase6bMarket m;
    m.tokenId = tokenId;
    m.predictionId = tokenId;
    m.owner = kUser2Address;
    m.settlementStatus = std::move(status);
    m.finalOutcome = std::move(outcome);
    // Reads the member, because the parameter was moved from two lines above. Finalized markets
    // come out locked as well, so a test that wants a market locked but not settled sets the flag
    // itself.
    m.locked = m.settlementStatus == "Finalized";
    // The totals differ, 1.5 and 2, so swapped sides would show up in a card's subtitle. Their sum
    // gives the 3.5 NUVT expected as total escrow.
    m.yesTotal = kUnit * 3 / 2;
    m.noTotal = kUnit * 2;
    return m;
}

// The holder is the dev account, the one Loaded makes active, so the position counts as that
// account's own. A stake is 10 NUVT on every market unless the test changes it.
Phase6bPosition position(int tokenId, std::string side, bool claimed = false) {
    Phase6bPosition p;
    p.tokenId = tokenId;
    p.predictionId = tokenId;
    p.account = kDevAddress;
    p.side = std::move(side);
    p.amount = kUnit * 10;
    p.claimed = claimed;
    // A claimed position keeps its amount and also records the payout: 10 NUVT returned and 0.25
    // rewarded. The slashed amount is not set, and the claim card is expected to print it as 0.
    if (claimed) {
        p.stakeReturned = kUnit * 10;
        p.rewardPaid = kUnit / 4;
    }
    return p;
}

// A configuration in which staking and unstaking are both allowed, so a test can switch one thing
// off and attribute the change to it.
Phase6bChainConfiguration openMarkets(bool staking = true) {
    Phase6bChainConfiguration c;
    c.stakingEnabled = staking;
    c.marketEconomicsEnabled = true;
    c.allowUnstakeBeforeSettlement = true;
    c.minStake = kUnit;
    return c;
}

// Goes through QVariant's text conversion: booleans arrive as "true" or "false", which the
// verifyEnabled checks use, and a missing key gives an empty string instead of failing.
QStringList column(const QVariantList& list, const char* key) {
    QStringList out;
    for (const QVariant& item : list) out.append(item.toMap().value(QString::fromUtf8(key)).toString());
    return out;
}

// Returns the first row with the label. The fallback text keeps a missing row apart from a row
// whose value is empty, which matters where a test expects "", as for "Prediction index".
QString row(const QVariantList& rows, const QString& label) {
    for (const QVariant& r : rows) {
        const QVariantMap map = r.toMap();
        if (map.value(QStringLiteral("label")).toString() == label) return map.value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("<no row>");
}

// A rig refreshed once over the given script, with the dev account active.
struct Loaded : WorkspaceRig {
    // The account is added and the script queued before the refresh, since the refresh is what
    // reads them. Tests that pass false for the account see the tabs with nothing selected.
    explicit Loaded(ReadsScript script, bool account = true) {
        if (account) addAccount(kDevPhrase, "Main");
        scripts.push_back(std::move(script));
        runTask(state().refresh());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and
        // cannot be used in a constructor. A failed load is therefore reported, and the test body
        // still runs.
        EXPECT_TRUE(state().dataLoaded());
    }
};

// Up to 72 units a title is shown whole; from 73 on it becomes 69 units and an ellipsis, 70 in
// all, so a cut title is shorter than the longest uncut one.
TEST(WorkspaceTabsTest, RecordTitlesAreCutAt72Utf16Units) {
    const std::string a72(72, 'a');
    const std::string a73(73, 'a');
    // One character outside the BMP counts two units.
    const std::string wide = std::string(70, 'b') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(tabs::recordTitle(""), "Unnamed on-chain record");
    EXPECT_EQ(tabs::recordTitle(a72), QString::fromStdString(a72));
    EXPECT_EQ(tabs::recordTitle(a73), QString(69, QLatin1Char('a')) + QStringLiteral("\u2026"));
    // 70 letters and the wide character make 72 UTF-16 units, so the title stays whole. Counting
    // UTF-8 bytes would give 74 and cut it.
    EXPECT_EQ(tabs::recordTitle(wide), QString::fromStdString(wide));
    // 73 units but only 72 code points, so counting code points would leave this title uncut. The
    // cut after 69 units falls before the wide character and does not split its surrogate pair.
    EXPECT_EQ(tabs::recordTitle(wide + "c"), QString(69, QLatin1Char('b')) + QStringLiteral("\u2026"));
}

// Texts of the chain's storage are the chain's words: their invisible and
// direction characters written out, markup kept as the characters it is,
// and a text of any length cut to the screen's bound.
TEST(WorkspaceTabsTest, TextsFromTheChainAreShownWrittenOutAndBounded) {
    // Two direction characters inside ordinary markup. Each is one unit here and six in the
    // written-out form, so the text grows from 58 units to 68.
    const std::string markup = "<b>bold</b> \u202E" "evil\u202C <img src=\"http://127.0.0.1:8088/x.png\">";
    const std::string written = "<b>bold</b> \\u202Eevil\\u202C <img src=\"http://127.0.0.1:8088/x.png\">";
    EXPECT_EQ(tabs::recordTitle(markup), QString::fromStdString(written));
    // Shows that the length is taken after writing out. The raw text with its tail has 69 units
    // and would fit in 72; written out it has 79, so it is cut to the 68 written units and the
    // first letter of the tail.
    EXPECT_EQ(tabs::recordTitle(markup + "a long tail"),
              QString::fromStdString((written + "a long tail").substr(0, 69)) + QStringLiteral("\u2026"));
    EXPECT_EQ(tabs::recordTitle("a\u202Eb"), QStringLiteral("a\\u202Eb"));

    // A million characters behind the markup, so that both the single row and the JSON block have
    // to apply their bounds.
    const std::string huge(1'000'000, 'm');
    const QVariantMap detail = tabs::modelDetail(model(3, kUser2Address, "Approved", markup + huge));
    const QString reference = row(detail.value("rows").toList(), "Metadata reference");
    // The 68 written-out units are filled up to 200 with 132 letters. The ellipsis and the note
    // come after the 200 and are not counted in them.
    EXPECT_EQ(reference, QString::fromStdString(written + std::string(200 - written.size(), 'm')) +
                             QStringLiteral("\u2026 (cut after 200 characters)"));
    // The model's JSON keeps its lines, and is bounded as a block.
    const QString json = detail.value("json").toString();
    // The id is a JSON string, not a number, and the block keeps its line breaks and two-space
    // indent, unlike text that is written out for a single row.
    EXPECT_TRUE(json.startsWith(QStringLiteral("{\n  \"id\": \"3\",\n"))) << json.left(80).toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("\\u202Eevil"))) << "written out in the block too";
    EXPECT_FALSE(json.contains(QChar(0x202E)));
    // The source text is over a million characters, so staying below this size shows that the
    // block is cut. The limit leaves some room for the note on the cut.
    EXPECT_LT(json.size(), 20'100);
}

// The whole status is compared, without regard to case. "Not finalized" contains "finalized" and
// still gets the waiting icon; so do an empty status and one without an icon of its own, such as
// "Pending".
TEST(WorkspaceTabsTest, StatusIconsMatchWholeWordsOfAnyCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"APPROVED", "check_circle"}, {"Finalized", "check_circle"}, {"Not finalized", "schedule"},
        {"Suspended", "pause_circle"}, {"Rejected", "cancel"},       {"Yes", "thumb_up"},
        {"No", "thumb_down"},          {"", "schedule"},             {"Pending", "schedule"},
    };
    for (const auto& [status, icon] : cases) EXPECT_EQ(tabs::statusIcon(QString::fromUtf8(status)), icon) << status;
    // Case is ignored for choosing the icon only; the label keeps the spelling it was given.
    EXPECT_EQ(tabs::statusChip("APPROVED").value("label"), "APPROVED");
}

// The arguments are offset, number of records on the page, total, and whether previous and next
// are offered. The shown range counts from 1: offset 25 with 3 records reads 26 to 28.
TEST(WorkspaceTabsTest, PageNoticesNameTheRangeAndOfferOnlyTheGivenChevrons) {
    EXPECT_EQ(tabs::pageNotice(0, 25, 40, false, true).value("title"), "Showing 1\u201325 of 40");
    EXPECT_EQ(tabs::pageNotice(25, 3, 28, true, false).value("title"), "Showing 26\u201328 of 28");
    // With no records there is no range to name, so the title changes even though the offset and
    // the total are not zero.
    EXPECT_EQ(tabs::pageNotice(50, 0, 3, true, true).value("title"), "No records in this bounded page");

    // The tabs give previous only off the first page and next only while more remain.
    std::vector<Phase6bModel> full;
    // The second and last page: ids 25 to 49, 25 records at offset 25 of 50. Previous is offered
    // because the offset is above 0; next is not, because 25 + 25 reaches the total.
    for (int i = 25; i < 50; ++i) full.push_back(model(i, kUser2Address, "Approved"));
    ReadsScript script;
    script.models = pageOf(full, 25, 50);
    script.predictions = pageOf<Phase6bPrediction>({}, 0, 60);
    Loaded w(script);
    const QVariantMap models = tabs::modelsTab(w.state()).value("notice").toMap();
    EXPECT_EQ(models.value("title"), "Showing 26\u201350 of 50");
    EXPECT_TRUE(models.value("previousEnabled").toBool());
    EXPECT_FALSE(models.value("nextEnabled").toBool());
    const QVariantMap predictions = tabs::predictionsTab(w.state()).value("notice").toMap();
    EXPECT_FALSE(predictions.value("previousEnabled").toBool());
    EXPECT_TRUE(predictions.value("nextEnabled").toBool());  // an empty page covers nothing: 0 + 0 < 60 holds
}

TEST(WorkspaceTabsTest, SearchAndChipsFilterThePageOnly) {
    ReadsScript script;
    script.models = pageOf<Phase6bModel>({model(7, "5ABCowner", "Approved", "ipfs://first"),
                                          model(8, "5ABCowner", "Pending", "ipfs://second"),
                                          model(17, "5Other", "Approved", "https://seventeen"),
                                          model(170, "5Other", "Approved", "")},
                                         0, 4);
    Loaded w(script);
    auto& state = w.state();
    // Rebuilds the tab on each call, because a builder returns plain values that do not follow
    // later changes of the filter or the search text.
    const auto shown = [&] { return column(tabs::modelsTab(state).value("models").toList(), "id"); };

    EXPECT_EQ(shown(), (QStringList{"7", "8", "17", "170"}));
    // Status and search must both match. "Approved" keeps 7, 17 and 170; the search, trimmed and
    // without regard to case, finds "abc" in the owner of 7 and 8; together they leave 7.
    state.setModelStatusFilter("Approved");
    state.setModelSearchText("  abc ");
    EXPECT_EQ(shown(), QStringList{"7"});
    state.setModelStatusFilter("All");
    state.setModelSearchText("17");  // the id exactly, or text that contains it
    EXPECT_EQ(shown(), (QStringList{"17"}));
    // Both 17 and 170 begin with this digit, yet neither is found: an id has to match as a whole,
    // and no owner or metadata reference here contains a 1.
    state.setModelSearchText("1");
    EXPECT_EQ(shown(), QStringList{});
    state.setModelSearchText("seventeen");
    EXPECT_EQ(shown(), QStringList{"17"});

    // The status filter was set back to "All" above, so the empty list is due to the search text
    // alone, and the "All" chip is the one expected to be selected.
    state.setModelSearchText("nothing like it");
    const QVariantMap tab = tabs::modelsTab(state);
    EXPECT_TRUE(tab.value("empty").toBool());
    EXPECT_EQ(tab.value("emptyState").toMap().value("title"), "No matching models");
    // The notice counts the page, not the matches.
    EXPECT_EQ(tab.value("notice").toMap().value("title"), "Showing 1\u20134 of 4");
    const QVariantList chips = tab.value("filters").toList();
    // The chips do not depend on the records: "Suspended" and "Rejected" are offered though no
    // model on this page has either status.
    EXPECT_EQ(column(chips, "text"), (QStringList{"All", "Pending", "Approved", "Suspended", "Rejected"}));
    EXPECT_TRUE(chips[0].toMap().value("selected").toBool());
    state.setModelSearchText("");
    // The title comes from the metadata reference, which is empty for model 170, the fourth
    // record. The search has to be cleared first, or the list would be empty and the index out of
    // range.
    EXPECT_EQ(tabs::modelsTab(state).value("models").toList()[3].toMap().value("title"), "Unnamed on-chain record");
}

TEST(WorkspaceTabsTest, MarketCardsOfferTheirButtonsByTheLifecycleRules) {
    ReadsScript script;
    script.configuration = openMarkets();
    // Three situations side by side: market 1 is open without a position, market 2 is open with
    // YES held, and market 3 is settled in favour of YES, which the account holds.
    script.markets = pageOf<Phase6bMarket>({market(1), market(2), market(3, "Finalized", "Correct")}, 0, 3);
    script.positions = pageOf<Phase6bPosition>({position(2, "Yes"), position(3, "Yes")}, 0, 3);
    Loaded w(script);
    const QVariantList cards = tabs::marketsTab(w.state()).value("markets").toList();
    // Stops the test here if a card is missing, since the indexing below would otherwise run past
    // the end of the list.
    ASSERT_EQ(cards.size(), 3);

    const QVariantMap none = cards[0].toMap();
    EXPECT_EQ(row(none.value("rows").toList(), "My position"), "None");
    EXPECT_TRUE(none.value("stakeYesEnabled").toBool());
    EXPECT_TRUE(none.value("stakeNoEnabled").toBool());
    EXPECT_FALSE(none.value("unstakeEnabled").toBool());
    EXPECT_FALSE(none.value("claimShown").toBool());
    EXPECT_FALSE(none.value("adminFinalizeShown").toBool());
    // The subtitle gives the two sides separately and the escrow row their sum, 1.5 + 2 = 3.5.
    // Trailing zeros of the base-unit amounts are dropped.
    EXPECT_EQ(none.value("subtitle"), "YES 1.5 \u2022 NO 2 NUVT");
    EXPECT_EQ(row(none.value("rows").toList(), "Total escrow/stake"), "3.5 NUVT");
    EXPECT_EQ(row(none.value("rows").toList(), "Final outcome"), "Not finalized");

    const QVariantMap staked = cards[1].toMap();
    EXPECT_EQ(row(staked.value("rows").toList(), "My position"), "Yes 10 NUVT");
    EXPECT_TRUE(staked.value("unstakeEnabled").toBool());
    // The chain refuses a stake on the other side of a held position.
    EXPECT_TRUE(staked.value("stakeYesEnabled").toBool());
    EXPECT_FALSE(staked.value("stakeNoEnabled").toBool());

    const QVariantMap settled = cards[2].toMap();
    EXPECT_FALSE(settled.value("stakeYesEnabled").toBool());
    EXPECT_FALSE(settled.value("stakeNoEnabled").toBool());
    EXPECT_FALSE(settled.value("unstakeEnabled").toBool());
    // The outcome "Correct" pays YES, so this position has a payout. The claim button appears
    // exactly where staking and unstaking have ended.
    EXPECT_TRUE(settled.value("claimShown").toBool());
    EXPECT_EQ(settled.value("chip").toMap().value("icon"), "check_circle");

    // Staking closed: both stake buttons stay, disabled.
    ReadsScript closed = script;
    closed.configuration = openMarkets(false);
    Loaded c(closed);
    // Market 2 again, where the account holds a stake, so that a disabled unstake button cannot be
    // put down to a missing position.
    const QVariantMap card = tabs::marketsTab(c.state()).value("markets").toList()[1].toMap();
    EXPECT_FALSE(card.value("stakeYesEnabled").toBool());
    EXPECT_FALSE(card.value("stakeNoEnabled").toBool());
    // Unstaking closes along with staking, although allowUnstakeBeforeSettlement is still set and
    // 10 NUVT are held.
    EXPECT_FALSE(card.value("unstakeEnabled").toBool());
}

// A market card takes its position from the loaded positions page: where that
// page did not scan the market, the card cannot say "None".
TEST(WorkspaceTabsTest, MarketCardsSayWhenThePositionsPageDidNotCoverTheirMarket) {
    ReadsScript script;
    script.configuration = openMarkets();
    script.markets = pageOf<Phase6bMarket>({market(0), market(24), market(25)}, 0, 40);
    auto positions = pageOf<Phase6bPosition>({position(25, "Yes")}, 25, 40);
    // The page read markets 25 to 39 and found one position. Coverage is offset to offset +
    // scanned - 1, here 25 + 15 - 1 = 39; the number of positions found says nothing about which
    // markets were looked at.
    positions.scanned = 15;
    script.positions = positions;
    Loaded w(script);
    const QVariantList cards = tabs::marketsTab(w.state()).value("markets").toList();
    ASSERT_EQ(cards.size(), 3);
    // Markets 0 and 24 both lie below the scanned range, 24 directly before its first market,
    // which tests the lower edge. Market 25, checked after the loop, is the first one inside.
    for (int i : {0, 1}) {
        const QVariantMap card = cards[i].toMap();
        EXPECT_EQ(row(card.value("rows").toList(), "My position"),
                  "Not loaded: My Positions shows markets #25\u2013#39");
        EXPECT_FALSE(card.value("unstakeEnabled").toBool());
    }
    EXPECT_EQ(row(cards[2].toMap().value("rows").toList(), "My position"), "Yes 10 NUVT");

    // Stake YES pressed on market 24: while its position is read, that card's
    // stake buttons take no press and say what is read; the others stay.
    w.state().setPositionRead(nuv::workspace::Phase6bPositionRead{24, "Yes"});
    // The tab has to be built again: the cards taken above are a snapshot from before the read
    // began.
    const QVariantList busy = tabs::marketsTab(w.state()).value("markets").toList();
    const QVariantMap reading = busy[1].toMap();
    const QString activity = "Reading this account's position on market #24 from the node, before any authentication.";
    EXPECT_EQ(reading.value("stakeYesText"), "Reading position\u2026");
    // Only the pressed side changes its text, while both sides are disabled. The reason on the
    // button and the activity line of the card are the same sentence.
    EXPECT_EQ(reading.value("stakeNoText"), "Stake NO");
    EXPECT_FALSE(reading.value("stakeYesEnabled").toBool());
    EXPECT_FALSE(reading.value("stakeNoEnabled").toBool());
    EXPECT_EQ(reading.value("stakeYesReason"), activity);
    EXPECT_EQ(reading.value("activity"), activity);
    EXPECT_EQ(busy[0].toMap().value("stakeYesText"), "Stake YES");
    EXPECT_TRUE(busy[0].toMap().value("stakeYesEnabled").toBool());
    EXPECT_EQ(busy[0].toMap().value("activity"), "");
    w.state().setPositionRead(std::nullopt);
    // With the read cleared, the card accepts a stake again although its position is still not
    // loaded. A position missing from the page blocks unstaking, not staking.
    EXPECT_TRUE(tabs::marketsTab(w.state()).value("markets").toList()[1].toMap().value("stakeYesEnabled").toBool());

    // Scanned but holding nothing there: "None".
    auto scanned = pageOf<Phase6bPosition>({}, 0, 40);
    // No position was found, yet markets 0 to 24 were scanned, so the card of market 0 may say
    // "None". Only this number separates the two answers.
    scanned.scanned = 25;
    script.positions = scanned;
    Loaded none(script);
    EXPECT_EQ(row(tabs::marketsTab(none.state()).value("markets").toList()[0].toMap().value("rows").toList(),
                  "My position"),
              "None");

    // An empty Claims tab names the markets it looked at.
    const QVariantMap claims = tabs::claimsTab(w.state());
    EXPECT_TRUE(claims.value("empty").toBool());
    EXPECT_EQ(claims.value("emptyState").toMap().value("title"), "No chain-derived claims");
    EXPECT_EQ(claims.value("emptyState").toMap().value("message"),
              "Claims appear after canonical settlement state is finalized.\n"
              "Payouts to claim were looked for on the markets both My Positions and Markets show: market #25. To "
              "look at other markets, page My Positions and Markets to them together.");
}

// Both ends are included, so 25 to 39 gives 15 markets. All are open, so none of them yields a
// payout until a test replaces it.
std::vector<Phase6bMarket> marketsFrom(int first, int last) {
    std::vector<Phase6bMarket> out;
    for (int id = first; id <= last; ++id) out.push_back(market(id));
    return out;
}

// A payout to claim is found only where both the positions page (the
// position) and the markets page (the settlement) hold the market: the
// empty tab says which markets those were and what to page for the others.
TEST(WorkspaceTabsTest, AnEmptyClaimsTabSaysWhichMarketsItLookedAtAndWhatToPage) {
    const QString part = QStringLiteral("Claims appear after canonical settlement state is finalized.");
    // Two lead-ins for two situations: this one is used when the two pages have no market in
    // common, the one below when they overlap and those markets really were looked at.
    const QString onlyBoth = QStringLiteral(
        "\nPayouts to claim are looked for only on markets that both My Positions and Markets show: ");
    const QString lookedAt =
        QStringLiteral("\nPayouts to claim were looked for on the markets both My Positions and Markets show: ");
    // Positions cover positionsOffset to positionsOffset + scanned - 1, and the markets page holds
    // firstMarket to lastMarket. Where these are apart, the advice sends the tab on lower ids
    // forward and the other back. With 60 markets, pages 0 to 24 and 50 to 59 leave 25 to 49 on
    // neither, hence the extra sentence. With all 3 markets on both, no advice is left to give.
    const struct {
        const char* name;
        std::int64_t positionsOffset, scanned, total;
        int firstMarket, lastMarket;
        QString message;
    } cases[] = {
        {"My Positions on page 1, Markets on page 2", 0, 25, 40, 25, 39,
         part + onlyBoth +
             "My Positions shows markets #0\u2013#24 and Markets shows markets #25\u2013#39, so no market was looked at. "
             "To look at markets #25\u2013#39, page My Positions forward to them; to look at markets #0\u2013#24, page "
             "Markets back to them."},
        {"My Positions on page 2, Markets on page 1", 25, 15, 40, 0, 24,
         part + onlyBoth +
             "My Positions shows markets #25\u2013#39 and Markets shows markets #0\u2013#24, so no market was looked at. "
             "To look at markets #0\u2013#24, page My Positions back to them; to look at markets #25\u2013#39, page "
             "Markets forward to them."},
        {"pages 1 and 3 of 60 markets", 0, 25, 60, 50, 59,
         part + onlyBoth +
             "My Positions shows markets #0\u2013#24 and Markets shows markets #50\u2013#59, so no market was looked at. "
             "To look at markets #50\u2013#59, page My Positions forward to them; to look at markets #0\u2013#24, page "
             "Markets back to them. Other markets need both tabs paged to them."},
        {"both on page 2", 25, 15, 40, 25, 39,
         part + lookedAt +
             "markets #25\u2013#39. To look at other markets, page My Positions and Markets to them together."},
        {"every market on both", 0, 3, 3, 0, 2, part + lookedAt + "markets #0\u2013#2."},
    };
    for (const auto& c : cases) {
        ReadsScript script;
        script.configuration = openMarkets();
        script.markets = pageOf<Phase6bMarket>(marketsFrom(c.firstMarket, c.lastMarket), c.firstMarket, c.total);
        // No positions in any case, so the tab is empty each time and the cases differ only in
        // which markets the two pages cover.
        auto positions = pageOf<Phase6bPosition>({}, c.positionsOffset, c.total);
        positions.scanned = c.scanned;
        script.positions = positions;
        Loaded w(script);
        const QVariantMap claims = tabs::claimsTab(w.state());
        EXPECT_TRUE(claims.value("empty").toBool()) << c.name;
        EXPECT_EQ(claims.value("emptyState").toMap().value("message").toString(), c.message) << c.name;
    }
}

// A list may lack payouts too: where the markets page does not hold every
// market of the positions page, the tab says so over the list.
TEST(WorkspaceTabsTest, AClaimsListThatMayLackPayoutsOfThePositionsPageSaysWhy) {
    ReadsScript script;
    script.configuration = openMarkets();
    // Market 33 was claimed; 30 can be claimed, but its market is on the
    // markets page not shown.
    auto positions = pageOf<Phase6bPosition>({position(30, "Yes"), position(33, "Yes", true)}, 25, 40);
    positions.scanned = 15;
    script.positions = positions;
    script.markets = pageOf<Phase6bMarket>(marketsFrom(0, 24), 0, 40);
    Loaded apart(script);
    const QVariantMap claims = tabs::claimsTab(apart.state());
    // Market 33 is listed though its market is not loaded, because the position itself records
    // that it was claimed. Market 30 needs the settlement from the markets page and is left out.
    EXPECT_EQ(column(claims.value("claims").toList(), "tokenId"), QStringList{"33"});
    // Over a list, the coverage text starts directly with the explanation; the opening sentence
    // and the line break of the empty tab's message are absent.
    EXPECT_TRUE(claims.value("coverage").toString().startsWith(
        "Payouts to claim are looked for only on markets that both My Positions and Markets show: My Positions shows "
        "markets #25\u2013#39 and Markets shows markets #0\u2013#24"))
        << claims.value("coverage").toString().toStdString();

    std::vector<Phase6bMarket> second = marketsFrom(25, 39);
    // The list starts at id 25, so index 5 is market 30. Settled as "Correct", it pays the YES
    // position that the first half of the test could not list.
    second[5] = market(30, "Finalized", "Correct");
    script.markets = pageOf<Phase6bMarket>(second, 25, 40);
    Loaded together(script);
    const QVariantMap both = tabs::claimsTab(together.state());
    EXPECT_EQ(column(both.value("claims").toList(), "tokenId"), (QStringList{"30", "33"}));
    // Markets 25 to 39 hold the whole scanned range, so the text is empty even though markets 0 to
    // 24 are on neither page. It speaks for the positions page, not for all 40 markets.
    EXPECT_EQ(both.value("coverage").toString(), "") << "every market of the positions page was looked at";
}

// Every disabled Stake or Unstake button of a card says why, and an enabled
// one says nothing.
TEST(WorkspaceTabsTest, DisabledMarketButtonsSayWhy) {
    const QString settled = "This market is settled.";
    const QString noStake = "This account has no stake on this market.";
    // Each case names one market and its three expected reasons, where an empty reason means the
    // button is enabled. With staking off, market 2 gives that as the reason for NO too, not the
    // YES it holds, so the switch is reported first.
    const struct {
        const char* name;
        std::function<void(ReadsScript&)> arrange;
        int tokenId;
        QString yes, no, unstake;
    } cases[] = {
        {"open, no position", {}, 1, "", "", noStake},
        {"holds YES", {}, 2, "", "This account holds YES on this market, and the chain takes a stake on one side only.",
         ""},
        {"settled", {}, 3, settled, settled, settled},
        {"frozen", {}, 4, "This market is frozen.", "This market is frozen.", "This market is frozen."},
        {"burned", {}, 5, "This market's token is burned.", "This market's token is burned.",
         "This market's token is burned."},
        {"locked", {}, 6, "This market is locked.", "This market is locked.", "This market is locked."},
        {"only a payout claim left", {}, 7, "", "", "This account has no stake left on this market."},
        {"position not on the loaded page", {}, 30, "", "",
         "This account's position here is not loaded: My Positions shows markets #0\u2013#24."},
        {"staking switched off", [](ReadsScript& s) { s.configuration->stakingEnabled = false; }, 2,
         "Staking is switched off in the chain's market configuration.",
         "Staking is switched off in the chain's market configuration.",
         "Staking is switched off in the chain's market configuration."},
        {"unstaking switched off", [](ReadsScript& s) { s.configuration->allowUnstakeBeforeSettlement = false; }, 2, "",
         "This account holds YES on this market, and the chain takes a stake on one side only.",
         "Unstaking before settlement is switched off in the chain's market configuration."},
    };
    for (const auto& c : cases) {
        ReadsScript script;
        script.configuration = openMarkets();
        // For the first seven markets the index is the id minus 1, so the flags below go to
        // markets 4, 5 and 6. Market 30 has a card here but lies outside the scanned positions 0
        // to 24.
        std::vector<Phase6bMarket> markets{market(1), market(2), market(3, "Finalized", "Correct"), market(4),
                                           market(5), market(6), market(7), market(30)};
        markets[3].frozen = true;
        markets[4].burned = true;
        markets[5].locked = true;
        script.markets = pageOf<Phase6bMarket>(markets, 0, 40);
        // A claimed position with nothing staked and no known side. It must not tie the account to
        // one side, so both stake buttons stay enabled, while unstaking has nothing to return.
        Phase6bPosition claimOnly = position(7, "Unknown", true);
        claimOnly.amount = 0;
        auto positions = pageOf<Phase6bPosition>({position(2, "Yes"), claimOnly}, 0, 40);
        positions.scanned = 25;
        script.positions = positions;
        // Runs after the configuration is set, because the callbacks write through that optional.
        // Cases without a change hold an empty std::function, and calling one would throw.
        if (c.arrange) c.arrange(script);
        Loaded w(script);
        const QVariantList cards = tabs::marketsTab(w.state()).value("markets").toList();
        for (const QVariant& card : cards) {
            const QVariantMap m = card.toMap();
            for (const char* button : {"stakeYes", "stakeNo", "unstake"}) {
                const QString key = QString::fromLatin1(button);
                // Both operands are booleans, enabled and has a reason, and they must differ: an
                // enabled button without a reason or a disabled one with a reason. This is checked
                // on every card in every case, beyond the one market whose exact texts follow.
                EXPECT_NE(m.value(key + "Enabled").toBool(), !m.value(key + "Reason").toString().isEmpty())
                    << c.name << ": market " << m.value("tokenId").toString().toStdString() << " " << button;
            }
            if (m.value("tokenId").toString() != QString::number(c.tokenId)) continue;
            EXPECT_EQ(m.value("stakeYesReason").toString(), c.yes) << c.name;
            EXPECT_EQ(m.value("stakeNoReason").toString(), c.no) << c.name;
            EXPECT_EQ(m.value("unstakeReason").toString(), c.unstake) << c.name;
        }
    }

    // Without an account there is no position to unstake.
    ReadsScript script;
    script.configuration = openMarkets();
    script.markets = pageOf<Phase6bMarket>({market(1)}, 0, 1);
    Loaded none(script, /*account=*/false);
    EXPECT_EQ(tabs::marketsTab(none.state()).value("markets").toList()[0].toMap().value("unstakeReason"),
              "No account is selected.");
}

TEST(WorkspaceTabsTest, ClaimsListClaimedPositionsAndClaimableOnesOfThisMarketsPage) {
    ReadsScript script;
    script.configuration = openMarkets();
    // Market 30 (claimed) is on another page; 31 is claimable; 32 lost; 33 is open.
    script.markets = pageOf<Phase6bMarket>({market(31, "Finalized", "Incorrect"), market(32, "Finalized", "Correct"),
                                            market(33)},
                                           25, 40);
    script.positions = pageOf<Phase6bPosition>(
        {position(30, "Yes", true), position(31, "No"), position(32, "No"), position(33, "Yes")}, 25, 40);
    Loaded w(script);
    // The side that wins depends on the outcome: "Incorrect" pays NO, so market 31 is listed,
    // while NO on market 32 lost to "Correct". Market 33 has no settlement yet. That leaves 30 and
    // 31, in the order of the positions page.
    const QVariantList claims = tabs::claimsTab(w.state()).value("claims").toList();
    ASSERT_EQ(claims.size(), 2);
    // Its market is not on the loaded markets page, so the title and the amounts must come from
    // the position alone.
    const QVariantMap claimed = claims[0].toMap();
    EXPECT_EQ(claimed.value("title"), "Market #30 \u2022 Yes");
    EXPECT_EQ(claimed.value("subtitle"), "Returned 10 NUVT; reward 0.25 NUVT; slashed 0 NUVT.");
    EXPECT_EQ(claimed.value("icon"), "done_all");
    EXPECT_EQ(claimed.value("chip").toMap().value("label"), "Claimed");
    const QVariantMap open = claims[1].toMap();
    EXPECT_FALSE(open.value("claimed").toBool());
    EXPECT_EQ(open.value("icon"), "redeem");
    EXPECT_EQ(open.value("subtitle"),
              "Settlement finalized. Chain dispatch remains authoritative about payout eligibility.");

    const QVariantList positions = tabs::positionsTab(w.state()).value("positions").toList();
    // The positions tab marks the same claimed position, and still shows the 10 NUVT stake.
    EXPECT_EQ(positions[0].toMap().value("subtitle"), "10 NUVT \u2022 Claimed\nCanonical chain storage");
}

TEST(WorkspaceTabsTest, WithoutAnAccountTheAccountTabsAreEmpty) {
    ReadsScript script;
    // One model, so the refresh has chain data to load without an account. Only the tabs that
    // depend on an account are expected to be empty.
    script.models = pageOf<Phase6bModel>({model(0, kDevAddress, "Approved")}, 0, 1);
    Loaded w(script, /*account=*/false);
    const QVariantMap positions = tabs::positionsTab(w.state());
    EXPECT_EQ(positions.value("notice").toMap().value("title"), "No records in this bounded page");
    EXPECT_EQ(positions.value("reconcileSubtitle"), "Canonical storage page reconciled.");
    EXPECT_EQ(positions.value("emptyState").toMap().value("title"), "No chain-derived positions");
    EXPECT_TRUE(positions.value("empty").toBool());
    const QVariantMap claims = tabs::claimsTab(w.state());
    EXPECT_TRUE(claims.value("empty").toBool());
    EXPECT_EQ(claims.value("emptyState").toMap().value("title"), "No chain-derived claims");

    const QVariantList rows = tabs::overviewTab(w.state(), std::nullopt, "Connected").value("runtimeRows").toList();
    EXPECT_EQ(row(rows, "Active account"), "None");
    EXPECT_EQ(row(rows, "Account label"), "None");
    EXPECT_EQ(row(rows, "Role assessment"), "No account selected");
    EXPECT_EQ(row(rows, "NUVT balance"), "Not known: no active account");
    // The script gives no storage version, and the row shows a question mark in its place. With
    // version 3 scripted, the overview test below expects "storage v3".
    EXPECT_EQ(row(rows, "AI pallet"), "AiPredictions #12, storage v?");
}

TEST(WorkspaceTabsTest, ABalanceTheRefreshDidNotReadIsNeverShownAsANumber) {
    const std::string failure = "Active-account state unavailable: RPC request state_getStorage timed out.";
    // The balance row depends on whose balance was read and whether there is one. In the failed
    // case two warnings are present and the second must be shown, so the row picks the one about
    // the account, not the first. In the third case 3 NUVT were read, but for another account, so
    // the number is withheld.
    const struct {
        const char* name;
        std::optional<std::string> readFor;
        bool balanceRead;
        std::vector<std::string> warnings;
        QString shown;
    } cases[] = {
        {"read", kDevAddress, true, {}, "3 NUVT"},
        {"its read failed", kDevAddress, false, {"AI Predictions pallet storage version was unavailable.", failure},
         QString::fromStdString("Not known: " + failure)},
        {"another account's", kUser2Address, true, {},
         "Not known: the last refresh read another account; refresh the workspace"},
        {"not read", kDevAddress, false, {}, "Not known: the last refresh read no balance"},
    };
    for (const auto& c : cases) {
        ReadsScript script;
        script.diagnostics.activeAccount = c.readFor;
        // An absent balance differs from a balance of zero, so the field is cleared here instead
        // of being set to 0.
        if (c.balanceRead) script.diagnostics.freeBalanceBaseUnits = kUnit * 3;
        else script.diagnostics.freeBalanceBaseUnits.reset();
        script.diagnostics.warnings = c.warnings;
        Loaded w(script);
        // The account passed in is the one active now, the dev account. The row compares it with
        // the account the diagnostics were read for.
        const QVariantList rows = tabs::overviewTab(w.state(), w.accounts.activeAccount(), "Connected").value("runtimeRows").toList();
        EXPECT_EQ(row(rows, "NUVT balance"), c.shown) << c.name;
    }
}

TEST(WorkspaceTabsTest, RoleAssessmentCountsOwnedAndDelegatedModelsOfThePage) {
    std::optional<Phase6bPage<Phase6bModel>> page =
        pageOf<Phase6bModel>({model(0, kDevAddress, "Approved"), model(1, kUser2Address, "Approved"),
                              model(2, kDevAddress, "Pending")},
                             0, 3);
    // Owned by another account but with the dev account as submitter, so it counts as delegated.
    // The owned ones are 0 and 2; the "Pending" status of 2 makes no difference.
    page->items[1].authorizedSubmitter = kDevAddress;
    EXPECT_EQ(tabs::roleAssessment(kDevAddress, page),
              "2 owned model(s), 1 delegated model(s). Privileged origin eligibility remains informational until "
              "dispatch.");
    EXPECT_EQ(tabs::roleAssessment(std::nullopt, page), "No account selected");
    // Without a models page both counts are 0 and the text keeps its form. The 20 characters reach
    // just past the second count.
    EXPECT_EQ(tabs::roleAssessment(kUser2Address, std::nullopt).left(20), "0 owned model(s), 0 ");
}

TEST(WorkspaceTabsTest, TheOverviewShowsTheRuntimeTheAccountAndTheConfiguration) {
    ReadsScript script;
    script.diagnostics.aiStorageVersion = 3;
    script.diagnostics.activeAccount = kDevAddress;
    script.diagnostics.freeBalanceBaseUnits = kUnit * 1000 + kUnit / 2;
    Phase6bChainConfiguration c = openMarkets();
    c.marketFeesEnabled = true;
    c.marketFeeBps = 250;
    script.configuration = c;
    Loaded w(script);
    // The records are journalled after Loaded's first refresh, so a second refresh, with its own
    // copy of the script, has to take them in.
    w.journal(nuv::test::recordIn(S::inBlock, nuv::test::at(1), "1"));
    w.journal(nuv::test::recordIn(S::submitting, nuv::test::at(2), "2"));
    w.scripts.push_back(script);
    runTask(w.state().refresh());
    const QVariantMap overview = tabs::overviewTab(w.state(), w.accounts.activeAccount(), "Connected");
    const QVariantList rows = overview.value("runtimeRows").toList();
    EXPECT_EQ(column(rows, "label"),
              (QStringList{"Endpoint", "Connection", "Chain", "Genesis", "Runtime", "AI pallet", "Latest finalized",
                           "Active account", "Account label", "NUVT balance", "Role assessment",
                           "Pending / unresolved"}));
    EXPECT_EQ(row(rows, "Runtime"), "nuv v9 (tx 1)");
    EXPECT_EQ(row(rows, "AI pallet"), "AiPredictions #12, storage v3");
    EXPECT_EQ(row(rows, "Account label"), "Main");
    EXPECT_EQ(row(rows, "NUVT balance"), "1000.5 NUVT");
    // Both records are pending. One is unresolved: the second was caught while submitting, and the
    // refresh turned it into unknownNeedsVerification. The included one counts as pending only.
    EXPECT_EQ(row(rows, "Pending / unresolved"), "2 / 1");
    const QVariantList configuration = overview.value("configurationRows").toList();
    EXPECT_EQ(row(configuration, "Minimum stake"), "1 NUVT");
    EXPECT_EQ(row(configuration, "Market fee"), "250 bps");
    EXPECT_EQ(row(configuration, "Side markets"), "Yes");
    // The newer of the two records by time, shown with the state it has after the refresh and not
    // the submitting state it was journalled with.
    const QVariantMap latest = overview.value("latestRecord").toMap();
    EXPECT_EQ(latest.value("subtitle"), "AiPredictions.claim_prediction_market_payout \u2014 unknownNeedsVerification");
}

TEST(WorkspaceTabsTest, DiagnosticsCountTheJournalAndOfferVerifyTiles) {
    WorkspaceRig rig;
    // Four states at rising times, so that the counts, the choice of tiles and their order can be
    // told apart.
    const auto unresolved = nuv::test::recordIn(S::unknownNeedsVerification, nuv::test::at(1), "1");
    const auto included = nuv::test::recordIn(S::inBlock, nuv::test::at(2), "2");
    const auto succeeded = nuv::test::recordIn(S::succeeded, nuv::test::at(3), "3");
    const auto failed = nuv::test::recordIn(S::failed, nuv::test::at(4), "4");
    for (const auto& r : {unresolved, included, succeeded, failed}) rig.journal(r);
    auto& state = rig.state();
    runTask(state.refresh());
    auto evidence = [](const std::string& id) {
        return nuv::workspace::Phase6bPendingCallEvidence({.arguments = {{"token_id", BigInt(3)}},
                                                           .callName = "claim_prediction_market_payout",
                                                           .callPath = "AiPredictions.claim_prediction_market_payout",
                                                           .recordId = id});
    };
    // The evidence is stored under the id of the succeeded record, which links the two. Without
    // it, that record would be finished and have no tile.
    state.mutableSession().pendingCallEvidence.put(succeeded.id(), evidence(succeeded.id()));
    state.sessionChanged();

    const QVariantMap tab = tabs::diagnosticsTab(state);
    const QJsonObject json = QJsonDocument::fromJson(tab.value("json").toString().toUtf8()).object();
    // The unresolved and the included record. Pending evidence does not bring the succeeded one
    // back into this count, although it does give it a tile.
    EXPECT_EQ(json.value("pendingTransactionCount").toInt(), 2);
    EXPECT_EQ(json.value("unresolvedTransactionCount").toInt(), 1);
    EXPECT_TRUE(tab.value("json").toString().contains(QStringLiteral("\n  \"rpcEndpoint\"")));  // two-space indent

    const QVariantList tiles = tab.value("tiles").toList();
    const QStringList ids = column(tiles, "recordId");
    // Newest first; the failed record has no tile, the succeeded one only for its pending evidence.
    EXPECT_EQ(ids, (QStringList{QString::fromStdString(succeeded.id()), QString::fromStdString(included.id()),
                                QString::fromStdString(unresolved.id())}));
    EXPECT_EQ(tiles[1].toMap().value("subtitle"),
              "inBlock - " + QString::fromStdString(nuv::test::kTxHash) +
                  "\nNo retry is permitted until this check is conclusive.");
    EXPECT_EQ(column(tiles, "verifyEnabled"), (QStringList{"true", "true", "true"}));

    state.setSessionBlockReason("blocked");
    // The block disables the first tile, the succeeded record's, which exists for its evidence.
    // Tiles that only check the journal stay enabled.
    EXPECT_EQ(column(tabs::diagnosticsTab(state).value("tiles").toList(), "verifyEnabled"),
              (QStringList{"false", "true", "true"}));
    // The block is lifted before the action starts, so that the three disabled tiles below can be
    // due to the running action alone.
    state.setSessionBlockReason(std::nullopt);
    state.setActionInProgress(true);
    EXPECT_EQ(column(tabs::diagnosticsTab(state).value("tiles").toList(), "verifyEnabled"),
              (QStringList{"false", "false", "false"}));

    // A press reaches the verify action only on a tile that is there and enabled.
    std::vector<std::string> verified;
    // The coroutine never suspends, so it has finished when the press returns, and its record can
    // be compared right afterwards.
    state.setVerifyAction([&](nuv::workspace::Phase6bWorkspaceScreenState&, TransactionLifecycleRecord record)
                              -> QCoro::Task<> {
        verified.push_back(record.id());
        co_return;
    });
    EXPECT_FALSE(state.verifyJournalRecord(included.id()));  // an action runs
    state.setActionInProgress(false);
    state.setSessionBlockReason("blocked");
    EXPECT_FALSE(state.verifyJournalRecord(succeeded.id()));  // its evidence is blocked
    EXPECT_FALSE(state.verifyJournalRecord(failed.id()));     // no tile
    EXPECT_TRUE(state.verifyJournalRecord(included.id()));
    // Four presses and one id: those that returned false did not reach the action.
    EXPECT_EQ(verified, std::vector<std::string>{included.id()});
}

TEST(WorkspaceTabsTest, ARecordWithoutHashSaysSo) {
    WorkspaceRig rig;
    auto record = TransactionLifecycleRecord::preparing(nuv::test::intentFor("5"), nuv::test::at(1), true);
    // Each transition returns a new record, so the result has to be assigned. The record goes
    // through every state up to submitting in turn and gets no transaction hash on the way.
    record = record.transitionTo(S::awaitingAuthentication).transitionTo(S::signing).transitionTo(S::submitting);
    rig.journal(record);  // caught while submitting, before any hash: the refresh marks it for verification
    runTask(rig.state().refresh());
    const QVariantList tiles = tabs::diagnosticsTab(rig.state()).value("tiles").toList();
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_TRUE(tiles[0].toMap().value("subtitle").toString().startsWith("unknownNeedsVerification - hash unavailable\n"));
}

TEST(WorkspaceTabsTest, DiscoveredCallsAndStorageBecomeRows) {
    ReadsScript script;
    const RuntimeTypeSignature u64(8, std::nullopt, "u64");
    // The calls are given with 32 before 31, so the expected rows show that they are sorted by
    // call index.
    script.diagnostics.aiPallet = RuntimePalletFingerprint(
        "AiPredictions", 12, "AiPredictions",
        {RuntimeCallSignature("unstake_from_prediction_outcome_side", 32, {}),
         RuntimeCallSignature("stake_on_prediction_outcome_side", 31, {})},
        {RuntimeStorageSignature("Models", RuntimeStorageModifier::optional, RuntimeStorageShape::plain, u64),
         RuntimeStorageSignature("Predictions", RuntimeStorageModifier::optional, RuntimeStorageShape::plain, u64)});
    Loaded w(script);
    const QVariantMap tab = tabs::diagnosticsTab(w.state());
    const QVariantList calls = tab.value("callRows").toList();
    EXPECT_EQ(column(calls, "label"), (QStringList{"31", "32"}));
    EXPECT_EQ(column(calls, "value"),
              (QStringList{"stake_on_prediction_outcome_side", "unstake_from_prediction_outcome_side"}));
    const QVariantList storage = tab.value("storageRows").toList();
    // Storage entries have no index of their own, so their labels are positions counted from 1,
    // while the labels of the calls are the call indices.
    EXPECT_EQ(column(storage, "label"), (QStringList{"1", "2"}));
    EXPECT_EQ(column(storage, "value"), (QStringList{"Models", "Predictions"}));
    // The window holds record offsets and counts from 0, unlike the page notices, where the same
    // first page reads 1 to 25.
    EXPECT_EQ(row(tab.value("reconciliationRows").toList(), "Window"), "0\u201324");
}

TEST(WorkspaceTabsTest, TheCompatibilityViewNamesLegacyAndUnavailableRuntimes) {
    auto legacy = diagnosticsOf(Phase6bCapabilityLevel::phase6aParticipant);
    legacy.compatibility.warnings = {Phase6bRuntimeCompatibility::legacyWarning()};
    const QVariantMap view = tabs::compatibilityView(legacy);
    EXPECT_EQ(view.value("title"), "Legacy Phase 6A participant runtime");
    EXPECT_EQ(row(view.value("rows").toList(), "Runtime"), "nuv/8");
    EXPECT_EQ(row(view.value("rows").toList(), "Compatibility"), "Phase 6A participant mode");
    EXPECT_TRUE(view.value("legacyNote").toString().startsWith("The spec-9 repository is not used"));

    auto unavailable = diagnosticsOf(Phase6bCapabilityLevel::unavailable);
    // Two issues, the second without an observed value. On the card each takes a line of its own,
    // and the missing value is written as "(not present)" so that the sentence stays complete.
    unavailable.compatibility.issues = {
        {RuntimeCompatibilityIssueKind::runtimeIdentity, "spec_name", "Spec name differs.", "nuv", "other"},
        {RuntimeCompatibilityIssueKind::metadataIdentity, "metadata", "Metadata differs.", "a", std::nullopt}};
    EXPECT_EQ(tabs::compatibilityView(unavailable).value("title"), "Phase 6B signing unavailable");
    EXPECT_TRUE(tabs::compatibilityView(unavailable).value("legacyNote").toString().isEmpty());
    EXPECT_EQ(tabs::compatibilityCard(unavailable).value("subtitle"),
              "Signing disabled: Spec name differs. Expected: nuv. Observed: other.\nMetadata differs. Expected: a. "
              "Observed: (not present).");
    EXPECT_EQ(tabs::compatibilityCard(diagnosticsOf(Phase6bCapabilityLevel::phase6bParticipant)).value("subtitle"),
              "Pinned metadata fingerprint verified. Signing gate is active.");
}

TEST(WorkspaceTabsTest, ModelDetailShowsNoneNeverAndAnEmptyIndex) {
    Phase6bModel m = model(4, kDevAddress, "Approved", "ipfs://four");
    // Built before the model is changed below and not affected by it, so the last check still
    // reads the JSON of the unchanged model.
    const QVariantMap bare = tabs::modelDetail(m);
    EXPECT_EQ(bare.value("title"), "Model #4");
    const QVariantList rows = bare.value("rows").toList();
    EXPECT_EQ(row(rows, "Authorized submitter"), "None");
    EXPECT_EQ(row(rows, "Updated block"), "Never");
    // The row is there with an empty value; had it been left out, row() would have returned its
    // fallback text and the check would fail.
    EXPECT_EQ(row(rows, "Prediction index"), "");
    EXPECT_EQ(row(rows, "Provenance"), "canonicalStorage");
    m.predictionIds = {BigInt(3), BigInt(12)};
    m.updatedAt = 77;
    EXPECT_EQ(row(tabs::modelDetail(m).value("rows").toList(), "Prediction index"), "3, 12");
    EXPECT_EQ(row(tabs::modelDetail(m).value("rows").toList(), "Updated block"), "77");
    EXPECT_TRUE(bare.value("json").toString().startsWith("{\n  \"id\""));
}

TEST(WorkspaceTabsTest, InfoRowsKeepTheFirstPlaceAndTheLastValue) {
    tabs::InfoRows rows;
    // Setting "b" again replaces its value and leaves it in first place, so the list reads b = 3,
    // a = 2, without a second "b" row.
    rows.set("b", "1").set("a", "2").set("b", "3");
    const QVariantList list = rows.toList();
    EXPECT_EQ(column(list, "label"), (QStringList{"b", "a"}));
    EXPECT_EQ(column(list, "value"), (QStringList{"3", "2"}));
}

}  // namespace

}  // namespace workspace_tabs_test
