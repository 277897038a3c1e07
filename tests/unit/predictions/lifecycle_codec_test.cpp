/*
 * Pins down the text form of transaction lifecycle records: the exact JSON that encode writes,
 * what decode gives back, and the message it fails with. Most cases follow one path: a valid
 * record from the fixture becomes JSON, a key or two is changed, envelopeOf wraps it as a journal
 * and decode reads the text. decodeError turns the outcome into a string, so refusals and
 * successes fit the same kind of comparison. Expected texts are literals, so a change in key
 * order, number form or wording shows up as a failure. The tests share no mutable state and can
 * run in any order.
 */
#include "predictions/lifecycle_codec.h"

#include "base/json_text.h"

#include "records_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace lifecycle_codec_test {

namespace {

using namespace nuv::predictions;
using nuv::test::at;
using nuv::test::intentFor;
using nuv::test::kSigner;
using nuv::test::recordIn;
using S = TransactionLifecycleState;

// The failure text of decoding `text` ("no error" when it decodes).
std::string decodeError(const std::string& text) {
    // The decoded records are dropped, because only the outcome matters here. The handler takes
    // the base exception type, so this helper does not tell a format error from another kind;
    // NumbersAndIdsAreReadOnlyInTheFormEncodeWrites has its own handlers for that.
    try {
        TransactionLifecycleCodec::decode(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// The envelope keeps version 4 whatever version the record carries. That lets a test put an old or
// broken schemaVersion in the record and still get past the envelope check to the record's own
// check.
std::string envelopeOf(const Json& record) {
    Json envelope = Json::object();
    envelope["schemaVersion"] = 4;
    envelope["records"] = Json::array({record});
    return envelope.dump();
}

// A failed record with every optional field.
TransactionLifecycleRecord fullRecord() {
    // Starting from a valid record's fields keeps the pallet, call, arguments, signer and intent
    // key in agreement. Writing into Fields sets the values at once without walking the states one
    // by one; the constructor at the end still checks that the combination is allowed.
    auto f = recordIn(S::preparing).fields();
    f.state = S::failed;
    f.nonce = BigInt(3);
    f.genesisHash = nuv::test::kGenesis;
    // The reference block and the period go together: setting one without the other makes the
    // constructor throw.
    f.mortalityReferenceBlock = BigInt(99);
    f.mortalityPeriod = 64;
    f.txHash = nuv::test::kTxHash;
    // The argument counts microseconds, so this is one second and one microsecond after the base
    // time. It needs six fraction digits when written (01.000001Z), while the check time of
    // 5'000'000 below is a whole second and is written with three (05.000Z).
    f.submittedAt = at(1'000'001);
    f.inclusionBlock = BlockReference{BigInt(100), "0xaa"};
    f.finalityBlock = BlockReference{BigInt(101), "0xbb"};
    // The same module error goes into the dispatch result and into decodedModuleError, so the
    // expected JSON shows it twice with equal content.
    const DecodedModuleError module{"AiPredictions", "StakeBelowMinimum", 12, {27, 0, 0, 0}, {}};
    f.dispatchResult = TransactionDispatchResult(DispatchResultStatus::failure,
                                                 RuntimeDispatchError{"Module", module, std::nullopt}, std::nullopt);
    f.decodedModuleError = module;
    Json fields = Json::object();
    fields["dispatchError"] = Json::parse(R"({"Module":{"index":12,"error":[27,0,0,0]}})");
    f.relevantEvents = {LifecycleRelevantEvent("System", "ExtrinsicFailed", fields)};
    Json details = Json::object();
    details["reason"] = "x";
    f.postStateVerification = PostStateVerification(PostStateVerificationStatus::inconclusive, at(5'000'000), details);
    return TransactionLifecycleRecord(f);
}

TEST(LifecycleCodecTest, ExactCompactJsonOfRecords) {
    // An empty journal still has its version and an empty array; the records key is not left out.
    EXPECT_EQ(TransactionLifecycleCodec::encode({}), R"({"schemaVersion":4,"records":[]})");

    // The intent key is taken from the record because it is derived from the intent. The id is
    // that key, a colon and the creation time in microseconds since the Unix epoch:
    // 2024-01-01T00:00:00Z is second 1704067200, which gives 1704067200000000.
    const auto minimal = recordIn(S::awaitingAuthentication);
    const std::string key = minimal.intentKey();
    const std::string head = R"({"schemaVersion":4,"id":")" + key + R"(:1704067200000000","intentKey":")" + key +
                             R"(","state":")";
    const std::string identity = R"(","pallet":"AiPredictions","call":"claim_prediction_market_payout",)"
                                 R"("argumentsSummary":{"token_id":"7"},"signer":")" +
                                 kSigner + R"(","createdAt":"2024-01-01T00:00:00.000Z",)"
                                           R"("requiresPostStateVerification":true,)";
    // Optional values that are absent leave no key behind, not even a null. The event list and the
    // post-state evidence are written even when they hold nothing, and decode relies on the list
    // being there: a record without relevantEvents is refused further down.
    EXPECT_EQ(minimal.toJson().dump(),
              head + "awaitingAuthentication" + identity +
                  R"("relevantEvents":[],"postStateVerification":{"status":"notRun","details":{}}})");

