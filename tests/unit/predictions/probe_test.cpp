// The runtime probe over a scripted node: the requests it sends and in which
// order, the diagnostics and their JSON, each failure text and each warning.

#include "base/decimal.h"
#include "base/errors.h"
#include "nuv/nuv.h"
#include "nuv/storage/storage_key.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "predictions/approved_signatures.h"
#include "predictions/connection_probe.h"
#include "wallet/node_connection.h"
#include "predictions/probe.h"
#include "rpc/rpc_errors.h"
#include "support/fake_clock.h"
#include "support/fake_runtime_node.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "unit/predictions/fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace probe_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace std::chrono_literals;
using nuv::rpc::Json;
using nuv::test::FakeReply;
using nuv::test::runTask;

const std::string kHead = test::FakeRuntimeNode::kHead;
const std::string kGenesis = test::FakeRuntimeNode::kGenesis;
const std::string kCodeHex = "0x0061736d01000000";
constexpr const char* kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

// Hashes the decoded bytes, not the hex text, and gives the digest in the form in which the pinned
// identity stores it.
std::string digestOf(const std::string& hex) { return crypto::toHex(crypto::sha256(crypto::fromHex(hex)), false); }

// Builds the storage key of one account's entry in System.Account: the item prefix, then the
// hashed account id. The Concat hasher puts the id itself after its hash. The first test compares
// this key with the one the probe sends.
Bytes accountKey(const char* address) {
    const auto id = crypto::ss58Decode(address).accountId;
    Bytes key = storage::itemPrefix("System", "Account");
    const Bytes part = storage::hashedKeyPart(storage::Hasher::blake2_128Concat, ByteView(id.data(), id.size()));
    key.insert(key.end(), part.begin(), part.end());
    return key;
}

