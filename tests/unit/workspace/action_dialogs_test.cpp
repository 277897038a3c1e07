// The amount and review dialogs without a window: what they show, what the
// amount field accepts, and when "Authenticate and submit once" is enabled.

#include "workspace/action_dialogs.h"

#include "nuv/nuv.h"
#include "support/fake_rpc_client.h"

#include <gtest/gtest.h>

namespace action_dialogs_test {

namespace {

using namespace nuv;
using namespace nuv::workspace;
using predictions::Phase6bCallFactory;
using Side = Phase6bCallFactory::Side;
using Outcome = Phase6bCallFactory::Outcome;

// One NUVT in base units, 10^18, matching the 18 decimals the amount field accepts.
const BigInt kUnit("1000000000000000000");

// A dialog with a shown balance of 0 and no known free balance, so only the given minimum and
// maximum can bound the amount. The shown balance is no limit: 2.5 NUVT is accepted against it
// further down.
Phase6bStakeAmountDialogState stakeDialog(BigInt minimum, std::optional<BigInt> maximum = std::nullopt) {
    return Phase6bStakeAmountDialogState({std::move(minimum), BigInt(0), "Stake NUVT", std::move(maximum)});
}

TEST(StakeAmountDialog, OpensAtTheDefaultAndShowsItsLines) {
    // The minimum of 0.5 NUVT lies above the default text of 0.01, so the dialog opens on an
    // amount it will refuse. The refusal comes on submit, not on opening.
    Phase6bStakeAmountDialogState d({kUnit / 2, BigInt(0), "Stake NUVT", std::nullopt});
    EXPECT_EQ(d.text(), "0.01");
    EXPECT_EQ(d.error(), std::nullopt);
    EXPECT_EQ(d.title(), "Stake NUVT");
    EXPECT_EQ(d.balanceLine(), "Balance: 0 NUVT");
    // Empty braces leave the balance unread, which must look different from the zero balance shown
    // above.
    Phase6bStakeAmountDialog unknown{kUnit / 2, {}, "Stake NUVT", std::nullopt};
    EXPECT_EQ(Phase6bStakeAmountDialogState(unknown).balanceLine(), "Balance: not known")
        << "a balance that was not read is no number";
    unknown.balance = nuv::wallet::KnownAmount::unknown("no active account");
    EXPECT_EQ(Phase6bStakeAmountDialogState(unknown).balanceLine(), "Balance: not known (no active account)");
    EXPECT_EQ(d.minimumLine(), "Minimum: 0.5 NUVT");
    EXPECT_EQ(Phase6bStakeAmountDialogState::quickAmountLabel(0), "0.01 NUVT");
    EXPECT_EQ(Phase6bStakeAmountDialogState::quickAmountLabel(2), "1 NUVT");

    // "Review" at once, under a minimum above the default.
    EXPECT_EQ(d.submit(), std::nullopt);
    EXPECT_EQ(d.error(), "Amount: Minimum stake is 0.5 NUVT.");
    EXPECT_EQ(d.text(), "0.01") << "the typed text stays";

    // Puts in a text that is no chip's amount, so the next check can tell replacing from
    // appending.
    d.setText("12");
    d.chooseQuickAmount(1);
    EXPECT_EQ(d.text(), "0.1") << "a chip replaces the text";
    d.chooseQuickAmount(2);
    // Chip 2 stands for 1 NUVT, which clears the 0.5 minimum, so submit returns exactly 10^18 base
    // units.
    EXPECT_EQ(d.submit(), kUnit);
}

// Each refused text has to stay in the field unchanged and yield its own message. Exponents,
// signs, a comma, and a point without a digit before it all count as format errors, while a
// well-formed zero is told apart from them.
TEST(StakeAmountDialog, StrictParseNeverRounds) {
    const std::string format = "Amount: Enter a positive NUVT amount using digits and an optional decimal.";
    const std::string zero = "Amount: Amount must be greater than zero.";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"0.0000000000000000001", "Amount: NUVT supports at most 18 decimal places; the value was not rounded."},
        {"0", zero},
        {"0.0", zero},
        {"1e3", format},
        {"-1", format},
        {",5", format},
        {".5", format},
        {"", format},
        {"   ", format},
        // Beyond the chain's 128-bit balances, or a pasted wall of digits.
        {"340282366920938463463.374607431768211456",
         "Amount: The amount exceeds the largest balance the chain can hold, "
         "340282366920938463463.374607431768211455 NUVT."},
        {std::string(400000, '9'),
         "Amount: The amount exceeds the largest balance the chain can hold, "
         "340282366920938463463.374607431768211455 NUVT."},
    };
    for (const auto& c : cases) {
        // A new dialog per case, so the error read below cannot be left over from the previous
        // text. The minimum of one base unit keeps the minimum check out of the way.
        auto d = stakeDialog(BigInt(1));
        d.setText(c.text);
        // Only the first 40 characters go into the failure message, because one case is 400000
        // digits long.
        EXPECT_EQ(d.submit(), std::nullopt) << c.text.substr(0, 40);
        EXPECT_EQ(d.error(), c.error) << c.text.substr(0, 40);
        EXPECT_EQ(d.text(), c.text);
    }
    auto d = stakeDialog(BigInt(1));
    // Surrounding spaces are dropped, and the last of the 18 decimals must survive: the result is
    // 2.5 * 10^18 + 1. A double could not hold that many digits and would lose the final 1.
    d.setText(" 2.500000000000000001 ");
    EXPECT_EQ(d.submit(), kUnit * 5 / 2 + 1);
    EXPECT_EQ(d.error(), std::nullopt) << "an accepted amount clears the last rejection";
}