    // Nonce and block numbers are written as strings of digits, while the mortality period, the
    // pallet index and the error bytes are plain JSON numbers. Comparing the dumped text and not
    // the parsed value makes the order of the keys part of the check.
    EXPECT_EQ(fullRecord().toJson().dump(),
              head + "failed" + identity + R"("nonce":"3","genesisHash":")" + nuv::test::kGenesis +
                  R"(","mortalityReferenceBlock":"99","mortalityPeriod":64,"txHash":")" + nuv::test::kTxHash +
                  R"(","submittedAt":"2024-01-01T00:00:01.000001Z",)"
                  R"("inclusionBlock":{"number":"100","hash":"0xaa"},"finalityBlock":{"number":"101","hash":"0xbb"},)"
                  R"("dispatchResult":{"status":"failure","systemError":{"kind":"Module","moduleError":)"
                  R"({"pallet":"AiPredictions","error":"StakeBelowMinimum","palletIndex":12,"errorBytes":[27,0,0,0],)"
                  R"("docs":[]}}},"decodedModuleError":{"pallet":"AiPredictions","error":"StakeBelowMinimum",)"
                  R"("palletIndex":12,"errorBytes":[27,0,0,0],"docs":[]},"relevantEvents":[{"pallet":"System",)"
                  R"("event":"ExtrinsicFailed","fields":{"dispatchError":{"Module":{"index":12,"error":[27,0,0,0]}}}}],)"
                  R"("postStateVerification":{"status":"inconclusive","checkedAt":"2024-01-01T00:00:05.000Z",)"
                  R"("details":{"reason":"x"}}})");
}

