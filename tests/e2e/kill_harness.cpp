// kill -9 at random moments while the wallet sends and stakes.
//
// The driver starts the local test node and a store (the real encrypted file
// store, its key in a file), imports seven funded accounts, then again and
// again starts a worker process and kills it with SIGKILL: either at a random
// moment after it is ready, or a few microseconds after it got a submission's
// hash (while it records the history entry). The worker sends transfers
// through the transfer service and bonds, bonds more and unbonds the way the
// staking screen does, recording each in the history store, and prints each
// step. After every kill the driver opens the store afresh and checks:
//   - the store and everything in it reads,
//   - every action the worker acknowledged (recorded) is in the history,
//   - no entry is there twice, none is unknown to the node,
// and it prints the figures at the end. Exit code 0 when everything held.
//
//   nuv_kill_harness [--kills N] [--seed S]
//   nuv_kill_harness --worker STORE KEYFILE ENDPOINT CAFILE SEED   (internal)

#include "platform/clock.h"
#include "platform/crypto/keyring.h"
#include "platform/encrypted_file_store.h"
#include "support/devnode_fixture.h"
#include "support/harness_store.h"
#include "support/harness_worker.h"
#include "support/run_task.h"
#include "wallet/account_manager.h"
#include "wallet/account_signer.h"
#include "wallet/node_connection.h"
#include "wallet/signing.h"
#include "wallet/staking_service.h"
#include "wallet/text.h"
#include "wallet/transfer_history.h"
#include "wallet/tx_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nuv::test::say;
using WorkerArgs = nuv::test::HarnessWorkerArgs;
using nuv::wallet::Amount;
using nuv::wallet::TransferHistoryKind;

// The funded accounts of the test node's default state.
const std::vector<std::pair<std::string, std::string>> kAccounts = {
    {"dev", "bottom drive obey lake curtain smoke basket hold race lonely fit walk"},
    {"user-2", "great issue force blade army liquid life alert cloud burger radar main"},
    {"user-3", "twelve mail actor couch manage return warfare ship age stadium old mango"},
    {"admin", "rhythm winter donate correct little obey amazing neck life truly loud chief"},
    {"validator-1", "sight cargo crane advance reward energy ten immense upper bright apart move"},
    {"validator-2", "figure possible expand alert quote employ object mirror error eight spawn host"},
    {"validator-3", "actor giraffe payment copy ethics visa slow track flash hip direct holiday"},
};
// Transfers go outside the wallet, so each one makes one history entry.
const std::string kRecipient = "5H5pRv9RQGqagsvf1XYTfqvGzuApVoLWjyRuhPGUDPCdg5ee";

// ---- the worker ----------------------------------------------------------------

QCoro::Task<> stakeOnce(nuv::wallet::StakingService& staking, nuv::wallet::TransferHistoryStore& history,
                        const nuv::wallet::SigningKey& key, bool unbond) {
    // The key is only borrowed here, so the caller has to keep it alive until this task has ended.
    const std::string address = key.address();
    const Amount amount = nuv::wallet::kNuvUnit();
    const std::optional<Amount> bonded = co_await staking.bondedAmount(address);
    TransferHistoryKind kind = TransferHistoryKind::stakingBonded;
    std::string hash;
    // Strictly more than the amount: an account with nothing bonded, or with exactly one unit,
    // bonds even when asked to unbond. With one unit bonded this call brings it to two, and a
    // later unbond of that account can then go through.
    if (unbond && bonded && *bonded > amount) {
        kind = TransferHistoryKind::stakingUnbonded;
        hash = co_await staking.unbond(key, amount);
    } else {
        // Only the bond path reads a nonce itself and hands it on, together with the bonded amount
        // read above; unbond is given neither.
        const std::uint32_t nonce = co_await staking.nextNonce(address);
        hash = co_await staking.bond(key, amount, bonded, nonce);
    }
    // Printed before the record is begun. A kill between this line and the ACK leaves the hash
    // known to the driver as sent but not recorded, which it counts and does not treat as a loss.
    say("SENT " + hash);
    co_await history.recordSubmittedStaking(address, amount, kind, hash);
    // Printed only once the record call has returned, because the driver holds the history to
    // every ACK. The line must stay four words, ACK, hash, kind and address, since the driver
    // passes over an ACK of any other length.
    say(std::string("ACK ") + hash + " " + nuv::wallet::toName(kind) + " " + address);
}

