/*
 * Feeds a workspace screen state with prepared chain answers: each call of the chain factory takes
 * the next ReadsScript off a queue and wraps it in a ScriptedReads, which answers from it and adds
 * its calls to one shared log. WorkspaceRig inherits the queue and log and adds the services from
 * which state() builds the screen state on first use. A script has to be queued before the refresh
 * meant to use it. The factory and the reads point into the rig, so the rig must outlive them and
 * stay in place.
 */
#pragma once
// A workspace state over scripted chain reads, a real journal and checkpoint
// in an in-memory store, a connection provider over a fake node that answers
// its health checks, and an account manager: for the workspace's own tests
// and the screen's (which hand `factory()` to the screen).
//
//   WorkspaceRig rig;
//   rig.scripts.push_back(ReadsScript::gated(gate));      // the next refresh's reads
//   auto& state = rig.state();
//   runTask(state.refresh());

#include "platform/async_event.h"
#include "predictions/journal.h"
#include "support/failing_store.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "wallet/account_manager.h"
#include "wallet/node_connection.h"
#include "workspace/workspace_state.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace nuv::test::workspace {

using namespace nuv::predictions;
using nuv::workspace::Phase6bWorkspaceChainReads;

// The same values as the constants of these names in wallet_test_support.h; inside this namespace
// they hide those, so a change to one set belongs in the other too.
inline const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
inline const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
inline const std::string kUser2Phrase = "great issue force blade army liquid life alert cloud burger radar main";
inline const std::string kUser2Address = "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW";

// Only phase6bParticipant comes out compatible and able to sign; any other level gives a node that
// answers but is marked incompatible. The finalized block, 24, trails the best block, 26, so a
// test can tell which of the two was used.
inline Phase6bRuntimeDiagnostics diagnosticsOf(Phase6bCapabilityLevel level, std::string chain = "Nuv Development") {
    Phase6bRuntimeDiagnostics d;
    d.rpcEndpoint = "wss://127.0.0.1:9944/";
    d.chainName = std::move(chain);
    d.genesisHash = "0x7e1b162fd9b7d5d4daf334e6a0271848ba603fba7e798999e521d5979ac64ce4";
    d.specName = "nuv";
    d.specVersion = level == Phase6bCapabilityLevel::phase6aParticipant ? 8 : 9;
    d.transactionVersion = 1;
    d.metadataVersion = 14;
    d.metadataSha256 = std::string(64, 'a');
    d.latestBestBlock = 26;
    d.latestFinalizedBlock = 24;
    d.compatibility.capability = level;
    d.compatibility.compatible = level == Phase6bCapabilityLevel::phase6bParticipant;
    d.compatibility.participantSigningEnabled = d.compatibility.compatible;
    return d;
}

// The total is taken as given and never checked against the items, so an empty page may still
// claim 60 entries.
template <class T>
Phase6bPage<T> pageOf(std::vector<T> items, std::int64_t offset, std::int64_t total) {
    Phase6bPage<T> page;
    page.items = std::move(items);
    page.offset = offset;
    page.total = total;
    return page;
}

// What one refresh's reads answer.
struct ReadsScript {
    Phase6bRuntimeDiagnostics diagnostics = diagnosticsOf(Phase6bCapabilityLevel::phase6bParticipant);
    // Shared with the test, which keeps its own pointer and fires the event when the probe may go
    // on.
    std::shared_ptr<platform::AsyncEvent> probeGate;  // the probe waits for it when set
    // Null means the read succeeds. A set error is rethrown on each call of its read, after the
    // call was logged, so a failed read still shows in the log.
    std::exception_ptr probeError, configurationError, modelsError, predictionsError, marketsError, positionsError,
        reconcileError, marketError;
    std::int64_t total = 60;  // every page's counter
    // Pages and configuration to answer as they are (whatever the offset).
    std::optional<Phase6bChainConfiguration> configuration;
    // A page set here is returned with its own offset and total, so `total` above has no effect on
    // it and asking for another offset brings the same items again.
    std::optional<Phase6bPage<Phase6bModel>> models;
    std::optional<Phase6bPage<Phase6bPrediction>> predictions;
    std::optional<Phase6bPage<Phase6bMarket>> markets;
    std::optional<Phase6bPage<Phase6bPosition>> positions;
    // The one market loadMarket finds (by its token id).
    std::optional<Phase6bMarket> market;

