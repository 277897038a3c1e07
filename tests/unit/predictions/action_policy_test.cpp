// The action policy, the fresh preflight and the lifecycle rules, from small
// fixtures of views: every refusal sentence and the edges that decide.

#include "predictions/action_policy.h"

#include "support/fake_rpc_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace action_policy_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using nuv::test::FakeRpcClient;
using Side = Phase6bCallFactory::Side;
using Outcome = Phase6bCallFactory::Outcome;

// The fixtures give the two accounts fixed roles. kSigner is the validator, the prediction's
// submitter, the model's authorized submitter and the position holder, while kOther only owns the
// model. Swapping the signer to kOther therefore drops the submitter and validator roles but keeps
// ownership.
const std::string kSigner = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
const std::string kOther = "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW";

// The switches that the rules below need are turned on here, so a test can close one of them and
// know that this change caused the refusal. transfersEnabled is left at its default, which refuses
// transferable tokens; the tokenization test turns it on itself.
Phase6bChainConfiguration openConfiguration() {
    Phase6bChainConfiguration c;
    c.modelRegistrationEnabled = c.predictionSubmissionEnabled = c.marketCreationEnabled = true;
    c.publicModelRegistrationEnabled = true;
    c.requireModelApproval = true;
    // The cap is reached at equality: approvedModel has 1 active prediction and may submit, while
    // a model with 3 is refused.
    c.maxActivePredictionsPerModel = 3;
    c.tokenizationEnabled = c.stakingEnabled = c.settlementEnabled = c.marketEconomicsEnabled = true;
    c.allowUnstakeBeforeSettlement = true;
    // The minimum is inclusive, so a stake of 100 passes and one of 99 is refused.
    c.minStake = 100;
    c.validatorAccount = kSigner;
    c.validatorAccountAuthorized = true;
    return c;
}

// The token id has to equal the token_id argument of the tested call, because a market loaded
// under another id counts as gone. The final outcome and the end of the dispute window stay unset
// until a test supplies them.
Phase6bMarket openMarket(int tokenId = 7) {
    Phase6bMarket m;
    m.tokenId = tokenId;
    m.predictionId = 3;
    m.settlementStatus = "NotStarted";
    return m;
}

// The holder is fixed to kSigner, so tests of a foreign position overwrite the account afterwards.
// The side is free text rather than the enum, which lets a test build the "Unknown" side of a
// claim without a stake.
Phase6bPosition positionOf(const std::string& side, const BigInt& amount, int tokenId = 7) {
    Phase6bPosition p;
    p.tokenId = tokenId;
    p.account = kSigner;
    p.side = side;
    p.amount = amount;
    return p;
}

// Owner and authorized submitter are different accounts on purpose: each of the two roles can then
// be tried without the other.
Phase6bModel approvedModel() {
    Phase6bModel m;
    m.id = 4;
    m.owner = kOther;
    m.active = true;
    m.governanceStatus = "Approved";
    m.authorizedSubmitter = kSigner;
    m.activePredictions = 1;
    return m;
}

// The modelId of 4 links this prediction to approvedModel, and tokenization fails when the two
// differ. The expiry of 500 lies well after the finalized block 100 that World uses.
Phase6bPrediction openPrediction() {
    Phase6bPrediction p;
    p.id = 9;
    p.modelId = 4;
    p.submitter = kSigner;
    p.status = "Open";
    p.expiresAt = 500;
    return p;
}

// The index 33 must stay in step with the claim call, because the intent's constructor compares
// the encoded bytes with the index and throws a StateError when they differ. The name is not
// compared with the bytes, so any name can be used here.
Phase6bCallIntent intentOf(const std::string& call, Json arguments,
                           Phase6bActionAudience audience = Phase6bActionAudience::participant) {
    // The bindings' claim call stands in for calls the factory does not build;
    // only the name and the arguments matter to the preflight.
    return Phase6bCallIntent(call, 33, pallets::ai_predictions::Txs().claimPredictionMarketPayout(1),
                             std::move(arguments), audience, "x", std::nullopt);
}

