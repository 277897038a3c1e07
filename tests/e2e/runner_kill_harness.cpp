// kill -9 during prediction-market submissions, against the local test node.
//
// The driver starts the node and a store (the real encrypted file store, its
// key in a file) holding the dev account, then again and again starts a
// worker and kills it with SIGKILL: at a random moment, a few microseconds
// after the worker signed (while the submitting record is being written), or
// a few microseconds after that record was written (around the broadcast).
// Each worker first does what the workspace does at start-up: startup
// preparation of the journal, then chain recovery of every record that needs
// it (asking the node for blocks while a mortal window is still open); then
// it stakes with a fresh intent again and again through the runner. After the
// last kill one more worker only recovers. The driver checks:
//   - every live submitting record a worker found was turned into
//     unknownNeedsVerification by the startup preparation of that run,
//   - every record that needed recovery was resolved (succeeded, or failed
//     once its window was read to the end),
//   - the node's submission log holds no extrinsic twice and no intent with
//     two extrinsics: nothing was ever broadcast twice,
// and prints its figures. Exit code 0 when everything held.
//
//   nuv_runner_kill_harness [--kills N] [--seed S]
//   nuv_runner_kill_harness --worker STORE KEYFILE ENDPOINT CAFILE SEED   (internal)

#include "nuv/nuv.h"
#include "platform/clock.h"
#include "platform/encrypted_file_store.h"
#include "predictions/call_factory.h"
#include "predictions/runner.h"
#include "predictions/signer.h"
#include "support/devnode_fixture.h"
#include "support/harness_store.h"
#include "support/harness_worker.h"
#include "support/run_task.h"
#include "wallet/account_manager.h"
#include "wallet/account_signer.h"
#include "wallet/node_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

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
using namespace nuv::predictions;
using nuv::test::say;
using WorkerArgs = nuv::test::HarnessWorkerArgs;
using S = TransactionLifecycleState;
using RpcJson = nuv::rpc::Json;

const std::string kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const BigInt kNuvt("1000000000000000000");

std::string name(S state) { return std::string(enumName(state)); }
std::string name(ChainVerificationStatus status) { return std::string(enumName(status)); }

// ---- the worker ----------------------------------------------------------------

QCoro::Task<NuvSigningContext> identityOf(std::shared_ptr<nuv::rpc::RpcClient> client) {
    const std::string method = "dev_identity";
    const RpcJson none = RpcJson::array();
    const RpcJson id = co_await client->request(method, none, std::chrono::milliseconds(20000));
    co_return NuvSigningContext{id.at("genesisHash"), id.at("specVersion"), id.at("transactionVersion"),
                                id.at("metadataSha256"), id.at("runtimeCodeSha256"), id.at("aiStorageVersion")};
}

QCoro::Task<> produceBlocks(std::shared_ptr<nuv::rpc::RpcClient> client, int count) {
    const std::string method = "dev_produceBlocks";
    const RpcJson params = RpcJson::array({RpcJson{{"count", count}}});
    co_await client->request(method, params, std::chrono::milliseconds(20000));
}

