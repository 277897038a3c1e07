// kill -9 during controlled-session actions, against the local test node.
//
// The driver starts the node and a store (the real encrypted file store, its
// key in a file) holding Account A and Account B and the stage-8 session
// checkpoint, then again and again starts a worker and kills it with SIGKILL:
// at a random moment, a few microseconds after the before-broadcast hook put
// the pending evidence (while its checkpoint is written), or a few
// microseconds after the runner journaled the submitting record (around the
// broadcast). Each worker starts as the program does: it decodes the stored
// checkpoint itself, loads the journal, then runs the workspace's start
// (restore, refresh with its pruning of stale pending evidence) and reports
// what the screen shows; it verifies every record that a Verify tile offers
// (letting the chain move on while a record's window is still open), puts a
// fresh stage-8 checkpoint back once the session cannot take another stake,
// and then stakes for the open stage (YES as A, NO as B) again and again.
// After the last kill one more worker only starts and verifies. The driver
// checks, for every start:
//   - the stored checkpoint decodes and validates, and the restore installs it,
//   - pending evidence whose journal record is missing is pruned by the first
//     refresh, and every other pending entry has its Verify tile,
//   - a record that still protects against duplicates has its Verify tile
//     (with or without pending evidence: the next start shows it blocked),
//   - Verify leaves no record unresolved and no pending evidence behind,
// and that the node never received one extrinsic twice. It prints its figures.
//
//   nuv_session_kill_harness [--kills N] [--seed S]
//   nuv_session_kill_harness --worker STORE KEYFILE ENDPOINT CAFILE SEED   (internal)

#include "predictions/enum_names.h"
#include "support/devnode_fixture.h"
#include "support/harness_store.h"
#include "support/harness_worker.h"
#include "support/run_task.h"
#include "support/session_fixtures.h"
#include "support/session_node.h"
#include "support/session_workspace.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace nuv::workspace;
using nuv::predictions::TransactionLifecycleRecord;
using nuv::test::say;
using WorkerArgs = nuv::test::HarnessWorkerArgs;
using S = nuv::predictions::TransactionLifecycleState;
using Stage = Phase6bTestStage;
using RpcJson = nuv::rpc::Json;

const std::string kPhraseA = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const std::string kPhraseB = "great issue force blade army liquid life alert cloud burger radar main";

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
    return out.empty() ? "-" : out;
}

// ---- the worker ----------------------------------------------------------------

QCoro::Task<> produceBlocks(std::shared_ptr<nuv::rpc::RpcClient> client, int count) {
    const std::string method = "dev_produceBlocks";
    const RpcJson params = RpcJson::array({RpcJson{{"count", count}}});
    co_await client->request(method, params, std::chrono::milliseconds(20000));
}

// A press on the tile, and the wait until the verification ended.
QCoro::Task<> verifyOnce(Phase6bWorkspaceScreenState& state, const std::string& id) {
    if (!state.verifyJournalRecord(id)) co_return;
    while (state.actionInProgress()) co_await QCoro::sleepFor(20ms);
}

// The session can take another stake: its open stage is one of the two and
// nothing recorded so far failed.
bool canStake(const Phase6bWorkspaceScreenState& state) {
    const auto& session = state.session().testSession;
    if (!session || state.sessionBlockReason()) return false;
    for (const auto& r : session->records()) {
        if (r.result() != Phase6bTestOutcome::pass) return false;
    }
    const auto next = session->nextStage();
    return next == Stage::stakeYesFromAccountA || next == Stage::stakeNoFromAccountB;
}