TEST(LifecycleCodecTest, RoundTripKeepsEveryFieldAndMicroseconds) {
    // The ten states are reached by casting 0 to 9, so the loop depends on the enumerators being
    // numbered from zero without gaps. Token ids "10" to "19" give the records different intent
    // keys; with one shared key decode would refuse the unresolved ones among them.
    std::vector<TransactionLifecycleRecord> records;
    // Distinct ids (intent and creation time), as the journal holds them.
    for (int s = 0; s < 10; ++s) records.push_back(recordIn(static_cast<S>(s), at(123'457), std::to_string(10 + s)));
    records.push_back(fullRecord());
    // Token "8" keeps this finalized record apart from the others by intent key. Its failure sits
    // in the sudo result with no system error, the branch that fullRecord does not cover.
    auto f = recordIn(S::finalized, at(), "8").fields();
    f.dispatchResult = TransactionDispatchResult(
        DispatchResultStatus::failure, std::nullopt,
        SudoDispatchResult::failure(RuntimeDispatchError{"BadOrigin", std::nullopt, "details"}));
    records.emplace_back(f);

    const std::string text = TransactionLifecycleCodec::encode(records);
    const auto decoded = TransactionLifecycleCodec::decode(text);
    ASSERT_EQ(decoded.size(), records.size());
    // The records are compared through their JSON form. The creation time is checked once more
    // against its source value for the ten looped records, because if toJson dropped the
    // microseconds both sides would lose them alike and still be equal. The two records added
    // after the loop have other creation times.
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(decoded[i].toJson(), records[i].toJson()) << i;
        if (i < 10) {
            EXPECT_EQ(decoded[i].createdAt(), at(123'457)) << i;
        }
    }
    // Writing the decoded records again must give the same text, so loading and saving a journal
    // does not alter it.
    EXPECT_EQ(TransactionLifecycleCodec::encode(decoded), text);
    // Writer and reader of times are each held against a literal. A round trip alone would pass if
    // both were off by the same amount.
    EXPECT_EQ(isoText(at(123'457)), "2024-01-01T00:00:00.123457Z");
    EXPECT_EQ(parseIsoText("2024-01-01T00:00:00.000001Z"), at(1));
}

TEST(LifecycleCodecTest, RefusesWhatItCannotReadSafely) {
    // The base is a submitted record, a state that needs a transaction hash and a submission time.
    // That is why erasing txHash further down is enough to break it.
    const Json good = recordIn(S::submitted).toJson();
    // The change is applied to a copy, so a row of the table starts from the untouched record and
    // does not see what the rows before it did.
    auto changed = [&](const std::function<void(Json&)>& change) {
        Json record = good;
        change(record);
        return envelopeOf(record);
    };
    // Decode works out the intent key again from the pallet, call, arguments and signer it has
    // read, and compares it with the stored one. Changing one of these without the key is
    // therefore refused, even if the record is otherwise well formed.
    const std::string mismatch = "Persisted transaction intent key does not match its evidence.";
    // The envelope version and the record version are checked separately and have different
    // messages. Neither is converted: the string "4" is refused where the number 4 is accepted.
    // The same strictness applies to the nonce, where the number 3 is refused and the string "3"
    // is the written form.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"schemaVersion":5,"records":[]})", "Unsupported lifecycle journal schema."},
        {R"({"schemaVersion":"4","records":[]})", "Unsupported lifecycle journal schema."},
        {changed([](Json& r) { r["schemaVersion"] = "4"; }), "Unsupported transaction record schema."},
        {changed([](Json& r) { r["schemaVersion"] = 0; }), "Unsupported transaction record schema."},
        {changed([](Json& r) { r["state"] = "Submitted"; }), "Unknown enum value: Submitted"},
        {changed([](Json& r) { r["argumentsSummary"]["token_id"] = "8"; }), mismatch},
        {changed([](Json& r) { r["signer"] = kSigner + "x"; }), mismatch},
        {changed([](Json& r) { r["call"] = "claim_prediction_market_payouts"; }), mismatch},
        {changed([](Json& r) { r.erase("relevantEvents"); }), R"(The lifecycle value "relevantEvents" must be an array.)"},
        {changed([](Json& r) { r["nonce"] = 3; }), R"(The lifecycle value "nonce" must be a string.)"},
        {changed([](Json& r) { r["mortalityReferenceBlock"] = "1e3"; }),
         R"(The lifecycle value "mortalityReferenceBlock" must be a string of decimal digits without a sign or leading zero.)"},
        {changed([](Json& r) { r.erase("txHash"); }), "submitted requires both a transaction hash and submission time."},
        {changed([](Json& r) {
             r["dispatchResult"] = Json::parse(R"({"status":"success","systemError":{"kind":"BadOrigin"}})");
         }),
         "A successful dispatch cannot contain failure or unknown evidence."},
        {changed([](Json& r) {
             // Even a successful sudo result counts as definitive evidence, so it cannot stand
             // beside an unknown dispatch.
             r["dispatchResult"] = Json::parse(R"({"status":"unknown","sudoResult":{"status":"success"}})");
         }),
         "An unknown dispatch cannot contain definitive dispatch evidence."},
        {changed([](Json& r) { r["dispatchResult"] = Json::parse(R"({"status":"failure"})"); }),
         "A failed dispatch requires exactly one system or sudo error."},
        {changed([](Json& r) {
             // One error from the system and one from sudo make two, and a failed dispatch takes
             // exactly one. The row before has none and fails with the same message.
             r["dispatchResult"] = Json::parse(
                 R"({"status":"failure","systemError":{"kind":"BadOrigin"},"sudoResult":{"status":"failure","error":{"kind":"X"}}})");
         }),
         "A failed dispatch requires exactly one system or sudo error."},
        {changed([](Json& r) {
             r["dispatchResult"] = Json::parse(R"({"status":"failure","sudoResult":{"status":"failure"}})");
         }),
         "A failed sudo dispatch requires a dispatch error."},
        {changed([](Json& r) {
             r["dispatchResult"] =
                 Json::parse(R"({"status":"success","sudoResult":{"status":"success","error":{"kind":"X"}}})");
         }),
         "Only a failed sudo dispatch may contain a dispatch error."},
        {changed([](Json& r) { r["createdAt"] = "yesterday"; }), R"(Invalid date format: "yesterday")"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(decodeError(text), message) << text;
    // Text that is not JSON is told in the reader's words, with the place.
    EXPECT_EQ(decodeError("not json"), "the JSON text is malformed at line 1, column 2.");
    // The column counts from the start of the second line: the quoted key fills columns 1 to 9,
    // the colon is 10, the bracket is 11, and the unexpected brace is 12.
    EXPECT_EQ(decodeError("{\"schemaVersion\":4,\n\"records\":[}"), "the JSON text is malformed at line 2, column 12.");
    // The text has 18 characters, so the place named is the one just past its end, column 19.
    EXPECT_EQ(decodeError("{\"schemaVersion\":4"), "the JSON text ends before its value does (line 1, column 19).");

    // Accepted: a failure with a system error beside a successful sudo
    // result, "nonce": null (no nonce) and keys the reader does not use.
    const Json accepted = Json::parse(changed([](Json& r) {
        r["dispatchResult"] = Json::parse(
            R"({"status":"failure","systemError":{"kind":"BadOrigin"},"sudoResult":{"status":"success"}})");
        r["nonce"] = nullptr;
        r["futureKey"] = 1;
    }));
    // The extra key inside the record and this one in the envelope show that unknown keys are
    // ignored at both levels.
    Json withExtra = accepted;
    withExtra["alsoIgnored"] = true;
    const auto records = TransactionLifecycleCodec::decode(withExtra.dump());
    ASSERT_EQ(records.size(), 1u);
    // A null nonce reads as no nonce at all, unlike a nonce of the wrong type, which is refused.
    EXPECT_FALSE(records[0].nonce().has_value());

    // One intent has several records when no more than one is unresolved
    // (a stake made again after the first was resolved).
    const auto retried = TransactionLifecycleCodec::encode(
        {recordIn(S::inBlock, at(3)), recordIn(S::failed, at(2)), recordIn(S::succeeded, at(1))});
    // Only the inBlock record is unresolved; failed and succeeded count as resolved. The three
    // creation times also give three ids, as two records with one id would be refused.
    EXPECT_EQ(decodeError(retried), "no error");
}

// Each damaged journal fails with the journal's own format error, never with
// the big-integer library's error or a value read some other way.
TEST(LifecycleCodecTest, ARecordWhoseArgumentsGrowUnderDeepNestingReadsInTimeProportionalToItsSize) {
    // 500 nested objects of 33 members, the first holding the next level, the
    // deepest over 300,000 one-letter strings (1.7 MB): the redaction that
    // reads the arguments again copies no level's subtree as it grows.
    constexpr int kLevels = 500;
    // The text is built from the outside in: the openings first, then the innermost array, then
    // the closings. Because "next" is written first at each level, the nested object is the first
    // member of its parent.
    std::string text;
    for (int level = 0; level < kLevels; ++level) text += R"({"next":)";
    text += "[";
    for (int i = 0; i < 300'000; ++i) text += R"("a",)";
    // Turns the comma left after the last element into the closing bracket.
    text.back() = ']';
    std::string members;
    // The text starts with a comma because it follows the "next" member. With m0 to m31 that makes
    // 33 members per level.
    for (int m = 0; m < 32; ++m) members += R"(,"m)" + std::to_string(m) + R"(":)" + std::to_string(m);
    for (int level = 0; level < kLevels; ++level) text += members + "}";
    Json record = recordIn(S::submitted).toJson();
    const auto& call = record["call"].get_ref<const std::string&>();
    // The arguments nest 501 levels (500 objects and the array). Envelope, record list and record
    // add three, so the journal reaches 504 and stays under the reader's limit of 512. Raising
    // kLevels by more than a few would test that limit instead.
    const Json arguments = nuv::readJsonText(text);
    // The stored key must belong to the new arguments, or decode would stop at the key comparison
    // with a mismatch error.
    record["intentKey"] = TransactionIntent("AiPredictions", call, arguments, kSigner).intentKey();
    record["argumentsSummary"] = arguments;

    // No time is measured. Copying the array once per level would mean 500 times 300,000, or 150
    // million strings, and would show as a very slow run.
    const auto records = TransactionLifecycleCodec::decode(envelopeOf(record));
    ASSERT_EQ(records.size(), 1u);
    // Walks down by pointer so that the check itself copies no subtree. It depends on the object
    // keeping its members in the order read: front() is "next" and back() is m31, whose value is
    // 31. Sorted keys would put "next" last.
    const Json* level = &records[0].argumentsSummary();
    for (int depth = 0; depth < kLevels; ++depth) {
        ASSERT_EQ(level->size(), 33u) << depth;
        ASSERT_EQ(level->back(), 31) << depth;
        level = &level->front();
    }
    ASSERT_EQ(level->size(), 300'000u);
    EXPECT_EQ(level->back(), "a");
}

TEST(LifecycleCodecTest, NumbersAndIdsAreReadOnlyInTheFormEncodeWrites) {
    const std::string digits = "must be a string of decimal digits without a sign or leading zero.";
    // Maps the name of a damaged journal in the fixture to its expected message. A name without an
    // entry makes at() throw, so a new damaged journal needs a line here. Errors in block numbers
    // name the inner key "number", not the block that holds it.
    const std::map<std::string, std::string> expected = {
        {"octal-looking nonce", R"(The lifecycle value "nonce" )" + digits},
        {"octal-looking inclusion block", R"(The lifecycle value "number" )" + digits},
        {"nonce 09", R"(The lifecycle value "nonce" )" + digits},
        {"negative nonce", R"(The lifecycle value "nonce" )" + digits},
        {"signed reference block", R"(The lifecycle value "mortalityReferenceBlock" )" + digits},
        {"hex inclusion block", R"(The lifecycle value "number" )" + digits},
        {"a nonce of 513 digits", R"(The lifecycle value "nonce" )" + digits},
        {"two records of one id", "The lifecycle journal holds two records with the id " +
                                      recordIn(S::inBlock, at(1)).id() + "."},
        {"two unresolved records of one intent", "The lifecycle journal holds two unresolved records with the intent key " +
                                                     recordIn(S::inBlock).intentKey() + "."},
        {"a record nested 100,000 levels deep", "the JSON text nests deeper than 512 levels."},
        {"a byte-order mark", "a UTF-8 byte-order mark precedes the JSON text."},
        {"a key twice", R"(the key "nonce" appears twice in one object.)"},
        {"a number out of range", "the number 1e999 is out of range."},
    };
    for (const auto& [name, text] : nuv::test::damagedJournals()) {
        // Journals with a bad creation time carry the bad text in their own name after this prefix
        // of ten characters, so the expected message is built from the name and needs no entry in
        // the map.
        const std::string createdAt = "createdAt ";
        const std::string wanted = name.starts_with(createdAt)
                                       ? "Invalid date format: \"" + name.substr(createdAt.size()) + "\""
                                       : expected.at(name);
        std::string message = "no error";
        // The handler for the format error has to come first, since the first one that matches is
        // taken. Another exception type gets a prefix that no expected text has, so the comparison
        // fails even if its message happens to be right.
        try {
            TransactionLifecycleCodec::decode(text);
        } catch (const nuv::FormatError& e) {
            message = e.what();
        } catch (const std::exception& e) {
            message = std::string("not a format error: ") + e.what();
        }
        EXPECT_EQ(message, wanted) << name;
    }

    // Zero is a nonce, and what encode writes reads back to the same values.
    const std::string text = TransactionLifecycleCodec::encode({recordIn(S::inBlock)});
    std::string zero = text;
    // The 11 characters are the quoted key (7), the colon (1) and the quoted digit (3). If encode
    // stopped writing the nonce this way, find would return npos and replace would throw, so the
    // test could not pass on unchanged text. The nonce is not part of the intent key, which
    // therefore still matches.
    zero.replace(zero.find(R"("nonce":"3")"), 11, R"("nonce":"0")");
    EXPECT_EQ(TransactionLifecycleCodec::decode(zero)[0].nonce(), BigInt(0));
    const auto read = TransactionLifecycleCodec::decode(text)[0];
    EXPECT_EQ(read.nonce(), BigInt(3));
    EXPECT_EQ(read.mortalityReferenceBlock(), BigInt(99));
    EXPECT_EQ(read.inclusionBlock()->number, BigInt(100));
}

// The fuzz seeds are journals this build writes (and one of the first
// schema); they must stay readable as the format evolves (rewrite them with
// write_session_fixtures DIR fuzz/corpus/fuzz_lifecycle_journal).
TEST(LifecycleCodecTest, FuzzSeedsAreReadableJournals) {
    // Counts the files so that an empty directory cannot pass as success: the loop would then
    // check nothing.
    std::size_t seeds = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(NUV_SOURCE_DIR) / "fuzz/corpus/fuzz_lifecycle_journal")) {
        // Binary mode hands decode the bytes as stored, without the line-end translation that some
        // platforms do in text mode.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(decodeError(text), "no error") << entry.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 5u);
}

TEST(LifecycleCodecTest, MigratesOlderSchemas) {
    // Builds a journal with a succeeded record as an older schema would hold it. Flag is ignored
    // for schema 1, whose records do not have that key.
    auto succeededAs = [](int schema, const std::string& call, bool flag, PostStateVerificationStatus post) {
        auto f = recordIn(S::finalized).fields();
        const auto intent = intentFor("7", call);
        // The key follows the call, so it has to be derived again whenever the call changes;
        // otherwise decode would refuse the record before any migration.
        f.intentKey = intent.intentKey();
        f.call = call;
        f.state = S::succeeded;
        // Must be false while the record is built: the constructor refuses a succeeded record that
        // requires evidence and lacks a confirmation. The wanted flag is written into the JSON
        // afterwards, past that check.
        f.requiresPostStateVerification = false;
        f.postStateVerification = PostStateVerification(post, at(), Json::object());
        Json record = TransactionLifecycleRecord(f).toJson();
        record["schemaVersion"] = schema;
        if (schema == 1) {
            record.erase("requiresPostStateVerification");
        } else {
            record["requiresPostStateVerification"] = flag;
        }
        return envelopeOf(record);
    };
    const auto notRun = PostStateVerificationStatus::notRun;
    const auto inconclusive = PostStateVerificationStatus::inconclusive;

    // With no flag in the record, decode derives it from the call. A claim requires post-state
    // evidence, none was gathered, and so its success is taken back to unknownNeedsVerification.
    auto claim = TransactionLifecycleCodec::decode(succeededAs(1, "claim_prediction_market_payout", false, notRun));
    EXPECT_EQ(claim[0].state(), S::unknownNeedsVerification);
    EXPECT_TRUE(claim[0].requiresPostStateVerification());

    // The same schema and the same missing evidence, but this call does not require any, so the
    // success stands.
    auto stake = TransactionLifecycleCodec::decode(succeededAs(1, "stake_on_prediction_outcome_side", false, notRun));
    EXPECT_EQ(stake[0].state(), S::succeeded);
    EXPECT_FALSE(stake[0].requiresPostStateVerification());

    // Here the stored flag already asks for evidence, and the inconclusive result leads to the
    // same step back as in schema 1.
    auto two = TransactionLifecycleCodec::decode(succeededAs(2, "claim_prediction_market_payout", true, inconclusive));
    EXPECT_EQ(two[0].state(), S::unknownNeedsVerification);

    // From schema 3 on the contradiction is no longer migrated: the same record that schema 2
    // turns into an unknown one now breaks the constructor's rule and is refused. With the flag
    // false, as in the schema 4 case, the record is valid as it stands.
    EXPECT_EQ(decodeError(succeededAs(3, "claim_prediction_market_payout", true, inconclusive)),
              "succeeded requires confirmed canonical post-state evidence.");
    EXPECT_EQ(decodeError(succeededAs(4, "claim_prediction_market_payout", false, inconclusive)), "no error");
}

}  // namespace

}  // namespace lifecycle_codec_test