// AccountInfo: nonce 5, counters 0, free 10^18 + 1, reserved 0, frozen 0, flags 2^127.
std::string accountInfoHex() {
    // Four 32-bit little-endian numbers: the nonce 5 in the first four bytes, then three counters
    // of zero.
    Bytes b{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes free = crypto::fromHex("010064a7b3b6e00d0000000000000000");  // 10^18 + 1, little-endian
    b.insert(b.end(), free.begin(), free.end());
    // Covers both reserved and frozen, at 16 bytes each.
    b.insert(b.end(), 32, 0);
    Bytes flags(16, 0);
    // The number is little-endian, so the last byte is the highest, and 0x80 there sets bit 127.
    // The whole record is 16 + 16 + 32 + 16 = 80 bytes long.
    flags[15] = 0x80;
    b.insert(b.end(), flags.begin(), flags.end());
    return crypto::toHex(b);
}

// A node whose answers a test changes one by one, by the probe's labels; the
// account exists.
class ProbeTest : public ::testing::Test {
protected:
    // at() throws for an unknown label, so a misspelt one fails the test instead of adding an
    // answer that no request would ever use. The node looks answers up when a request arrives, so
    // tests can still change them after this.
    void SetUp() override {
        node_.answers.at("account") = FakeReply::result(accountInfoHex());
        node_.answers.at("state_getStorage(:code)") = FakeReply::result(kCodeHex);
        node_.script(*rpc_);
    }

    // Gives another client the same answers, for the connection test, whose clients are created
    // inside the provider's factory.
    void scriptAnswers(test::FakeRpcClient& rpc) { node_.script(rpc); }

    // Builds a new probe on each call, over the shared client and clock. Its pinned identity is
    // adapted to the scripted node, so an unchanged node counts as compatible and each test breaks
    // only what it changes.
    Phase6bRuntimeProbe probe() {
        // The identity is copied before it is altered, so the changes stay with this probe.
        auto pinned = std::make_shared<PinnedRuntimeIdentity>(*buildPinnedRuntimeIdentity());
        // Only the genesis hash and the code digest are replaced. The pinned metadata digest
        // stays, so the spec 9 fixture matches it and other fixtures count as drift.
        pinned->genesisHash = kGenesis;
        pinned->runtimeWasmSha256 = digestOf(kCodeHex);
        return Phase6bRuntimeProbe(rpc_, api_, "wss://node.test/", {}, {}, sha256Hex,
                                   Phase6bRuntimeCompatibility(pinned), clock_);
    }

    Phase6bRuntimeDiagnostics refresh(std::optional<std::string> account = std::nullopt) {
        // The temporary probe lives until the end of this expression, and runTask waits for the
        // result within it, so the task never outlives the probe it runs on.
        return runTask(probe().refresh(std::move(account)), 10s);
    }

    // Returns the text of the exception that refresh threw. The fixed text for success matches no
    // expected message, so an unexpected success shows up clearly in the comparison.
    std::string failure(std::optional<std::string> account = std::nullopt) {
        try {
            refresh(std::move(account));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no failure)";
    }

    // Members are initialised in the order of their declaration. api_ is built from *rpc_ and
    // answers_ refers into node_, so each must stay below the member it uses.
    std::shared_ptr<test::FakeRpcClient> rpc_ = std::make_shared<test::FakeRpcClient>();
    std::shared_ptr<const Nuv> api_ = std::make_shared<const Nuv>(*rpc_);
    // The clock counts microseconds. Its 123,000 beyond the full second appear as .123 in the
    // exported refresh time.
    std::shared_ptr<test::FakeClock> clock_ =
        std::make_shared<test::FakeClock>(platform::WallTime(std::chrono::microseconds(1'767'225'600'123'000)));
    test::FakeRuntimeNode node_;
    std::map<std::string, FakeReply>& answers_ = node_.answers;
};

TEST_F(ProbeTest, ReadsTheRuntimeInOneRoundOfRequestsAndFindsItCompatible) {
    const auto d = refresh(std::string(kDevAddress));

    std::vector<std::pair<std::string, Json>> sent;
    // The client records requests in the order they were sent, so the comparison below checks
    // methods, parameters and order together.
    for (const auto& c : rpc_->calls()) sent.emplace_back(c.method, c.params);
    // The finalized head must come first because its hash is a parameter of later requests, which
    // pins them to one block. The header is asked for twice, without a hash for the best block
    // (26) and with it for the finalized one (24). The account entry is read last.
    const std::vector<std::pair<std::string, Json>> expected = {
        {"chain_getFinalizedHead", Json::array()},
        {"system_chain", Json::array()},
        {"chain_getBlockHash", Json::array({0})},
        {"state_getRuntimeVersion", Json::array({kHead})},
        {"state_getMetadata", Json::array({kHead})},
        {"state_getStorage", Json::array({"0x507d4f0bb08b9e2c877acf6d401c17174e7b9012096b41c4eb3aaf947f6ea429", kHead})},
        {"state_getStorage", Json::array({"0x3a636f6465", kHead})},
        {"chain_getHeader", Json::array()},
        {"chain_getHeader", Json::array({kHead})},
        {"system_health", Json::array()},
        {"state_getStorage", Json::array({crypto::toHex(accountKey(kDevAddress)), kHead})},
    };
    EXPECT_EQ(sent, expected);
    // system_health is the last of the nine requests that follow the finalized head. If the probe
    // waited for each answer before sending the next request, the count at this point would be far
    // lower.
    EXPECT_GE(node_.inFlightAtHealth, 8u) << "the nine requests are in flight together";

    EXPECT_EQ(d.compatibility.capability, Phase6bCapabilityLevel::phase6bParticipant);
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_EQ(d.metadataVersion, 14);
    EXPECT_EQ(d.latestBestBlock, 26);
    EXPECT_EQ(d.latestFinalizedBlock, 24);
    EXPECT_EQ(d.accountNonce, 5);
    // This value is above 2^53, so a double could not hold it exactly. It is kept as a big integer
    // and exported as text.
    EXPECT_EQ(d.freeBalanceBaseUnits, boost::multiprecision::cpp_int("1000000000000000001"));
    EXPECT_EQ(d.discoveredCalls().size(), 40u);
    EXPECT_EQ(d.discoveredCalls()[31], "31: stake_on_prediction_outcome_side");

    // The two arguments are the pending and the unresolved transaction counts, which the probe
    // does not find out itself. They differ so that a swap would be noticed.
    const std::string json = d.exportJson(2, 1);
    // ordered_json keeps the keys in the order of the text. The plain json type would sort them,
    // and the check of the key order would mean nothing.
    const auto parsed = nlohmann::ordered_json::parse(json);
    std::vector<std::string> keys;
    for (const auto& [k, v] : parsed.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "rpcEndpoint", "chainName", "genesisHash", "runtime", "metadata", "runtimeWasmSha256",
                        "aiPredictions", "latestBestBlock", "latestFinalizedBlock", "peerCount", "syncing",
                        "activeAccount", "accountNonce", "freeBalanceBaseUnits", "compatibilityMode",
                        "participantSigningEnabled", "operatorToolsEnabled", "governanceActionsEnabled",
                        "lastMetadataRefresh", "pendingTransactionCount", "unresolvedTransactionCount", "warnings"}));
    EXPECT_EQ(parsed["runtime"].dump(), R"({"specName":"nuv","specVersion":9,"transactionVersion":1})");
    EXPECT_EQ(parsed["metadata"].dump(),
              R"({"version":14,"sha256":"17b0181402d259be14b5d177a59484110c52401b1fcded4c8990a4f5c75dc1cb",)"
              R"("compatible":true,"driftDetected":false})");
    // This is a copy, so erasing the two long lists leaves parsed intact for the checks further
    // down.
    auto ai = parsed["aiPredictions"];
    EXPECT_EQ(ai["calls"].size(), 40u);
    ai.erase("calls");
    ai.erase("storage");
    EXPECT_EQ(ai.dump(), R"({"palletName":"AiPredictions","palletIndex":12,"storagePrefix":"AiPredictions","storageVersion":3})");
    EXPECT_EQ(parsed["aiPredictions"]["storage"][31], "PredictionTokenMarketAccounting");
    EXPECT_EQ(parsed["freeBalanceBaseUnits"], "1000000000000000001");
    EXPECT_EQ(parsed["compatibilityMode"], "Phase 6B participant mode");
    EXPECT_EQ(parsed["lastMetadataRefresh"], "2026-01-01T00:00:00.123Z");
    EXPECT_EQ(parsed["pendingTransactionCount"], 2);
    EXPECT_EQ(parsed["unresolvedTransactionCount"], 1);
    // Parsing loses the layout, so the indentation of two spaces is checked on the raw text. The
    // first 40 characters reach into the start of the second entry.
    EXPECT_EQ(json.substr(0, 40), "{\n  \"rpcEndpoint\": \"wss://node.test/\",\n ");
}

TEST_F(ProbeTest, EachUnusableAnswerFailsWithItsLabel) {
    for (const char* label : {"chain_getFinalizedHead", "system_chain", "chain_getBlockHash(0)",
                              "state_getRuntimeVersion", "state_getMetadata", "state_getStorage(:code)",
                              "chain_getHeader", "chain_getHeader(finalized)", "system_health"}) {
        SCOPED_TRACE(label);
        // The good answer is saved and put back at the end of each pass, so just one answer is
        // unusable at a time and the label in the message must be its own.
        const FakeReply saved = answers_.at(label);
        const std::string expected = std::string(label) + " returned an invalid RPC response.";
        // A node error and a value of the wrong type give the same message. The node's own text,
        // "boom", does not appear in it.
        answers_.at(label) = FakeReply::error(-32000, "boom");
        EXPECT_EQ(failure(), expected);
        // the wrong JSON type: a number where text or an object belongs
        answers_.at(label) = FakeReply::result(7);
        EXPECT_EQ(failure(), expected);
        answers_.at(label) = saved;
    }
    // A null answer is how a node reports that a key has no value. For the runtime code this is a
    // failure, not empty code.
    answers_.at("state_getStorage(:code)") = FakeReply::result(nullptr);
    EXPECT_EQ(failure(), "state_getStorage(:code) returned an invalid RPC response.");
}

TEST_F(ProbeTest, HexMetadataPrefixAndTransportFailures) {
    // Three hex digits do not make whole bytes. The next case has an even count but contains
    // characters that are not hex digits. Both fail before the metadata is looked at.
    answers_.at("state_getMetadata") = FakeReply::result("0x6d6");
    EXPECT_EQ(failure(), "RPC returned malformed hex.");
    answers_.at("state_getMetadata") = FakeReply::result("0x6d65zz");
    EXPECT_EQ(failure(), "RPC returned malformed hex.");
    // These are the four prefix bytes and nothing more. The message is the same as for a wrong
    // prefix, so the check also needs something to follow it.
    answers_.at("state_getMetadata") = FakeReply::result("0x6d657461");
    EXPECT_EQ(failure(), "Runtime metadata is missing the SCALE metadata prefix.");
    answers_.at("state_getMetadata") = FakeReply::result("0x0000000e00");
    EXPECT_EQ(failure(), "Runtime metadata is missing the SCALE metadata prefix.");
    // The metadata is made good again so that the next failure can only come from the runtime
    // code.
    answers_.at("state_getMetadata") = FakeReply::result(test::metadataFixtureHex("spec9"));

    answers_.at("state_getStorage(:code)") = FakeReply::result("0x123");
    EXPECT_EQ(failure(), "RPC returned malformed hex.");
    answers_.at("state_getStorage(:code)") = FakeReply::result(kCodeHex);

    // A lost connection is not an unusable answer. Its own error comes through unchanged and is
    // not turned into the message about an invalid RPC response.
    answers_.at("system_health") = FakeReply::fail(std::make_exception_ptr(
        rpc::RpcConnectionError(rpc::RpcConnectionError::Kind::closed, "system_health", "gone")));
    EXPECT_EQ(failure(), "RPC connection closed before system_health was answered: gone");
}

TEST_F(ProbeTest, RpcIntegersAreRangeCheckedInEveryForm) {
    struct Case {
        const char* answer;  // where the value goes
        Json value;
        std::optional<std::int64_t> read;  // none: refused
    };
    // Parsing the number makes it a JSON integer, as a real answer would be. It is 2^31, one above
    // the largest value accepted.
    const Json big = Json::parse("2147483648");
    // Numbers, decimal text and hex text share one range, from 0 to 2147483647. The padded case
    // that passes has exactly kMaxDecimalDigits digits: that many less two zeros, then 26. Null,
    // fractions, booleans, signs and text without digits are refused.
    const std::vector<Case> cases = {
        {"chain_getHeader", "0x1a", 26},
        {"chain_getHeader", "26", 26},
        {"chain_getHeader", 26, 26},
        {"chain_getHeader", "0x7fffffff", 2147483647},
        {"chain_getHeader", "2147483648", std::nullopt},
        {"chain_getHeader", big, std::nullopt},
        {"chain_getHeader", Json::parse("18446744073709551615"), std::nullopt},
        {"chain_getHeader", "0x80000000", std::nullopt},
        {"chain_getHeader", "-1", std::nullopt},
        {"chain_getHeader", "0x", std::nullopt},
        {"chain_getHeader", "", std::nullopt},
        {"chain_getHeader", nullptr, std::nullopt},
        {"chain_getHeader", 1.5, std::nullopt},
        {"chain_getHeader", true, std::nullopt},
        {"system_health", -1, std::nullopt},
        {"system_health", "-3", std::nullopt},
        {"system_health", "0x03", 3},
        // Digits beyond the shared bound are refused, padding or not.
        {"chain_getHeader", std::string(nuv::kMaxDecimalDigits - 2, '0') + "26", 26},
        {"chain_getHeader", std::string(100000, '0') + "26", std::nullopt},
        {"chain_getHeader", "0x" + std::string(100000, '0') + "1a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " " + c.value.dump());
        const FakeReply saved = answers_.at(c.answer);
        // The rest of the answer stays valid and only one field is replaced, so the failure can
        // come from nothing else.
        Json object = saved.value;
        // Health answers carry the value in "peers" and headers in "number". The same choice
        // decides below which result is read.
        object[std::string(c.answer) == "system_health" ? "peers" : "number"] = c.value;
        answers_.at(c.answer) = FakeReply::result(object);
        if (c.read) {
            const auto d = refresh();
            EXPECT_EQ(std::string(c.answer) == "system_health" ? d.peerCount : d.latestBestBlock, *c.read);
        } else {
            EXPECT_EQ(failure(), "RPC integer is missing or outside the wallet safe range.");
        }
        answers_.at(c.answer) = saved;
    }
    // A field that is absent altogether gives the same message as one that is out of range.
    answers_.at("state_getRuntimeVersion") = FakeReply::result(Json{{"specName", "nuv"}, {"transactionVersion", 1}});
    EXPECT_EQ(failure(), "RPC integer is missing or outside the wallet safe range.");
    answers_.at("state_getRuntimeVersion") =
        FakeReply::result(Json{{"specName", "nuv"}, {"specVersion", "0x9"}, {"transactionVersion", 1}});
    EXPECT_EQ(refresh().specVersion, 9);
}

TEST_F(ProbeTest, StorageVersionWarnings) {
    struct Case {
        FakeReply answer;
        std::optional<std::int64_t> version;
    };
    // The version is little-endian, so 0x0300 is 3 and 0x0100 is 1. Two and four bytes are
    // accepted, five are not. A null, an odd number of digits, a wrong type and even a node error
    // count as no version.
    const std::vector<Case> cases = {
        {FakeReply::result("0x0300"), 3},
        {FakeReply::result("0x0100"), 1},
        {FakeReply::result("0x03000000"), 3},
        {FakeReply::result(nullptr), std::nullopt},
        {FakeReply::result("0x"), std::nullopt},
        {FakeReply::result("0x0300000000"), std::nullopt},
        {FakeReply::result("0x030"), std::nullopt},
        {FakeReply::result(3), std::nullopt},
        {FakeReply::error(-32000, "no such key"), std::nullopt},
    };
    for (const auto& c : cases) {
        answers_.at("storageVersion") = c.answer;
        const auto d = refresh();
        EXPECT_EQ(d.aiStorageVersion, c.version);
        // Unlike the other requests of the round, this one never makes the refresh fail. The
        // version is left empty and one warning explains it.
        EXPECT_EQ(d.warnings, c.version ? std::vector<std::string>{}
                                        : std::vector<std::string>{"AI Predictions pallet storage version was unavailable."});
    }
    // an absent version at spec 9 is refused by the gate as well
    EXPECT_EQ(refresh().compatibility.issues.at(0).code, "ai_storage_version_mismatch");
}

TEST_F(ProbeTest, UnreadableAiMetadataIsAWarningAndAnUnavailableVerdict) {
    const std::string mismatch =
        "Live metadata does not match the pinned spec-9 capture. The decoded metadata surface will be evaluated "
        "fail-closed.";
    // The warning is compared as a prefix, because the two recursion messages end in a type id
    // that this table does not repeat.
    struct Case {
        const char* fixture;
        int version;
        std::string warning;  // empty: none from the adapter
    };
    const std::vector<Case> cases = {
        {"v15-container", 15, "AI Predictions metadata observation failed: Expected V14 runtime metadata, got V15."},
        {"duplicate-ai-pallet", 14, "AI Predictions metadata observation failed: Runtime metadata contains duplicate AiPredictions pallets."},
        {"duplicate-type-id", 14, "AI Predictions metadata observation failed: Runtime metadata contains duplicate portable type 12."},
        {"unnamed-call-field", 14, "AI Predictions metadata observation failed: AiPredictions call `claim_prediction_market_payout` field 0 has no metadata name."},
        {"recursive-anonymous-type", 14, "AI Predictions metadata observation failed: Recursive anonymous SCALE type "},
        {"recursive-named-type", 14, "AI Predictions metadata observation failed: Recursive anonymous SCALE type "},
        {"no-ai-pallet", 14, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The answer is a well-formed envelope in each case, so the refresh itself succeeds and
        // still reports the version. Only the pallet is missing from the result.
        answers_.at("state_getMetadata") = FakeReply::result(test::metadataFixtureHex(c.fixture));
        const auto d = refresh();
        EXPECT_EQ(d.metadataVersion, c.version);
        EXPECT_FALSE(d.aiPallet);
        // None of these fixtures is the pinned capture, so the drift warning is present in each
        // case. The adapter's warning, if there is one, comes before it.
        ASSERT_EQ(d.warnings.size(), c.warning.empty() ? 1u : 2u);
        if (!c.warning.empty()) {
            EXPECT_EQ(d.warnings[0].substr(0, c.warning.size()), c.warning);
        }
        EXPECT_EQ(d.warnings.back(), mismatch);
        EXPECT_EQ(d.compatibility.capability, Phase6bCapabilityLevel::unavailable);
        // Whatever kept the pallet from being read, the verdict ends with the same issue.
        // Unreadable metadata is thus treated like metadata without the pallet.
        EXPECT_EQ(d.compatibility.issues.back().code, "ai_pallet_missing");
        EXPECT_TRUE(d.discoveredCalls().empty());
        const auto json = d.toJson();
        EXPECT_TRUE(json["aiPredictions"]["palletName"].is_null());
        EXPECT_EQ(json["compatibilityMode"], "Unavailable");
        // The exported list continues with the explanations of the verdict's issues, so its last
        // entry differs from that of d.warnings, which ends with the drift warning.
        EXPECT_EQ(json["warnings"].back(), d.compatibility.issues.back().explanation());
    }
}

TEST_F(ProbeTest, IncompatibleVerdictStillNamesThePallet) {
    // Only the spec version changes, to one above the newest accepted. The metadata is still
    // readable, so the pallet's name and index are known.
    answers_.at("state_getRuntimeVersion") =
        FakeReply::result(Json{{"specName", "nuv"}, {"specVersion", 10}, {"transactionVersion", 1}});
    const auto json = refresh().toJson();
    EXPECT_EQ(json["aiPredictions"]["palletName"], "AiPredictions");
    EXPECT_EQ(json["aiPredictions"]["palletIndex"], 12);
    // Under this verdict the export names the pallet but lists no calls or storage, although they
    // were decoded.
    EXPECT_EQ(json["aiPredictions"]["calls"], Json::array());
    EXPECT_EQ(json["aiPredictions"]["storage"], Json::array());
    // The metadata answer is the same as in the first test, where this was false. The changed spec
    // version alone is enough to set it.
    EXPECT_EQ(json["metadata"]["driftDetected"], true);
    EXPECT_EQ(json["warnings"].back(),
              "The runtime is newer than the reviewed wallet binding. Expected: 8 or 9. Observed: 10.");
}

TEST_F(ProbeTest, AccountStateIsOptionalAndItsFailuresAreWarnings) {
    // Blank text means no account: nothing is requested and nothing is warned about, but the
    // result repeats the text as it was given.
    auto d = refresh(std::string("   "));
    EXPECT_EQ(d.activeAccount, "   ");
    EXPECT_FALSE(d.accountNonce);
    EXPECT_TRUE(d.warnings.empty());
    // These two are the pallet's storage version and the runtime code. A third would be an account
    // request.
    EXPECT_EQ(rpc_->callsOf("state_getStorage").size(), 2u);

    // A malformed address does not stop the refresh. It costs only the account's values and adds
    // one warning.
    d = refresh(std::string("not-an-address"));
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0].rfind("Active-account state unavailable: ", 0), 0u) << d.warnings[0];
    EXPECT_FALSE(d.freeBalanceBaseUnits);

    // A null answer means that the chain has no entry for the account, so nonce and balance are 0.
    // They are known values here, unlike the empty ones after a failure.
    answers_.at("account") = FakeReply::result(nullptr);
    d = refresh(std::string(" ") + kDevAddress);
    EXPECT_EQ(d.accountNonce, 0);
    EXPECT_EQ(d.freeBalanceBaseUnits, 0);
    // The leading space is trimmed for reading the address, but the result keeps the text as
    // passed in.
    EXPECT_EQ(d.activeAccount, std::string(" ") + kDevAddress);
    // The engine's one trim rule: Unicode white space as the repository trims it.
    for (const std::string& padded : {"\xc2\xa0" + std::string(kDevAddress) + "\xe3\x80\x80", std::string("\xe2\x80\x83")}) {
        d = refresh(padded);
        EXPECT_TRUE(d.warnings.empty()) << padded;
        // The second text is a single white space character of three bytes. It trims to nothing,
        // so no account is read. The first is the address between two such characters and must
        // give a nonce.
        EXPECT_EQ(d.accountNonce.has_value(), padded.size() > 3) << padded;
    }

    // The message holds a line break and is far too long, so this one answer checks both the
    // joining of lines and the cut.
    answers_.at("account") = FakeReply::error(-32000, "first line\r\nsecond line " + std::string(300, 'x'));
    d = refresh(std::string(kDevAddress));
    ASSERT_EQ(d.warnings.size(), 1u);
    // One line, its first 200 characters and "…".
    const std::string cut = "RPC error -32000: first line second line " + std::string(200 - 41, 'x') + "\u2026";
    // The text up to the first x has 41 characters, so 159 of the 300 x are left before the
    // ellipsis. The introduction of the warning is not counted in the 200.
    EXPECT_EQ(d.warnings[0], "Active-account state unavailable: " + cut);
    EXPECT_FALSE(d.accountNonce);
}

// The wallet's connection: its failure reads "Bad state: " once, whatever the
// provider kept; with a connection the probe runs over it.
TEST_F(ProbeTest, WalletConnectionFailuresAndSuccess) {
    // The text is taken with printedText and not with what(), because the prefix "Bad state: "
    // must appear exactly once in what is shown.
    auto failureOf = [](wallet::NuvWalletProvider& provider) {
        try {
            test::runTask(probeWalletConnection(provider, std::nullopt), 10s);
        } catch (const std::exception& e) {
            return printedText(e);
        }
        return std::string("(no failure)");
    };
    // The endpoint is refused because of its scheme, before any client is created. If the factory
    // did run, its exception would change the text and fail the comparison.
    wallet::NuvWalletProvider badEndpoint("ws://127.0.0.1:1/", [](const QUrl&) -> std::unique_ptr<rpc::RpcClient> {
        throw std::logic_error("not reached");
    });
    EXPECT_EQ(failureOf(badEndpoint), "Bad state: Nuv Wallet requires a valid secure wss:// endpoint.");

    // Only system_health is scripted, and its failure is the one reported, so the connection is
    // judged by that answer before the probe starts.
    wallet::NuvWalletProvider down("wss://node.test/", [](const QUrl&) {
        auto client = std::make_unique<test::FakeRpcClient>();
        client->scriptAlways("system_health", [](const Json&) { return FakeReply::error(-32000, "down"); });
        return std::unique_ptr<rpc::RpcClient>(std::move(client));
    });
    EXPECT_EQ(failureOf(down), "Bad state: RPC error -32000: down");

    // Each client that the provider creates gets the fixture's answers, so the probe sees the same
    // compatible node as in the first test.
    wallet::NuvWalletProvider up("wss://node.test/", [this](const QUrl&) {
        auto client = std::make_unique<test::FakeRpcClient>();
        scriptAnswers(*client);
        return std::unique_ptr<rpc::RpcClient>(std::move(client));
    });
    // The label given here differs from the provider's endpoint. The result must show the label,
    // while the requests go over the provider's connection.
    const auto d = test::runTask(probeWalletConnection(up, std::string(kDevAddress), "wss://label.test/"), 10s);
    EXPECT_EQ(d.chainName, "Nuv Development");
    EXPECT_EQ(d.rpcEndpoint, "wss://label.test/");
    // The nonce comes from the account entry, which shows that the account argument reached the
    // probe.
    EXPECT_EQ(d.accountNonce, 5);
}

}  // namespace

}  // namespace probe_test