TEST(StakeAmountDialog, UnstakeIsBoundedByThePosition) {
    // A position of 5 NUVT: minimum one base unit, maximum the position.
    auto d = stakeDialog(BigInt(1), kUnit * 5);
    // Both bounds are inclusive. The full 5 NUVT passes, one base unit more is refused, and a
    // single base unit, the minimum, passes again.
    d.setText("5");
    EXPECT_EQ(d.submit(), kUnit * 5);
    d.setText("5.000000000000000001");
    EXPECT_EQ(d.submit(), std::nullopt);
    EXPECT_EQ(d.error(), "Amount: Exceeds the position amount.");
    d.setText("0.000000000000000001");
    EXPECT_EQ(d.submit(), BigInt(1));
}

// Where the free balance is known, a stake it cannot cover is refused in the
// dialog, before any authentication; the fresh preflight checks the fee later.
TEST(StakeAmountDialog, AStakeTheKnownFreeBalanceCannotCoverIsRefusedAtOnce) {
    // The last field pairs the free balance with the reserve that must stay in the account, here
    // 10^18 / 10000 base units or 0.0001 NUVT. The largest stake is therefore 1000039 - 0.0001 =
    // 1000038.9999 NUVT.
    Phase6bStakeAmountDialog opened{kUnit, kUnit * 1000039, "Stake NUVT", std::nullopt,
                                    Phase6bKnownFreeBalance{kUnit * 1000039, kUnit / 10000}};
    Phase6bStakeAmountDialogState d(opened);
    d.setText("2000000");
    EXPECT_EQ(d.submit(), std::nullopt);
    EXPECT_EQ(d.error(), "Balance: The free balance of 1000039 NUVT cannot cover a stake of 2000000 NUVT and the "
                         "0.0001 NUVT the account must keep.");
    d.setText("1000038.9999");
    EXPECT_EQ(d.submit(), kUnit * 1000039 - kUnit / 10000) << "exactly what the reserve leaves";
    // One base unit above that limit, which shows that the comparison is exact and not made on
    // rounded amounts.
    d.setText("1000038.999900000000000001");
    EXPECT_EQ(d.submit(), std::nullopt);

    // The displayed balance stays at 1000039 NUVT, yet 2000000 is now accepted: the limit comes
    // from freeBalance alone, and the balance line is only text.
    opened.freeBalance.reset();  // unknown: only the preflight can tell
    Phase6bStakeAmountDialogState unknown(opened);
    unknown.setText("2000000");
    EXPECT_EQ(unknown.submit(), kUnit * 2000000);
}

