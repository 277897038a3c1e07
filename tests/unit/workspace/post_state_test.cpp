// The post-state verifier over small fixtures of events and views: each
// call's checks, side names in both JSON forms, the claim not marked claimed,
// ids outside what the pallet holds, the finality block it needs and its hash.

#include "workspace/post_state.h"

#include "platform/crypto/ss58.h"
#include "session_test_util.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <map>

namespace post_state_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace nuv::workspace;
using nuv::workspace::testing::failure;
using S = TransactionLifecycleState;
using PS = PostStateVerificationStatus;

const std::string kSigner = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
const std::string kOther = "5EfSMa2CK9BoyFLdStQodZEMrphYvkQ4Tenu1h5uE5jRhmcq";
// 62 digits and "0b" make the 64 of a 32-byte hash. Storage::log compares the block of each read
// with it.
const std::string kFinalityHash = "0x" + std::string(62, 'a') + "0b";
// Text, as the arguments and events carry it; position() parses it into a BigInt. The case that is
// one base unit more ends in 1 instead of 0.
const std::string kTwoNuvt = "2000000000000000000";

// Events carry an account as an array of its bytes, each an integer, not as an SS58 address.
Json accountJson(const std::string& address) {
    const auto decoded = crypto::ss58Decode(address);
    return Json(std::vector<int>(decoded.accountId.begin(), decoded.accountId.end()));
}

LifecycleRelevantEvent ai(const std::string& event, Json fields) {
    return LifecycleRelevantEvent("AiPredictions", event, fields);
}