// Opens the store, loads the history, connects, then acts in a loop that has no end of its own: it
// returns 2 when there is no connection or no signing key, and otherwise runs until it is killed.
// The arguments come by value so that they live in the coroutine across its suspensions.
QCoro::Task<int> runWorker(WorkerArgs args) {
    nuv::test::HarnessStore opened(args.store, args.keyFile);
    co_await opened.open();
    nuv::platform::EncryptedFileSecureStore& store = opened.store;
    nuv::wallet::AccountManager& accounts = opened.accounts;
    nuv::platform::Clock& clock = nuv::platform::SystemClock::instance();
    nuv::wallet::TransferHistoryStore history(store, clock);
    co_await history.load();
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
    // Comes after the store, the history and the connection are up, so that the kills fall on the
    // sending and staking and not on the start.
    say("READY removed-temporaries " + std::to_string(store.removedTemporaries()));

    // The seed fixes the order of accounts, actions and amounts; when each step happens still
    // depends on the node and the machine.
    std::mt19937_64 random(args.seed);
    const std::vector<nuv::wallet::WalletAccount> list = accounts.accounts();
    for (std::uint64_t i = 0;; ++i) {
        const nuv::wallet::WalletAccount account = list[random() % list.size()];
        // Ten equal cases: 0 to 6 send a transfer, 7 and 8 bond, and 9 asks for an unbond.
        const int pick = int(random() % 10);
        nuv::wallet::AccountSigner signer(accounts, store);
        // Fetched anew in each round, because a transfer moves the key out of the outcome and
        // leaves nothing to use again.
        nuv::wallet::AccountSigner::Outcome got = co_await signer.signingKeyFor(account);
        if (!got.key) {
            say("FAIL no signing key for " + account.address);
            co_return 2;
        }
        try {
            if (pick < 7) {
                // One unit plus 0 to 999,999 of the smallest units, so the amounts differ between
                // transfers.
                const Amount amount = nuv::wallet::kNuvUnit() + Amount(random() % 1'000'000);
                nuv::wallet::TxService service(connection.provider(), connection.api());
                const std::string hash = co_await service.sendTransfer(amount, std::move(*got.key), kRecipient);
                say("SENT " + hash);
                co_await history.recordSubmittedSend(amount, account.address, kRecipient, hash);
                say("ACK " + hash + " transfer " + account.address);
            } else {
                nuv::wallet::StakingService staking(connection.provider(), connection.api(), store);
                co_await stakeOnce(staking, history, *got.key, pick == 9);
            }
        } catch (const std::exception& e) {
            // A failed action does not end the worker; the next round picks another one. If the
            // failure came after SENT, no ACK follows and the driver keeps the hash among those
            // not recorded. The driver counts and prints these lines without failing the run.
            say(std::string("ERROR ") + nuv::printedText(e));
        }
    }
}

// ---- the driver ----------------------------------------------------------------

struct Ack {
    std::string hash;
    std::string kind;
    // Says whose list to look in when the hash is gone, to tell an entry that was trimmed from one
    // that was lost.
    std::string address;
};

// Most of these add up over the run. The missing, trimmed and duplicate figures are instead set
// anew after each kill, as each check goes over the whole history, and adding them up would count
// one loss again and again.
struct Figures {
    int kills = 0;
    int killsAtRandom = 0;
    int killsAfterSubmission = 0;
    int acknowledged = 0;
    int acknowledgedStaking = 0;
    int killedBeforeRecord = 0;
    int temporariesLeft = 0;
    int storeReadable = 0;
    int missing = 0;
    int trimmed = 0;
    int duplicates = 0;
    int workerErrors = 0;
};

// The opened store is local to this task and is gone when it ends, before the first worker opens
// the same file.
QCoro::Task<> setUpStore(QString path, QString keyFile) {
    nuv::test::HarnessStore opened(path, keyFile);
    co_await opened.open();
    nuv::wallet::AccountManager& accounts = opened.accounts;
    const std::chrono::milliseconds gap(3);
    for (const auto& [name, phrase] : kAccounts) {
        std::optional<std::string> text = phrase;
        std::string label = name;
        const nuv::wallet::WalletAccount added = co_await accounts.addAccount(std::move(text), std::move(label));
        (void)added;
        // Account ids are milliseconds of their creation: keep them apart.
        co_await nuv::platform::SystemClock::instance().sleep(gap);
    }
}

// Plain copies taken out of the store, so they can be checked after it has been closed again.
struct Snapshot {
    std::map<std::string, std::vector<nuv::wallet::TransferHistoryEntry>> byAccount;
    int removedTemporaries = 0;
};