class ReviewDialog : public ::testing::Test {
protected:
    // Opens the dialog with a fixed signer and label and without any loaded market, prediction or
    // position. Tests that need those build the state themselves.
    Phase6bLiveCallConfirmationDialogState review(const predictions::Phase6bCallIntent& intent,
                                                  std::optional<BigInt> fee) {
        return Phase6bLiveCallConfirmationDialogState({intent, kAddress, "Main", std::move(fee)});
    }

    static inline const std::string kAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
    // The order of these members is required: the api is built over the client and the factory
    // over the api, so each must exist before the next.
    test::FakeRpcClient rpc;
    const Nuv api{rpc};
    const Phase6bCallFactory factory{api};
};

using Row = std::pair<std::string, std::string>;

// Returns the value of the first row with this label, or nullopt when there is none, so a missing
// row fails a comparison instead of throwing. The value is copied out, which lets callers pass
// rows() directly.
std::optional<std::string> rowOf(const std::vector<Row>& rows, const std::string& label) {
    for (const auto& [l, value] : rows) {
        if (l == label) return value;
    }
    return std::nullopt;
}

// Sets just the two ids that link the records: tokenId ties a market to the call, and predictionId
// ties a prediction to the market. Everything else keeps its default.
predictions::Phase6bMarket market(int tokenId, int predictionId) {
    predictions::Phase6bMarket m;
    m.tokenId = tokenId;
    m.predictionId = predictionId;
    return m;
}

// The metadata reference may be empty; the review then names the prediction by its id alone.
predictions::Phase6bPrediction prediction(int id, std::string metadata) {
    predictions::Phase6bPrediction p;
    p.id = id;
    p.metadataReference = std::move(metadata);
    return p;
}

// The side is given in the chain's spelling, such as "Yes", while the review shows it in capitals.
predictions::Phase6bPosition position(int tokenId, std::string account, std::string side, BigInt amount) {
    predictions::Phase6bPosition p;
    p.tokenId = tokenId;
    p.account = std::move(account);
    p.side = std::move(side);
    p.amount = std::move(amount);
    return p;
}

TEST_F(ReviewDialog, RowsInOrderWithAndWithoutAFee) {
    // The amount as the chain takes it is 2 NUVT.
    const auto stake = factory.stake(7, Side::yes, kUnit * 2);
    // A fee of 1250000000000000 base units is 0.00125 NUVT.
    const auto priced = review(stake, BigInt("1250000000000000"));
    // Compares the whole list, so order counts and an extra row fails too. The amount appears
    // twice on purpose: as 2 NUVT for the reader, and in base units among the arguments, as the
    // call carries it.
    EXPECT_EQ(priced.rows(),
              (std::vector<Row>{{"Call path", "AiPredictions.stake_on_prediction_outcome_side"},
                                {"Signer label", "Main"},
                                {"Full signer address", kAddress},
                                {"Market", "#7"},
                                {"Side", "YES"},
                                {"Amount", "2 NUVT"},
                                {"Exact fee estimate", "0.00125 NUVT"},
                                {"Expected authorization", "Any funded signed account while the market is open."},
                                {"Arguments", "{\n  \"token_id\": \"7\",\n  \"side\": \"Yes\",\n  \"amount\": "
                                              "\"2000000000000000000\"\n}"}}));

    auto unpriced = review(stake, std::nullopt);
    EXPECT_EQ(rowOf(unpriced.rows(), "Exact fee estimate"), "Unavailable \u2014 cancel if exact fee is required");
    // Ticked first, so that an unticked box cannot be what keeps the dialog from being valid.
    unpriced.setReviewed(true);
    EXPECT_FALSE(unpriced.valid()) << "no fee never enables the confirm button";
}