    static ReadsScript named(std::string chain) {
        ReadsScript s;
        s.diagnostics.chainName = std::move(chain);
        return s;
    }
    static ReadsScript gated(std::shared_ptr<platform::AsyncEvent> gate, std::string chain) {
        ReadsScript s = named(std::move(chain));
        s.probeGate = std::move(gate);
        return s;
    }
};

// Apart from the probe's gate, the reads share one order: log the call, throw the scripted error,
// return the scripted answer, else make up a default. The error therefore wins when both are set.
// The script is this object's own copy, while the log is a reference and must outlive it.
class ScriptedReads : public Phase6bWorkspaceChainReads {
public:
    ScriptedReads(ReadsScript script, std::vector<std::string>& log) : s_(std::move(script)), log_(log) {}

    QCoro::Task<Phase6bRuntimeDiagnostics> probe(std::optional<std::string> address) override {
        // The wait comes before the log entry, so a gated probe is missing from the log until its
        // gate fires. A gate that has already fired is passed without waiting.
        if (s_.probeGate && !s_.probeGate->fired()) co_await s_.probeGate->wait();
        log_.push_back("probe " + address.value_or("none"));
        if (s_.probeError) std::rethrow_exception(s_.probeError);
        co_return s_.diagnostics;
    }
    QCoro::Task<Phase6bChainConfiguration> loadConfiguration(std::optional<std::string> account) override {
        log_.push_back("configuration " + account.value_or("none"));
        if (s_.configurationError) std::rethrow_exception(s_.configurationError);
        if (s_.configuration) co_return *s_.configuration;
        // The default echoes the requested account as the validator account, which shows whose
        // configuration was loaded; with no account it stays empty.
        Phase6bChainConfiguration c;
        c.stakingEnabled = true;
        c.validatorAccount = account;
        co_return c;
    }
    QCoro::Task<Phase6bPage<Phase6bModel>> loadModels(std::int64_t offset) override {
        log_.push_back("models " + std::to_string(offset));
        if (s_.modelsError) std::rethrow_exception(s_.modelsError);
        if (s_.models) co_return *s_.models;
        Phase6bModel m;
        // The model's id is the offset asked for, so pages can be told apart: loadModels(25) logs
        // "models 25" and returns model 25 with a total of 60.
        m.id = offset;
        co_return pageOf<Phase6bModel>({m}, offset, s_.total);
    }
    QCoro::Task<Phase6bPage<Phase6bPrediction>> loadPredictions(std::int64_t offset) override {
        log_.push_back("predictions " + std::to_string(offset));
        if (s_.predictionsError) std::rethrow_exception(s_.predictionsError);
        if (s_.predictions) co_return *s_.predictions;
        co_return pageOf<Phase6bPrediction>({}, offset, s_.total);
    }
    QCoro::Task<Phase6bPage<Phase6bMarket>> loadMarkets(std::int64_t offset) override {
        log_.push_back("markets " + std::to_string(offset));
        if (s_.marketsError) std::rethrow_exception(s_.marketsError);
        if (s_.markets) co_return *s_.markets;
        co_return pageOf<Phase6bMarket>({}, offset, s_.total);
    }
    QCoro::Task<Phase6bPage<Phase6bPosition>> loadPositions(std::string account, std::int64_t offset) override {
        log_.push_back("positions " + account + " " + std::to_string(offset));
        if (s_.positionsError) std::rethrow_exception(s_.positionsError);
        if (s_.positions) co_return *s_.positions;
        auto page = pageOf<Phase6bPosition>({}, offset, s_.total);
        // No positions, yet 25 entries scanned: an empty page that still reports progress through
        // the total.
        page.scanned = 25;
        co_return page;
    }
    QCoro::Task<Phase6bReconciliationResult> reconcile() override {
        log_.push_back("reconcile");
        if (s_.reconcileError) std::rethrow_exception(s_.reconcileError);
        Phase6bReconciliationResult r;
        r.fromBlock = 0;
        // The range ends at the finalized block of this script's own diagnostics, 24 unless the
        // test changes it, so the probe and the reconciliation agree.
        r.toBlock = s_.diagnostics.latestFinalizedBlock;
        co_return r;
    }
    QCoro::Task<std::optional<Phase6bMarket>> loadMarket(BigInt tokenId) override {
        log_.push_back("market " + tokenId.str());
        if (s_.marketError) std::rethrow_exception(s_.marketError);
        std::optional<Phase6bMarket> answer;
        // Any other token id gets an empty answer rather than an error, as does every id when the
        // script has no market.
        if (s_.market && s_.market->tokenId == tokenId) answer = s_.market;
        co_return answer;
    }

private:
    ReadsScript s_;
    std::vector<std::string>& log_;
};

