/*
 * Checks the rules a transaction record keeps about itself. A record comes about in two ways, from
 * a full set of Fields through the constructor or from an earlier record through transitionTo with
 * a set of Changes, and the tests use both. Construction enforces which values must occur together
 * and which evidence a state needs; transitionTo adds the table of permitted moves. Dispatch
 * results have their own rules on which errors may be combined. The last test sends broken text
 * through the codec to show that a record can still be written and read back.
 */
#include "predictions/lifecycle_codec.h"
#include "predictions/lifecycle_record.h"
#include "base/utf_text.h"

#include "records_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace lifecycle_record_test {

namespace {

using namespace nuv::predictions;
using nuv::isValidUtf8;
using nuv::test::at;
using nuv::test::everything;
using nuv::test::recordIn;
using S = TransactionLifecycleState;
using Fields = TransactionLifecycleRecord::Fields;

// Returns the bare message only for an ArgumentError. Other exceptions get a prefix, so comparing
// the text also checks the type. The handler order matters, as the general one would otherwise
// take both.
std::string argumentErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const nuv::ArgumentError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other error: ") + e.what();
    }
    return "no error";
}

// The default state demands no hash, time or block, so these fields are valid as they stand. A
// test can then change one thing and know that the failure comes from it.
Fields baseFields(S state = S::unknownNeedsVerification) {
    Fields f = recordIn(S::preparing).fields();
    f.state = state;
    return f;
}

TEST(LifecycleRecordTest, PreparingIdIsTheIntentKeyAndSixteenMicrosecondDigits) {
    const auto intent = nuv::test::intentFor("7");
    const auto created = parseIsoText("2024-01-01T00:00:00.000001Z");
    const auto record = TransactionLifecycleRecord::preparing(intent, created, true);
    // 1704067200 seconds to the start of 2024 and one microsecond give 1704067200000001. The last
    // digit shows that the id keeps the full precision, which is what separates two attempts made
    // within the same second.
    EXPECT_EQ(record.id(), intent.intentKey() + ":1704067200000001");
    EXPECT_EQ(record.state(), S::preparing);
    EXPECT_EQ(record.intentKey(), intent.intentKey());
    EXPECT_EQ(record.argumentsSummary(), intent.arguments());
    EXPECT_EQ(record.createdAt(), created);
    EXPECT_FALSE(record.txHash().has_value());
    EXPECT_EQ(record.postStateVerification().status(), PostStateVerificationStatus::notRun);
}

TEST(LifecycleRecordTest, MoveTableBothWays) {
    // Lists the permitted moves; a pair not listed must be refused. Of the 100 pairs 24 are
    // permitted. No state may move to itself, succeeded and failed lead nowhere, and
    // unknownNeedsVerification is the one state that can lead back to submitted or inBlock.
    const std::map<S, std::set<S>> legal = {
        {S::preparing, {S::awaitingAuthentication, S::failed}},
        {S::awaitingAuthentication, {S::signing, S::failed}},
        {S::signing, {S::submitting, S::failed}},
        {S::submitting, {S::submitted, S::failed, S::unknownNeedsVerification}},
        {S::submitted, {S::inBlock, S::finalized, S::failed, S::unknownNeedsVerification}},
        {S::inBlock, {S::finalized, S::failed, S::unknownNeedsVerification}},
        {S::finalized, {S::succeeded, S::failed, S::unknownNeedsVerification}},
        {S::succeeded, {}},
        {S::failed, {}},
        {S::unknownNeedsVerification, {S::submitted, S::inBlock, S::finalized, S::succeeded, S::failed}},
    };
    for (const auto& [from, targets] : legal) {
        const auto record = recordIn(from);
        ASSERT_EQ(record.state(), from);
        // Depends on the ten states being numbered 0 to 9. A new state needs a row in the table
        // and a higher bound here, or its moves go unchecked.
        for (int t = 0; t < 10; ++t) {
            const auto to = static_cast<S>(t);
            const std::string move = std::string(enumName(from)) + " -> " + std::string(enumName(to));
            if (targets.count(to)) {
                // The changes carry the evidence the target states ask for, so a permitted move
                // cannot fail for lack of a hash or a block.
                EXPECT_EQ(record.transitionTo(to, everything()).state(), to) << move;
                continue;
            }
            try {
                // The same evidence is given as for a permitted move, so the table is the only
                // ground for refusal. Another exception type is not caught and fails the test.
                record.transitionTo(to, everything());
                ADD_FAILURE() << move << " was allowed";
            } catch (const LifecycleTransitionException& e) {
                EXPECT_EQ(e.from(), from);
                EXPECT_EQ(e.to(), to);
                EXPECT_EQ(std::string(e.what()), "Illegal transaction lifecycle transition: " + move + ".");
            }
        }
    }
    EXPECT_EQ(enumTextForm(S::submitted), "TransactionLifecycleState.submitted");
}

