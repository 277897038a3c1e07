// Market views: their JSON, the byte-text rules, pages and the validator
// lookup, and the views built from the bindings' records.

#include "predictions/view_builders.h"
#include "predictions/views.h"
#include "platform/crypto/ss58.h"

#include <gtest/gtest.h>

namespace views_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;

// The builder tests pass this account as raw bytes and expect exactly this text back, so the
// address has to be in the form the encoder itself writes, network prefix included.
const std::string kAlice = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
// Built before main by a lambda that reads kAlice. Objects of one source file are initialised in
// the order they are written, so this must stay below kAlice; above it, the decoder would get a
// string that is not constructed yet.
const Bytes kAliceId = [] {
    const auto decoded = crypto::ss58Decode(kAlice);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}();

// The choice between text and hex is made for the whole value: one byte that does not fit turns
// everything into hex. So {0x1b, 0x41} becomes "0x1b41", although 0x41 alone would read as "A".
TEST(HumanBytes, TextOrHex) {
    struct Case {
        Bytes bytes;
        std::string text;
    };
    // An expected text with "0x" marks a value shown as hex; the others must come back byte for
    // byte. No bytes at all give an empty text, not "0x". The last three rows hold bytes above 127
    // that look like UTF-8 sequences but are not valid ones.
    const Case cases[] = {
        {{}, ""},
        {toBytes("ipfs://bafy-model"), "ipfs://bafy-model"},
        {{0x00, 0x41}, "0x0041"},
        {{0xff}, "0xff"},
        {toBytes("tab\there\nline\r"), "tab\there\nline\r"},
        {{0x1b, 0x41}, "0x1b41"},                          // escape is a control character
        {toBytes("del\x7f"), "del\x7f"},                   // 127 counts as printable
        {toBytes("caf\xc3\xa9"), "caf\xc3\xa9"},           // two-byte letter
        {{0xc0, 0x80}, "0xc080"},                          // overlong NUL
        {{0xed, 0xa0, 0x80}, "0xeda080"},                  // a surrogate
        {{0xe2, 0x82}, "0xe282"},                          // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(humanBytes(c.bytes), c.text);
    }
    // Unlike humanBytes, which gives an empty text for no bytes, hexBytes keeps its prefix. This
    // is what a model without a hash shows.
    EXPECT_EQ(hexBytes({}), "0x");
    // Digits come out in lower case and each byte takes two of them, so 0x01 is "01" and not "1".
    EXPECT_EQ(hexBytes(Bytes{0xAB, 0x01}), "0xab01");
}

// The dumped text is compared, not the parsed object, so that a changed field order, a number
// turned into a string or a null left out all fail here.
TEST(Views, ModelJsonKeepsEveryDigitAndTheFieldOrder) {
    // This is 2^64 - 1. A reader that keeps JSON numbers as doubles would round it to
    // 18446744073709551616, which is why the expected JSON holds it in quotes, unlike block
    // numbers such as registeredAt.
    const BigInt big("18446744073709551615");  // above 2^53
    // Provenance is not set here, yet the JSON ends with "canonicalStorage": the value comes from
    // the view's default. Designated initialisers must follow the order in which the members are
    // declared, so a reordered struct needs this list reordered too.
    const Phase6bModel model{.id = big,
                             .owner = kAlice,
                             .modelHash = "0x",
                             .metadataReference = "",
                             .registeredAt = 3,
                             .updatedAt = std::nullopt,
                             .active = true,
                             .governanceStatus = "Approved",
                             .authorizedSubmitter = kAlice,
                             .governanceUpdatedAt = 4,
                             .totalPredictions = big,
                             .activePredictions = 2,
                             .predictionIds = {BigInt(1), big}};
    EXPECT_EQ(model.toJson().dump(),
              R"({"id":"18446744073709551615","owner":")" + kAlice +
                  R"(","modelHash":"0x","metadataReference":"","registeredAt":3,"updatedAt":null,"active":true,)"
                  R"("governanceStatus":"Approved","authorizedSubmitter":")" + kAlice +
                  R"(","governanceUpdatedAt":4,"totalPredictions":"18446744073709551615","activePredictions":2,)"
                  R"("predictionIds":["1","18446744073709551615"],"provenance":"canonicalStorage"})");
}