QCoro::Task<int> runWorker(WorkerArgs args) {
    nuv::test::HarnessStore opened(args.store, args.keyFile);
    co_await opened.open();
    nuv::platform::EncryptedFileSecureStore& store = opened.store;
    nuv::wallet::AccountManager& accounts = opened.accounts;
    nuv::platform::Clock& clock = nuv::platform::SystemClock::instance();
    const nuv::wallet::WalletAccount a = accounts.accounts().at(0);
    const nuv::wallet::WalletAccount b = accounts.accounts().at(1);
    nuv::predictions::EngineState engine;

    // What the stored checkpoint holds, decoded here from its text.
    const std::string key(kTestSessionCheckpointKey);
    auto reading = store.read(key);
    const std::optional<std::string> text = co_await std::move(reading);
    if (!text) {
        say("CHECKPOINT none");
    } else {
        try {
            const auto c = Phase6bTestSessionCheckpoint::decode(*text);
            std::vector<std::string> pending;
            for (const auto& p : c.fields().pendingCalls) pending.push_back(p.recordId());
            say("CHECKPOINT ok " + std::to_string(c.session().records().size()) + " " + joined(pending));
        } catch (const std::exception& e) {
            say("CHECKPOINT bad " + nuv::printedText(e));
        }
    }
    nuv::predictions::Phase6bTransactionJournal journal(store, engine);
    auto loading = journal.load();
    for (const auto& r : co_await std::move(loading)) {
        say("JOURNAL " + r.id() + " " + std::string(nuv::predictions::enumName(r.state())));
    }

    auto provider = nuv::test::nodeProvider(args.endpoint, args.caFile);
    nuv::test::SessionWorkspace w({store, clock, engine, accounts, *provider, 60s});
    Phase6bWorkspaceScreenState& state = w.state();
    auto starting = state.start();
    co_await std::move(starting);
    if (!state.dataLoaded()) {
        say("FAIL refresh: " + state.bannerMessage().value_or("no data"));
        co_return 2;
    }
    for (const auto& r : state.journalRecords()) {
        say("NOW " + r.id() + " " + std::string(nuv::predictions::enumName(r.state())));
    }
    {
        std::vector<std::string> pending, tiles;
        for (const auto& [id, evidence] : state.session().pendingCallEvidence.entries()) pending.push_back(id);
        for (const auto& t : state.verifyTiles()) {
            tiles.push_back(t.record.id() + (t.hasPendingEvidence ? ":p" : ":-") + (t.enabled ? "" : ":disabled"));
        }
        say("STARTED " + std::string(state.session().testSession ? "session" : "none") + " " +
            (state.sessionBlockReason() ? "blocked" : "open") + " " + joined(pending) + " " + joined(tiles));
        if (state.sessionBlockReason()) say("REASON " + *state.sessionBlockReason());
    }

    // Verify whatever a tile offers, until nothing is left or the chain had its chance.
    for (int round = 0; round < 4 && !state.verifyTiles().empty(); ++round) {
        if (round > 0) {
            auto producing = produceBlocks(provider->provider(), 66);
            co_await std::move(producing);
        }
        for (const auto& tile : state.verifyTiles()) {
            w.messages.clear();
            const auto& session = state.session().testSession;
            const std::size_t recorded = session ? session->records().size() : 0;
            auto verifying = verifyOnce(state, tile.record.id());
            co_await std::move(verifying);
            say("VERIFIED " + tile.record.id() + " " + (w.messages.empty() ? "-" : w.messages.back()));
            const auto& after = state.session().testSession;
            if (after && after->records().size() > recorded) {
                say("RECORDED " + std::string(name(after->records().back().result())));
            }
        }
    }
    {
        std::vector<std::string> left;
        for (const auto& t : state.verifyTiles()) left.push_back(t.record.id());
        for (const auto& [id, evidence] : state.session().pendingCallEvidence.entries()) left.push_back("pending:" + id);
        say("SETTLED " + joined(left) + " " + std::to_string(state.session().testSession ? state.session().testSession->records().size() : 0));
    }

    std::mt19937_64 random(args.seed);
    std::size_t seenPending = state.session().pendingCallEvidence.size();
    std::optional<S> seenState;
    QObject::connect(&state, &Phase6bWorkspaceScreenState::changed, [&] {
        const std::size_t pending = state.session().pendingCallEvidence.size();
        if (pending > seenPending) say("HOOK");
        seenPending = pending;
        const auto& latest = state.latestRecord();
        if (latest && latest->state() != seenState) {
            seenState = latest->state();
            say("RECORD " + latest->id() + " " + std::string(nuv::predictions::enumName(*seenState)));
        }
    });
    say("READY");
    for (;;) {
        if (!canStake(state)) {
            auto writing = store.write(key, fixtures::checkpointAtStakeYes().encode());
            co_await std::move(writing);
            auto restoring = state.restoreTestSessionCheckpoint();
            co_await std::move(restoring);
            say("RESET");
        }
        const bool yes = state.session().testSession->nextStage() == Stage::stakeYesFromAccountA;
        auto choosing = accounts.setActive((yes ? a : b).id);
        co_await std::move(choosing);
        w.typedAmount = "1." + std::to_string(1 + random() % 999);
        w.messages.clear();
        const std::size_t recorded = state.session().testSession->records().size();
        say(std::string("ACTION ") + (yes ? "yes" : "no"));
        nuv::predictions::Phase6bMarket market;
        market.tokenId = 0;
        auto staking = w.path().stakeDialog(market, yes ? nuv::test::SessionWorkspace::Side::yes
                                                        : nuv::test::SessionWorkspace::Side::no);
        co_await std::move(staking);
        const auto& records = state.session().testSession->records();
        say("DONE " + std::string(records.size() > recorded ? name(records.back().result()) : "open") + " " +
            (w.messages.empty() ? "-" : w.messages.back()));
    }
}