// Holds everything a preflight decision reads. Tests take a fresh World, or copy one that is
// already allowed, and change as little as possible, so the expected sentence can be traced to
// that change. The members are values, so altering a copy leaves its source alone.
struct World {
    Phase6bChainConfiguration configuration = openConfiguration();
    // Expiries and dispute windows are measured against this block, not against a clock. The edge
    // cases below use 99, 100 and 101 around it.
    std::int64_t finalized = 100;
    std::optional<Phase6bMarket> market = openMarket();
    std::optional<Phase6bModel> model = approvedModel();
    // Empty by default, which is how a signer without a stake looks. Unstaking and claiming need a
    // test to fill it in first.
    std::optional<Phase6bPosition> position;
    std::optional<Phase6bPrediction> prediction = openPrediction();
    std::string signer = kSigner;

    // An empty result means the call may go ahead; otherwise it is the one sentence that blocks
    // it. When several rules fail at once only one is reported, so the expected strings also pin
    // the order of the checks.
    std::optional<std::string> reason(const Phase6bCallIntent& intent) const {
        return Phase6bActionPreflight::blockingReason(configuration, finalized, intent, market, model, position,
                                                      prediction, signer);
    }
};

// The declaration order matters: members are initialized from top to bottom, and api is built from
// rpc, then factory from api.
class PolicyTest : public ::testing::Test {
protected:
    FakeRpcClient rpc;
    const Nuv api{rpc};
    const Phase6bCallFactory factory{api};
};

// This assessment looks at the intent's audience and the runtime only, not at chain state. Unlike
// the preflight it gathers its reasons in a list.
TEST_F(PolicyTest, AssessAdmitsParticipantsOnAMatchingRuntimeOnly) {
    const auto unstake = factory.unstake(7, Side::yes, 5);
    EXPECT_EQ(Phase6bActionPolicy::assess(unstake, true), (Phase6bActionAssessment{true, {}}));
    EXPECT_EQ(Phase6bActionPolicy::assess(unstake, false),
              (Phase6bActionAssessment{false, {"Runtime metadata does not match the approved bindings."}}));
    // A proposal belongs to the testing operator, so two independent reasons apply. The comparison
    // covers the whole list, which fixes their order as well: runtime first, then the disabled
    // tools.
    const auto propose = factory.proposeOutcome(7, Outcome::correct, toBytes("ipfs://e"));
    EXPECT_EQ(Phase6bActionPolicy::assess(propose, false),
              (Phase6bActionAssessment{false,
                                       {"Runtime metadata does not match the approved bindings.",
                                        "Phase 6B testing tools are disabled in this build."}}));
    // The second overload takes the full compatibility result instead of a plain flag.
    RuntimeCompatibilityResult reviewed;
    reviewed.capability = Phase6bCapabilityLevel::phase6bParticipant;
    reviewed.compatible = reviewed.participantSigningEnabled = true;
    EXPECT_TRUE(Phase6bActionPolicy::assess(unstake, reviewed).allowed);
    // The copy keeps compatible set to true, so the refusal shows that this flag alone does not
    // open signing.
    RuntimeCompatibilityResult legacy = reviewed;  // structurally compatible, never signs
    legacy.capability = Phase6bCapabilityLevel::phase6aParticipant;
    legacy.participantSigningEnabled = false;
    EXPECT_EQ(Phase6bActionPolicy::assess(unstake, legacy),
              (Phase6bActionAssessment{false, {"Runtime metadata does not match the approved bindings."}}));
    // A default-constructed result is refused, so a check that has not been filled in cannot let a
    // call through.
    EXPECT_FALSE(Phase6bActionPolicy::assess(unstake, RuntimeCompatibilityResult{}).allowed);

    // Governance calls are refused even with a matching runtime, and that is then the only reason
    // listed.
    const auto finalize = factory.adminFinalizeOutcome(7, Outcome::correct, toBytes("ipfs://e"));
    EXPECT_EQ(Phase6bActionPolicy::assess(finalize, true),
              (Phase6bActionAssessment{false, {"Governance actions are disabled in this build."}}));
}