TEST(Views, PredictionMarketAndPositionJson) {
    // Even small ids are expected as strings ("5", "2", "9") while confidence and the block
    // numbers stay plain numbers: the JSON type follows the field, not the size of the value.
    const Phase6bPrediction prediction{.id = 5, .modelId = 2, .submitter = kAlice, .domain = "Finance",
                                       .categoryCode = "fx", .predictionHash = "0x11",
                                       .metadataReference = "ipfs://p", .confidence = 200, .createdAt = 1,
                                       .expiresAt = 90, .status = "Validated", .outcome = "Successful",
                                       .validator = kAlice, .validatedAt = 7, .tokenId = BigInt(9)};
    EXPECT_EQ(prediction.toJson().dump(),
              R"({"id":"5","modelId":"2","submitter":")" + kAlice +
                  R"(","domain":"Finance","categoryCode":"fx","predictionHash":"0x11","metadataReference":"ipfs://p",)"
                  R"("confidence":200,"createdAt":1,"expiresAt":90,"status":"Validated","outcome":"Successful",)"
                  R"("validator":")" + kAlice + R"(","validatedAt":7,"tokenId":"9","provenance":"canonicalStorage"})");
    // A copy with its four optional fields emptied; the remaining fields are the ones already
    // compared above.
    Phase6bPrediction untokenized = prediction;
    untokenized.tokenId.reset();
    untokenized.outcome.reset();
    untokenized.validator.reset();
    untokenized.validatedAt.reset();
    // Const matters here: reading a missing key of a non-const Json inserts it as null, so the
    // checks below would pass even for a field that toJson() had left out.
    const Json json = untokenized.toJson();
    EXPECT_TRUE(json["tokenId"].is_null() && json["outcome"].is_null() && json["validator"].is_null() &&
                json["validatedAt"].is_null());

    // The yes total, 2 * 10^20, does not fit in 64 bits (at most about 1.8 * 10^19), so both the
    // JSON and the sum have to go through BigInt. The five payout sums hold different values, 1 to
    // 5, so that two swapped fields show up.
    const Phase6bMarket market{.tokenId = 3, .predictionId = 5, .owner = kAlice, .metadataReference = "m",
                               .createdAt = 2, .transferable = false, .frozen = true, .burned = false,
                               .locked = true, .yesTotal = BigInt("200000000000000000000"), .noTotal = 1,
                               .settlementStatus = "DisputeWindowOpen", .proposedOutcome = "Correct",
                               .finalOutcome = std::nullopt, .disputeUntil = 44,
                               .totalStakeAtFinalization = 0, .feesCollected = 1, .remaindersCollected = 2,
                               .totalPaid = 3, .totalRefunded = 4, .totalSlashed = 5};
    EXPECT_EQ(market.toJson().dump(),
              R"({"tokenId":"3","predictionId":"5","owner":")" + kAlice +
                  R"(","metadataReference":"m","createdAt":2,"transferable":false,"frozen":true,"burned":false,)"
                  R"("locked":true,"yesTotal":"200000000000000000000","noTotal":"1",)"
                  R"("settlementStatus":"DisputeWindowOpen","proposedOutcome":"Correct","finalOutcome":null,)"
                  R"("disputeUntil":44,"totalStakeAtFinalization":"0","feesCollected":"1","remaindersCollected":"2",)"
                  R"("totalPaid":"3","totalRefunded":"4","totalSlashed":"5","provenance":"canonicalStorage"})");
    // Yes plus no: 200000000000000000000 + 1. The last digit would be lost in any step through a
    // double.
    EXPECT_EQ(market.totalStake(), BigInt("200000000000000000001"));
    // An open dispute window with a proposed outcome is not settled yet; the market builder test
    // has the opposite case, a finalized one.
    EXPECT_FALSE(market.isSettled());

    // The amount fits in 64 bits but lies above 2^53, so it must be a string as well. Its optional
    // updatedAt is set here and thus appears as a number.
    const Phase6bPosition position{.tokenId = 3, .predictionId = 5, .account = kAlice, .side = "No",
                                   .amount = BigInt("1000000000000000000"), .stakedAt = 8, .updatedAt = 9,
                                   .claimed = true, .stakeReturned = 6, .rewardPaid = 7, .slashed = 0};
    EXPECT_EQ(position.toJson().dump(),
              R"({"tokenId":"3","predictionId":"5","account":")" + kAlice +
                  R"(","side":"No","amount":"1000000000000000000","stakedAt":8,"updatedAt":9,"claimed":true,)"
                  R"("stakeReturned":"6","rewardPaid":"7","slashed":"0","provenance":"canonicalStorage"})");
    // The display text carries the type's name in front, whereas the JSON of the views holds the
    // bare "canonicalStorage".
    EXPECT_EQ(provenanceText(Phase6bDataProvenance::canonicalStorage), "Phase6bDataProvenance.canonicalStorage");
}