// The store as the next start of the wallet finds it.
QCoro::Task<Snapshot> readStore(QString path, QString keyFile, std::vector<std::string> addresses) {
    nuv::test::HarnessStore opened(path, keyFile);
    co_await opened.open();
    nuv::platform::EncryptedFileSecureStore& store = opened.store;
    nuv::wallet::AccountManager& accounts = opened.accounts;
    nuv::platform::Clock& clock = nuv::platform::SystemClock::instance();
    // Throwing is how this task reports damage: the driver catches it after a kill and fails the
    // run with the number of that kill.
    if (accounts.accounts().size() != kAccounts.size()) throw nuv::StateError("accounts went missing");
    for (const auto& account : accounts.accounts()) {
        const std::string id = account.id;
        // Each phrase is loaded, not just its account listed, so a secret that can no longer be
        // read shows up here.
        const auto phrase = co_await accounts.loadMnemonicForAccount(id);
        if (!phrase) throw nuv::StateError("a recovery phrase went missing");
    }
    nuv::wallet::TransferHistoryStore history(store, clock);
    co_await history.load();
    Snapshot snapshot;
    for (const auto& address : addresses) snapshot.byAccount[address] = history.forAccount(address);
    snapshot.removedTemporaries = store.removedTemporaries();
    co_return snapshot;
}