TEST_F(PolicyTest, StakeRules) {
    World w;
    EXPECT_EQ(w.reason(factory.stake(7, Side::yes, 100)), std::nullopt);  // exactly the minimum
    EXPECT_EQ(w.reason(factory.stake(7, Side::yes, 99)), "the amount is below the current minimum stake.");
    // The loaded market is 7 while the call names 8. Comparing the ids keeps a view of one market
    // from approving a stake in another.
    EXPECT_EQ(w.reason(factory.stake(8, Side::yes, 100)), "the market no longer exists.");

    const std::string closed = "fresh market configuration or state no longer permits staking.";
    // Each entry breaks a single condition, two in the configuration and four in the market, to
    // show that any one of them is enough to close staking.
    const std::vector<std::function<void(World&)>> closers = {
        [](World& x) { x.configuration.stakingEnabled = false; },
        [](World& x) { x.configuration.marketEconomicsEnabled = false; },
        [](World& x) { x.market->frozen = true; },
        [](World& x) { x.market->locked = true; },
        [](World& x) { x.market->burned = true; },
        [](World& x) { x.market->settlementStatus = "Finalized"; },
    };
    for (const auto& close : closers) {
        // A new World for each round keeps the changes from piling up; with a shared one, the
        // first closer would hide whether the later ones work.
        World changed;
        close(changed);
        EXPECT_EQ(changed.reason(factory.stake(7, Side::yes, 100)), closed);
    }
    w.market.reset();
    EXPECT_EQ(w.reason(factory.stake(7, Side::yes, 100)), "the market no longer exists.");

    // ensureAllowed applies the same rules but throws. Its message puts the call path in front of
    // the sentence, so the text names both the call and the cause.
    World vanished;
    vanished.market.reset();
    try {
        Phase6bActionPreflight::ensureAllowed(vanished.configuration, 100, factory.stake(7, Side::yes, 100),
                                              vanished.market, vanished.model, vanished.position,
                                              vanished.prediction, kSigner);
        // Reached only if nothing was thrown. EXPECT_THROW would check the type alone, while the
        // catch block can also compare the message.
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(),
                     "Fresh chain preflight blocked AiPredictions.stake_on_prediction_outcome_side: "
                     "the market no longer exists.");
    }
    World fine;
    EXPECT_NO_THROW(Phase6bActionPreflight::ensureAllowed(fine.configuration, 100, factory.stake(7, Side::no, 500),
                                                          fine.market, fine.model, fine.position, fine.prediction,
                                                          kSigner));
}

// The chain refuses a stake on the side opposite to the signer's position
// (MarketStakeSideMismatch, after charging the fee): so do the preflight and
// the card's buttons.
TEST_F(PolicyTest, StakeOnTheOtherSideOfTheSignersPosition) {
    const std::string otherSide = "the signer already holds a position on the other side.";
    World holdsYes;
    // Only the opposite side is blocked: holding Yes, the signer may add to Yes but not open No,
    // and the reverse case follows below.
    holdsYes.position = positionOf("Yes", 5);
    EXPECT_EQ(holdsYes.reason(factory.stake(7, Side::no, 100)), otherSide);
    EXPECT_EQ(holdsYes.reason(factory.stake(7, Side::yes, 100)), std::nullopt);
    World holdsNo;
    holdsNo.position = positionOf("No", 5);
    EXPECT_EQ(holdsNo.reason(factory.stake(7, Side::yes, 100)), otherSide);
    // A payout claim without a side stake holds no side.
    World claimOnly;
    claimOnly.position = positionOf("Unknown", 0);
    claimOnly.position->claimed = true;
    EXPECT_EQ(claimOnly.reason(factory.stake(7, Side::no, 100)), std::nullopt);
    // A closed market says so first.
    World closed = holdsYes;
    closed.market->locked = true;
    EXPECT_EQ(closed.reason(factory.stake(7, Side::no, 100)),
              "fresh market configuration or state no longer permits staking.");

    // canStakeSide takes no amount, so it answers whether a side is open and leaves the minimum
    // stake to the preflight. Without a position either side is a matter of market state alone.
    const auto configuration = openConfiguration();
    const auto market = openMarket();
    EXPECT_TRUE(Phase6bLifecyclePolicy::canStakeSide(configuration, market, std::nullopt, "No"));
    EXPECT_TRUE(Phase6bLifecyclePolicy::canStakeSide(configuration, market, positionOf("Yes", 5), "Yes"));
    EXPECT_FALSE(Phase6bLifecyclePolicy::canStakeSide(configuration, market, positionOf("Yes", 5), "No"));
    auto locked = market;
    locked.locked = true;
    EXPECT_FALSE(Phase6bLifecyclePolicy::canStakeSide(configuration, locked, std::nullopt, "Yes"));
}