// A page has more when offset plus covered count is below the total. The covered count is the
// number of scanned ids where that is given, and otherwise the number of items.
TEST(Views, PageCoverage) {
    Phase6bPage<Phase6bPosition> positions{.items = {}, .offset = 0, .total = 30, .scanned = 25,
                                           .complete = false, .note = "x"};
    EXPECT_EQ(positions.coveredCount(), 25);
    EXPECT_TRUE(positions.hasMore());  // nothing found, yet ids 25 to 29 remain
    // The second page: 25 + 5 reaches the total of 30, so nothing remains although this page has
    // no items either.
    positions.offset = 25;
    positions.scanned = 5;
    EXPECT_FALSE(positions.hasMore());

    // Without a scanned count the three items themselves are counted: 25 + 3 = 28, the end of the
    // list.
    Phase6bPage<Phase6bModel> models{.items = std::vector<Phase6bModel>(3), .offset = 25, .total = 28};
    EXPECT_EQ(models.coveredCount(), 3);
    EXPECT_FALSE(models.hasMore());
    models.items.pop_back();  // a removed model: the page covers fewer ids than it spans
    // Now 25 + 2 = 27 is below 28, so another page is offered. A reader that knows how many ids it
    // went through sets scanned, and then removed entries do not change the answer.
    EXPECT_TRUE(models.hasMore());
}

// The configuration holds the authorization of one account, the one that was looked up. The answer
// is yes only if the flag is set and the asked address is that very account; any other address
// gets no, whatever the flag says.
TEST(Views, ValidatorLookupCountsOnlyTheLookedUpAccount) {
    Phase6bChainConfiguration configuration;
    configuration.validatorAccount = kAlice;
    configuration.validatorAccountAuthorized = true;
    EXPECT_TRUE(configuration.isAuthorizedValidator(kAlice));
    // Blanks and line breaks around the address are ignored, as a pasted address often brings some
    // along.
    EXPECT_TRUE(configuration.isAuthorizedValidator("  " + kAlice + "\n"));
    EXPECT_FALSE(configuration.isAuthorizedValidator("5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW"));

    configuration.validatorAccountAuthorized = false;
    EXPECT_FALSE(configuration.isAuthorizedValidator(kAlice));

    // Authorized but without an account: nobody is a validator (not everybody).
    configuration.validatorAccount.reset();
    configuration.validatorAccountAuthorized = true;
    EXPECT_FALSE(configuration.isAuthorizedValidator(kAlice));
    // If a missing account were compared as an empty text, this call would match it and return
    // true.
    EXPECT_FALSE(configuration.isAuthorizedValidator(""));
}

