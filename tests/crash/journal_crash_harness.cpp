// Crash safety of the transaction journal: a child process upserts lifecycle
// records through the real encrypted file store and is killed (SIGKILL) at
// random moments; after every kill the journal must open and decode, hold
// every record whose upsert had completed (in that state, or in the state of
// the upsert the kill interrupted), hold no id twice and nothing that was
// never written. A resolved record may only be missing from a full journal
// (the cap of 100 trims resolved records; which ones, its unit tests check).
//
//   journal_crash_harness --kills 200 [--seed 1] [--max-delay-ms 25]
//
// Each child is killed after 0 to 2 completed upserts and a random delay of
// up to --max-delay-ms, so kills fall anywhere in a write, on any machine.
//
// Prints one line of figures; exits non-zero when anything was lost.

#include "platform/encrypted_file_store.h"
#include "predictions/journal.h"
#include "support/file_key_provider.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace nuv::predictions;
using nuv::test::FileKeyProvider;
using S = TransactionLifecycleState;

void say(const std::string& line) {
    const std::string out = line + "\n";
    if (::write(STDOUT_FILENO, out.data(), out.size()) < 0) std::_Exit(3);
}

TransactionLifecycleRecord::Changes valuesFor(S next, WallTime now) {
    TransactionLifecycleRecord::Changes c;
    if (next == S::submitting) {
        c.nonce = BigInt(1);
        c.genesisHash = "0x" + std::string(64, 'a');
        c.mortalityReferenceBlock = BigInt(10);
        c.mortalityPeriod = 64;
        c.txHash = "0x" + std::string(64, 'b');
        c.submittedAt = now;
    }
    if (next == S::inBlock) {
        c.inclusionBlock = BlockReference{BigInt(11), "0x" + std::string(64, 'c')};
        c.relevantEvents = std::vector{LifecycleRelevantEvent("System", "ExtrinsicSuccess", Json::object())};
    }
    if (next == S::finalized) {
        c.finalityBlock = BlockReference{BigInt(12), "0x" + std::string(64, 'd')};
        c.dispatchResult = TransactionDispatchResult(DispatchResultStatus::success, std::nullopt, std::nullopt);
    }
    if (next == S::succeeded) {
        c.postStateVerification = PostStateVerification(PostStateVerificationStatus::confirmed, now, Json::object());
    }
    return c;
}

std::optional<S> nextState(S state, std::mt19937_64& rng) {
    switch (state) {
    case S::awaitingAuthentication: return S::signing;
    case S::signing: return S::submitting;
    case S::submitting: return S::submitted;
    case S::submitted: return S::inBlock;
    case S::inBlock: return S::finalized;
    case S::finalized: return rng() % 4 == 0 ? S::failed : S::succeeded;
    default: return std::nullopt;
    }
}

// Upserts forever: advances a random unresolved record or starts a new one.
QCoro::Task<> childLoop(Phase6bTransactionJournal& journal, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<TransactionLifecycleRecord> live;
    for (const auto& r : co_await journal.load()) {
        if (r.protectsAgainstDuplicate()) live.push_back(r);
    }
    say("READY");
    for (std::uint64_t n = 0;; ++n) {
        const WallTime now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        std::optional<TransactionLifecycleRecord> record;
        std::size_t index = live.size();
        if (!live.empty() && (live.size() >= 90 || rng() % 10 < 7)) {
            index = rng() % live.size();
            const S next = *nextState(live[index].state(), rng);
            record = live[index].transitionTo(next, valuesFor(next, now));
        } else {
            Json args = Json::object();
            args["token_id"] = std::to_string(seed) + "-" + std::to_string(n);
            const TransactionIntent intent("AiPredictions", "claim_prediction_market_payout", args, "crash-signer");
            record = TransactionLifecycleRecord::preparing(intent, now, true).transitionTo(S::awaitingAuthentication);
        }
        const std::string line = record->id() + " " + std::string(enumName(record->state()));
        say("BEGIN " + line);
        TransactionLifecycleRecord written = *record;
        co_await journal.upsert(written);
        say("DONE " + line);
        if (index == live.size()) {
            live.push_back(written);
        } else if (written.protectsAgainstDuplicate()) {
            live[index] = written;
        } else {
            live.erase(live.begin() + std::ptrdiff_t(index));
        }
    }
}

int runChild(const QString& dir, std::uint64_t seed) {
    FileKeyProvider keys(QDir(dir).filePath("key.bin"));
    nuv::platform::EncryptedFileSecureStore store(QDir(dir).filePath("store.bin"), keys);
    EngineState engine;
    Phase6bTransactionJournal journal(store, engine);
    try {
        nuv::test::runTask(store.open());
        nuv::test::runTask(childLoop(journal, seed), std::chrono::hours(1));
    } catch (const std::exception& e) {
        say(std::string("ERROR ") + e.what());
        return 2;
    }
    return 0;
}

struct Figures {
    int kills = 0;
    std::size_t checked = 0;
    std::size_t lost = 0;
    std::size_t unreadable = 0;
    std::size_t duplicates = 0;
    std::size_t phantoms = 0;
    std::size_t trimmed = 0;
    std::size_t upserts = 0;  // acknowledged by a child
};

bool isResolved(const std::string& state) { return state == "succeeded" || state == "failed"; }