TEST_F(PolicyTest, UnstakeRules) {
    World w;
    // The copies made further down inherit this position of 50 on Yes, so each of them would be
    // allowed to unstake 10 before its one change.
    w.position = positionOf("Yes", 50);
    EXPECT_EQ(w.reason(factory.unstake(7, Side::yes, 50)), std::nullopt);  // the whole position
    // Zero shares the sentence for too large an amount. With 50 staked, the accepted range is 1 to
    // 50.
    const std::string exceeds = "the unstake amount exceeds the current position.";
    EXPECT_EQ(w.reason(factory.unstake(7, Side::yes, 51)), exceeds);
    EXPECT_EQ(w.reason(factory.unstake(7, Side::yes, 0)), exceeds);
    EXPECT_EQ(w.reason(factory.unstake(7, Side::no, 10)), "the selected side no longer matches the canonical position.");
    EXPECT_EQ(w.reason(factory.unstake(6, Side::yes, 10)), "the market no longer exists.");

    const std::string closed = "fresh market or position state no longer permits unstaking.";
    World noUnstaking = w;
    noUnstaking.configuration.allowUnstakeBeforeSettlement = false;
    EXPECT_EQ(noUnstaking.reason(factory.unstake(7, Side::yes, 10)), closed);
    World empty = w;
    // An empty position is reported as closed although 10 also exceeds 0, which shows that the
    // state check comes before the amount check.
    empty.position = positionOf("Yes", 0);
    EXPECT_EQ(empty.reason(factory.unstake(7, Side::yes, 10)), closed);
    World none = w;
    none.position.reset();
    EXPECT_EQ(none.reason(factory.unstake(7, Side::yes, 10)), closed);

    // A position read for another account or market decides nothing.
    const std::string foreign = "the loaded position does not belong to the signer and this market.";
    World otherAccount = w;
    otherAccount.position->account = kOther;
    EXPECT_EQ(otherAccount.reason(factory.unstake(7, Side::yes, 10)), foreign);
    World otherMarket = w;
    otherMarket.position->tokenId = 6;
    EXPECT_EQ(otherMarket.reason(factory.unstake(7, Side::yes, 10)), foreign);
}