TEST(ViewBuilders, ModelDefaultsWithoutGovernanceOrStatistics) {
    // The two block numbers differ, 12 and 14, so that the check of governanceUpdatedAt below can
    // tell which of them the builder falls back to.
    const ai::AiModel record{.owner = kAliceId, .modelHash = {}, .metadataUri = toBytes("ipfs://m"),
                             .registeredAt = 12, .updatedAt = 14, .active = false};
    // Neither governance nor statistics are stored for this model: the view must fill in
    // "Pending", no submitter and a total of 0 instead of failing.
    const Phase6bModel bare = modelView(7, record, std::nullopt, std::nullopt, 0, {});
    EXPECT_EQ(bare.owner, kAlice);
    EXPECT_EQ(bare.modelHash, "0x");
    EXPECT_EQ(bare.metadataReference, "ipfs://m");
    EXPECT_EQ(bare.governanceStatus, "Pending");
    EXPECT_EQ(bare.authorizedSubmitter, std::nullopt);
    // Without a governance record its time is that of the registration, 12, and not that of the
    // model's last update, 14.
    EXPECT_EQ(bare.governanceUpdatedAt, 12u);
    EXPECT_EQ(bare.totalPredictions, 0);
    EXPECT_EQ(bare.updatedAt, 14u);

    // Each status has its own row, so a new or renamed one is noticed only when a row is added or
    // changed here as well.
    const std::pair<ai::ModelStatus, const char*> statuses[] = {{ai::ModelStatus::pending, "Pending"},
                                                                {ai::ModelStatus::approved, "Approved"},
                                                                {ai::ModelStatus::suspended, "Suspended"},
                                                                {ai::ModelStatus::rejected, "Rejected"}};
    for (const auto& [status, name] : statuses) {
        // Block 20 occurs nowhere in the model's record, so finding it in the view proves that it
        // was taken from governance.
        const ai::ModelGovernance governance{.status = status, .authorizedSubmitter = kAliceId, .updatedAt = 20};
        const ai::ModelStats stats{.totalPredictions = 4, .validatedPredictions = 0, .successfulPredictions = 0,
                                   .failedPredictions = 0, .inconclusivePredictions = 0};
        // The total of 4 comes from the statistics, the 3 active predictions from their own
        // argument; the builder does not derive one from the other.
        const Phase6bModel model = modelView(7, record, governance, stats, 3, {BigInt(2), BigInt(1)});
        EXPECT_EQ(model.governanceStatus, name);
        EXPECT_EQ(model.authorizedSubmitter, kAlice);
        EXPECT_EQ(model.governanceUpdatedAt, 20u);
        EXPECT_EQ(model.totalPredictions, 4);
        EXPECT_EQ(model.activePredictions, 3u);
        // The ids stay in the order the caller gave them, here descending; the builder does not
        // sort.
        EXPECT_EQ(model.predictionIds, (std::vector<BigInt>{2, 1}));
    }
}

TEST(ViewBuilders, PredictionNames) {
    // One record is changed step by step through the whole test, so each block below starts with
    // what the block before left in it.
    ai::Prediction record{.modelId = 1, .submitter = kAliceId, .domain = ai::PredictionDomain::supplyChain,
                          .categoryCode = toBytes("c"), .predictionHash = {0x01}, .metadataUri = {},
                          .confidence = 9, .createdAt = 1, .expiresAt = 2, .status = ai::PredictionStatus::open,
                          .outcome = std::nullopt, .validator = std::nullopt, .validatedAt = std::nullopt};
    const std::pair<ai::PredictionStatus, const char*> statuses[] = {{ai::PredictionStatus::open, "Open"},
                                                                     {ai::PredictionStatus::validated, "Validated"},
                                                                     {ai::PredictionStatus::closed, "Closed"},
                                                                     {ai::PredictionStatus::expired, "Expired"}};
    for (const auto& [status, name] : statuses) {
        record.status = status;
        // No outcome is set yet and no token exists; the status is named without them.
        EXPECT_EQ(predictionView(4, record, std::nullopt).status, name);
    }
    const std::pair<ai::PredictionOutcome, const char*> outcomes[] = {
        {ai::PredictionOutcome::successful, "Successful"},
        {ai::PredictionOutcome::failed, "Failed"},
        {ai::PredictionOutcome::inconclusive, "Inconclusive"}};
    // The status is still expired from the loop above, so this also shows that an outcome is named
    // whatever the status says.
    for (const auto& [outcome, name] : outcomes) {
        record.outcome = outcome;
        EXPECT_EQ(predictionView(4, record, std::nullopt).outcome, name);
    }
    // The builder gets the raw 32-byte account and must turn it into its address, just as it does
    // for the submitter.
    record.validator = kAliceId;
    const Phase6bPrediction view = predictionView(4, record, BigInt(8));
    EXPECT_EQ(view.domain, "SupplyChain");
    EXPECT_EQ(view.predictionHash, "0x01");
    // Empty metadata gives an empty text because it goes through the text-or-hex rule, whereas an
    // empty hash would give "0x".
    EXPECT_EQ(view.metadataReference, "");
    EXPECT_EQ(view.validator, kAlice);
    EXPECT_EQ(view.tokenId, BigInt(8));
}