TEST(LifecycleRecordTest, InvariantMessages) {
    const std::string together = "Mortality reference block and period must be recorded together.";
    const std::string genesis = "Genesis hash evidence must be a 32-byte hex hash.";
    const std::string mortal = "Invalid mortal-era evidence.";
    const std::string submitted = "submitted requires both a transaction hash and submission time.";
    struct Case {
        std::function<void(Fields&)> change;
        std::string message;
    };
    // The rows follow the rules in turn: block and period together, the form of the genesis hash,
    // the range of the period, then what a state requires. A period must be a power of two from 4
    // to 65536: 2 and 3 are too small, 48 lies between 32 and 64, and 131072 is twice the maximum.
    // The hash needs a lower-case 0x and 64 hex digits.
    const std::vector<Case> cases = {
        {[](Fields& f) { f.mortalityReferenceBlock = BigInt(5); }, together},
        {[](Fields& f) { f.mortalityPeriod = 64; }, together},
        {[](Fields& f) { f.genesisHash = "0x" + std::string(63, 'a'); }, genesis},
        {[](Fields& f) { f.genesisHash = "0X" + std::string(64, 'a'); }, genesis},
        {[](Fields& f) { f.genesisHash = "0x" + std::string(63, 'a') + "g"; }, genesis},
        {[](Fields& f) { f.mortalityReferenceBlock = BigInt(-1), f.mortalityPeriod = 64; }, mortal},
        {[](Fields& f) { f.mortalityReferenceBlock = BigInt(1), f.mortalityPeriod = 2; }, mortal},
        {[](Fields& f) { f.mortalityReferenceBlock = BigInt(1), f.mortalityPeriod = 3; }, mortal},
        {[](Fields& f) { f.mortalityReferenceBlock = BigInt(1), f.mortalityPeriod = 48; }, mortal},
        {[](Fields& f) { f.mortalityReferenceBlock = BigInt(1), f.mortalityPeriod = 131072; }, mortal},
        {[](Fields& f) { f.state = S::submitted, f.submittedAt = at(); }, submitted},
        {[](Fields& f) { f.state = S::submitted, f.submittedAt = at(), f.txHash = ""; }, submitted},
        {[](Fields& f) { f.state = S::submitted, f.txHash = "0x1"; }, submitted},
        {[](Fields& f) { f.state = S::inBlock, f.txHash = "0x1", f.submittedAt = at(); },
         "inBlock requires an inclusion block."},
        {[](Fields& f) {
             // Has what inBlock would need, so the missing finality block is the first thing to
             // fail.
             f.state = S::finalized, f.txHash = "0x1", f.submittedAt = at(), f.inclusionBlock = nuv::test::block(1);
         },
         "finalized requires a finality block."},
        {[](Fields& f) {
             // Replaces the base fields altogether: succeeded builds on the evidence of a
             // finalized record, and with that in place just the dispatch result is wrong.
             f = recordIn(S::finalized).fields();
             f.state = S::succeeded;
             f.dispatchResult = TransactionDispatchResult::unknown();
         },
         "succeeded requires a successful dispatch result."},
        {[](Fields& f) {
             f = recordIn(S::finalized).fields();
             f.state = S::succeeded;
             // The dispatch result stays successful here. The record requires post-state evidence
             // by default, and inconclusive is not enough for that.
             f.postStateVerification = PostStateVerification(PostStateVerificationStatus::inconclusive, at(), Json::object());
         },
         "succeeded requires confirmed canonical post-state evidence."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Fields f = baseFields();
        cases[i].change(f);
        // The braces are needed. With parentheses the statement would declare a new variable named
        // f and would not build a record from the fields.
        EXPECT_EQ(argumentErrorOf([&] { TransactionLifecycleRecord{f}; }), cases[i].message) << "case " << i;
    }
    // The two ends of the permitted range and one value between them. Reference block 0 is
    // accepted, whereas -1 is refused above.
    for (const std::int64_t period : {4, 64, 65536}) {
        Fields f = baseFields();
        f.mortalityReferenceBlock = BigInt(0);
        f.mortalityPeriod = period;
        EXPECT_EQ(argumentErrorOf([&] { TransactionLifecycleRecord{f}; }), "no error") << period;
    }
    // Without the post-state requirement, inconclusive evidence may succeed.
    auto unverified = recordIn(S::finalized, at(), "7", false);
    // The changes hold nothing but the evidence; the successful dispatch result comes from the
    // finalized record itself.
    TransactionLifecycleRecord::Changes c;
    c.postStateVerification = PostStateVerification(PostStateVerificationStatus::inconclusive, at(), Json::object());
    EXPECT_EQ(unverified.transitionTo(S::succeeded, c).state(), S::succeeded);
}

TEST(LifecycleRecordTest, ModuleErrorFollowsTheDispatchResult) {
    // Two errors that differ in each part except the empty docs, so a comparison of one name is
    // enough to tell which of them the record took.
    DecodedModuleError stake{"AiPredictions", "StakeBelowMinimum", 12, {27, 0, 0, 0}, {}};
    DecodedModuleError other{"Pallet 3", "Error 7", 3, {7}, {}};
    RuntimeDispatchError moduleFailure{"Module", stake, std::nullopt};
    const TransactionDispatchResult failed(DispatchResultStatus::failure, moduleFailure, std::nullopt);

    auto submitted = recordIn(S::submitted);
    TransactionLifecycleRecord::Changes finality = everything();
    finality.dispatchResult = failed;
    // The record takes its module error from the dispatch result that comes with the move, so the
    // two agree without the caller copying it.
    const auto finalized = submitted.transitionTo(S::finalized, finality);
    ASSERT_TRUE(finalized.decodedModuleError());
    EXPECT_EQ(finalized.decodedModuleError()->qualifiedName(), "AiPredictions.StakeBelowMinimum");

    // A module error given alone is ignored; the record keeps its own.
    TransactionLifecycleRecord::Changes alone;
    // These changes bring no dispatch result, so the record keeps its old one, and a module error
    // from elsewhere would no longer match it.
    alone.decodedModuleError = other;
    EXPECT_EQ(finalized.transitionTo(S::failed, alone).decodedModuleError()->error, "StakeBelowMinimum");

    // Given with a dispatch result, the given one wins.
    finality.decodedModuleError = other;
    EXPECT_EQ(submitted.transitionTo(S::finalized, finality).decodedModuleError()->pallet, "Pallet 3");

    // The sudo result's error is used when the system error has none.
    const TransactionDispatchResult sudoFailed(DispatchResultStatus::failure, std::nullopt,
                                               SudoDispatchResult::failure(moduleFailure));
    EXPECT_EQ(sudoFailed.moduleError()->error, "StakeBelowMinimum");
}

TEST(LifecycleRecordTest, DispatchResultShapes) {
    // An error without module details, which is enough because these rules count errors and do not
    // look at their kind.
    const RuntimeDispatchError bad{"BadOrigin", std::nullopt, std::nullopt};
    EXPECT_EQ(argumentErrorOf([&] { TransactionDispatchResult(DispatchResultStatus::success, bad, std::nullopt); }),
              "A successful dispatch cannot contain failure or unknown evidence.");
    // An unknown sudo result is as unacceptable as an error here: success may not be claimed while
    // a part of the outcome is open.
    EXPECT_EQ(argumentErrorOf([&] {
                  TransactionDispatchResult(DispatchResultStatus::success, std::nullopt, SudoDispatchResult::unknown());
              }),
              "A successful dispatch cannot contain failure or unknown evidence.");
    EXPECT_EQ(argumentErrorOf([&] {
                  TransactionDispatchResult(DispatchResultStatus::unknown, std::nullopt, SudoDispatchResult::success());
              }),
              "An unknown dispatch cannot contain definitive dispatch evidence.");
    const std::string exactlyOne = "A failed dispatch requires exactly one system or sudo error.";
    EXPECT_EQ(argumentErrorOf([&] { TransactionDispatchResult(DispatchResultStatus::failure, std::nullopt, std::nullopt); }),
              exactlyOne);
    EXPECT_EQ(argumentErrorOf([&] {
                  TransactionDispatchResult(DispatchResultStatus::failure, bad, SudoDispatchResult::failure(bad));
              }),
              exactlyOne);
    // A successful sudo result adds no error, so the count stays at one and the failure is well
    // formed.
    EXPECT_EQ(argumentErrorOf([&] {
                  TransactionDispatchResult(DispatchResultStatus::failure, bad, SudoDispatchResult::success());
              }),
              "no error");
}

TEST(LifecycleRecordTest, TextsStayValidUtf8SoTheRecordCanAlwaysBeWritten) {
    Json args = Json::object();
    // The broken bytes are of different kinds: 0xff, 0xfe and 0xc0 do not occur in UTF-8, 0xc3
    // opens a sequence that is not finished, and 0x80 continues one that was not begun. They sit
    // in an argument's key and value, the pallet and the signer.
    args["memo\xff"] = "caf\xc3";
    // These four texts are what the intent key is made from. Decode derives the key from the texts
    // it reads, so the key must come out the same for the repaired texts as for the raw ones, or
    // the record would be refused on reading.
    const TransactionIntent intent("AiPredictions\xfe", "claim", args, "signer\x80");
    TransactionLifecycleRecord::Changes c;
    // The changes put broken bytes into the evidence as well: hash, error kind, module names,
    // docs, details and event. One field left unrepaired would make the encoded journal invalid
    // UTF-8.
    c.txHash = "0x\xff";
    c.submittedAt = at(1);
    RuntimeDispatchError odd{"Kind\xc0", DecodedModuleError{"P\xff", "E\xff", 1, {1}, {"doc\xff"}}, "details\xff"};
    c.dispatchResult = TransactionDispatchResult(DispatchResultStatus::failure, odd, std::nullopt);
    c.relevantEvents = std::vector{LifecycleRelevantEvent("System\xff", "ExtrinsicFailed", Json::object())};
    // The move to failed is permitted from submitted and takes the broken texts into the record
    // through transitionTo, while the intent above enters through preparing.
    const auto record = recordIn(S::submitted).transitionTo(S::failed, c);
    const std::string text = TransactionLifecycleCodec::encode({record});
    EXPECT_TRUE(isValidUtf8(text));
    // The intent key still matches after the round trip.
    EXPECT_NO_THROW(TransactionLifecycleCodec::decode(
        TransactionLifecycleCodec::encode({TransactionLifecycleRecord::preparing(intent, at(), true)})));
}

}  // namespace

}  // namespace lifecycle_record_test