TEST_F(PolicyTest, ClaimRulesAndOutcomes) {
    World w;
    // An inconclusive result has no losing side, so the No holder and the Yes holder can both
    // claim.
    w.market->settlementStatus = "Finalized";
    w.market->finalOutcome = "Inconclusive";
    w.position = positionOf("No", 20);
    EXPECT_EQ(w.reason(factory.claim(7)), std::nullopt);
    w.position->side = "Yes";
    EXPECT_EQ(w.reason(factory.claim(7)), std::nullopt);

    struct Case {
        const char* status;
        std::optional<std::string> outcome;
        const char* side;
        bool claimable;
    };
    // Correct pays Yes; Incorrect and Fraudulent pay No; Cancelled pays both. Without a final
    // outcome, with an unknown side or in a status other than Finalized nothing is claimable, even
    // where an outcome is already filled in, as in the Disputed row.
    const Case cases[] = {
        {"Finalized", "Correct", "Yes", true},     {"Finalized", "Correct", "No", false},
        {"Finalized", "Incorrect", "No", true},    {"Finalized", "Incorrect", "Yes", false},
        {"Finalized", "Fraudulent", "No", true},   {"Finalized", "Fraudulent", "Yes", false},
        {"Finalized", "Cancelled", "Yes", true},   {"Finalized", "Cancelled", "No", true},
        {"Finalized", std::nullopt, "Yes", false}, {"Finalized", "Correct", "Unknown", false},
        {"Disputed", "Correct", "Yes", false},     {"OutcomeProposed", std::nullopt, "Yes", false},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share one EXPECT line. A missing
        // outcome is printed as a dash.
        SCOPED_TRACE(std::string(c.status) + " " + c.outcome.value_or("-") + " " + c.side);
        Phase6bMarket market = openMarket();
        market.settlementStatus = c.status;
        market.finalOutcome = c.outcome;
        EXPECT_EQ(Phase6bLifecyclePolicy::canClaim(market, positionOf(c.side, 5)), c.claimable);
    }

    // A payout already taken, a zero amount and a position that was not loaded share one sentence.
    // A position of another account gets its own, because it says nothing about this signer's
    // claim.
    const std::string notClaimable = "fresh settlement or position state is not claimable.";
    World claimed = w;
    claimed.position->claimed = true;
    EXPECT_EQ(claimed.reason(factory.claim(7)), notClaimable);
    World zero = w;
    zero.position->amount = 0;
    EXPECT_EQ(zero.reason(factory.claim(7)), notClaimable);
    World unloaded = w;
    unloaded.position.reset();
    EXPECT_EQ(unloaded.reason(factory.claim(7)), notClaimable);
    World foreign = w;
    foreign.position->account = kOther;
    EXPECT_EQ(foreign.reason(factory.claim(7)), "the loaded position does not belong to the signer and this market.");
    // Everything else in this copy is claimable, so the economics switch alone stops the payout.
    World economicsOff = w;
    economicsOff.configuration.marketEconomicsEnabled = false;
    EXPECT_EQ(economicsOff.reason(factory.claim(7)), "market economics are disabled.");
    EXPECT_EQ(w.reason(factory.claim(70)), "the market no longer exists.");
}

TEST_F(PolicyTest, SettlementRules) {
    const auto propose = factory.proposeOutcome(7, Outcome::correct, toBytes("ipfs://e"));
    const auto admin = factory.adminFinalizeOutcome(7, Outcome::correct, toBytes("ipfs://e"));
    // The factory is not used for this call, so the intent is assembled by hand with the id as
    // text, the form the factory's own summaries use.
    const auto afterWindow = intentOf("finalize_prediction_outcome_after_dispute_window", Json{{"token_id", "7"}});
    // NotStarted is the right state for a proposal or an administrative finalization, but too
    // early for finalizing after the window.
    World w;
    EXPECT_EQ(w.reason(propose), std::nullopt);
    EXPECT_EQ(w.reason(admin), std::nullopt);
    World off = w;
    off.configuration.settlementEnabled = false;
    EXPECT_EQ(off.reason(admin), "settlement is disabled.");
    World burned = w;
    burned.market->burned = true;
    EXPECT_EQ(burned.reason(propose), "the market token is burned.");
    World settled = w;
    settled.market->settlementStatus = "Finalized";
    EXPECT_EQ(settled.reason(afterWindow), "the market is already settled.");
    // Once an outcome is proposed the rules swap over: a second proposal is refused, and
    // finalization moves on to look at the dispute window.
    World started = w;
    started.market->settlementStatus = "OutcomeProposed";
    EXPECT_EQ(started.reason(propose), "settlement has already started.");
    EXPECT_EQ(w.reason(afterWindow), "settlement is not awaiting dispute-window finalization.");
    // A missing window end blocks the call instead of counting as a window that is over.
    EXPECT_EQ(started.reason(afterWindow), "the dispute-window state is unavailable.");
    started.market->disputeUntil = 100;
    EXPECT_EQ(started.reason(afterWindow), std::nullopt);  // from the block equal to disputeUntil on
    // One block earlier is too soon: 99 is below the end at 100, while 100 itself was accepted
    // above.
    started.finalized = 99;
    EXPECT_EQ(started.reason(afterWindow), "the dispute window is still open.");
    // An open dispute window counts as awaiting finalization just like a proposed outcome. The
    // status name does not decide whether time is up; block 150 against the end at 100 does.
    started.market->settlementStatus = "DisputeWindowOpen";
    started.finalized = 150;
    EXPECT_EQ(started.reason(afterWindow), std::nullopt);
}