struct FakeHost : nuv::workspace::Phase6bWorkspaceHost {
    bool shown = true;
    std::vector<std::string> messages;
    nuv::workspace::Phase6bHold hold() override {
        // The hold reads `shown` when it is asked, not when it is made, so clearing the flag also
        // reaches holds given out earlier. It points at this host, which must outlive it.
        return nuv::workspace::Phase6bHold([this] { return shown; });
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }
};

// A node connection to a fake node that answers its health checks; while
// `failure` is set, connecting fails with it.
inline std::unique_ptr<wallet::NuvWalletProvider> healthyProvider(const std::optional<std::string>* failure = nullptr) {
    return std::make_unique<wallet::NuvWalletProvider>(
        "wss://127.0.0.1:9944/", [failure](const QUrl&) -> std::unique_ptr<rpc::RpcClient> {
            // Looked up through the pointer at each connection attempt, so a test can set the
            // text, see the failure, clear it and connect again with the same provider. The string
            // behind the pointer must outlive the provider.
            if (failure && *failure) throw StateError(**failure);
            auto client = std::make_unique<FakeRpcClient>();
            client->scriptAlways("system_health",
                                 [](const rpc::Json&) { return FakeReply::result(rpc::Json{{"peers", 1}}); });
            return client;
        });
}

// The reads of each refresh, taken from `scripts` in order (afterwards
// ReadsScript{}), every call logged.
struct ScriptedChain {
    std::deque<ReadsScript> scripts;
    std::vector<std::string> log;

    nuv::workspace::Phase6bWorkspaceChainFactory factory() {
        return [this](std::shared_ptr<rpc::RpcClient>, std::shared_ptr<const Nuv>) {
            // With the queue empty this default script stands: a compatible chain, no errors and
            // made-up pages. The client and the runtime passed in are ignored, so no scripted read
            // reaches the node connection.
            ReadsScript script;
            if (!scripts.empty()) {
                script = std::move(scripts.front());
                scripts.pop_front();
            }
            // The script moves into the reads, so scripts queued later affect later factory calls
            // only and leave reads already handed out as they were.
            return std::make_shared<ScriptedReads>(std::move(script), log);
        };
    }
};

// Member order matters: the provider keeps a pointer to connectFailure and so comes after it, and
// state_ is last so that it is destroyed first, while the store, provider and host it was built on
// still exist.
struct WorkspaceRig : ScriptedChain {
    FailingStore store;
    // 2025-03-02, after the session fixtures' stages.
    FakeClock clock{platform::WallTime(std::chrono::seconds(1'740'900'000))};
    EngineState engine;
    wallet::AccountManager accounts{store, clock};
    // Connection attempts fail with this text while it is set.
    std::optional<std::string> connectFailure;
    std::unique_ptr<wallet::NuvWalletProvider> provider = healthyProvider(&connectFailure);
    FakeHost host;
    std::unique_ptr<nuv::workspace::Phase6bWorkspaceScreenState> state_;

    // Built on the first call and the same object afterwards, so a replacement for `provider` has
    // to be in place before that call. Scripts can still be queued later, since the factory looks
    // at the queue each time it runs.
    nuv::workspace::Phase6bWorkspaceScreenState& state() {
        if (!state_) {
            nuv::workspace::Phase6bWorkspaceServices services{store, clock, engine, *provider, accounts, factory()};
            state_ = std::make_unique<nuv::workspace::Phase6bWorkspaceScreenState>(std::move(services), host);
        }
        return *state_;
    }

    void addAccount(const std::string& phrase, const std::string& name) {
        runTask(accounts.addAccount(phrase, name));
        clock.advance(std::chrono::milliseconds(5));  // distinct account ids
    }
    // Writes through a journal of its own, over the store and engine that the state is given as
    // well, and returns once the record is saved, so it can prepare a journal before state() is
    // first called.
    void journal(const TransactionLifecycleRecord& record) {
        Phase6bTransactionJournal journal(store, engine);
        runTask(journal.upsert(record));
    }
    // Looks straight into the store's values instead of going through its asynchronous read. A
    // missing key gives nullopt, which stays distinct from a stored empty text.
    std::optional<std::string> stored(std::string_view key) const {
        const auto& values = store.values();
        const auto at = values.find(std::string(key));
        if (at == values.end()) return std::nullopt;
        return at->second;
    }
};

}  // namespace nuv::test::workspace