// ---- the driver ----------------------------------------------------------------

struct Figures {
    int kills = 0;
    std::map<std::string, int> killMode;  // how the moment was chosen
    std::map<std::string, int> landed;    // the last thing the worker said before it died
    int starts = 0;
    int checkpointsDecoded = 0;
    std::map<std::string, int> atStart;  // what the next start found
    int pruned = 0;
    std::map<std::string, int> verified;
    std::map<std::string, int> recordedByVerify;  // the stage Verify recorded, by result
    int stagesPassed = 0;
    int stagesFailed = 0;
    int resets = 0;
    int actionsDone = 0;
    int nodeSubmissions = 0;
    int duplicateExtrinsics = 0;
};

QCoro::Task<> setUpStore(QString path, QString keyFile) {
    nuv::test::HarnessStore s(path, keyFile);
    co_await s.open();
    std::optional<std::string> phrase = kPhraseA;
    auto adding = s.accounts.addAccount(std::move(phrase), "Account A");
    co_await std::move(adding);
    phrase = kPhraseB;
    auto addingB = s.accounts.addAccount(std::move(phrase), "Account B");
    co_await std::move(addingB);
    auto writing = s.store.write(std::string(kTestSessionCheckpointKey), fixtures::checkpointAtStakeYes().encode());
    co_await std::move(writing);
}

// "a,b" to its ids; "-" is none.
std::vector<std::string> ids(const std::string& list) {
    std::vector<std::string> out;
    if (list == "-") return out;
    for (std::size_t at = 0, next = 0; at <= list.size(); at = next + 1) {
        next = list.find(',', at);
        if (next == std::string::npos) next = list.size();
        out.push_back(list.substr(at, next - at));
    }
    return out;
}

std::string landing(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const auto w = nuv::test::words(*it);
        if (w.empty()) continue;
        if (w[0] == "RECORD" && w.size() == 3) return "record " + w[2];
        if (w[0] == "HOOK") return "pending evidence saving";
        if (w[0] == "ACTION") return "action before the hook";
        if (w[0] == "DONE") return "between actions";
        if (w[0] == "RESET" || w[0] == "READY") return "between actions";
    }
    return "start-up";
}

