// The runtime probe and the gate against the local test node over wss: the
// reviewed runtime, the node's runtime variants, failures aimed at single
// requests and metadata fixtures served in place of the node's own.

#include "nuv/nuv.h"
#include "predictions/probe.h"
#include "support/devnode_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace runtime_probe_e2e_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace std::chrono_literals;
using nuv::rpc::Json;
using nuv::test::Devnode;

constexpr const char* kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

// Returns the file's text untouched, because it is served as the state_getMetadata result. A file
// that can't be opened gives an empty string, not an error.
std::string fixtureHex(const std::string& name) {
    std::ifstream in(std::string(NUV_VECTORS_DIR) + "/runtime-metadata/" + name + ".hex");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The node is shared by the whole suite, while each test gets its own connection and a reset
// runtime. The reset does not undo a changed genesis, so tests that need the reviewed chain must
// be defined before the one that changes it.
class RuntimeProbeE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() { node_ = std::make_unique<Devnode>(); }
    static void TearDownTestSuite() { node_.reset(); }

    // Clears what an earlier test left on the shared node: aimed failures first, then runtime
    // changes. Without it, results would depend on which test ran before.
    void SetUp() override {
        client_ = node_->connect();
        api_ = std::make_shared<const Nuv>(*client_);
        control("dev_clearMethodBehaviours");
        control("dev_setRuntime", {{"reset", true}});
    }

    Json control(const std::string& method, Json params = nullptr) {
        return Devnode::control(*client_, method, std::move(params));
    }

    // Builds a new probe for each call, so nothing held in a probe carries over from one runtime
    // variant to the next.
    Phase6bRuntimeDiagnostics refresh(std::optional<std::string> account = std::nullopt) {
        Phase6bRuntimeProbe probe(client_, api_, node_->url().toString().toStdString());
        return test::runTask(probe.refresh(std::move(account)), 60s);
    }

    // Gives the exception's text for comparison. When refresh succeeds, the placeholder text makes
    // the comparison fail with a readable message.
    std::string failure() {
        try {
            refresh();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no failure)";
    }

    // Keeps the issues in the order the gate reported them; tests that compare the whole list
    // therefore also fail on an extra or reordered issue.
    static std::vector<std::string> codes(const Phase6bRuntimeDiagnostics& d) {
        std::vector<std::string> out;
        for (const auto& issue : d.compatibility.issues) out.push_back(issue.code);
        return out;
    }

    static inline std::unique_ptr<Devnode> node_;
    std::shared_ptr<rpc::RpcClient> client_;
    std::shared_ptr<const Nuv> api_;
};

TEST_F(RuntimeProbeE2E, ReviewedRuntimeIsPhase6bParticipantMode) {
    // Drops the requests made during set-up, so the log compared below starts with the probe's
    // first call.
    control("dev_requestLog", {{"clear", true}});
    const auto d = refresh(std::string(kDevAddress));
    EXPECT_EQ(d.compatibility.explanation(), "Phase 6B participant mode is compatible.");
    EXPECT_TRUE(d.compatibility.participantSigningEnabled);
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_EQ(d.chainName, "Nuv Development");
    EXPECT_EQ(d.accountNonce, 0);
    // 10^24 base units, that is 1,000,000 times 10^18. It is compared as a big integer because it
    // does not fit in 64 bits.
    EXPECT_EQ(*d.freeBalanceBaseUnits, boost::multiprecision::cpp_int("1000000000000000000000000"));
    EXPECT_EQ(d.latestFinalizedBlock, d.latestBestBlock);
    EXPECT_EQ(d.peerCount, 3);

    // The expected hashes come from the node itself, so they follow its runtime instead of being
    // written out here.
    const Json identity = control("dev_identity");
    EXPECT_EQ(d.genesisHash, identity["genesisHash"]);
    EXPECT_EQ(d.metadataSha256, identity["metadataSha256"]);
    EXPECT_EQ(d.runtimeWasmSha256, identity["runtimeCodeSha256"]);

    const auto json = d.toJson();
    std::vector<std::string> keys;
    // The expected keys are not alphabetical, so this pins the order in which toJson inserts them
    // as well as their names.
    for (const auto& [k, v] : json.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "rpcEndpoint", "chainName", "genesisHash", "runtime", "metadata", "runtimeWasmSha256",
                        "aiPredictions", "latestBestBlock", "latestFinalizedBlock", "peerCount", "syncing",
                        "activeAccount", "accountNonce", "freeBalanceBaseUnits", "compatibilityMode",
                        "participantSigningEnabled", "operatorToolsEnabled", "governanceActionsEnabled",
                        "lastMetadataRefresh", "pendingTransactionCount", "unresolvedTransactionCount", "warnings"}));
    EXPECT_EQ(json["compatibilityMode"], "Phase 6B participant mode");
    EXPECT_EQ(json["aiPredictions"]["calls"].size(), 40u);
    EXPECT_EQ(json["aiPredictions"]["storage"].size(), 32u);

    // What the node received, in order.
    const Json log = control("dev_requestLog");
    std::vector<std::string> methods;
    for (const auto& entry : log) methods.push_back(entry["method"]);
    // The dev_ control calls are absent even though dev_identity ran after the log was cleared:
    // the log shows the probe's requests alone. The order matters to the failure test below, which
    // tells the two chain_getHeader calls apart by position.
    EXPECT_EQ(methods, (std::vector<std::string>{"chain_getFinalizedHead", "system_chain", "chain_getBlockHash",
                                                 "state_getRuntimeVersion", "state_getMetadata", "state_getStorage",
                                                 "state_getStorage", "chain_getHeader", "chain_getHeader",
                                                 "system_health", "state_getStorage"}));
    // The block hash given to state_getRuntimeVersion is taken as the reference. The storage
    // version, the code, the finalized header and the account must all be read at this same hash,
    // or the diagnostics could mix the states of different blocks.
    const Json finalized = log.at(3)["params"].at(0);
    EXPECT_EQ(log.at(2)["params"], Json::array({0}));
    EXPECT_EQ(log.at(5)["params"], Json::array({aiStorageVersionKey(), finalized}));
    EXPECT_EQ(log.at(6)["params"], Json::array({"0x3a636f6465", finalized}));
    // The best header is asked for without a hash and comes first; the finalized one follows with
    // its hash.
    EXPECT_EQ(log.at(7)["params"], Json::array());
    EXPECT_EQ(log.at(8)["params"], Json::array({finalized}));
    EXPECT_EQ(log.at(10)["params"].at(1), finalized);
}