TEST_F(PolicyTest, PredictionRules) {
    World w;
    const auto close = intentOf("close_prediction", Json{{"prediction_id", "9"}});
    EXPECT_EQ(w.reason(close), std::nullopt);
    // Validation does not take away the right to close, but expiry does.
    w.prediction->status = "Validated";
    EXPECT_EQ(w.reason(close), std::nullopt);
    w.prediction->status = "Expired";
    EXPECT_EQ(w.reason(close), "the prediction can no longer be closed.");
    // Owning the model is not enough here: kOther owns it and is still refused, because closing is
    // tied to the prediction's submitter.
    World notMine;
    notMine.signer = kOther;
    EXPECT_EQ(notMine.reason(close), "the signer is not the canonical prediction submitter.");
    // An id that cannot be read as a number matches no prediction, so it ends in the same refusal
    // as a missing one.
    EXPECT_EQ(World{}.reason(intentOf("close_prediction", Json{{"prediction_id", "x"}})),
              "the prediction no longer exists.");

    // The id is a JSON number here and text in the close call; both forms have to find prediction
    // 9.
    const auto validate = intentOf("validate_prediction", Json{{"prediction_id", 9}});
    EXPECT_EQ(World{}.reason(validate), std::nullopt);
    World notValidator;
    notValidator.signer = kOther;
    EXPECT_EQ(notValidator.reason(validate), "the signer is not in AuthorizedValidators.");
    World noLookup;
    noLookup.configuration.validatorAccount.reset();  // authorized flag without an account: nobody
    EXPECT_EQ(noLookup.reason(validate), "the signer is not in AuthorizedValidators.");
    World validated;
    validated.prediction->status = "Validated";
    EXPECT_EQ(validated.reason(validate), "the prediction is no longer open.");
    // The expiry must lie strictly after the finalized block, so 100 against 100 has already
    // expired.
    World expired;
    expired.prediction->expiresAt = 100;
    EXPECT_EQ(expired.reason(validate), "the prediction has expired at the latest finalized block.");
}