QCoro::Task<int> runWorker(WorkerArgs args) {
    nuv::test::HarnessStore opened(args.store, args.keyFile);
    co_await opened.open();
    nuv::platform::EncryptedFileSecureStore& store = opened.store;
    nuv::wallet::AccountManager& accounts = opened.accounts;
    nuv::platform::Clock& clock = nuv::platform::SystemClock::instance();
    const nuv::wallet::WalletAccount dev = accounts.accounts().front();
    const QString ca = args.caFile;
    nuv::wallet::NuvWalletProvider connection(args.endpoint, [ca, &clock](const QUrl& url) {
        auto client = std::make_unique<nuv::rpc::JsonRpcClient>(url, clock, nuv::rpc::JsonRpcClientOptions{ca});
        client->open();
        return std::unique_ptr<nuv::rpc::RpcClient>(std::move(client));
    });
    const bool connected = co_await connection.ensureConnected();
    if (!connected) {
        say("FAIL connection: " + connection.lastError().value_or(""));
        co_return 2;
    }
    auto client = connection.provider();
    auto api = connection.api();
    EngineState engine;
    Phase6bTransactionJournal journal(store, engine);

    // Start-up, as the workspace's refresh does it.
    const std::vector<TransactionLifecycleRecord> left = co_await journal.load();
    for (const auto& r : left) say("LEFT " + r.id() + " " + name(r.state()));
    const std::vector<TransactionLifecycleRecord> toVerify = co_await journal.prepareStartupReconciliation();
    for (const auto& r : toVerify) {
        say("PREPARED " + r.id() + " " + name(r.state()) + " " + r.intentKey() + " " + r.txHash().value_or("-"));
    }
    PostStateVerifier confirm = [](const TransactionLifecycleRecord&) -> QCoro::Task<PostStateVerification> {
        co_return PostStateVerification(PostStateVerificationStatus::confirmed, std::nullopt, RpcJson::object());
    };
    for (const auto& record : toVerify) {
        bool resolved = false;
        for (int attempt = 0; attempt < 3 && !resolved; ++attempt) {
            Phase6bTransactionRunner recovery(client, api, journal, engine, clock);
            const ChainVerificationResult result = co_await recovery.verifyUnknown(record, confirm);
            say("RECOVERED " + record.id() + " " + name(result.status));
            resolved = result.status == ChainVerificationStatus::succeeded ||
                       result.status == ChainVerificationStatus::failed ||
                       result.status == ChainVerificationStatus::notFound;
            // Pending or its window still open: let the chain move on.
            if (!resolved) co_await produceBlocks(client, 66);
        }
        if (!resolved) say("UNRESOLVED " + record.id());
    }
    say("READY");

    std::mt19937_64 random(args.seed);
    const Phase6bCallFactory factory(*api);
    NuvExtrinsicSigner signer(client, api);
    for (std::uint64_t i = 0;; ++i) {
        // A fresh intent each time: its amount is this run's and this step's own.
        const BigInt amount = kNuvt + BigInt(args.seed % 1'000'000'007) * 1000 + BigInt(i);
        const Phase6bCallIntent call = factory.stake(random() % 2, Phase6bCallFactory::Side::yes, amount);
        Phase6bSubmission steps(TransactionIntent("AiPredictions", call.callName(), call.publicArguments(), dev.address));
        steps.requiresPostStateVerification = false;
        steps.authenticate = []() -> QCoro::Task<bool> { co_return true; };
        steps.prepareSigningContext = [client]() -> QCoro::Task<NuvSigningContext> { co_return co_await identityOf(client); };
        steps.sign = [&signer, &accounts, &store, dev, runtimeCall = call.call()](NuvSigningContext ctx) -> QCoro::Task<SignedNuvExtrinsic> {
            NuvSigningAccount who{nuv::wallet::AccountSigner(accounts, store), dev, std::nullopt};
            SignedNuvExtrinsic signedExtrinsic = co_await signer.sign(runtimeCall, std::move(ctx), dev.address, std::move(who));
            say("SIGNED");
            co_return signedExtrinsic;
        };
        steps.verifyPostState = confirm;
        steps.onRecordChanged = [](const TransactionLifecycleRecord& r) {
            if (r.state() == S::submitting) say("SUBMITTING " + r.id() + " " + r.intentKey() + " " + *r.txHash());
        };
        say("INTENT " + steps.intent.intentKey());
        try {
            Phase6bTransactionRunner runner(client, api, journal, engine, clock);
            co_await runner.hydrateDuplicateGuard();
            const TransactionLifecycleRecord last = co_await runner.submit(std::move(steps));
            say("DONE " + last.id() + " " + name(last.state()));
        } catch (const std::exception& e) {
            say(std::string("ERROR ") + nuv::printedText(e));
        }
    }
}

// ---- the driver ----------------------------------------------------------------

struct Figures {
    int kills = 0;
    int killsAtRandom = 0;
    int killsAfterSigning = 0;
    int killsAfterSubmittingWrite = 0;
    int liveSubmittingFound = 0;
    int turnedUnknown = 0;
    int toRecover = 0;
    std::map<std::string, int> recovered;
    int unresolved = 0;
    int submissionsDone = 0;
    int nodeSubmissions = 0;
    int duplicateExtrinsics = 0;
    int intentsTwice = 0;
    int workerErrors = 0;
};

QCoro::Task<> setUpStore(QString path, QString keyFile) {
    nuv::test::HarnessStore opened(path, keyFile);
    co_await opened.open();
    nuv::wallet::AccountManager& accounts = opened.accounts;
    std::optional<std::string> phrase = kDevPhrase;
    std::string label = "Dev";
    const nuv::wallet::WalletAccount added = co_await accounts.addAccount(std::move(phrase), std::move(label));
    (void)added;
}

int runDriver(int kills, std::uint64_t seed) {
    nuv::test::Devnode node;
    auto control = node.connect();
    QTemporaryDir dir;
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
    std::map<std::string, std::set<std::string>> hashesOfIntent;  // from SUBMITTING and PREPARED lines
    QElapsedTimer total;
    total.start();

    for (int k = 0; k <= kills && ok; ++k) {
        const bool last = k == kills;  // one more run, to recover what the last kill left
        nuv::test::HarnessWorker worker({"--worker", storePath, keyFile, node.url().toString(), node.caFile(), QString::number(random())});
        std::string why;
        if (!worker.waitReady(120s, why)) {
            failed("the worker did not start: " + why);
            break;
        }
        if (!last) {
            const int mode = k % 3;
            if (mode == 0) {
                ++f.killsAtRandom;
                worker.waitFor([](const std::string&) { return false; }, std::chrono::milliseconds(random() % 300));
            } else {
                const std::string mark = mode == 1 ? "SIGNED" : "SUBMITTING";
                (mode == 1 ? f.killsAfterSigning : f.killsAfterSubmittingWrite)++;
                worker.waitFor([&](const std::string& l) { return l.rfind(mark, 0) == 0; }, 60s);
                std::this_thread::sleep_for(std::chrono::microseconds(random() % (mode == 1 ? 6000 : 2000)));
            }
            ++f.kills;
        }
        worker.killNow();

        std::set<std::string> liveSubmitting;
        std::map<std::string, std::string> prepared;
        std::set<std::string> resolvedIds;
        for (const std::string& line : worker.lines) {
            const auto w = nuv::test::words(line);
            if (w.empty()) continue;
            if (w[0] == "LEFT" && w.size() == 3 && w[2] == "submitting") liveSubmitting.insert(w[1]);
            if (w[0] == "PREPARED" && w.size() == 5) {
                prepared[w[1]] = w[2];
                if (w[4] != "-") hashesOfIntent[w[3]].insert(w[4]);
            }
            if (w[0] == "SUBMITTING" && w.size() == 4) hashesOfIntent[w[2]].insert(w[3]);
            if (w[0] == "RECOVERED" && w.size() == 3) {
                if (w[2] == "succeeded" || w[2] == "failed" || w[2] == "notFound") {
                    resolvedIds.insert(w[1]);
                    ++f.recovered[w[2]];
                }
            }
            if (w[0] == "UNRESOLVED") ++f.unresolved;
            if (w[0] == "DONE") ++f.submissionsDone;
            if (w[0] == "ERROR") {
                ++f.workerErrors;
                std::cerr << "worker: " << line << "\n";
            }
        }
        f.liveSubmittingFound += int(liveSubmitting.size());
        for (const auto& id : liveSubmitting) {
            if (prepared.count(id) && prepared[id] == "unknownNeedsVerification") {
                ++f.turnedUnknown;
            } else {
                failed("a live submitting record was not turned into unknownNeedsVerification: " + id);
            }
        }
        f.toRecover += int(prepared.size());
        for (const auto& [id, state] : prepared) {
            if (!resolvedIds.count(id)) failed("a record was left unresolved by recovery: " + id);
        }
    }

    // What the node received: no extrinsic twice, no intent with two extrinsics.
    const RpcJson submitted = nuv::test::Devnode::control(*control, "dev_submitted");
    std::map<std::string, int> byHash;
    for (const auto& s : submitted) ++byHash[s.at("hash").get<std::string>()];
    f.nodeSubmissions = int(submitted.size());
    for (const auto& [hash, count] : byHash) f.duplicateExtrinsics += count > 1 ? count - 1 : 0;
    for (const auto& [intent, hashes] : hashesOfIntent) {
        int sent = 0;
        for (const auto& h : hashes) sent += byHash.count(h) ? 1 : 0;
        if (sent > 1) ++f.intentsTwice;
    }
    if (f.duplicateExtrinsics > 0) failed("the node received an extrinsic twice");
    if (f.intentsTwice > 0) failed("the node received two extrinsics of one intent");
    if (f.unresolved > 0) failed("recovery left records unresolved");

    std::string recovered;
    for (const auto& [status, count] : f.recovered) recovered += " " + status + "=" + std::to_string(count);
    std::printf(
        "kills %d (random %d, after signing %d, after the submitting write %d); live submitting records found %d, "
        "turned unknownNeedsVerification %d; records recovered %d:%s; unresolved %d; submissions completed %d; "
        "node submissions %d, extrinsics twice %d, intents twice %d; worker errors %d; %.1f s\n",
        f.kills, f.killsAtRandom, f.killsAfterSigning, f.killsAfterSubmittingWrite, f.liveSubmittingFound,
        f.turnedUnknown, f.toRecover, recovered.c_str(), f.unresolved, f.submissionsDone, f.nodeSubmissions,
        f.duplicateExtrinsics, f.intentsTwice, f.workerErrors, double(total.elapsed()) / 1000.0);
    if (ok && f.kills < kills) failed("fewer kills than asked for");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return nuv::test::killHarnessMain(argc, argv, "runner kill -9 harness", 50, runWorker, runDriver);
}