int runDriver(int kills, std::uint64_t seed) {
    QTemporaryDir dir;
    nuv::test::Devnode node(nuv::test::Devnode::Options{nuv::test::sessionNodeArgs(dir.path())});
    auto control = node.connect();
    const QString storePath = dir.filePath("profile/secure_store.bin");
    const QString keyFile = dir.filePath("store.key");
    nuv::test::runTask(setUpStore(storePath, keyFile), 60s);

    std::mt19937_64 random(seed);
    Figures f;
    bool ok = true;
    auto failed = [&](const std::string& what) {
        std::cerr << "FAILED: " << what << "\n";
        ok = false;
    };
    QElapsedTimer total;
    total.start();

    for (int k = 0; k <= kills && ok; ++k) {
        const bool last = k == kills;  // one more start, to show what the last kill left
        nuv::test::HarnessWorker worker({"--worker", storePath, keyFile, node.url().toString(), node.caFile(),
                                         QString::number(random())});
        std::string why;
        if (!worker.waitReady(240s, why)) {
            failed("the worker did not start: " + why);
            break;
        }
        if (!last) {
            const int mode = k % 3;
            if (mode == 0) {
                ++f.killMode["at random"];
                worker.waitFor([](const std::string&) { return false; }, std::chrono::milliseconds(random() % 1500));
            } else {
                const bool hook = mode == 1;
                ++f.killMode[hook ? "after the hook" : "after the submitting record"];
                worker.waitFor([&](const std::string& l) {
                    return hook ? l == "HOOK" : (l.rfind("RECORD", 0) == 0 && l.find(" submitting") != std::string::npos);
                }, 90s);
                std::this_thread::sleep_for(std::chrono::microseconds(random() % (hook ? 4000 : 3000)));
            }
            ++f.kills;
        }
        worker.killNow();
        ++f.starts;
        if (!last) ++f.landed[landing(worker.lines)];

        // What this start found and did.
        std::map<std::string, std::string> before, after;  // journal: id -> state, before and after start-up
        std::vector<std::string> checkpointPending;
        std::set<std::string> pendingNow;
        std::string started, tiles;
        for (const std::string& line : worker.lines) {
            const auto w = nuv::test::words(line);
            if (w.empty()) continue;
            if (w[0] == "CHECKPOINT") {
                if (w.size() == 4 && w[1] == "ok") {
                    ++f.checkpointsDecoded;
                    for (const auto& id : ids(w[3])) checkpointPending.push_back(id);
                } else {
                    failed("the stored checkpoint did not decode: " + line);
                }
            }
            if (w[0] == "JOURNAL" && w.size() == 3) before[w[1]] = w[2];
            if (w[0] == "NOW" && w.size() == 3) after[w[1]] = w[2];
            if (w[0] == "STARTED" && w.size() == 5) {
                started = line;
                if (w[1] != "session") failed("no session restored: " + line);
                if (w[2] != "open") failed("the restored session is blocked: " + line);
                for (const auto& id : ids(w[3])) pendingNow.insert(id);
                tiles = w[4];
            }
            if (w[0] == "VERIFIED" && w.size() >= 3) ++f.verified[line.substr(w[0].size() + w[1].size() + 2)];
            if (w[0] == "SETTLED" && w.size() == 3 && w[1] != "-") failed("left after Verify: " + line);
            if (w[0] == "RESET") ++f.resets;
            if (w[0] == "RECORDED" && w.size() == 2) ++f.recordedByVerify[w[1]];
            if (w[0] == "DONE" && w.size() >= 2) {
                ++f.actionsDone;
                if (w[1] == "pass") ++f.stagesPassed;
                if (w[1] == "fail") ++f.stagesFailed;
            }
        }
        if (started.empty()) {
            failed("the worker did not report its start");
            break;
        }
        if (tiles.find(":disabled") != std::string::npos) failed("a disabled Verify tile at start: " + started);
        // A record that still protects after start-up has its tile, with or
        // without pending evidence.
        bool anyProtecting = false;
        for (const auto& [id, state] : after) {
            if (state == "succeeded" || state == "failed") continue;
            anyProtecting = true;
            if (tiles.find(id + ":") == std::string::npos) failed("a protecting record without its tile: " + id);
            if (!pendingNow.count(id)) ++f.atStart["protecting record (" + before[id] + "), no pending evidence"];
        }
        // Pending evidence: with its record, a Verify tile; without, pruned.
        for (const auto& id : checkpointPending) {
            if (!after.count(id)) {
                if (pendingNow.count(id)) failed("pending evidence without its record was kept: " + id);
                ++f.pruned;
                ++f.atStart[before.count(id) ? "pending evidence, record dropped as a draft (" + before[id] + "): pruned"
                                             : "pending evidence, no record: pruned"];
                continue;
            }
            if (tiles.find(id + ":p") == std::string::npos) failed("pending evidence without its tile: " + id);
            ++f.atStart["pending evidence, record " + before[id]];
        }
        if (checkpointPending.empty() && !anyProtecting) ++f.atStart["clean"];
    }

    const RpcJson submitted = nuv::test::Devnode::control(*control, "dev_submitted");
    std::map<std::string, int> byHash;
    for (const auto& s : submitted) ++byHash[s.at("hash").get<std::string>()];
    f.nodeSubmissions = int(submitted.size());
    for (const auto& [hash, count] : byHash) f.duplicateExtrinsics += count > 1 ? count - 1 : 0;
    if (f.duplicateExtrinsics > 0) failed("the node received an extrinsic twice");

    auto list = [](const std::map<std::string, int>& m) {
        std::string out;
        for (const auto& [what, count] : m) out += "\n    " + what + ": " + std::to_string(count);
        return out;
    };
    std::printf(
        "kills %d, starts %d (stored checkpoint decoded and validated at %d)\n  how the moment was chosen:%s\n"
        "  where the kills landed:%s\n  what the next start found:%s\n  pending evidence pruned %d\n"
        "  Verify outcomes:%s\n  stages Verify recorded:%s\n  stakes completed %d (stage PASS %d, FAIL %d), fresh stage-8 checkpoints %d\n"
        "  node submissions %d, extrinsics twice %d; %.1f s\n",
        f.kills, f.starts, f.checkpointsDecoded, list(f.killMode).c_str(), list(f.landed).c_str(),
        list(f.atStart).c_str(), f.pruned, list(f.verified).c_str(), list(f.recordedByVerify).c_str(), f.actionsDone, f.stagesPassed, f.stagesFailed,
        f.resets, f.nodeSubmissions, f.duplicateExtrinsics, double(total.elapsed()) / 1000.0);
    if (ok && f.kills < kills) failed("fewer kills than asked for");
    if (ok && f.checkpointsDecoded != f.starts) failed("a start found no stored checkpoint");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return nuv::test::killHarnessMain(argc, argv, "session kill -9 harness", 32, runWorker, runDriver);
}