TEST(ViewBuilders, MarketWithAndWithoutSettlement) {
    const ai::PredictionToken token{.predictionId = 6, .owner = kAliceId, .metadataUri = toBytes("t"),
                                    .createdAt = 3, .updatedAt = 99, .transferable = true, .frozen = false,
                                    .burned = true};
    const auto accounting = ai::PredictionMarketAccounting::defaultValue();
    // The arguments 10 and 5 are the yes and no totals. With no settlement record the market
    // counts as "NotStarted", its outcomes and dispute end are absent, and its stake at
    // finalization is 0, not the current 15.
    const Phase6bMarket open = marketView(2, token, 10, 5, std::nullopt, false, accounting);
    EXPECT_EQ(open.settlementStatus, "NotStarted");
    EXPECT_EQ(open.proposedOutcome, std::nullopt);
    EXPECT_EQ(open.finalOutcome, std::nullopt);
    EXPECT_EQ(open.disputeUntil, std::nullopt);
    EXPECT_EQ(open.totalStakeAtFinalization, 0);
    EXPECT_FALSE(open.isSettled());
    EXPECT_EQ(open.totalStake(), 15);
    EXPECT_TRUE(open.transferable && open.burned && !open.frozen);

    const std::pair<ai::SettlementStatus, const char*> statuses[] = {
        {ai::SettlementStatus::notStarted, "NotStarted"}, {ai::SettlementStatus::outcomeProposed, "OutcomeProposed"},
        {ai::SettlementStatus::disputeWindowOpen, "DisputeWindowOpen"}, {ai::SettlementStatus::disputed, "Disputed"},
        {ai::SettlementStatus::finalized, "Finalized"}, {ai::SettlementStatus::cancelled, "Cancelled"}};
    const std::pair<ai::SettlementOutcome, const char*> outcomes[] = {
        {ai::SettlementOutcome::correct, "Correct"}, {ai::SettlementOutcome::incorrect, "Incorrect"},
        {ai::SettlementOutcome::inconclusive, "Inconclusive"}, {ai::SettlementOutcome::cancelled, "Cancelled"},
        {ai::SettlementOutcome::fraudulent, "Fraudulent"}};
    // Only disputeUntil and the stake of 15 carry values that are checked at the end; status and
    // outcomes are set anew in the loops.
    ai::PredictionTokenSettlement settlement{.tokenId = 2, .status = ai::SettlementStatus::finalized,
                                             .proposedOutcome = std::nullopt, .finalOutcome = std::nullopt,
                                             .proposedBy = std::nullopt, .finalizedBy = std::nullopt,
                                             .proposedAt = std::nullopt, .disputeUntil = 30,
                                             .finalizedAt = std::nullopt, .evidenceUri = std::nullopt,
                                             .totalStakeAtFinalization = 15, .disputeCount = 0};
    for (const auto& [status, name] : statuses) {
        settlement.status = status;
        EXPECT_EQ(marketView(2, token, 0, 0, settlement, true, accounting).settlementStatus, name);
    }
    // The settlement is still cancelled from the loop above, and its outcomes are named all the
    // same. Both outcome fields get the same value because one mapping must hold for each of them.
    for (const auto& [outcome, name] : outcomes) {
        settlement.proposedOutcome = outcome;
        settlement.finalOutcome = outcome;
        const Phase6bMarket market = marketView(2, token, 0, 0, settlement, true, accounting);
        EXPECT_EQ(market.proposedOutcome, name);
        EXPECT_EQ(market.finalOutcome, name);
    }
    // The status loop ended with cancelled, so it has to be put back before isSettled() is asked.
    settlement.status = ai::SettlementStatus::finalized;
    // Both current totals are 0 here while the view must report 15: the stake at finalization is
    // read from the settlement and is not the sum of the totals. The lock comes from the argument
    // alone.
    const Phase6bMarket settled = marketView(2, token, 0, 0, settlement, true, accounting);
    EXPECT_TRUE(settled.isSettled());
    EXPECT_TRUE(settled.locked);
    EXPECT_EQ(settled.disputeUntil, 30u);
    EXPECT_EQ(settled.totalStakeAtFinalization, 15);
}