// Returns 0 when every check held and 1 otherwise. The store lives in a temporary directory that
// goes away with this function, while the node runs on through all the kills.
int runDriver(int kills, std::uint64_t seed) {
    nuv::test::Devnode node;
    QTemporaryDir dir;
    const QString storePath = dir.filePath("profile/secure_store.bin");
    const QString keyFile = dir.filePath("store.key");
    nuv::test::runTask(setUpStore(storePath, keyFile), 60s);
    std::vector<std::string> addresses;
    for (const auto& [name, phrase] : kAccounts) {
        // Worked out from the phrases and not read from the store, so the check does not lean on
        // the data it is checking.
        addresses.push_back(nuv::crypto::addressOf(nuv::crypto::keyPairFromPhrase(phrase)));
    }

    std::mt19937_64 random(seed);
    Figures f;
    std::vector<Ack> acked;
    std::set<std::string> sentNotAcked;
    bool ok = true;
    // Only notes the failure. The rest of the round still runs unless a break follows, and the
    // loop condition then prevents another kill.
    auto failed = [&](const std::string& what) {
        std::cerr << "FAILED: " << what << "\n";
        ok = false;
    };
    QElapsedTimer total;
    total.start();

    for (int k = 0; k < kills && ok; ++k) {
        // Each worker gets a fresh seed drawn from the driver's generator, so rounds differ while
        // one driver seed still fixes them all.
        const QStringList args = {"--worker", storePath, keyFile, node.url().toString(), node.caFile(),
                                  QString::number(random())};
        nuv::test::HarnessWorker worker(args);
        std::string why;
        if (!worker.waitReady(60s, why)) {
            failed("the worker did not start: " + why);
            break;
        }
        // Even rounds kill at a random moment and odd ones after a submission, so 60 kills split
        // into 30 and 30.
        if (k % 2 == 0) {
            // A random moment of its work.
            ++f.killsAtRandom;
            const auto delay = std::chrono::milliseconds(random() % 150);
            // The predicate is never true, so the wait lasts for the whole delay of 0 to 149 ms.
            worker.waitFor([](const std::string&) { return false; }, delay);
        } else {
            // Right after the node took a submission: while its entry is written.
            ++f.killsAfterSubmission;
            const int submissions = 1 + int(random() % 2);
            int seen = 0;
            // The count goes up only for SENT lines, because the prefix test comes first. With two
            // submissions wanted, the first SENT makes it 1 and the wait goes on until the second.
            worker.waitFor([&](const std::string& l) { return l.rfind("SENT ", 0) == 0 && ++seen == submissions; },
                           60s);
            // From 0 to 3,999 microseconds, to spread the kills over the time before, during and
            // after the writing of the entry.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        }
        worker.killNow();
        ++f.kills;

        for (const std::string& line : worker.lines) {
            const auto w = nuv::test::words(line);
            if (w.empty()) continue;
            if (w[0] == "SENT" && w.size() == 2) {
                // Every hash enters here and leaves again at its ACK, so what remains are the
                // submissions cut off before their record was confirmed.
                sentNotAcked.insert(w[1]);
            } else if (w[0] == "ACK" && w.size() == 4) {
                acked.push_back({w[1], w[2], w[3]});
                sentNotAcked.erase(w[1]);
                ++f.acknowledged;
                if (w[2] != "transfer") ++f.acknowledgedStaking;
            } else if (w[0] == "ERROR") {
                ++f.workerErrors;
                std::cerr << "worker: " << line << "\n";
            }
        }

        // What the next start finds: besides the store, only what a killed
        // write left.
        const QDir profile(dir.filePath("profile"));
        // Run twice, before and after the store is opened. Hidden files are listed too, so a
        // leftover with a leading dot is not overlooked.
        auto leftovers = [&] {
            QStringList names = profile.entryList(QDir::Files | QDir::Hidden);
            names.removeAll("secure_store.bin");
            return names;
        };
        // Must be counted before readStore, since opening the store removes these files. The
        // store's own count of removed files is then compared with this one.
        const int temporaries = int(leftovers().size());
        f.temporariesLeft += temporaries;
        Snapshot snapshot;
        try {
            snapshot = nuv::test::runTask(readStore(storePath, keyFile, addresses), 60s);
            ++f.storeReadable;
        } catch (const std::exception& e) {
            // Has to leave the loop here: the snapshot is still empty, and the checks below would
            // report every acknowledged action as missing.
            failed(std::string("the store did not read after kill ") + std::to_string(k + 1) + ": " + e.what());
            break;
        }
        if (!leftovers().isEmpty() || snapshot.removedTemporaries != temporaries) {
            failed("files of killed writes are left after the store was opened: " +
                   leftovers().join(' ').toStdString());
        }
        std::map<std::string, int> seenHashes;
        for (const auto& [address, entries] : snapshot.byAccount) {
            // An entry without a hash is counted under its own id, so that several of them are not
            // taken for one entry repeated.
            for (const auto& e : entries) ++seenHashes[e.txHash.value_or(e.id)];
        }
        f.duplicates = 0;
        // Counts the extra copies only: a hash found three times adds 2.
        for (const auto& [hash, count] : seenHashes) f.duplicates += count > 1 ? count - 1 : 0;
        f.missing = 0;
        f.trimmed = 0;
        // Goes through the acknowledgements of all rounds so far, so a kill that damages an older
        // entry is noticed as well.
        for (const Ack& a : acked) {
            if (seenHashes.count(a.hash)) continue;
            // Only the oldest entries of a full list may have gone.
            if (snapshot.byAccount[a.address].size() >= nuv::wallet::TransferHistoryStore::kMaxEntriesPerAccount) {
                // A list below the limit has had no reason to drop anything, so there a hash that
                // is gone counts as missing.
                ++f.trimmed;
            } else {
                ++f.missing;
            }
        }
        if (f.missing > 0) failed("an acknowledged action is missing after kill " + std::to_string(k + 1));
        if (f.duplicates > 0) failed("an entry is there twice after kill " + std::to_string(k + 1));
    }
    f.killedBeforeRecord = int(sentNotAcked.size());

    // Every entry of the history is a submission the node knows.
    int unknownToNode = 0;
    int killedOnChain = 0;
    if (ok) {
        auto client = node.connect();
        const nuv::rpc::Json submitted = nuv::test::Devnode::control(*client, "dev_submitted");
        std::map<std::string, std::string> verdicts;
        for (const auto& s : submitted) verdicts[s["hash"].get<std::string>()] = s["verdict"].get<std::string>();
        Snapshot last = nuv::test::runTask(readStore(storePath, keyFile, addresses), 60s);
        for (const auto& [address, entries] : last.byAccount) {
            for (const auto& e : entries) {
                // A hash the node never listed gets an empty verdict from the map and so counts as
                // unknown, as does one with a verdict other than included.
                if (!e.txHash || verdicts[*e.txHash] != "included") ++unknownToNode;
            }
        }
        // Reported but not a failure: the node may well have included a transaction whose worker
        // died before recording it.
        for (const auto& hash : sentNotAcked) killedOnChain += verdicts[hash] == "included" ? 1 : 0;
        if (unknownToNode > 0) failed("history entries the node never included");
    }

    std::printf(
        "kill -9 harness: %d kills (%d at a random moment, %d just after a submission) in %.1f s\n"
        "  actions acknowledged: %d (%d transfers, %d staking); missing after a kill: %d; trimmed by the "
        "60-entry limit: %d; entries there twice: %d\n"
        "  submitted but killed before their entry was recorded: %d (included on chain: %d)\n"
        "  temporaries of killed writes: %d, all removed at the next open; store readable after %d of %d kills\n"
        "  history entries unknown to the node: %d; worker errors: %d\n",
        f.kills, f.killsAtRandom, f.killsAfterSubmission, double(total.elapsed()) / 1000.0, f.acknowledged,
        f.acknowledged - f.acknowledgedStaking, f.acknowledgedStaking, f.missing, f.trimmed, f.duplicates,
        f.killedBeforeRecord, killedOnChain, f.temporariesLeft, f.storeReadable, f.kills, unknownToNode,
        f.workerErrors);
    std::fflush(stdout);
    if (ok && f.kills < kills) failed("fewer kills than asked for");
    return ok ? 0 : 1;
}

}  // namespace

// One program serves both roles: the driver starts it again with --worker, and the shared main is
// given a function for each.
int main(int argc, char** argv) {
    return nuv::test::killHarnessMain(argc, argv, "kill -9 harness", 60, runWorker, runDriver);
}