int runParent(int kills, std::uint64_t seed, int maxDelayMs) {
    QTemporaryDir dir;
    if (!dir.isValid()) return 2;
    std::mt19937_64 rng(seed);
    std::map<std::string, std::string> acked;  // id -> state of its last completed upsert
    Figures figures;
    for (int k = 0; k < kills; ++k) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", dir.path(), QString::number(seed * 100000 + std::uint64_t(k))});
        std::string output;
        while (output.find("READY\n") == std::string::npos && output.find("ERROR") == std::string::npos) {
            if (!child.waitForReadyRead(20000)) break;
            output += child.readAllStandardOutput().toStdString();
        }
        if (output.find("READY\n") == std::string::npos) {
            std::cerr << "child did not start: " << output << "\n";
            ++figures.unreadable;
            child.kill();
            child.waitForFinished();
            break;
        }
        // Let a few upserts complete first (however slow the machine), then
        // kill at a random moment of the ones that follow.
        const std::size_t completions = rng() % 3;
        const auto done = [&] {
            std::size_t count = 0;
            for (std::size_t at = output.find("\nDONE "); at != std::string::npos; at = output.find("\nDONE ", at + 1)) {
                ++count;
            }
            return count;
        };
        while (done() < completions && child.waitForReadyRead(20000)) {
            output += child.readAllStandardOutput().toStdString();
        }
        QThread::usleep(unsigned(rng() % (std::uint64_t(maxDelayMs) * 1000 + 1)));
        child.kill();  // SIGKILL
        child.waitForFinished(20000);
        ++figures.kills;
        output += child.readAllStandardOutput().toStdString();

        std::optional<std::pair<std::string, std::string>> pending;
        std::size_t pos = 0;
        while (true) {
            const std::size_t end = output.find('\n', pos);
            if (end == std::string::npos) break;  // a line cut by the kill is no acknowledgement
            const std::string line = output.substr(pos, end - pos);
            pos = end + 1;
            const std::size_t space = line.find(' '), second = line.rfind(' ');
            if (space == std::string::npos || second == space) continue;
            const std::string word = line.substr(0, space);
            const std::string id = line.substr(space + 1, second - space - 1), state = line.substr(second + 1);
            if (word == "BEGIN") pending = std::pair(id, state);
            if (word == "DONE") {
                ++figures.upserts;
                acked[id] = state;
                pending.reset();
            }
        }

        // Read it back as the next start of the wallet would.
        std::vector<TransactionLifecycleRecord> records;
        try {
            FileKeyProvider keys(dir.filePath("key.bin"));
            nuv::platform::EncryptedFileSecureStore store(dir.filePath("store.bin"), keys);
            nuv::test::runTask(store.open());
            EngineState engine;
            Phase6bTransactionJournal journal(store, engine);
            records = nuv::test::runTask(journal.load());
        } catch (const std::exception& e) {
            std::cerr << "kill " << k << ": journal unreadable: " << e.what() << "\n";
            ++figures.unreadable;
            break;
        }
        std::map<std::string, std::string> stored;
        for (const auto& r : records) {
            if (!stored.emplace(r.id(), std::string(enumName(r.state()))).second) ++figures.duplicates;
        }
        for (const auto& [id, state] : stored) {
            if (!acked.count(id) && !(pending && pending->first == id)) ++figures.phantoms;
        }
        for (auto it = acked.begin(); it != acked.end();) {
            const auto& [id, state] = *it;
            ++figures.checked;
            const auto found = stored.find(id);
            if (found != stored.end()) {
                const bool interrupted = pending && pending->first == id && pending->second == found->second;
                if (found->second != state && !interrupted) ++figures.lost;
                if (interrupted) it->second = found->second;
                ++it;
                continue;
            }
            // Which resolved records the cap keeps is the journal's own rule
            // (its unit tests check it): here only a full journal may trim one.
            const bool capTrimmed = isResolved(state) && records.size() == kJournalCapacity;
            if (capTrimmed) {
                ++figures.trimmed;
            } else {
                std::cerr << "kill " << k << ": lost " << id << " (" << state << "); journal of " << records.size()
                          << ", pending " << (pending ? pending->first + " " + pending->second : "none") << "\n";
                ++figures.lost;
            }
            it = acked.erase(it);
        }
        // A record the interrupted upsert wrote in full is now as good as acknowledged.
        if (pending && stored.count(pending->first)) acked[pending->first] = stored[pending->first];
    }
    std::cout << "journal crash harness: kills " << figures.kills << ", upserts completed " << figures.upserts
              << ", records checked " << figures.checked
              << ", records lost " << figures.lost << ", unreadable journals " << figures.unreadable
              << ", duplicate ids " << figures.duplicates << ", records never written " << figures.phantoms
              << ", resolved records trimmed by the cap " << figures.trimmed << std::endl;
    const bool ok = figures.kills == kills && figures.lost == 0 && figures.unreadable == 0 &&
                    figures.duplicates == 0 && figures.phantoms == 0;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "--child") return runChild(args[2], args[3].toULongLong());
    int kills = 200, maxDelayMs = 25;
    std::uint64_t seed = 1;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--kills") kills = args[i + 1].toInt();
        if (args[i] == "--seed") seed = args[i + 1].toULongLong();
        if (args[i] == "--max-delay-ms") maxDelayMs = args[i + 1].toInt();
    }
    return runParent(kills, seed, maxDelayMs);
}
