/*
 * Joins a running node, a client connection and an in-memory wallet so that a test can submit a
 * call and get back its final record. A submission gets its steps from one method and a newly
 * built runner from another; the runners share the store and engine state held here, so a later
 * recovery works on what an earlier submission left. The steps call back into this object to fetch
 * the signing context, sign, count verifications and log state changes, so it must stay in place
 * and outlive them.
 */
#pragma once
// One wallet on one local test node for the engine's end-to-end tests: the
// connection, the dev account, the engine state, and a runner whose steps sign
// for real (the verifier confirms whatever it is asked).
//
//   nuv::test::DevnodeWallet w;
//   const TransactionLifecycleRecord r = w.submit(factory.stake(1, Side::yes, kNuvt));
//   w.control("dev_scriptWatch", {{"statuses", {"ready"}}});
//   const TransactionLifecycleRecord silent = w.submitPastTheDeadline(factory.stake(1, Side::yes, kNuvt));

#include "nuv/nuv.h"
#include "platform/crypto/ss58.h"
#include "platform/secure_store.h"
#include "predictions/call_factory.h"
#include "predictions/runner.h"
#include "predictions/signer.h"
#include "support/devnode_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/wallet_test_support.h"
#include "wallet/account_manager.h"
#include "wallet/account_signer.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nuv::test {

// The dev account (kDevPhrase, from wallet_test_support.h).
inline const std::string& kDev = kDevAddress;
inline const scale::BigInt kNuvt("1000000000000000000");

// Gives an engine task up to 60 s to finish.
template <typename T>
T run(QCoro::Task<T> task) {
    return runTask(std::move(task), std::chrono::seconds(60));
}

// One wallet on one node: the connection, the accounts, the engine state.
class DevnodeWallet {
public:
    // The node is up before this body runs, since it is a member set in the initializer list. The
    // account is added here because addAccount is a task that has to be run to its end.
    explicit DevnodeWallet(QStringList args = {}) : node(Devnode::Options{std::move(args)}) {
        connect();
        const wallet::WalletAccount added = run(accounts.addAccount(kDevPhrase, "Dev"));
        dev = added;
    }