TEST_F(PolicyTest, TokenizationRules) {
    const auto tokenize = intentOf("tokenize_prediction", Json{{"prediction_id", "9"}, {"transferable", true}});
    World w;
    w.configuration.transfersEnabled = true;
    EXPECT_EQ(w.reason(tokenize), std::nullopt);
    // Transfers stay off in the worlds from here on. The later ones still report their own cause,
    // so the checks on switches, model and prediction come before the one on transfers.
    World noTransfers;
    EXPECT_EQ(noTransfers.reason(tokenize), "transferable tokens are disabled.");
    EXPECT_EQ(noTransfers.reason(intentOf("tokenize_prediction", Json{{"prediction_id", "9"}, {"transferable", "true"}})),
              std::nullopt);  // only the boolean true asks for transfers
    World noMarkets;
    noMarkets.configuration.marketCreationEnabled = false;
    EXPECT_EQ(noMarkets.reason(tokenize), "market creation is disabled.");
    World noTokens;
    noTokens.configuration.tokenizationEnabled = false;
    EXPECT_EQ(noTokens.reason(tokenize), "tokenization is disabled.");
    // The prediction refers to model 4, so a loaded model 5 is treated as absent.
    World otherModel;
    otherModel.model->id = 5;
    EXPECT_EQ(otherModel.reason(tokenize), "the prediction model no longer exists.");
    World tokenized;
    // A token id on the prediction means it has been tokenized already, and a second token for it
    // is refused.
    tokenized.prediction->tokenId = BigInt(1);
    EXPECT_EQ(tokenized.reason(tokenize), "fresh prediction, model, or signer state does not permit tokenization.");

    const Phase6bChainConfiguration c = openConfiguration();
    Phase6bModel model = approvedModel();
    Phase6bPrediction prediction = openPrediction();
    EXPECT_TRUE(Phase6bLifecyclePolicy::canTokenize(c, model, prediction, kSigner));  // the submitter
    EXPECT_TRUE(Phase6bLifecyclePolicy::canTokenize(c, model, prediction, kOther));   // the model owner
    // A third account that neither submitted the prediction nor owns the model has no right to
    // tokenize it.
    EXPECT_FALSE(Phase6bLifecyclePolicy::canTokenize(c, model, prediction, "5EfSMa2CK9BoyFLdStQodZEMrphYvkQ4Tenu1h5uE5jRhmcq"));
    model.governanceStatus = "Pending";
    EXPECT_FALSE(Phase6bLifecyclePolicy::canTokenize(c, model, prediction, kSigner));
    // Approval is restored before the model is switched off, so the last check fails on activity
    // alone.
    model.governanceStatus = "Approved";
    model.active = false;
    EXPECT_FALSE(Phase6bLifecyclePolicy::canTokenize(c, model, prediction, kSigner));
}

TEST_F(PolicyTest, SubmissionRegistrationAndGovernanceRules) {
    // Takes the expiry as Json so that one helper can pass numbers, numeric text and text that is
    // no number.
    const auto submit = [](Json expiry) {
        return intentOf("submit_prediction", Json{{"model_id", "4"}, {"expires_at", std::move(expiry)}});
    };
    World w;
    EXPECT_EQ(w.reason(submit(101)), std::nullopt);
    // The largest u32 is 2^32 - 1 = 4294967295, and one more is refused. Unreadable and missing
    // expiries share that sentence, since neither yields a value in range.
    EXPECT_EQ(w.reason(submit("4294967295")), std::nullopt);
    EXPECT_EQ(w.reason(submit("4294967296")), "the expiry is outside the runtime u32 range.");
    EXPECT_EQ(w.reason(submit("soon")), "the expiry is outside the runtime u32 range.");
    EXPECT_EQ(w.reason(intentOf("submit_prediction", Json{{"model_id", "4"}})),
              "the expiry is outside the runtime u32 range.");
    EXPECT_EQ(w.reason(submit(100)), "the expiry is not after the latest finalized block.");
    World off;
    off.configuration.predictionSubmissionEnabled = false;
    EXPECT_EQ(off.reason(submit(101)), "prediction submission is disabled.");
    World noModel;
    noModel.model.reset();
    EXPECT_EQ(noModel.reason(submit(101)), "the selected model no longer exists.");
    World inactive;
    inactive.model->active = false;
    EXPECT_EQ(inactive.reason(submit(101)), "the selected model is inactive.");
    // Approval matters only while the configuration asks for it: the same pending model passes
    // once the requirement is dropped.
    World pending;
    pending.model->governanceStatus = "Pending";
    EXPECT_EQ(pending.reason(submit(101)), "the selected model is not approved.");
    pending.configuration.requireModelApproval = false;
    EXPECT_EQ(pending.reason(submit(101)), std::nullopt);
    // kOther would not do as the stranger, because it owns the model in the fixture.
    World stranger;
    stranger.signer = "5EfSMa2CK9BoyFLdStQodZEMrphYvkQ4Tenu1h5uE5jRhmcq";
    EXPECT_EQ(stranger.reason(submit(101)), "the signer is no longer the model owner or authorized submitter.");
    World full;
    full.model->activePredictions = 3;
    EXPECT_EQ(full.reason(submit(101)), "the model reached its active-prediction limit.");

    const auto registration = intentOf("register_model", Json::object());
    EXPECT_EQ(World{}.reason(registration), std::nullopt);
    // Both switches end up off, and the general one is then reported, so it is checked before the
    // public one.
    World closed;
    closed.configuration.publicModelRegistrationEnabled = false;
    EXPECT_EQ(closed.reason(registration), "public signed model registration is disabled.");
    closed.configuration.modelRegistrationEnabled = false;
    EXPECT_EQ(closed.reason(registration), "model registration is disabled.");

    // Rows with an empty reason are allowed transitions. Rejection blocks approval, suspension and
    // a change of submitter, while a suspended model can still be rejected. Repeating the status a
    // model already has is refused as well.
    const std::tuple<const char*, const char*, std::optional<std::string>> governance[] = {
        {"approve_model", "Approved", "the target model is already approved."},
        {"approve_model", "Rejected", "a rejected model cannot be approved from stale wallet state."},
        {"approve_model", "Pending", std::nullopt},
        {"suspend_model", "Suspended", "the target model is already suspended."},
        {"suspend_model", "Rejected", "the target model is rejected."},
        {"suspend_model", "Approved", std::nullopt},
        {"reject_model", "Rejected", "the target model is already rejected."},
        {"reject_model", "Suspended", std::nullopt},
        {"set_model_submitter", "Rejected", "the target model is rejected."},
        {"set_model_submitter", "Approved", std::nullopt},
    };
    for (const auto& [call, status, reason] : governance) {
        SCOPED_TRACE(std::string(call) + " " + status);
        World g;
        g.model->governanceStatus = status;
        EXPECT_EQ(g.reason(intentOf(call, Json{{"model_id", "4"}})), reason);
    }
    EXPECT_EQ(World{}.reason(intentOf("approve_model", Json{{"model_id", "40"}})), "the target model no longer exists.");
}