// The market a call acts on, in the words of the cards: its id, and its
// prediction as far as the loaded pages hold them; a claim says whose payout.
TEST_F(ReviewDialog, TheReviewNamesTheMarketItsPredictionTheSideAndWhosePayout) {
    const std::string other = "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW";
    const auto unstake = factory.unstake(7, Side::no, kUnit / 4);
    const auto claim = factory.claim(7);
    // Left without its ending, because the cases finish it differently: a matching position adds
    // the side and the amount, otherwise a full stop follows.
    const std::string ownClaim = "The payout of Main (" + kAddress + ") on market #7";
    const struct {
        const char* name;
        // A reference, not a copy, so the calls created above have to outlive this table.
        const predictions::Phase6bCallIntent& intent;
        // Holds the market, the prediction and the position in that order, each optional; empty
        // braces mean that nothing is loaded. A record is used only if it belongs to the call.
        // With market 8 loaded for a call on market 7, the row stays "#7" even though prediction 3
        // is there. A position must match both the market and the signer's address.
        Phase6bReviewedMarket subject;
        std::string label;
        std::string value;
    } cases[] = {
        {"market, prediction and its reference", unstake,
         {market(7, 3), prediction(3, "ipfs://bafy-rain-in-lisbon"), std::nullopt}, "Market",
         "#7 (prediction #3: ipfs://bafy-rain-in-lisbon)"},
        {"prediction not on its page", unstake, {market(7, 3), prediction(4, "ipfs://other"), std::nullopt}, "Market",
         "#7 (prediction #3)"},
        {"prediction without a reference", unstake, {market(7, 3), prediction(3, ""), std::nullopt}, "Market",
         "#7 (prediction #3)"},
        {"another market's view", unstake, {market(8, 3), prediction(3, "ipfs://x"), std::nullopt}, "Market", "#7"},
        {"the side", unstake, {}, "Side", "NO"},
        {"the amount", unstake, {}, "Amount", "0.25 NUVT"},
        {"a claim with the signer's stake", claim, {market(7, 3), std::nullopt, position(7, kAddress, "Yes", kUnit * 31)},
         "Claim", ownClaim + ", for its YES stake of 31 NUVT."},
        {"a claim without a loaded position", claim, {}, "Claim", ownClaim + "."},
        {"another account's position", claim, {std::nullopt, std::nullopt, position(7, other, "Yes", kUnit)}, "Claim",
         ownClaim + "."},
        {"a position of another market", claim, {std::nullopt, std::nullopt, position(8, kAddress, "No", kUnit)},
         "Claim", ownClaim + "."},
    };
    for (const auto& c : cases) {
        // Built directly because review() has no parameter for the loaded records.
        const Phase6bLiveCallConfirmationDialogState d({c.intent, kAddress, "Main", kUnit / 1000, c.subject});
        EXPECT_EQ(rowOf(d.rows(), c.label), c.value) << c.name;
    }

    // A claim has no side or amount of its own, so no rows of them; it gets
    // its Claim row, and the rows every review shows all stay.
    const Phase6bLiveCallConfirmationDialogState d({claim, kAddress, "Main", kUnit / 1000});
    std::vector<std::string> labels;
    for (const auto& row : d.rows()) labels.push_back(row.first);
    EXPECT_EQ(labels, (std::vector<std::string>{"Call path", "Signer label", "Full signer address", "Market", "Claim",
                                                "Exact fee estimate", "Expected authorization", "Arguments"}));
}

TEST_F(ReviewDialog, TheTickBoxWithoutAPhrase) {
    // A claim carries no confirmation phrase, so with a known fee the tick box alone decides, and
    // taking the tick away makes the dialog invalid again.
    auto d = review(factory.claim(2), BigInt(1));
    EXPECT_FALSE(d.needsPhrase());
    EXPECT_EQ(d.phrasePrompt(), "");
    EXPECT_FALSE(d.valid()) << "it opens unticked";
    d.setReviewed(true);
    EXPECT_TRUE(d.valid());
    d.setReviewed(false);
    EXPECT_FALSE(d.valid());
    d.setPhraseText("anything");
    EXPECT_FALSE(d.valid()) << "typed text counts only with a phrase";
}