    // Can be called again for a new connection. Both pointers are replaced together because api is
    // built on *client; a runner or signer made earlier was given the previous pair.
    void connect() {
        client = std::shared_ptr<rpc::JsonRpcClient>(node.connect());
        api = std::make_shared<const Nuv>(*client);
    }
    rpc::Json control(const std::string& method, rpc::Json params = nullptr) {
        return Devnode::control(*client, method, std::move(params));
    }
    // The requests the node received since `mark` (dev_ controls excluded).
    std::vector<std::string> requestsSince(std::int64_t mark) { return Devnode::requestsSince(*client, mark); }
    std::int64_t requestMark() { return Devnode::requestMark(*client); }
    // Searches from the back, so a hash listed more than once yields its last entry. The result is
    // null when the hash is not listed.
    rpc::Json watchOf(const std::string& hash) {
        const rpc::Json all = control("dev_watches").at("watches");
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->at("hash") == hash) return *it;
        }
        return nullptr;
    }
    // Keeps every match in the node's order, so a transaction sent twice gives two entries; no
    // match gives an empty array, not null.
    rpc::Json submissionsOf(const std::string& hash) {
        rpc::Json out = rpc::Json::array();
        for (const auto& s : control("dev_submitted")) {
            if (s.at("hash") == hash) out.push_back(s);
        }
        return out;
    }

    // Asks the node on each call, so a signature made after a runtime change uses the current
    // versions. A field missing from the answer throws.
    predictions::NuvSigningContext context() {
        const rpc::Json id = control("dev_identity");
        return predictions::NuvSigningContext{id.at("genesisHash"), id.at("specVersion"), id.at("transactionVersion"),
                                 id.at("metadataSha256"), id.at("runtimeCodeSha256"), id.at("aiStorageVersion")};
    }
    predictions::NuvSigningAccount signingAccount() { return predictions::NuvSigningAccount{wallet::AccountSigner(accounts, store), dev, std::nullopt}; }

    // Each call builds a new runner and journal over the same store and engine. A clock passed in
    // must outlive the runner.
    predictions::Phase6bTransactionRunner runner(platform::Clock& clock = platform::SystemClock::instance()) {
        return predictions::Phase6bTransactionRunner(client, api, predictions::Phase6bTransactionJournal(store, engine), engine, clock);
    }

    // Steps that sign for real; the verifier confirms whatever it is asked.
    predictions::Phase6bSubmission steps(const predictions::Phase6bCallIntent& call, bool requiresPostState = false) {
        predictions::Phase6bSubmission s(predictions::TransactionIntent("AiPredictions", call.callName(), call.publicArguments(), kDev));
        s.requiresPostStateVerification = requiresPostState;
        s.authenticate = []() -> QCoro::Task<bool> { co_return true; };
        s.prepareSigningContext = [this]() -> QCoro::Task<predictions::NuvSigningContext> { co_return context(); };
        // Bound to the connection current when the steps are built, whereas context() uses
        // whichever client is set when it runs.
        auto signer = std::make_shared<predictions::NuvExtrinsicSigner>(client, api);
        // A coroutine lambda reads its captures from the closure object, so this step must stay
        // alive until the signing task has finished.
        s.sign = [this, signer, runtimeCall = call.call()](predictions::NuvSigningContext ctx) -> QCoro::Task<predictions::SignedNuvExtrinsic> {
            co_return co_await signer->sign(runtimeCall, std::move(ctx), kDev, signingAccount());
        };
        s.verifyPostState = [this](const predictions::TransactionLifecycleRecord&) -> QCoro::Task<predictions::PostStateVerification> {
            // Adds up over the wallet's whole life: submit() clears states but not this count.
            ++verifications;
            co_return predictions::PostStateVerification(predictions::PostStateVerificationStatus::confirmed, std::nullopt, rpc::Json::object());
        };
        s.onRecordChanged = [this](const predictions::TransactionLifecycleRecord& r) { states.push_back(r.state()); };
        return s;
    }

    // Clears the state log first, so afterwards it holds this submission's changes only. The
    // runner is a named local because it has to live until run() returns.
    predictions::TransactionLifecycleRecord submit(const predictions::Phase6bCallIntent& call, bool requiresPostState = false) {
        states.clear();
        auto r = runner();
        return run(r.submit(steps(call, requiresPostState)));
    }

    // A submission under a fake clock: started, the node given time, then
    // the deadline passed.
    predictions::TransactionLifecycleRecord submitPastTheDeadline(const predictions::Phase6bCallIntent& call,
                                                                   bool requiresPostState = false) {
        FakeClock clock(platform::SystemClock::instance().now());
        auto r = runner(clock);
        std::optional<predictions::TransactionLifecycleRecord> last;
        // Starts the submission without blocking: a QCoro task runs at once up to its first
        // suspension, and the result lands in `last` later. The lambda captures nothing because
        // its closure is gone after this statement, while its parameters live on in the coroutine.
        // An exception from the submission stays in the discarded task, so `last` remains empty.
        [](QCoro::Task<predictions::TransactionLifecycleRecord> t, std::optional<predictions::TransactionLifecycleRecord>& out) -> QCoro::Task<> {
            out = co_await std::move(t);
        }(r.submit(steps(call, requiresPostState)), last);
        waitUntil([&] { return states.size() >= 4; }, std::chrono::seconds(60));
        // Past the deadline once the runner waits on it, however long it takes to get there.
        waitUntil(
            [&] {
                // The condition also drives the clock. Each poll that finds a pending sleep and no
                // result adds 181 s, so three such polls move it 543 s; with no sleep pending,
                // time stands still.
                if (!last && clock.pendingSleeps() > 0) clock.advance(std::chrono::seconds(181));
                return last.has_value();
            },
            std::chrono::seconds(60));
        if (!last) throw std::runtime_error("the submission did not end at its deadline");
        return *last;
    }

    // Uses a new runner on the system clock, as after a restart but with the same store and
    // engine. Its own verifier confirms without raising `verifications`.
    predictions::ChainVerificationResult recover(const predictions::TransactionLifecycleRecord& record) {
        auto r = runner();
        predictions::PostStateVerifier verifier = [](const predictions::TransactionLifecycleRecord&) -> QCoro::Task<predictions::PostStateVerification> {
            co_return predictions::PostStateVerification(predictions::PostStateVerificationStatus::confirmed, std::nullopt, rpc::Json::object());
        };
        return run(r.verifyUnknown(record, verifier));
    }

    // Declaration order matters: the node comes first, so it is destroyed last, after the client
    // connected to it. The store likewise precedes the account manager built on it.
    Devnode node;
    std::shared_ptr<rpc::JsonRpcClient> client;
    std::shared_ptr<const Nuv> api;
    platform::MemorySecureStore store;
    wallet::AccountManager accounts{store, platform::SystemClock::instance()};
    wallet::WalletAccount dev;
    predictions::EngineState engine;
    std::vector<predictions::TransactionLifecycleState> states;
    int verifications = 0;
};

}  // namespace nuv::test