TEST_F(PolicyTest, ACallWithoutARuleIsRefused) {
    // The token id fits the loaded market, so the refusal comes from the name alone. A new call
    // stays blocked until it is given a rule.
    EXPECT_EQ(World{}.reason(intentOf("transfer_prediction_token", Json{{"token_id", "7"}})),
              "the call has no fresh chain preflight rule.");
}

TEST(PolicyArguments, BigIntegerReader) {
    // The first value is 2^128, one more than a u128 can hold. The reader returns it unchanged, so
    // range checks are left to the rules that use the number.
    const Phase6bCallIntent intent = intentOf("x",
                                   Json{{"a", "340282366920938463463374607431768211456"}, {"b", 12}, {"c", "0x1f"},
                                        {"d", "-3"}, {"e", "1.5"}, {"f", true}, {"g", ""}});
    EXPECT_EQ(detail::argumentBigInt(intent, "a"), BigInt("340282366920938463463374607431768211456"));
    EXPECT_EQ(detail::argumentBigInt(intent, "b"), BigInt(12));
    EXPECT_EQ(detail::argumentBigInt(intent, "c"), BigInt(31));
    EXPECT_EQ(detail::argumentBigInt(intent, "d"), BigInt(-3));
    // A fraction is not cut down to 1, true does not become 1 and empty text does not become 0.
    // They give no value, the same as an absent argument, and it is up to the rule to refuse.
    EXPECT_EQ(detail::argumentBigInt(intent, "e"), std::nullopt);
    EXPECT_EQ(detail::argumentBigInt(intent, "f"), std::nullopt);
    EXPECT_EQ(detail::argumentBigInt(intent, "g"), std::nullopt);
    EXPECT_EQ(detail::argumentBigInt(intent, "missing"), std::nullopt);
}

}  // namespace

}  // namespace action_policy_test