TEST_F(RuntimeProbeE2E, RuntimeVariantsOfTheNode) {
    // change is merged into a reset request; the other fields are the verdict expected for it. An
    // empty codes list means that the gate found no issue.
    struct Case {
        Json change;
        Phase6bCapabilityLevel capability;
        std::vector<std::string> codes;
        bool drift;
    };
    // Spec 8 is accepted at the lower participant level without issues. Specs 7 and 10 get the
    // same issue code, but only the newer one counts as drift. Other metadata also changes the
    // code hash, so both mismatches are reported, and the drift fixture adds one changed call and
    // one changed storage entry after them.
    const std::vector<Case> cases = {
        {{{"specVersion", 8}}, Phase6bCapabilityLevel::phase6aParticipant, {}, false},
        {{{"specVersion", 10}, {"metadata", "spec9"}}, Phase6bCapabilityLevel::unavailable, {"spec_version_unsupported"}, true},
        {{{"specVersion", 7}, {"metadata", "spec9"}}, Phase6bCapabilityLevel::unavailable, {"spec_version_unsupported"}, false},
        {{{"code", "rebuilt"}}, Phase6bCapabilityLevel::unavailable, {"runtime_wasm_hash_mismatch"}, true},
        {{{"metadata", "spec9-docs"}}, Phase6bCapabilityLevel::unavailable, {"metadata_hash_mismatch", "runtime_wasm_hash_mismatch"}, true},
        {{{"metadata", "spec9-drift"}},
         Phase6bCapabilityLevel::unavailable,
         {"metadata_hash_mismatch", "runtime_wasm_hash_mismatch", "call_signature_set_model_submitter",
          "storage_signature_NextDisputeId"},
         true},
        {{{"storageVersion", nullptr}}, Phase6bCapabilityLevel::unavailable, {"ai_storage_version_mismatch"}, true},
        {{{"transactionVersion", 2}}, Phase6bCapabilityLevel::unavailable, {"transaction_version_mismatch"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.dump());
        Json change = c.change;
        // Resets in the same request, so a row starts from the node's defaults and not from the
        // row before it.
        change["reset"] = true;
        control("dev_setRuntime", change);
        const auto d = refresh();
        EXPECT_EQ(d.compatibility.capability, c.capability);
        EXPECT_EQ(codes(d), c.codes);
        EXPECT_EQ(d.compatibility.driftDetected, c.drift);
    }
    // A missing storage version shows up twice: as the issue code in the table above and as this
    // warning.
    control("dev_setRuntime", {{"reset", true}, {"storageVersion", nullptr}});
    EXPECT_EQ(refresh().warnings, std::vector<std::string>{"AI Predictions pallet storage version was unavailable."});
}

TEST_F(RuntimeProbeE2E, EachAimedFailureGivesItsText) {
    const Json boom = {{"code", -32000}, {"message", "boom"}};
    // label is the start of the expected error text. It names the exact request, which is why the
    // two header reads and the code read have labels of their own.
    struct Case {
        Json behaviour;
        std::string label;
    };
    // Methods called more than once need a narrower aim: params selects one storage read among
    // several, and nth selects the best header (1) or the finalized one (2).
    const std::vector<Case> cases = {
        {{{"method", "chain_getFinalizedHead"}}, "chain_getFinalizedHead"},
        {{{"method", "system_chain"}}, "system_chain"},
        {{{"method", "chain_getBlockHash"}, {"params", {0}}}, "chain_getBlockHash(0)"},
        {{{"method", "state_getRuntimeVersion"}}, "state_getRuntimeVersion"},
        {{{"method", "state_getMetadata"}}, "state_getMetadata"},
        {{{"method", "state_getStorage"}, {"params", {"0x3a636f6465"}}}, "state_getStorage(:code)"},
        {{{"method", "chain_getHeader"}, {"nth", 1}}, "chain_getHeader"},
        {{{"method", "chain_getHeader"}, {"nth", 2}}, "chain_getHeader(finalized)"},
        {{{"method", "system_health"}}, "system_health"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Json behaviour = c.behaviour;
        behaviour["error"] = boom;
        control("dev_setMethodBehaviour", behaviour);
        EXPECT_EQ(failure(), c.label + " returned an invalid RPC response.");
        // Has to happen in each round. A failure left on an early request such as
        // chain_getFinalizedHead would stop the probe before it reached the next one.
        control("dev_clearMethodBehaviours");
    }
    // A well-formed reply with a value out of range gives a different text than an RPC error.
    // Below zero is refused, while the next step shows that 0 peers is accepted.
    control("dev_setMethodBehaviour", {{"method", "system_health"}, {"result", {{"peers", -1}, {"isSyncing", true}}}});
    EXPECT_EQ(failure(), "RPC integer is missing or outside the wallet safe range.");
    control("dev_setMethodBehaviour", {{"method", "system_health"}, {"result", {{"peers", 0}, {"isSyncing", true}}}});
    EXPECT_TRUE(refresh().syncing);
    // 0x80000000 is 2,147,483,648, one more than the largest signed 32-bit integer, and is
    // refused. nth 2 aims it at the finalized header.
    control("dev_setMethodBehaviour", {{"method", "chain_getHeader"}, {"nth", 2}, {"result", {{"number", "0x80000000"}}}});
    EXPECT_EQ(failure(), "RPC integer is missing or outside the wallet safe range.");
    control("dev_clearMethodBehaviours");
    // The one aimed failure that does not throw: refresh completes, warns, and leaves it to the
    // gate to refuse the runtime over the unknown storage version.
    control("dev_setMethodBehaviour",
            {{"method", "state_getStorage"}, {"params", {aiStorageVersionKey()}}, {"error", boom}});
    const auto d = refresh();
    EXPECT_EQ(d.warnings, std::vector<std::string>{"AI Predictions pallet storage version was unavailable."});
    EXPECT_EQ(codes(d), std::vector<std::string>{"ai_storage_version_mismatch"});
}

TEST_F(RuntimeProbeE2E, ServedFixturesGiveWarningsAndUnavailableVerdicts) {
    // No clearing is needed between rounds, since each fixture is set for the same method and
    // takes the place of the one before.
    for (const char* fixture : {"v15-container", "recursive-named-type", "no-ai-pallet"}) {
        SCOPED_TRACE(fixture);
        control("dev_setMethodBehaviour", {{"method", "state_getMetadata"}, {"result", fixtureHex(fixture)}});
        const auto d = refresh();
        EXPECT_EQ(d.compatibility.capability, Phase6bCapabilityLevel::unavailable);
        // Only the last code is checked: other mismatches may be reported ahead of the missing
        // pallet.
        EXPECT_EQ(codes(d).back(), "ai_pallet_missing");
        EXPECT_EQ(d.warnings.back(),
                  "Live metadata does not match the pinned spec-9 capture. The decoded metadata surface will be "
                  "evaluated fail-closed.");
        // The fixture without the pallet gives just the mismatch warning; the other two put one
        // more warning in front of it.
        EXPECT_EQ(d.warnings.size(), std::string(fixture) == "no-ai-pallet" ? 1u : 2u);
    }
}

// GoogleTest runs the tests of a suite in the order they are defined unless told to shuffle, so
// new tests belong above this one.
TEST_F(RuntimeProbeE2E, AnotherGenesisIsNotTheReviewedChain) {
    // Last: a new genesis cannot be reset.
    control("dev_setRuntime", {{"genesis", "other"}});
    const auto d = refresh();
    // Only the genesis differs, so it must be the sole issue; a second code would mean that
    // another check depends on it.
    EXPECT_EQ(codes(d), std::vector<std::string>{"genesis_hash_mismatch"});
    EXPECT_TRUE(d.compatibility.driftDetected);
    EXPECT_FALSE(d.compatibility.acceptedGenesisHash);
}

}  // namespace

}  // namespace runtime_probe_e2e_test