TEST_F(ReviewDialog, TheTypedPhraseIsTrimmedButCaseSensitive) {
    const auto propose = factory.proposeOutcome(3, Outcome::correct, Bytes{'i', 'p', 'f', 's'});
    // Taken from the call itself, so the test follows the factory's wording. The dereference
    // relies on this call having a phrase.
    const std::string phrase = *propose.confirmation();
    auto d = review(propose, BigInt(1));
    EXPECT_TRUE(d.needsPhrase());
    EXPECT_EQ(d.phrasePrompt(), "Type exactly: " + phrase);
    EXPECT_FALSE(d.valid()) << "it opens empty";
    // The box stays ticked through the loop below, so each change of valid() there comes from the
    // typed text.
    d.setReviewed(true);
    EXPECT_FALSE(d.valid()) << "the box does not stand in for the phrase";

    std::string lower = phrase;
    // Changes nothing but the first letter. The case is only meaningful while the phrase does not
    // already start with a lower-case "i".
    lower[0] = 'i';
    const struct {
        std::string typed;
        bool valid;
    } cases[] = {
        {phrase, true},
        {phrase + " ", true},
        {"\t" + phrase + "\n", true},
        {lower, false},
        {phrase.substr(0, phrase.size() - 1), false},
        {phrase + " x", false},
        {"", false},
    };
    // One dialog takes all the texts in turn, so a refused text after an accepted one also shows
    // that validity follows the latest input.
    for (const auto& c : cases) {
        d.setPhraseText(c.typed);
        EXPECT_EQ(d.valid(), c.valid) << '"' << c.typed << '"';
    }
}

TEST(SettlementDialog, OutcomeAndEvidence) {
    // The flag picks the kind of settlement: false for a proposal, true for the administrative
    // final outcome. Here it is seen in the title.
    Phase6bSettlementDialogState propose(false);
    EXPECT_EQ(propose.title(), "Propose settlement outcome");
    EXPECT_EQ(Phase6bSettlementDialogState(true).title(), "Administrative final outcome");
    EXPECT_EQ(Phase6bSettlementDialogState::outcomeNames(),
              (std::vector<std::string>{"Correct", "Incorrect", "Inconclusive", "Cancelled", "Fraudulent"}));
    EXPECT_EQ(propose.outcome(), Outcome::inconclusive);
    // Fraudulent is chosen before the cleared choice because it differs from the starting outcome.
    // Ignoring the empty choice can then be told apart from falling back to inconclusive.
    propose.chooseOutcome(Outcome::fraudulent);
    propose.chooseOutcome(std::nullopt);
    EXPECT_EQ(propose.outcome(), Outcome::fraudulent) << "a cleared choice is ignored";

    // Refusals keep the dialog open with the message alone.
    const struct {
        std::string evidence;
        std::string error;
    } refused[] = {
        {"   ", "This field is required."},
        {std::string(257, 'a'), "Maximum encoded length is 256 bytes; received 257."},
        {"bottom drive obey lake curtain smoke basket hold race lonely fit walk",
         "This resembles a recovery phrase and cannot be published on chain."},
    };
    // Covers blank text, which counts as missing, a text one byte over the limit of 256, and
    // twelve plain words that look like a wallet's recovery phrase. The last is refused because
    // anything put on chain is public and stays there.
    for (const auto& c : refused) {
        propose.setEvidenceText(c.evidence);
        EXPECT_EQ(propose.submit(), std::nullopt);
        EXPECT_EQ(propose.error(), c.error) << c.evidence;
    }
    // Follows three refusals in the same dialog, so the final check also shows that an accepted
    // text clears the old message. The spaces and the line break around the reference are trimmed
    // off.
    propose.setEvidenceText("  ipfs://bafy-report \n");
    const auto choice = propose.submit();
    // ASSERT stops the test here if the evidence was refused, since the lines below dereference
    // the choice.
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->evidence, "ipfs://bafy-report");
    // The outcome chosen before the refusals is still in force: a refused submit does not reset
    // it.
    EXPECT_EQ(choice->outcome, Outcome::fraudulent);
    EXPECT_EQ(propose.error(), std::nullopt);
}

}  // namespace

}  // namespace action_dialogs_test