// A finalized record of a successful dispatch with these events.
TransactionLifecycleRecord finalizedRecord(const std::string& call, Json args, std::vector<LifecycleRelevantEvent> events,
                                           std::optional<std::string> finalityHash = kFinalityHash) {
    // The intent is signed by kSigner, so events and positions have to name that account to count
    // as the signer's own.
    const TransactionIntent intent("AiPredictions", call, std::move(args), kSigner);
    TransactionLifecycleRecord::Changes sent;
    sent.genesisHash = "0x" + std::string(64, 'e');
    sent.txHash = "0x" + std::string(64, 'c');
    sent.submittedAt = WallTime(std::chrono::seconds(1'700'000'001));
    // The record takes each lifecycle step in turn, and the hashes and the submission time are set
    // with the step to submitting, one second after the preparation.
    auto r = TransactionLifecycleRecord::preparing(intent, WallTime(std::chrono::seconds(1'700'000'000)), true)
                 .transitionTo(S::awaitingAuthentication)
                 .transitionTo(S::signing)
                 .transitionTo(S::submitting, sent)
                 .transitionTo(S::submitted);
    // The success event goes in front, so the events under test are not the first in the record
    // and have to be found by pallet and name.
    events.insert(events.begin(), LifecycleRelevantEvent("System", "ExtrinsicSuccess", Json::object()));
    TransactionLifecycleRecord::Changes done;
    // With a hash the record is finalized, included and final in the same block 41. Passing
    // nullopt gives the other kind of record, which has the events but neither a block nor a
    // dispatch result.
    if (finalityHash) {
        done.inclusionBlock = BlockReference{41, *finalityHash};
        done.finalityBlock = done.inclusionBlock;
        done.relevantEvents = std::move(events);
        done.dispatchResult = TransactionDispatchResult(DispatchResultStatus::success, std::nullopt, std::nullopt);
        return r.transitionTo(S::finalized, done);
    }
    // No finality block is set here, which is what makes the verifier answer that one is required.
    done.relevantEvents = std::move(events);
    return r.transitionTo(S::unknownNeedsVerification, done);
}

// Views by id at the finality block; every read is logged.
struct Storage {
    std::map<BigInt, Phase6bModel> models;
    std::map<BigInt, Phase6bPrediction> predictions;
    std::map<BigInt, Phase6bMarket> markets;
    std::map<BigInt, Phase6bPosition> positions;  // the signer's, by token
    std::vector<std::string> reads;

    template <class T>
    static std::optional<T> find(const std::map<BigInt, T>& views, const BigInt& id) {
        // A missing id gives nullopt, as a read of an absent entry would; a found view is returned
        // as a copy, so a test cannot change the stored one through it.
        const auto it = views.find(id);
        return it == views.end() ? std::nullopt : std::optional<T>(it->second);
    }
    void log(const std::string& what, const BigInt& id, const Bytes& at) {
        // A read at the finality block logs as "position 7", one at a different block as "position
        // 7 at another block". Comparing the log therefore checks the block as well as the ids and
        // their order.
        reads.push_back(what + " " + id.str() + (at == blockHashBytes(kFinalityHash) ? "" : " at another block"));
    }

    // The callbacks hold a pointer to this Storage, so it has to outlive the verifier built from
    // them and stay where it is. Their parameters are taken by value because a coroutine that is
    // suspended would otherwise be left with references to arguments that are gone.
    Phase6bPostStateReads fixtures() {
        Phase6bPostStateReads r;
        r.model = [this](BigInt id, Bytes at) -> QCoro::Task<std::optional<Phase6bModel>> {
            log("model", id, at);
            co_return find(models, id);
        };
        r.prediction = [this](BigInt id, Bytes at) -> QCoro::Task<std::optional<Phase6bPrediction>> {
            log("prediction", id, at);
            co_return find(predictions, id);
        };
        r.market = [this](BigInt id, Bytes at) -> QCoro::Task<std::optional<Phase6bMarket>> {
            log("market", id, at);
            co_return find(markets, id);
        };
        r.position = [this](std::string account, BigInt id, Bytes at) -> QCoro::Task<std::optional<Phase6bPosition>> {
            // The lookup goes by token id alone. Asking for an account other than the signer still
            // finds the position, but the log then names that account and the comparison of reads
            // fails.
            log(account == kSigner ? "position" : "position of " + account, id, at);
            co_return find(positions, id);
        };
        return r;
    }
};

// Token 7 held by the signer, matching the defaults of stakeArgs and staked, so a case only spells
// out what differs.
Phase6bPosition position(const std::string& side, bool claimed = false) {
    Phase6bPosition p;
    p.tokenId = 7;
    p.account = kSigner;
    p.side = side;
    p.amount = BigInt(kTwoNuvt);
    p.claimed = claimed;
    return p;
}

// The id is Json so that a case can pass text that is no number. Argument keys are snake_case,
// while the event fields in staked are camelCase.
Json stakeArgs(Json tokenId = "7", const std::string& side = "Yes") {
    return Json{{"token_id", std::move(tokenId)}, {"side", side}, {"amount", kTwoNuvt}};
}

// The side is Json because an event may give it as "Yes" or as {"Yes": null}. The token id stays 7
// whatever the arguments say.
Json staked(Json side = "Yes", const std::string& amount = kTwoNuvt, const std::string& staker = kSigner) {
    return Json{{"tokenId", "7"}, {"staker", accountJson(staker)}, {"side", std::move(side)}, {"amount", amount}};
}

// Runs the verifier over an in-memory Storage and a fake clock. GoogleTest builds a new fixture
// for each test, but within one test the storage and its log carry over, so loops have to reset
// them for each case.
class PostStateTest : public ::testing::Test {
protected:
    PostStateVerification verify(const TransactionLifecycleRecord& record) {
        // A new verifier for each call, over whatever the storage holds at that moment.
        const Phase6bPostStateVerifier verifier(storage.fixtures(), clock);
        return test::runTask(verifier.verify(record));
    }

    // The status, the details after "call" (in order) and the reads.
    void expectVerified(const std::string& call, const Json& args, const std::vector<LifecycleRelevantEvent>& events,
                        PS status, const Json& after, const std::vector<std::string>& reads) {
        const PostStateVerification v = verify(finalizedRecord(call, args, events));
        EXPECT_EQ(v.status(), status);
        // The expected details start with "call" and then take the keys of after in their order.
        // For approve_model the text is
        // {"call":"AiPredictions.approve_model","actualStatus":"Approved"}.
        Json details{{"call", "AiPredictions." + call}};
        details.update(after);
        EXPECT_EQ(v.details().dump(), details.dump());
        // The log is compared whole, so reads left from an earlier verification would fail this
        // check.
        EXPECT_EQ(storage.reads, reads);
    }

    Storage storage;
    test::FakeClock clock;
};

TEST_F(PostStateTest, StakesUnstakesAndClaimsByTheirEventAndTheSignersPosition) {
    // The event of an unstake that empties the position: with "0" remaining, finding no position
    // at the finality block is the expected result.
    const Json unstaked0 = Json{{"tokenId", "7"}, {"staker", accountJson(kSigner)}, {"side", "Yes"},
                                {"amount", kTwoNuvt}, {"remainingStake", "0"}};
    Json unstaked5 = unstaked0;
    // With "5" remaining a position must still exist, so the same missing position leaves the
    // verdict inconclusive.
    unstaked5["remainingStake"] = "5";
    const std::string stake = "stake_on_prediction_outcome_side";
    const std::string unstake = "unstake_from_prediction_outcome_side";
    const std::string claim = "claim_prediction_market_payout";
    // The inconclusive stake cases each change one thing from the confirmed one: the amount, the
    // staker, the pallet, the side held or the presence of a position. For the argument "seven",
    // which is no integer, the id comes from an event field instead; the Marker event spells it
    // TokenId, and token 7 is read.
    const struct {
        const char* what;
        std::string call;
        Json args;
        std::vector<LifecycleRelevantEvent> events;
        std::optional<Phase6bPosition> held;
        PS status;
        std::vector<std::string> reads;
    } cases[] = {
        {"a stake, side as text", stake, stakeArgs(), {ai("PredictionOutcomeSideStaked", staked())}, position("Yes"),
         PS::confirmed, {"position 7"}},
        {"a stake, side as a one-key map", stake, stakeArgs(),
         {ai("PredictionOutcomeSideStaked", staked(Json{{"Yes", nullptr}}))}, position("Yes"), PS::confirmed,
         {"position 7"}},
        {"the event's amount one base unit more", stake, stakeArgs(),
         {ai("PredictionOutcomeSideStaked", staked("Yes", "2000000000000000001"))}, position("Yes"), PS::inconclusive,
         {"position 7"}},
        {"another staker's event", stake, stakeArgs(), {ai("PredictionOutcomeSideStaked", staked("Yes", kTwoNuvt, kOther))},
         position("Yes"), PS::inconclusive, {"position 7"}},
        {"the same event of another pallet", stake, stakeArgs(),
         {LifecycleRelevantEvent("Other", "PredictionOutcomeSideStaked", staked())}, position("Yes"), PS::inconclusive,
         {"position 7"}},
        {"the position holds the other side", stake, stakeArgs(), {ai("PredictionOutcomeSideStaked", staked())},
         position("No"), PS::inconclusive, {"position 7"}},
        {"no position: no side to match", stake, stakeArgs(), {ai("PredictionOutcomeSideStaked", staked())},
         std::nullopt, PS::inconclusive, {"position 7"}},
        {"a text id falls back to the event field, any case", stake, stakeArgs("seven"),
         {ai("Marker", {{"TokenId", "7"}}), ai("PredictionOutcomeSideStaked", staked())}, position("Yes"),
         PS::confirmed, {"position 7"}},
        {"an unstake leaving nothing, no position left", unstake, stakeArgs(),
         {ai("PredictionOutcomeSideUnstaked", unstaked0)}, std::nullopt, PS::confirmed, {"position 7"}},
        {"an unstake leaving some, no position left", unstake, stakeArgs(),
         {ai("PredictionOutcomeSideUnstaked", unstaked5)}, std::nullopt, PS::inconclusive, {"position 7"}},
        {"an unstake leaving some, the position on its side", unstake, stakeArgs(),
         {ai("PredictionOutcomeSideUnstaked", unstaked5)}, position("Yes"), PS::confirmed, {"position 7"}},
        {"a claim marked claimed", claim, Json{{"token_id", "7"}},
         {ai("PredictionMarketPayoutClaimed", {{"tokenId", "7"}, {"staker", accountJson(kSigner)}})},
         position("Yes", true), PS::confirmed, {"position 7"}},
        {"a claim not marked claimed, its event present", claim, Json{{"token_id", "7"}},
         {ai("PredictionMarketPayoutClaimed", {{"tokenId", "7"}, {"staker", accountJson(kSigner)}})},
         position("Yes", false), PS::inconclusive, {"position 7"}},
        {"the largest id is read", claim, Json{{"token_id", "18446744073709551615"}}, {}, std::nullopt,
         PS::inconclusive, {"position 18446744073709551615"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the position and the log of the previous case.
        storage = Storage();
        if (c.held) storage.positions[c.held->tokenId] = *c.held;
        // 18446744073709551615 is 2^64 - 1, the largest id that is still looked up. Its position
        // is marked claimed, yet the case stays inconclusive because the record has no claim
        // event. The other cases read token 7 and do not touch it.
        storage.positions[BigInt("18446744073709551615")] = position("Yes", true);
        const PostStateVerification v = verify(finalizedRecord(c.call, c.args, c.events));
        EXPECT_EQ(v.status(), c.status);
        EXPECT_EQ(v.checkedAt(), clock.now());
        // For stakes, unstakes and claims the details hold the call and nothing else, also when
        // the verdict is inconclusive.
        EXPECT_EQ(v.details(), (Json{{"call", "AiPredictions." + c.call}}));
        EXPECT_EQ(storage.reads, c.reads);
    }
}

TEST_F(PostStateTest, IdsOutsideWhatThePalletHoldsCountAsMissingAndNothingIsLoaded) {
    // One id below zero, then 2^64, the first one past the largest, then one of 23 digits.
    for (const char* id : {"-7", "18446744073709551616", "99999999999999999999999"}) {
        SCOPED_TRACE(id);
        storage = Storage();
        // A claimed position waits under 7, so losing the sign of -7 would find it and show up in
        // the log.
        storage.positions[7] = position("Yes", true);
        // The event repeats the same id and the signer, so it agrees with the arguments; what is
        // lacking is the position.
        const auto claim = finalizedRecord("claim_prediction_market_payout", Json{{"token_id", id}},
                                           {ai("PredictionMarketPayoutClaimed", {{"tokenId", id}, {"staker", accountJson(kSigner)}})});
        EXPECT_EQ(verify(claim).status(), PS::inconclusive);
        const auto market = finalizedRecord("propose_prediction_outcome",
                                            Json{{"token_id", id}, {"proposed_outcome", "Correct"}}, {});
        // A market call takes the same path: its id is refused before the market is read.
        const PostStateVerification proposed = verify(market);
        EXPECT_EQ(proposed.status(), PS::inconclusive);
        // Json() is null: no market was loaded, so there is no settlement status to report.
        EXPECT_EQ(proposed.details()["actualSettlementStatus"], Json());
        // Covers both verifications above, since the log is not cleared between them.
        EXPECT_TRUE(storage.reads.empty());
    }
}

// Model 4, owned by the signer, with the hash and metadata reference that registerArgs asks for.
// Cases vary the governance status and the submitter.
Phase6bModel model(const std::string& status, std::optional<std::string> submitter = std::nullopt) {
    Phase6bModel m;
    m.id = 4;
    m.owner = kSigner;
    m.modelHash = "0x" + std::string(64, '1');
    m.metadataReference = "ipfs://model";
    m.governanceStatus = status;
    m.authorizedSubmitter = std::move(submitter);
    return m;
}

TEST_F(PostStateTest, ModelCallsCompareTheModelAndItsEvent) {
    const Json registerArgs{{"model_hash", "0x" + std::string(64, '1')}, {"metadata_uri", "ipfs://model"}};
    // register_model has no id among its arguments, so the modelId of this event is the only way
    // to the stored model. Without the event nothing is read and the details are null.
    const Json registered{{"modelId", "4"}, {"owner", accountJson(kSigner)}};
    // The same 32 bytes, each 0x22, here as hex and below as an SS58 address: the call's argument
    // takes the first form, the stored model the second.
    const Json otherHex = "0x" + std::string(64, '2');
    const std::string otherAddress = crypto::ss58Encode(Bytes(32, 0x22));
    // The event alone does not confirm: suspend_model has its event, but the stored status is
    // still Approved. That case also passes the id as the number 4 where others pass "4". A
    // submitter given as hex is turned into an address before the comparison, while one given as
    // an address becomes the invalid marker and cannot equal the stored one.
    const struct {
        const char* what;
        std::string call;
        Json args;
        std::vector<LifecycleRelevantEvent> events;
        Phase6bModel stored;
        PS status;
        Json details;  // after "call"
        std::vector<std::string> reads;
    } cases[] = {
        {"register_model", "register_model", registerArgs, {ai("ModelRegistered", registered)}, model("Pending"),
         PS::confirmed,
         {{"modelId", "4"}, {"actualOwner", kSigner}, {"actualModelHash", "0x" + std::string(64, '1')}},
         {"model 4"}},
        {"register_model without its event: no id, nothing read", "register_model", registerArgs, {},
         model("Pending"), PS::inconclusive, {{"modelId", nullptr}, {"actualOwner", nullptr}, {"actualModelHash", nullptr}},
         {}},
        {"approve_model", "approve_model", Json{{"model_id", "4"}}, {ai("ModelApproved", {{"modelId", "4"}})},
         model("Approved"), PS::confirmed, {{"actualStatus", "Approved"}}, {"model 4"}},
        {"suspend_model of a model still approved", "suspend_model", Json{{"model_id", 4}},
         {ai("ModelSuspended", {{"modelId", "4"}})}, model("Approved"), PS::inconclusive,
         {{"actualStatus", "Approved"}}, {"model 4"}},
        {"set_model_submitter by account id hex", "set_model_submitter",
         Json{{"model_id", "4"}, {"submitter", otherHex}}, {ai("ModelSubmitterUpdated", {{"modelId", "4"}})},
         model("Approved", otherAddress), PS::confirmed,
         {{"actualStatus", "Approved"}, {"expectedSubmitter", otherAddress}, {"actualSubmitter", otherAddress}},
         {"model 4"}},
        {"set_model_submitter by SS58 address never confirms", "set_model_submitter",
         Json{{"model_id", "4"}, {"submitter", otherAddress}}, {ai("ModelSubmitterUpdated", {{"modelId", "4"}})},
         model("Approved", otherAddress), PS::inconclusive,
         {{"actualStatus", "Approved"},
          {"expectedSubmitter", "__invalid_public_address__"},
          {"actualSubmitter", otherAddress}},
         {"model 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storage = Storage();
        // Stored even for the case without an event, so its empty log shows that the read was
        // skipped and not that the model was absent.
        storage.models[c.stored.id] = c.stored;
        expectVerified(c.call, c.args, c.events, c.status, c.details, c.reads);
    }
}

TEST_F(PostStateTest, PredictionAndMarketCallsCompareTheirViewsAndEvents) {
    // The views refer to each other: prediction 5 belongs to model 4 and has token 9, and market 9
    // points back to prediction 5. The tokenize_prediction case follows that link and reads both,
    // the prediction first.
    Phase6bPrediction p;
    p.id = 5;
    p.modelId = 4;
    p.submitter = kSigner;
    p.domain = "Sports";
    p.categoryCode = "football";
    p.predictionHash = "0x" + std::string(64, '3');
    p.metadataReference = "ipfs://prediction";
    p.confidence = 80;
    p.expiresAt = 5000;
    p.status = "Validated";
    p.outcome = "Correct";
    p.tokenId = 9;
    Phase6bMarket m;
    m.tokenId = 9;
    m.predictionId = 5;
    // Not the signer: the event of the tokenize_prediction case names this same owner, so the
    // match has to be with the market's owner.
    m.owner = kOther;
    m.metadataReference = "ipfs://market";
    m.settlementStatus = "Finalized";
    m.proposedOutcome = "Correct";
    m.finalOutcome = "Correct";
    // Stored once for all cases, as none of them changes a view; the loop below clears only the
    // log.
    storage.predictions[5] = p;
    storage.markets[9] = m;

    const Json submitArgs{{"model_id", "4"},          {"domain", "Sports"},
                          {"category_code", "football"}, {"prediction_hash", "0x" + std::string(64, '3')},
                          {"metadata_uri", "ipfs://prediction"}, {"confidence", 80},
                          {"expires_at", 5000}};
    Json textConfidence = submitArgs;
    // The stored confidence is the number 80. The text "80" does not equal it, unlike ids, which
    // match as text or number.
    textConfidence["confidence"] = "80";
    // The domain comes as a one-key map here, while the arguments and the stored prediction have
    // it as plain text.
    const Json submitted{{"predictionId", "5"}, {"modelId", "4"}, {"submitter", accountJson(kSigner)},
                         {"domain", {{"Sports", nullptr}}}};
    // Details of the calls that propose or finalize an outcome. They show what the market holds,
    // not what was asked for: finalizing with Incorrect still reports Correct, and is inconclusive
    // for that reason.
    const Json settled{{"actualSettlementStatus", "Finalized"},
                       {"actualProposedOutcome", "Correct"},
                       {"actualFinalOutcome", "Correct"}};
    // close_prediction has its event, but the stored status is Validated, so it does not confirm.
    // A call the verifier has no check for gets a reason in its details and causes no read.
    const struct {
        const char* what;
        std::string call;
        Json args;
        std::vector<LifecycleRelevantEvent> events;
        PS status;
        Json details;
        std::vector<std::string> reads;
    } cases[] = {
        {"submit_prediction", "submit_prediction", submitArgs, {ai("PredictionSubmitted", submitted)}, PS::confirmed,
         {{"predictionId", "5"}, {"actualSubmitter", kSigner}, {"actualModelId", "4"}}, {"prediction 5"}},
        {"submit_prediction: a text confidence never equals", "submit_prediction", textConfidence,
         {ai("PredictionSubmitted", submitted)}, PS::inconclusive,
         {{"predictionId", "5"}, {"actualSubmitter", kSigner}, {"actualModelId", "4"}}, {"prediction 5"}},
        {"tokenize_prediction", "tokenize_prediction",
         Json{{"prediction_id", "5"}, {"metadata_uri", "ipfs://market"}, {"transferable", false}},
         {ai("PredictionTokenized", {{"predictionId", "5"}, {"tokenId", "9"}, {"owner", accountJson(kOther)}})},
         PS::confirmed, {{"tokenId", "9"}}, {"prediction 5", "market 9"}},
        {"validate_prediction, outcome as a one-key map", "validate_prediction",
         Json{{"prediction_id", "5"}, {"outcome", "Correct"}},
         {ai("PredictionValidated",
             {{"predictionId", "5"}, {"validator", accountJson(kSigner)}, {"outcome", {{"Correct", nullptr}}}})},
         PS::confirmed, {{"actualStatus", "Validated"}, {"actualOutcome", "Correct"}}, {"prediction 5"}},
        {"close_prediction of a validated prediction", "close_prediction", Json{{"prediction_id", "5"}},
         {ai("PredictionClosed", {{"predictionId", "5"}})}, PS::inconclusive,
         {{"actualStatus", "Validated"}, {"actualOutcome", "Correct"}}, {"prediction 5"}},
        {"propose_prediction_outcome", "propose_prediction_outcome",
         Json{{"token_id", "9"}, {"proposed_outcome", "Correct"}},
         {ai("PredictionOutcomeProposed", {{"tokenId", "9"}, {"proposedOutcome", "Correct"}})}, PS::confirmed, settled,
         {"market 9"}},
        {"admin_finalize_prediction_outcome", "admin_finalize_prediction_outcome",
         Json{{"token_id", "9"}, {"final_outcome", "Correct"}},
         {ai("PredictionOutcomeFinalized", {{"tokenId", "9"}, {"finalOutcome", "Correct"}})}, PS::confirmed, settled,
         {"market 9"}},
        {"finalize with another outcome", "finalize_prediction_outcome_after_dispute_window",
         Json{{"token_id", "9"}, {"final_outcome", "Incorrect"}},
         {ai("PredictionOutcomeFinalized", {{"tokenId", "9"}, {"finalOutcome", "Incorrect"}})}, PS::inconclusive,
         settled, {"market 9"}},
        {"a call outside the table", "transfer_prediction_token", Json{{"token_id", "9"}}, {}, PS::inconclusive,
         {{"reason", "No exact canonical post-state verifier exists for this call."}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the prediction and the market, which a new Storage would drop.
        storage.reads.clear();
        expectVerified(c.call, c.args, c.events, c.status, c.details, c.reads);
    }
}

TEST_F(PostStateTest, TheFinalityBlockAndItsHash) {
    // The same stake each time, confirmed by its event and by position 7, so the hash is all that
    // can change the result.
    const auto stake = [](std::optional<std::string> hash) {
        return finalizedRecord("stake_on_prediction_outcome_side", stakeArgs(),
                               {ai("PredictionOutcomeSideStaked", staked())}, std::move(hash));
    };
    storage.positions[7] = position("Yes");
    const PostStateVerification none = verify(stake(std::nullopt));
    EXPECT_EQ(none.status(), PS::inconclusive);
    // The details hold the reason alone, without the "call" key that the other verdicts start
    // with.
    EXPECT_EQ(none.details().dump(), R"({"reason":"A finalized block is required for canonical post-state."})");
    EXPECT_TRUE(storage.reads.empty());

    // The digits of kFinalityHash without the prefix: 62 and "0b" are the 64 needed.
    EXPECT_EQ(verify(stake(std::string(62, 'a') + "0b")).status(), PS::confirmed) << "64 digits without 0x";
    // One digit short with and without the prefix, then 64 characters that are not hex. In the
    // last one a second "0x" stands among the 64 characters after the first, so the length is
    // right and only the x gives it away.
    for (const std::string& bad : {"0x" + std::string(63, 'a'), std::string(63, 'a'), "0x" + std::string(64, 'z'),
                                   "0x0x" + std::string(62, 'a')}) {
        SCOPED_TRACE(bad);
        // A malformed hash throws, while a missing one gives an inconclusive result.
        EXPECT_EQ(failure([&] { verify(stake(bad)); }), "Bad state: Finalized block hash is malformed.");
    }

    // Without a node the connection is checked first: this record has no finality block either,
    // which alone would give an inconclusive result instead of this exception.
    const Phase6bPostStateVerifier offline(std::shared_ptr<const Nuv>(), clock);
    EXPECT_EQ(failure([&] { test::runTask(offline.verify(stake(std::nullopt))); }),
              "Bad state: Not connected to Nuv node");
}

TEST_F(PostStateTest, TheRunnersCallbackUsesTheIntentsCallAndArguments) {
    // Claimed and under token 7, which satisfies the claim of the intent. Token 8, named by the
    // record, has no position.
    storage.positions[7] = position("Yes", true);
    // the record says stake; the intent handed to the runner says claim
    const auto record = finalizedRecord("stake_on_prediction_outcome_side", stakeArgs("8"),
                                        {ai("PredictionMarketPayoutClaimed", {{"tokenId", "7"}, {"staker", accountJson(kSigner)}})});
    const Phase6bPostStateVerifier verifier(storage.fixtures(), clock);
    // Binds the call and its arguments now; the record passed later supplies the events and the
    // finality block.
    const PostStateVerifier ofIntent = verifier.forCall("claim_prediction_market_payout", Json{{"token_id", "7"}});
    const PostStateVerification v = test::runTask(ofIntent(record));
    EXPECT_EQ(v.status(), PS::confirmed);
    EXPECT_EQ(v.details().dump(), R"({"call":"AiPredictions.claim_prediction_market_payout"})");
    // forRecords takes the call and arguments from the record itself, so the same record is now
    // checked as a stake on token 8.
    const PostStateVerification own = test::runTask(verifier.forRecords()(record));
    EXPECT_EQ(own.details().dump(), R"({"call":"AiPredictions.stake_on_prediction_outcome_side"})");
    // One read for each callback, in the order they ran: token 7 from the intent, then token 8
    // from the record.
    EXPECT_EQ(storage.reads, (std::vector<std::string>{"position 7", "position 8"}));
}

TEST(PostStateHelpers, IdsAddressesAndEventValues) {
    // Integers pass as numbers or as text, with blanks around them, a sign or a 0x prefix.
    // Fractions, exponents, booleans and a bare "0x" give no id, and 7.0 is refused even as a
    // number. A negative value is still an id at this level; the range is applied later, when the
    // view is to be read. The longest texts accepted have 512 decimal digits or 425 hex digits,
    // and 425 digits of 4 bits give 2^1700 - 1.
    const struct {
        Json value;
        std::optional<BigInt> id;
    } ids[] = {
        {nullptr, std::nullopt}, {7, BigInt(7)},     {" 7 ", BigInt(7)},     {"+4", BigInt(4)},
        {"-3", BigInt(-3)},      {"0x1f", BigInt(31)}, {"0x", std::nullopt}, {"7.0", std::nullopt},
        {7.0, std::nullopt},     {true, std::nullopt}, {"", std::nullopt},   {"1e3", std::nullopt},
        {"\xc2\xa0" "7" "\xe3\x80\x80", BigInt(7)},  // the engine's one trim rule
        // The digit bounds of the node's integers.
        {std::string(512, '9'), boost::multiprecision::pow(BigInt(10), 512) - 1},
        {std::string(513, '9'), std::nullopt},
        {"0x" + std::string(425, 'f'), (BigInt(1) << 1700) - 1},
        {"0x" + std::string(426, 'f'), std::nullopt},
    };
    for (const auto& c : ids) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(argumentId(c.value), c.id);
    }
    // No argument gives no address, whereas text that cannot be read gives the marker below, which
    // is a value and shows up in the details.
    EXPECT_EQ(argumentAddress(nullptr), std::nullopt);
    EXPECT_EQ(argumentAddress(" 0x" + std::string(64, '0') + " "), crypto::ss58Encode(Bytes(32, 0)));
    // 64 characters, so the length is right; the g is not a hex digit.
    EXPECT_EQ(argumentAddress("0x" + std::string(63, '0') + "g"), "__invalid_public_address__");

    const Json account = accountJson(kSigner);
    // The signer's raw bytes, the form in which an account is compared with the integers of an
    // event.
    const Bytes id = [] {
        const auto decoded = crypto::ss58Decode(kSigner);
        return Bytes(decoded.accountId.begin(), decoded.accountId.end());
    }();
    Json shortened = account;
    // 31 items left: a prefix of the account does not match.
    shortened.erase(shortened.size() - 1);
    Json texts = account;
    // The first byte keeps its value but becomes text, which is enough to fail the match.
    texts[0] = std::to_string(texts[0].get<int>());
    const Json nullValue;
    // Two keys, with the wanted one second: a map matches when one of its keys is the expected
    // name, and the null values play no part.
    const Json map{{"No", nullptr}, {"Yes", nullptr}};
    EXPECT_TRUE(eventValueMatches(&account, id));
    EXPECT_FALSE(eventValueMatches(&shortened, id));
    EXPECT_FALSE(eventValueMatches(&texts, id)) << "every item an integer";
    EXPECT_TRUE(eventValueMatches(&map, std::string("Yes")));
    // A null field is not compared through its printed form, so it does not equal the text "null".
    EXPECT_FALSE(eventValueMatches(&nullValue, std::string("null")));
    // A null pointer stands for a field the event does not have.
    EXPECT_FALSE(eventValueMatches(nullptr, std::string("Yes")));
    // Event ids follow the same reading as arguments: hex text with a leading zero is still 7.
    const Json seven = "0x07";
    EXPECT_TRUE(eventValueMatches(&seven, BigInt(7)));
    // With no expected value there is nothing to match, even though the field itself holds a valid
    // id.
    EXPECT_FALSE(eventValueMatches(&seven, Phase6bExpectedValue()));
}

}  // namespace

}  // namespace post_state_test