// A position exists if there is a stake or a claim, and only the absence of both gives nothing.
// This keeps a payout visible after its stake record is gone.
TEST(ViewBuilders, PositionFromStakeOrClaim) {
    const ai::PredictionToken token{.predictionId = 6, .owner = kAliceId, .metadataUri = {}, .createdAt = 3,
                                    .updatedAt = std::nullopt, .transferable = false, .frozen = false,
                                    .burned = false};
    EXPECT_FALSE(positionView(1, token, kAlice, std::nullopt, std::nullopt).has_value());

    const ai::PredictionSidePayoutClaim claim{.claimedAt = 5, .stakeReturned = 10, .rewardPaid = 2, .slashed = 1};
    const auto claimOnly = positionView(1, token, kAlice, std::nullopt, claim);
    // Fatal on purpose of the lines below: they dereference the optional, which must not be empty.
    ASSERT_TRUE(claimOnly.has_value());
    // A claim does not say which side was taken, how much or when, so these fields get
    // placeholders: "Unknown", 0 and 0. What the claim does hold, such as the returned 10, is
    // passed on, and the prediction id comes from the token.
    EXPECT_EQ(claimOnly->side, "Unknown");
    EXPECT_EQ(claimOnly->amount, 0);
    EXPECT_EQ(claimOnly->stakedAt, 0u);
    EXPECT_EQ(claimOnly->updatedAt, std::nullopt);
    EXPECT_TRUE(claimOnly->claimed);
    EXPECT_EQ(claimOnly->stakeReturned, 10);
    EXPECT_EQ(claimOnly->predictionId, 6);

    for (const auto& [side, name] : {std::pair{ai::PredictionOutcomeSide::yes, "Yes"},
                                     std::pair{ai::PredictionOutcomeSide::no, "No"}}) {
        // A stake without a claim: side and amount come from the stake and claimed stays false.
        // The account is handed through as the text that was given.
        const ai::PredictionSideStake stake{.side = side, .amount = 7, .stakedAt = 4, .updatedAt = 6};
        const auto position = positionView(1, token, kAlice, stake, std::nullopt);
        ASSERT_TRUE(position.has_value());
        EXPECT_EQ(position->side, name);
        EXPECT_EQ(position->amount, 7);
        EXPECT_FALSE(position->claimed);
        EXPECT_EQ(position->account, kAlice);
    }
}

TEST(ViewBuilders, ConfigurationFields) {
    // Switches that are on and off are mixed within the groups, so that a field filled from its
    // neighbour gives a wrong value in the checks below.
    const ChainSettings settings{
        .onboarding = ai::ModelOnboardingSettings::defaultValue(),
        .tokenization = {.tokenizationEnabled = true, .transfersEnabled = false},
        .staking = {.stakingEnabled = true, .minStake = BigInt("1000000000000000000")},
        .settlement = ai::SettlementSettings::defaultValue(),
        .settlementEconomics = {.economicsEnabled = true, .slashIncorrect = false, .slashFraudulent = false},
        .marketEconomics = {.marketEnabled = true, .allowUnstakeBeforeSettlement = false, .feesEnabled = true,
                            .feeBps = 250, .treasuryEnabled = true}};
    const auto configuration = configurationView(settings, kAlice, true);
    EXPECT_TRUE(configuration.modelRegistrationEnabled && configuration.predictionSubmissionEnabled &&
                configuration.marketCreationEnabled && configuration.requireModelApproval);
    // This switch and the limit of 32 are not spelled out in the settings above; they come from
    // the defaults, so a changed default fails here.
    EXPECT_FALSE(configuration.publicModelRegistrationEnabled);
    EXPECT_EQ(configuration.maxActivePredictionsPerModel, 32u);
    EXPECT_TRUE(configuration.tokenizationEnabled && configuration.stakingEnabled &&
                configuration.settlementEconomicsEnabled && configuration.marketEconomicsEnabled &&
                configuration.marketFeesEnabled);
    // Joined with "or" so that a single switch that is on by mistake fails the check.
    EXPECT_FALSE(configuration.transfersEnabled || configuration.settlementEnabled ||
                 configuration.allowUnstakeBeforeSettlement);
    EXPECT_EQ(configuration.minStake, BigInt("1000000000000000000"));
    EXPECT_EQ(configuration.marketFeeBps, 250);
    EXPECT_TRUE(configuration.isAuthorizedValidator(kAlice));
    // With no account the flag passed as true is dropped by the builder itself;
    // isAuthorizedValidator guards against the same mix a second time.
    EXPECT_FALSE(configurationView(settings, std::nullopt, true).validatorAccountAuthorized);
}

}  // namespace

}  // namespace views_test
