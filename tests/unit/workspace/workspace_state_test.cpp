/*
 * Drives the workspace screen state through refreshes, paging, checkpoint restores and checkpoint
 * writes, then checks what it shows and what it leaves in the store. A test first prepares the
 * store, journal, accounts and scripted chain replies, then takes the state and runs its
 * coroutines with runTask, or holds a task back so that two of them overlap. Scripts put in the
 * rig's list serve refreshes in the order in which they start, and the rig's log keeps the chain
 * reads in sequence, so a test can prove both order and absence. Most tests use the in-memory rig;
 * those that compare file bytes run over an encrypted file in a temporary folder. An AsyncEvent
 * serves as a gate that holds a read or a write until the test fires it.
 */
#include "support/session_fixtures.h"
#include "unit/predictions/records_fixture.h"
#include "support/workspace_rig.h"
#include "platform/encrypted_file_store.h"
#include "workspace/action_host.h"

#include <QFile>
#include <QTemporaryDir>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace workspace_state_test {

namespace {

using namespace nuv;
using namespace nuv::test::workspace;
using nuv::test::runTask;
using nuv::test::spinFor;
using nuv::workspace::kTestSessionCheckpointKey;
using nuv::workspace::Phase6bPagedList;
using nuv::workspace::Phase6bTestSessionCheckpoint;
using S = TransactionLifecycleState;
using namespace std::chrono_literals;

// Wraps the error so that a script can carry it and raise it later, during a refresh. The type
// shows in the banner: a StateError appears with "Bad state: " before its message, while a
// FormatError appears as the message alone.
std::exception_ptr stateError(const std::string& message) { return std::make_exception_ptr(StateError(message)); }

// A workspace over the encrypted file store in a folder of its own; its state
// is made when first asked for, after what the test stored.
struct FileStoreWorkspace {
    // The store has to be open before a test adds an account or writes a journal, so the
    // constructor waits for the open to finish. The members are complete by then, and state_ is
    // still null.
    FileStoreWorkspace() { runTask(store.open()); }

    // Builds the state on the first call and returns that same object afterwards. A test that
    // stores something must do so before the first call if the state is to find it from its very
    // beginning.
    nuv::workspace::Phase6bWorkspaceScreenState& state() {
        if (!state_) {
            state_ = std::make_unique<nuv::workspace::Phase6bWorkspaceScreenState>(
                nuv::workspace::Phase6bWorkspaceServices{store, clock, engine, *provider, accounts, chain.factory()},
                host);
        }
        return *state_;
    }
    // Reads the raw file without going through the store, so a test sees the encrypted bytes
    // themselves. A file that cannot be opened gives an empty array instead of an error.
    QByteArray fileBytes() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The order of these members matters: path needs dir, store needs path and keys, and accounts
    // needs store and clock. Destruction runs the other way, so state_ goes first while the
    // objects it was built from still exist, and dir goes last and takes the folder with it.
    QTemporaryDir dir;
    const QString path = dir.filePath("store.bin");
    platform::MemoryKeyProvider keys;
    platform::EncryptedFileSecureStore store{path, keys};
    ScriptedChain chain;
    nuv::test::FakeClock clock{platform::WallTime(std::chrono::seconds(1'740'900'000))};
    EngineState engine;
    wallet::AccountManager accounts{store, clock};
    std::unique_ptr<wallet::NuvWalletProvider> provider = healthyProvider();
    FakeHost host;
    std::unique_ptr<nuv::workspace::Phase6bWorkspaceScreenState> state_;
};

// loading() is true before any refresh has been started, so a new screen shows as loading instead
// of as empty. Several getters are joined with || inside one EXPECT_FALSE, which fails as soon as
// one of them holds a value.
TEST(WorkspaceStateTest, StartsLoadingWithNothingLoaded) {
    WorkspaceRig rig;
    const auto& state = rig.state();
    EXPECT_TRUE(state.loading());
    EXPECT_FALSE(state.diagnostics() || state.configuration() || state.modelsPage() || state.reconciliation());
    EXPECT_FALSE(state.dataLoaded());
    EXPECT_TRUE(state.journalRecords().empty());
    EXPECT_FALSE(state.bannerMessage() || state.sessionBlockReason() || state.session().testSession);
    EXPECT_EQ(state.modelStatusFilter(), "All");
    // The whole list is compared, so adding, renaming or moving a section makes this fail.
    EXPECT_EQ(nuv::workspace::phase6bWorkspaceSections(),
              (std::vector<std::string>{"Overview", "Models", "Predictions", "Markets", "My Positions", "Claims",
                                        "Diagnostics"}));
}

TEST(WorkspaceStateTest, RefreshLoadsEveryPageForTheActiveAccount) {
    WorkspaceRig rig;
    rig.addAccount(kDevPhrase, "Main");
    // A succeeded record needs no verification, which is why the banner is expected to stay empty
    // although the journal holds something.
    rig.journal(nuv::test::recordIn(S::succeeded, nuv::test::at(1), "7"));
    auto& state = rig.state();
    runTask(state.refresh());

    EXPECT_FALSE(state.loading());
    EXPECT_TRUE(state.dataLoaded());
    ASSERT_TRUE(state.diagnostics() && state.reconciliation());
    EXPECT_EQ(state.configuration()->validatorAccount, kDevAddress);
    EXPECT_EQ(state.positionsOwner(), kDevAddress);
    EXPECT_FALSE(state.bannerMessage());
    ASSERT_EQ(state.journalRecords().size(), 1u);
    EXPECT_EQ(state.latestRecord()->id(), state.journalRecords().front().id());
    // The probe first, then the five loads, then the reconciliation.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"probe " + kDevAddress, "configuration " + kDevAddress, "models 0",
                                                 "predictions 0", "markets 0", "positions " + kDevAddress + " 0",
                                                 "reconcile"}));
}

// With no active account there is nobody to read positions for, yet the page must exist: a missing
// page would look like one that has not loaded. It is therefore present with no items, a total of
// 0 and marked complete, and it has no owner.
TEST(WorkspaceStateTest, WithoutAnAccountThePositionsPageIsEmptyAndComplete) {
    WorkspaceRig rig;
    auto& state = rig.state();
    runTask(state.refresh());
    ASSERT_TRUE(state.positionsPage());
    EXPECT_TRUE(state.positionsPage()->items.empty());
    EXPECT_EQ(state.positionsPage()->total, 0);
    EXPECT_TRUE(state.positionsPage()->complete);
    EXPECT_FALSE(state.positionsOwner());
    EXPECT_EQ(rig.log.front(), "probe none");
}

// At these two capability levels a refresh ends after the probe: the diagnostics are installed,
// but no page is read and nothing is reconciled. The journal is local, so it is still loaded and
// its warning still appears.
TEST(WorkspaceStateTest, TheGateStopsBeforeThePagesButKeepsTheJournal) {
    // A new rig for each level keeps the store and the log of the first pass out of the second.
    for (const auto level : {Phase6bCapabilityLevel::phase6aParticipant, Phase6bCapabilityLevel::unavailable}) {
        SCOPED_TRACE(label(level));
        WorkspaceRig rig;
        rig.journal(nuv::test::recordIn(S::submitting, nuv::test::at(1), "7"));
        ReadsScript script;
        script.diagnostics = diagnosticsOf(level);
        rig.scripts.push_back(script);
        auto& state = rig.state();
        runTask(state.refresh());

        ASSERT_TRUE(state.diagnostics());
        EXPECT_EQ(state.diagnostics()->compatibility.capability, level);
        EXPECT_FALSE(state.dataLoaded() || state.configuration() || state.reconciliation());
        ASSERT_EQ(state.journalRecords().size(), 1u);
        // A record still stored as submitting does not tell whether its call reached the chain.
        // The refresh turns it into unknownNeedsVerification, and it does so even where the chain
        // itself may not be used further.
        EXPECT_EQ(state.journalRecords().front().state(), S::unknownNeedsVerification);
        EXPECT_EQ(state.bannerMessage(), "1 transaction(s) require chain verification before any retry.");
        EXPECT_FALSE(state.loading());
        // The probe is the sole entry, so neither the page loads nor the reconciliation were
        // started.
        EXPECT_EQ(rig.log, std::vector<std::string>{"probe none"});
    }
}

TEST(WorkspaceStateTest, RecordsCaughtWhileSubmittingAreCountedInTheBanner) {
    WorkspaceRig rig;
    // The records must belong to different intents, since a journal with two unresolved records of
    // one intent is refused as damaged. The loop therefore gives each its own time and its own
    // last argument.
    for (int i = 0; i < 3; ++i) rig.journal(nuv::test::recordIn(S::submitting, nuv::test::at(i), std::to_string(i)));
    auto& state = rig.state();
    runTask(state.refresh());
    EXPECT_TRUE(state.dataLoaded());
    EXPECT_EQ(state.bannerMessage(), "3 transaction(s) require chain verification before any retry.");
    for (const auto& record : state.journalRecords()) EXPECT_EQ(record.state(), S::unknownNeedsVerification);
}

// Over the encrypted file store: a refresh that changes nothing leaves the
// file's bytes as they are (a rewrite would draw a new nonce).
TEST(WorkspaceStateTest, ARefreshThatChangesNothingWritesNothing) {
    struct Case {
        const char* name;
        std::vector<TransactionLifecycleRecord> stored;
    };
    const Case cases[] = {
        {"no journal yet (the first refresh stores an empty one)", {}},
        {"a record caught while submitting (the first refresh marks it)",
         {nuv::test::recordIn(S::submitting, nuv::test::at(1), "1"),
          nuv::test::recordIn(S::succeeded, nuv::test::at(2), "2")}},
    };
    // Each case goes through two phases: the first refresh may write, as its name explains, and
    // the three after it must not. Both cases start from a new folder and a new key provider.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStoreWorkspace w;
        // The account is added and the records are stored before the first snapshot of the file,
        // so those writes cannot be taken for the refresh's own.
        runTask(w.accounts.addAccount(kDevPhrase, "Main"));
        Phase6bTransactionJournal journal(w.store, w.engine);
        for (TransactionLifecycleRecord record : c.stored) runTask(journal.upsert(record));
        auto& state = w.state();

        const QByteArray before = w.fileBytes();
        runTask(state.refresh());
        ASSERT_TRUE(state.dataLoaded());
        const QByteArray prepared = w.fileBytes();
        // Without this check the comparisons below could pass in a workspace that never writes at
        // all. It proves that a write does change the bytes being compared.
        EXPECT_NE(prepared, before);
        for (int i = 0; i < 3; ++i) {
            runTask(state.refresh());
            // The loop starts at 0 after one refresh has already run, so i + 2 names the refresh
            // that failed: 2, 3 or 4.
            EXPECT_EQ(w.fileBytes(), prepared) << "refresh " << i + 2;
        }
        EXPECT_EQ(state.journalRecords().size(), c.stored.size());
    }
}

// The banner's lines.
std::vector<std::string> linesOf(const std::optional<std::string>& text) {
    std::vector<std::string> lines;
    if (!text) return lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text->find('\n', from)) != std::string::npos; from = at + 1) {
        lines.push_back(text->substr(from, at - from));
    }
    lines.push_back(text->substr(from));
    return lines;
}

// A stored journal that this build would never write is reported (its fixed
// sentence, then the reader's reason as a sentence, then what it means for
// the user), offers no Verify tile, counts nothing and stays as it is,
// refresh after refresh. What the reason quotes of the stored text shows its
// invisible characters written out, so that it never reads as a valid value.
TEST(WorkspaceStateTest, ADamagedJournalIsReportedWithItsReasonAndKeptByteForByte) {
    // The key is taken from the same fixture call that builds an inBlock record, so the expected
    // sentence follows the key's format if that changes.
    const std::string intentKey = nuv::test::recordIn(S::inBlock).intentKey();
    // Holds the exact reason for some of the journals, looked up by name. A journal without an
    // entry here is checked for the shape of its reason line but not for its wording, so a name
    // must match the fixture's name letter for letter.
    std::map<std::string, std::string> reasons = {
        {"a record nested 100,000 levels deep", "The JSON text nests deeper than 512 levels."},
        {"two unresolved records of one intent",
         "The lifecycle journal holds two unresolved records with the intent key " + intentKey + "."},
        {"a key twice", "The key \"nonce\" appears twice in one object."},
    };
    std::vector<std::pair<std::string, std::string>> journals = nuv::test::damagedJournals();
    // A valid journal with one record. The cases below change one piece of its text each, so that
    // piece alone is what gets the journal refused.
    const std::string inBlock = TransactionLifecycleCodec::encode({nuv::test::recordIn(S::inBlock)});
    // The record's state as stored (JSON string text) and the reason's line.
    const std::pair<std::string, std::string> states[] = {
        {R"(unknownNeedsVerification\u0000)", R"(Unknown enum value: unknownNeedsVerification\u0000)"},
        {R"(in\u200bBlock)", R"(Unknown enum value: in\u200BBlock)"},
        {R"(\u202einBlock\u2066\u200e)", R"(Unknown enum value: \u202EinBlock\u2066\u200E)"},
        {R"(in\tB\u007f\u0085\u00adl\ufeff\u2028ock)", R"(Unknown enum value: in\u0009B\u007F\u0085\u00ADl\uFEFF\u2028ock)"},
        {R"(inBlock\udb40\udc01)", R"(Unknown enum value: inBlock\uE0001)"},
        {R"(in\u2029Block)", R"(Unknown enum value: in\u2029Block)"},
    };
    for (const auto& [state, reason] : states) {
        std::string text = inBlock;
        const std::string stored = R"("state":"inBlock")";
        // The search text has to match the encoder's output exactly, without spaces around the
        // colon. If it were not found, replace would throw for a position past the end, so a
        // change of format stops the test instead of leaving the journal valid.
        text.replace(text.find(stored), stored.size(), R"("state":")" + state + "\"");
        // The same name goes into both containers, because the check below finds the expected
        // reason through it.
        journals.emplace_back("state " + state, text);
        reasons.emplace("state " + state, reason);
    }
    // A stored key is no enum name: its reason is written out all the same.
    const std::pair<std::string, std::string> keys[] = {
        {R"(no\u200bnce)", R"(The key "no\u200Bnce" appears twice in one object.)"},
        {R"(no\u2029nce)", R"(The key "no\u2029nce" appears twice in one object.)"},
    };
    for (const auto& [key, reason] : keys) {
        std::string text = inBlock;
        const std::string stored = R"("nonce":"3")";
        // One member becomes two with the same altered key and the values 3 and 4. The expected
        // reason is the repeated key, so the repetition is reported ahead of the fact that the
        // altered key is not "nonce".
        text.replace(text.find(stored), stored.size(), "\"" + key + R"(":"3",")" + key + R"(":"4")");
        journals.emplace_back("key " + key, text);
        reasons.emplace("key " + key, reason);
    }
    for (const auto& [name, bytes] : journals) {
        SCOPED_TRACE(name);
        WorkspaceRig rig;
        // One script for each of the two refreshes below. The chain answers normally in both, so
        // the banner can come from the journal alone.
        rig.scripts = {ReadsScript{}, ReadsScript{}};
        // The bytes go into the store directly, because the journal's own writing path would not
        // produce such a text.
        rig.store.seed(std::string(kTransactionJournalKey), bytes);
        auto& state = rig.state();
        for (int i = 0; i < 2; ++i) {
            runTask(state.refresh());
            const std::vector<std::string> lines = linesOf(state.bannerMessage());
            // The count has to be checked before the lines are indexed. It also shows that no text
            // quoted in the reason brought a newline of its own into the banner.
            ASSERT_EQ(lines.size(), 3u) << state.bannerMessage().value_or("");
            EXPECT_EQ(lines[0], Phase6bTransactionJournalException::kUndecodable);
            // "Reason: " is 8 characters long, so index 8 is the first letter of the reason
            // itself. The size check must come first, since the next line reads that index.
            ASSERT_TRUE(lines[1].starts_with("Reason: ") && lines[1].size() > 8) << lines[1];
            // The cast is needed because isupper is undefined for a negative char, which a byte
            // outside ASCII can be.
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(lines[1][8]))) << lines[1];
            if (const auto reason = reasons.find(name); reason != reasons.end()) {
                EXPECT_EQ(lines[1], "Reason: " + reason->second);
            }
            EXPECT_EQ(lines[2], nuv::workspace::Phase6bWorkspaceScreenState::kJournalRefusedAdvice);
            EXPECT_TRUE(state.verifyTiles().empty());
            // Compared with == inside EXPECT_TRUE so that a failure prints true or false and not
            // the two texts, one of which is 100,000 levels deep.
            EXPECT_TRUE(rig.stored(kTransactionJournalKey) == bytes);
        }
    }
}

// The same in the encrypted file store for a journal whose record holds
// 100,000 nested arrays, which once ended the process as the workspace
// opened: refused in the journal's words, the file's bytes untouched.
TEST(WorkspaceStateTest, AJournalNestedTooDeeplyInTheFileStoreIsRefusedAndTheFileKept) {
    // The text is picked from the shared fixtures by its name. The assertion after the loop stops
    // the test if that name is no longer there, since an empty journal would test something else.
    std::string deep;
    for (const auto& [name, bytes] : nuv::test::damagedJournals()) {
        if (name == "a record nested 100,000 levels deep") deep = bytes;
    }
    ASSERT_FALSE(deep.empty());
    FileStoreWorkspace w;
    // Written as a plain value under the journal's key, so it is encrypted like any other entry
    // and the damage lies in the decrypted text, not in the file.
    runTask(w.store.write(std::string(kTransactionJournalKey), deep));
    auto& state = w.state();

    const QByteArray before = w.fileBytes();
    for (int i = 0; i < 2; ++i) {
        runTask(state.refresh());
        const std::vector<std::string> lines = linesOf(state.bannerMessage());
        ASSERT_EQ(lines.size(), 3u) << state.bannerMessage().value_or("");
        EXPECT_EQ(lines[1], "Reason: The JSON text nests deeper than 512 levels.");
        EXPECT_TRUE(state.verifyTiles().empty());
        EXPECT_EQ(w.fileBytes(), before);
    }
    // A second store over the same file and the same keys decrypts it from scratch. This shows
    // that the journal can still be read from disk, and not just from what the first store may
    // hold in memory.
    platform::EncryptedFileSecureStore reopened(w.path, w.keys);
    runTask(reopened.open());
    EXPECT_TRUE(runTask(reopened.read(std::string(kTransactionJournalKey))) == deep);
}

TEST(WorkspaceStateTest, AFailureAfterASuccessHidesTheDataAndKeepsTheJournal) {
    WorkspaceRig rig;
    rig.journal(nuv::test::recordIn(S::succeeded, nuv::test::at(1), "7"));
    ReadsScript failing;
    failing.probeError = stateError("system_chain returned an invalid RPC response.");
    // The first refresh succeeds and the second fails at its probe. The order matters, because
    // there has to be loaded data for the failure to hide.
    rig.scripts = {ReadsScript{}, failing};
    auto& state = rig.state();
    runTask(state.refresh());
    ASSERT_TRUE(state.dataLoaded());

    runTask(state.refresh());
    // The diagnostics of the earlier success go as well, so the screen does not show old chain
    // data beside the new error. The journal does not depend on the chain and stays.
    EXPECT_FALSE(state.diagnostics() || state.dataLoaded() || state.reconciliation());
    EXPECT_EQ(state.bannerMessage(), "Bad state: system_chain returned an invalid RPC response.");
    EXPECT_EQ(state.journalRecords().size(), 1u);
    EXPECT_TRUE(state.latestRecord());
    EXPECT_FALSE(state.loading());
}

// The connection fails before the probe, which is why the log is empty. The banner is compared as
// a whole, so a second prefix or a repeated message would fail the test.
TEST(WorkspaceStateTest, AConnectionFailureShowsTheProvidersTextOnce) {
    WorkspaceRig rig;
    rig.connectFailure = "Nuv Wallet requires a valid secure wss:// endpoint.";
    auto& state = rig.state();
    runTask(state.refresh());
    EXPECT_EQ(state.bannerMessage(), "Bad state: Nuv Wallet requires a valid secure wss:// endpoint.");
    EXPECT_FALSE(state.diagnostics());
    EXPECT_TRUE(rig.log.empty());
}

// A live submission follows its watch on the connection it keeps: a refresh on
// a node too slow for the health check reads over that same connection and
// never drops it; once nothing keeps it, the same missed check reconnects.
TEST(WorkspaceStateTest, ARefreshReadsOverTheConnectionKeptForASubmission) {
    WorkspaceRig rig;
    auto& state = rig.state();
    runTask(state.refresh());
    // Holding the shared pointer keeps the first client alive after a reconnect. Its disconnect
    // count can then still be read, and its address cannot be reused by the new client, so
    // comparing the pointers is meaningful.
    const std::shared_ptr<rpc::RpcClient> watched = rig.provider->provider();
    auto* node = dynamic_cast<nuv::test::FakeRpcClient*>(watched.get());
    ASSERT_NE(node, nullptr);
    // From here on this client answers the health check with an error, while its other replies are
    // left as they were. The first refresh ran before this and was healthy.
    node->scriptAlways("system_health", [](const rpc::Json&) { return nuv::test::FakeReply::error(-32000, "too slow"); });
    {
        // The connection is kept for as long as this object lives. The inner block ends its life
        // before the last refresh, which is what allows the provider to reconnect there.
        const wallet::KeptConnection kept = rig.provider->keepConnection();
        runTask(state.refresh());
        EXPECT_TRUE(state.dataLoaded()) << state.bannerMessage().value_or("");
        EXPECT_FALSE(state.bannerMessage());
        EXPECT_EQ(rig.provider->provider(), watched);
        EXPECT_EQ(node->disconnectCount(), 0);
        // One probe from the first refresh and one from this one: the failed health check did not
        // stop the reads.
        EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "probe none"), 2);
    }
    runTask(state.refresh());
    EXPECT_NE(rig.provider->provider(), watched) << "not kept: a missed check makes a new connection";
    EXPECT_EQ(node->disconnectCount(), 1);
}

TEST(WorkspaceStateTest, TheFirstFailingLoadInOrderFailsTheRefreshOnceAllSettled) {
    WorkspaceRig rig;
    ReadsScript script;
    script.marketsError = stateError("markets failed");
    // Two loads fail, and models comes before markets in the order of the reads. Its message must
    // therefore win, although the markets error was put into the script first.
    script.modelsError = std::make_exception_ptr(FormatError("models failed"));
    rig.scripts.push_back(script);
    auto& state = rig.state();
    runTask(state.refresh());
    EXPECT_EQ(state.bannerMessage(), "models failed");
    EXPECT_FALSE(state.dataLoaded());
    // Reconciliation comes after the loads, so one failed load is enough to keep it from starting.
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "reconcile"), 0);
}

// The pages are already good when reconciliation fails, so the refresh still counts as loaded and
// no banner appears. The error moves into the result's notes instead.
TEST(WorkspaceStateTest, AFailedReconciliationBecomesAnIncompleteHistory) {
    WorkspaceRig rig;
    ReadsScript script;
    script.reconcileError = stateError("Unable to read the latest finalized block hash.");
    rig.scripts.push_back(script);
    auto& state = rig.state();
    runTask(state.refresh());
    ASSERT_TRUE(state.dataLoaded() && state.reconciliation());
    const auto& r = *state.reconciliation();
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.fromBlock, 0);
    EXPECT_EQ(r.toBlock, 24);
    // The last block of the range is listed as unavailable, so an empty list of events cannot be
    // read as a range in which nothing happened.
    EXPECT_EQ(r.unavailableBlocks, std::vector<std::int64_t>{24});
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(r.notes, std::vector<std::string>{"Finalized event reconciliation failed: Bad state: Unable to read the "
                                                "latest finalized block hash."});
    EXPECT_FALSE(state.bannerMessage());
}

TEST(WorkspaceStateTest, OnlyTheLastStartedRefreshInstallsAndLoadingLastsUntilNoneRuns) {
    // The older refresh ends after the newer one...
    {
        WorkspaceRig rig;
        auto gate = std::make_shared<platform::AsyncEvent>();
        rig.scripts = {ReadsScript::gated(gate, "older"), ReadsScript::named("newer")};
        auto& state = rig.state();
        // The task runs up to its first wait as soon as it is called, so this refresh takes the
        // first script and stops at the gate. The refresh on the next line then takes the second
        // script and overtakes it.
        auto older = state.refresh();
        runTask(state.refresh());
        EXPECT_EQ(state.diagnostics()->chainName, "newer");
        // The newer result is already shown, but the older refresh is still waiting at its gate,
        // so loading stays true until that one has ended too.
        EXPECT_TRUE(state.loading());
        gate->fire();
        runTask(std::move(older));
        EXPECT_EQ(state.diagnostics()->chainName, "newer");
        EXPECT_FALSE(state.loading());
    }
    // ...or fails after it: neither installs over the newer result.
    {
        WorkspaceRig rig;
        rig.addAccount(kDevPhrase, "Main");
        auto gate = std::make_shared<platform::AsyncEvent>();
        ReadsScript older = ReadsScript::gated(gate, "older");
        older.probeError = stateError("older failed");
        rig.scripts = {older, ReadsScript::named("newer")};
        auto& state = rig.state();
        auto first = state.refresh();
        runTask(state.refresh());
        // Stored after the newer refresh has read the journal. If the older one installed the
        // journal as it failed, this record would appear; the empty list below proves that it did
        // not.
        rig.journal(nuv::test::recordIn(S::succeeded, nuv::test::at(9), "9"));
        gate->fire();
        runTask(std::move(first));
        EXPECT_EQ(state.diagnostics()->chainName, "newer");
        EXPECT_FALSE(state.bannerMessage());
        EXPECT_TRUE(state.journalRecords().empty());
        EXPECT_FALSE(state.loading());
    }
    // The newer one ends last: the older one's result never shows.
    {
        WorkspaceRig rig;
        auto gate = std::make_shared<platform::AsyncEvent>();
        // The gate is now on the second script, so the older refresh can finish while the newer
        // one waits.
        rig.scripts = {ReadsScript::named("older"), ReadsScript::gated(gate, "newer")};
        auto& state = rig.state();
        auto first = state.refresh();
        auto second = state.refresh();
        runTask(std::move(first));
        // The older refresh succeeded, but a newer one had started by then, so its result is
        // dropped and the state stays without diagnostics instead of showing a result about to be
        // replaced.
        EXPECT_FALSE(state.diagnostics());
        EXPECT_TRUE(state.loading());
        gate->fire();
        runTask(std::move(second));
        EXPECT_EQ(state.diagnostics()->chainName, "newer");
        EXPECT_FALSE(state.loading());
    }
}

TEST(WorkspaceStateTest, LeavingTheScreenMidRefreshInstallsNothing) {
    WorkspaceRig rig;
    auto gate = std::make_shared<platform::AsyncEvent>();
    rig.scripts = {ReadsScript::gated(gate, "late")};
    auto& state = rig.state();
    int changes = 0;
    QObject::connect(&state, &nuv::workspace::Phase6bWorkspaceScreenState::changed, [&] { ++changes; });
    auto refreshing = state.refresh();
    // Gives the refresh time to get as far as the gate, so that the screen is left in the middle
    // of it.
    spinFor(20ms);
    rig.host.shown = false;
    // Taken after the screen was left and before the gate opens, so signals sent as the refresh
    // began are not counted against it.
    const int before = changes;
    gate->fire();
    runTask(std::move(refreshing));
    EXPECT_FALSE(state.diagnostics());
    EXPECT_EQ(changes, before);
    // The refresh stops after the probe that was already running: leaving the screen prevents the
    // page loads as well as the installing.
    EXPECT_EQ(rig.log, std::vector<std::string>{"probe none"});
}

TEST(WorkspaceStateTest, PagingMovesByTwentyFiveWithinTheTotalAndRefreshes) {
    WorkspaceRig rig;
    auto& state = rig.state();
    runTask(state.refresh());
    // nextPage moves the offset at once and starts a refresh of its own that returns no task here,
    // so the test waits for loading to end before it looks at the page.
    state.nextPage(Phase6bPagedList::predictions);
    EXPECT_EQ(state.offset(Phase6bPagedList::predictions), 25);
    ASSERT_TRUE(nuv::test::waitUntil([&] { return !state.loading(); }));
    EXPECT_EQ(state.predictionsPage()->offset, 25);
    EXPECT_EQ(state.modelsPage()->offset, 0);  // every page reloads, each at its own offset

    // Three calls without a wait: the offset goes 25, 50, 75 while earlier refreshes may still
    // run. The last one started is the one that installs, so the page ends up at 75.
    state.nextPage(Phase6bPagedList::markets);
    state.nextPage(Phase6bPagedList::markets);
    state.nextPage(Phase6bPagedList::markets);
    ASSERT_TRUE(nuv::test::waitUntil([&] { return !state.loading(); }));
    EXPECT_EQ(state.marketsPage()->offset, 75);

    // The total shrank below the offset minus 25: the previous page starts at the total.
    ReadsScript shrunk;
    shrunk.total = 10;
    rig.scripts = {shrunk};
    runTask(state.refresh());
    state.previousPage(Phase6bPagedList::markets);
    // The offset is 75, and one page back would be 50, which lies past the new total of 10. The
    // smaller of the two is taken.
    EXPECT_EQ(state.offset(Phase6bPagedList::markets), 10);
    ASSERT_TRUE(nuv::test::waitUntil([&] { return !state.loading(); }));
    state.previousPage(Phase6bPagedList::markets);
    // From 10 a full step back would give -15, so the offset stops at 0.
    EXPECT_EQ(state.offset(Phase6bPagedList::markets), 0);
    ASSERT_TRUE(nuv::test::waitUntil([&] { return !state.loading(); }));
}

TEST(WorkspaceStateTest, AnAccountSwitchResetsThePositionsOffset) {
    WorkspaceRig rig;
    rig.addAccount(kUser2Phrase, "Savings");
    // The account added last is the active one, so the first refreshes read positions for
    // kDevAddress. The account added first is at the front of the list and is switched to further
    // down.
    rig.addAccount(kDevPhrase, "Main");
    auto& state = rig.state();
    runTask(state.refresh());
    state.nextPage(Phase6bPagedList::positions);
    ASSERT_TRUE(nuv::test::waitUntil([&] { return !state.loading(); }));
    EXPECT_EQ(state.positionsPage()->offset, 25);

    runTask(state.refresh());  // the same account keeps its offset
    EXPECT_EQ(state.offset(Phase6bPagedList::positions), 25);

    const auto accounts = rig.accounts.accounts();
    runTask(rig.accounts.setActive(accounts.front().id));
    runTask(state.refresh());
    EXPECT_EQ(state.offset(Phase6bPagedList::positions), 0);
    EXPECT_EQ(state.positionsOwner(), kUser2Address);
    EXPECT_EQ(rig.log.back(), "reconcile");
    // The entry before the reconciliation is the positions read. Its 0 shows that the offset was
    // reset before the new account's page was asked for, and not merely afterwards.
    EXPECT_EQ(rig.log[rig.log.size() - 2], "positions " + kUser2Address + " 0");
}

// The review names the market a call acts on from the loaded pages; the
// positions page counts only for the account it was read for.
TEST(WorkspaceStateTest, TheReviewTakesTheMarketItsPredictionAndTheSignersPositionFromTheLoadedPages) {
    WorkspaceRig rig;
    rig.addAccount(kDevPhrase, "Main");
    Phase6bMarket market;
    market.tokenId = 30;
    // The market points at prediction 45. The review is asked for market 30 alone and has to
    // follow this id to find the prediction on the other page.
    market.predictionId = 45;
    Phase6bPrediction prediction;
    prediction.id = 45;
    prediction.metadataReference = "ipfs://bafy-nuv-prediction-45";
    Phase6bPosition position;
    position.tokenId = 30;
    position.account = kDevAddress;
    position.side = "Yes";
    position.amount = 31;
    ReadsScript script;
    script.markets = pageOf<Phase6bMarket>({market}, 25, 40);
    script.predictions = pageOf<Phase6bPrediction>({prediction}, 25, 60);
    script.positions = pageOf<Phase6bPosition>({position}, 25, 40);
    // Starting at 25, 15 scanned markets reach up to 39. The single position on the page belongs
    // to market 30, so for the other 14 the page says that the account holds nothing.
    script.positions->scanned = 15;  // markets #25 to #39
    rig.scripts.push_back(script);
    auto& state = rig.state();
    runTask(state.refresh());
    ASSERT_TRUE(state.dataLoaded());
    const nuv::workspace::Phase6bWorkspaceActionHost host(state, rig.host, *rig.provider);

    const auto reviewed = host.reviewedMarket(30, kDevAddress);
    ASSERT_TRUE(reviewed.market && reviewed.prediction && reviewed.position);
    EXPECT_TRUE(reviewed.positionLoaded);
    EXPECT_EQ(reviewed.prediction->metadataReference, "ipfs://bafy-nuv-prediction-45");
    EXPECT_EQ(reviewed.position->side, "Yes");
    // The market and the page are the same, but the signer is not the page's owner. positionLoaded
    // must be false here, so that the review treats the position as unknown and not as none.
    const auto otherAccount = host.reviewedMarket(30, kUser2Address);
    EXPECT_FALSE(otherAccount.position || otherAccount.positionLoaded) << "the page was read for another account";
    const auto elsewhere = host.reviewedMarket(31, kDevAddress);
    EXPECT_FALSE(elsewhere.market || elsewhere.prediction || elsewhere.position);
    EXPECT_TRUE(elsewhere.positionLoaded) << "scanned, and no position there";
    // These are the neighbours just outside the scanned range of 25 to 39, so an error of one at
    // either end would be caught.
    for (const int unscanned : {24, 40}) {
        EXPECT_FALSE(host.reviewedMarket(unscanned, kDevAddress).positionLoaded) << unscanned;
    }
}

// ---------------------------------------------------------------------------
// The checkpoint

TEST(WorkspaceStateTest, TheStageEightCheckpointIsRestoredBeforeTheFirstRefresh) {
    WorkspaceRig rig;
    const std::string text = nuv::workspace::fixtures::checkpointAtStakeYes().encode();
    rig.store.seed(std::string(kTestSessionCheckpointKey), text);
    auto& state = rig.state();
    std::vector<std::string> order;
    // Notes just the first change at which a session is present. An empty log at that moment means
    // that no chain read had begun, so "restored" proves that the checkpoint came before the
    // refresh.
    QObject::connect(&state, &nuv::workspace::Phase6bWorkspaceScreenState::changed, [&] {
        if (state.session().testSession && order.empty()) order.push_back(rig.log.empty() ? "restored" : "late");
    });
    // start() restores the checkpoint and then refreshes; the tests that need the first half alone
    // call restoreTestSessionCheckpoint instead.
    runTask(state.start());

    EXPECT_EQ(order, std::vector<std::string>{"restored"});
    ASSERT_TRUE(state.session().testSession);
    EXPECT_EQ(state.session().testSession->testSessionId(), nuv::workspace::fixtures::kSessionId);
    EXPECT_EQ(state.session().testSession->nextStage(), nuv::workspace::Phase6bTestStage::stakeYesFromAccountA);
    EXPECT_EQ(state.session().marketId, "0");
    EXPECT_FALSE(state.sessionBlockReason());
    EXPECT_TRUE(state.dataLoaded());
    EXPECT_EQ(rig.stored(kTestSessionCheckpointKey), text);  // nothing to prune: not written again
    // Seeding the checkpoint does not count as a write, so a second one here would mean that it
    // had been saved again.
    EXPECT_EQ(rig.store.writeCount, 1);                       // the journal's start-up write only
}

TEST(WorkspaceStateTest, AFinishedCheckpointRebuildsItsReportAndMarkets) {
    WorkspaceRig rig;
    const auto checkpoint = nuv::workspace::fixtures::finishedCheckpoint();
    rig.store.seed(std::string(kTestSessionCheckpointKey), checkpoint.encode());
    auto& state = rig.state();
    // No refresh runs in this test, so what the session holds afterwards was rebuilt from the
    // stored checkpoint and not read from the chain.
    runTask(state.restoreTestSessionCheckpoint());
    const auto& s = state.session();
    ASSERT_TRUE(s.testReport && s.baselineMarket && s.latestMarket && s.claimPosition && s.marketTotalsBaseline);
    EXPECT_EQ(s.testReport->toJson(), checkpoint.fields().completedReport->toJson());
    EXPECT_EQ(s.latestMarket->toJson(), checkpoint.fields().latestMarket->toJson());
    EXPECT_EQ(s.claimPosition->toJson(), checkpoint.fields().claimPosition->toJson());
    EXPECT_EQ(s.marketTotalsBaseline->toJson(), checkpoint.fields().marketTotals->toJson());
    // Written back unchanged but for the time it was saved.
    auto written = runTask(state.persistTestSessionCheckpoint());
    EXPECT_TRUE(written);
    auto again = Phase6bTestSessionCheckpoint::decode(*rig.stored(kTestSessionCheckpointKey)).toJson();
    auto before = checkpoint.toJson();
    // The save time comes from the clock at the moment of writing, so it is taken out of both
    // sides before the rest is compared.
    again.erase("savedAt");
    before.erase("savedAt");
    EXPECT_EQ(again, before);
}

TEST(WorkspaceStateTest, AnUnusableStoredCheckpointIsLeftAsItIsAndBlocks) {
    const struct {
        std::string stored;
        std::string reason;
    } cases[] = {
        {"", "The session checkpoint is empty."},
        {"{\"schemaVersion\":", ""},
        {nuv::workspace::fixtures::checkpointAtStakeYes().encode().substr(0, 200), ""},
    };
    // The full start() runs for each text, to show that a checkpoint that cannot be used blocks
    // the session but not the workspace: the pages still load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.substr(0, 40));
        WorkspaceRig rig;
        rig.store.seed(std::string(kTestSessionCheckpointKey), c.stored);
        auto& state = rig.state();
        runTask(state.start());
        ASSERT_TRUE(state.sessionBlockReason());
        // rfind with position 0 can match at the very start or not at all, so a result of 0 means
        // that the reason begins with this sentence.
        EXPECT_EQ(state.sessionBlockReason()->rfind(
                      "Stored controlled-session evidence could not be validated and was not restored: ", 0),
                  0u);
        if (!c.reason.empty()) {
            EXPECT_NE(state.sessionBlockReason()->find(c.reason), std::string::npos);
        }
        EXPECT_FALSE(state.session().testSession);
        EXPECT_EQ(rig.stored(kTestSessionCheckpointKey), c.stored);
        EXPECT_TRUE(state.dataLoaded());  // the refresh still runs
    }
    // Nothing stored: no session and nothing to say.
    WorkspaceRig rig;
    // An absent entry differs from an unusable one: it is the normal state before a first session
    // and must not block anything.
    runTask(rig.state().restoreTestSessionCheckpoint());
    EXPECT_FALSE(rig.state().session().testSession || rig.state().sessionBlockReason());
}

// A store whose checkpoint writes wait until the test lets each one go.
class GatedStore : public nuv::test::FailingStore {
public:
    // Holds one event for each writeAll call, in the order of the calls. Its size tells how many
    // writes have reached the store, and firing an entry lets that write go on.
    std::vector<std::shared_ptr<platform::AsyncEvent>> started;
    // The gate is listed before the wait, so the test can see a write that is still held. The
    // local pointer keeps the event alive while the vector grows, and the entries are taken by
    // value because the coroutine still needs them after it resumes. Nothing reaches the base
    // store until the gate has fired.
    QCoro::Task<> writeAll(std::vector<platform::StoreEntry> entries) override {
        auto gate = std::make_shared<platform::AsyncEvent>();
        started.push_back(gate);
        co_await gate->wait();
        co_await FailingStore::writeAll(std::move(entries));
    }
};

TEST(WorkspaceStateTest, PersistsRunInCallOrderAndCountTheWritesInFlight) {
    // Supplies the clock, engine, provider and accounts. The state under test is built by hand
    // below, because it has to work on the gated store and not on the rig's own.
    WorkspaceRig base;
    GatedStore store;
    FakeHost host;
    std::vector<std::string> log;
    store.seed(std::string(kTestSessionCheckpointKey), nuv::workspace::fixtures::checkpointAtStakeYes().encode());
    nuv::workspace::Phase6bWorkspaceScreenState state(
        {store, base.clock, base.engine, *base.provider, base.accounts,
         [&](auto, auto) { return std::make_shared<ScriptedReads>(ReadsScript{}, log); }},
        host);
    runTask(state.restoreTestSessionCheckpoint());
    ASSERT_TRUE(state.session().testSession);

    // Moving the clock before each call gives the two checkpoints different save times, which is
    // how the last check tells them apart.
    base.clock.advance(1s);
    auto first = state.persistTestSessionCheckpoint();
    base.clock.advance(1s);
    const auto secondSavedAt = base.clock.now();
    auto second = state.persistTestSessionCheckpoint();
    // A write is counted from the moment of the call, not once it reaches the store: two are
    // counted although the store has seen just one.
    EXPECT_EQ(state.checkpointWritesInFlight(), 2);
    spinFor(10ms);
    ASSERT_EQ(store.started.size(), 1u);  // the second waits for the first to end
    store.started[0]->fire();
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(state.checkpointWritesInFlight(), 1);
    // The second write begins once the first has ended, and that takes some turns of the event
    // loop, so the test waits for it before it touches started[1].
    ASSERT_TRUE(nuv::test::waitUntil([&] { return store.started.size() == 2; }));
    store.started[1]->fire();
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_EQ(state.checkpointWritesInFlight(), 0);
    const auto stored = Phase6bTestSessionCheckpoint::decode(store.values().at(std::string(kTestSessionCheckpointKey)));
    // The second snapshot must be the one that stays. Had the writes gone in the other order, the
    // stored time would be one second earlier.
    EXPECT_EQ(stored.fields().savedAt, secondSavedAt);
}

TEST(WorkspaceStateTest, AFailedWriteBlocksUntilTheNextWriteSucceeds) {
    WorkspaceRig rig;
    // The result is true although nothing was saved: it means that no save failed, not that one
    // took place.
    EXPECT_TRUE(runTask(rig.state().persistTestSessionCheckpoint()));  // no session: nothing written
    EXPECT_EQ(rig.store.writeCount, 0);
    EXPECT_EQ(rig.state().checkpointWritesInFlight(), 0);

    const std::string text = nuv::workspace::fixtures::checkpointAtStakeYes().encode();
    rig.store.seed(std::string(kTestSessionCheckpointKey), text);
    auto& state = rig.state();
    runTask(state.restoreTestSessionCheckpoint());
    // Makes one write fail. The one after it succeeds again without any change to the rig.
    rig.store.failWrites = 1;
    EXPECT_FALSE(runTask(state.persistTestSessionCheckpoint()));
    EXPECT_EQ(state.sessionBlockReason(),
              "Controlled-session evidence is not durably saved. Further session actions are blocked: Bad state: "
              "Secure store write failed.");
    // The failed write leaves the previous checkpoint in place, so the session can still be
    // restored to its earlier stage.
    EXPECT_EQ(rig.stored(kTestSessionCheckpointKey), text);
    EXPECT_EQ(state.checkpointWritesInFlight(), 0);

    EXPECT_TRUE(runTask(state.persistTestSessionCheckpoint()));
    EXPECT_FALSE(state.sessionBlockReason());
    // A block set by anything else is cleared by a successful write as well.
    state.setSessionBlockReason("evidence mismatch");
    EXPECT_TRUE(runTask(state.persistTestSessionCheckpoint()));
    EXPECT_FALSE(state.sessionBlockReason());
}

// A stored checkpoint that is refused blocks the session with the
// checkpoint's own text and stays as it is through every path that reads or
// could write it: the restore, a refresh and going to the background.
TEST(WorkspaceStateTest, ARefusedCheckpointIsReportedAndKeptByteForByte) {
    for (const auto& damaged : nuv::workspace::fixtures::damagedCheckpoints()) {
        SCOPED_TRACE(damaged.what);
        WorkspaceRig rig;
        rig.store.seed(std::string(kTestSessionCheckpointKey), damaged.text);
        auto& state = rig.state();
        runTask(state.restoreTestSessionCheckpoint());
        EXPECT_FALSE(state.session().testSession);
        const std::string kind = "FormatException: ";  // the block text carries the message alone
        // Checked before the prefix is cut off, since substr would otherwise remove the same
        // number of characters from a different text.
        ASSERT_EQ(damaged.refusal.rfind(kind, 0), 0u);
        EXPECT_EQ(state.sessionBlockReason(), "Stored controlled-session evidence could not be validated and was not "
                                              "restored: " + damaged.refusal.substr(kind.size()));
        runTask(state.refresh());
        state.handleLifecycle(platform::AppLifecycleEvent::paused);
        // No session was restored, so there is nothing to save and the call reports success.
        // Writing an empty session here would destroy the refused text, which the next line rules
        // out.
        EXPECT_TRUE(runTask(state.persistTestSessionCheckpoint()));
        EXPECT_TRUE(rig.stored(kTestSessionCheckpointKey) == damaged.text);
    }
}

// A write that started before the one that failed saved an older state: its
// success must not lift the block, while the next write (a newer state) does.
TEST(WorkspaceStateTest, AnOlderWriteEndingLaterDoesNotLiftTheBlockOfAFailedOne) {
    WorkspaceRig rig;
    rig.store.seed(std::string(kTestSessionCheckpointKey), nuv::workspace::fixtures::checkpointAtStakeYes().encode());
    auto& state = rig.state();
    runTask(state.restoreTestSessionCheckpoint());
    ASSERT_TRUE(state.session().testSession);

    // Holds the first write inside the store, so that it is still running while the second call
    // fails.
    rig.store.writeGate = std::make_shared<platform::AsyncEvent>();
    auto older = state.persistTestSessionCheckpoint();  // waits in the store
    const auto now = rig.clock.now();
    rig.clock.set(nuv::workspace::fixtures::sessionStart() - 1s);  // this snapshot cannot be built
    // This snapshot fails before it joins the queue of writes. It must, because the older write is
    // held at its gate and runTask would not return if this call had to wait for it.
    EXPECT_FALSE(runTask(state.persistTestSessionCheckpoint()));
    // The clock is put back so that the last save of the test can build its snapshot again.
    rig.clock.set(now);
    const auto blocked = state.sessionBlockReason();
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->rfind("Controlled-session evidence is not durably saved. Further session actions are blocked: ", 0),
              0u);

    rig.store.writeGate->fire();
    EXPECT_TRUE(runTask(std::move(older)));
    // The older write reports success for itself, but the block text stays exactly as it was,
    // because the state that failed to save is newer than the one now stored.
    EXPECT_EQ(state.sessionBlockReason(), blocked);
    EXPECT_EQ(state.checkpointWritesInFlight(), 0);

    EXPECT_TRUE(runTask(state.persistTestSessionCheckpoint()));
    EXPECT_FALSE(state.sessionBlockReason());
}

TEST(WorkspaceStateTest, PendingEvidenceWithoutItsJournalRecordIsDroppedUnlessAnActionRuns) {
    // A pending call with no record in the journal is normally stale. While an action runs, the
    // missing record proves nothing, so the evidence must be kept.
    for (const bool actionRuns : {false, true}) {
        SCOPED_TRACE(actionRuns);
        WorkspaceRig rig;
        const auto checkpoint = nuv::workspace::fixtures::checkpointWithPendingStake();
        ASSERT_EQ(checkpoint.fields().pendingCalls.size(), 1u);
        rig.store.seed(std::string(kTestSessionCheckpointKey), checkpoint.encode());
        auto& state = rig.state();
        runTask(state.restoreTestSessionCheckpoint());
        // Set after the restore and before the refresh, because the refresh is the step that
        // decides whether to drop the evidence.
        state.setActionInProgress(actionRuns);
        runTask(state.refresh());
        EXPECT_EQ(state.session().pendingCallEvidence.size(), actionRuns ? 1u : 0u);
        const auto stored = Phase6bTestSessionCheckpoint::decode(*rig.stored(kTestSessionCheckpointKey));
        // The stored checkpoint is checked beside the session: evidence removed from memory alone
        // would come back with the next restore.
        EXPECT_EQ(stored.fields().pendingCalls.size(), actionRuns ? 1u : 0u);
    }
}

// A workspace opened again while a submission still runs: its record gets a
// tile, but Verify waits until the runner has let go of it.
TEST(WorkspaceStateTest, TheVerifyTileOfARecordWhoseSubmissionIsLiveIsDisabled) {
    WorkspaceRig rig;
    const auto live = nuv::test::recordIn(S::submitted, nuv::test::at(2), "7");
    const auto other = nuv::test::recordIn(S::unknownNeedsVerification, nuv::test::at(1), "8");
    rig.journal(live);
    rig.journal(other);
    // Stands in for a running submission: while the lease is held, its intent counts as live.
    // Without it the submitted record would be offered for verification like the other one.
    auto lease = rig.engine.activeIntents().admit(live.intentKey());
    auto& state = rig.state();
    runTask(state.refresh());
    const auto tiles = state.verifyTiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].record.id(), live.id());
    EXPECT_FALSE(tiles[0].enabled);
    EXPECT_TRUE(tiles[0].submissionLive);
    EXPECT_TRUE(tiles[1].enabled);
    // The rule is enforced by the state and not just by the disabled tile, so a call that gets
    // past the tile starts nothing either.
    EXPECT_FALSE(state.verifyJournalRecord(live.id())) << "a press is refused";
    // A separate journal over the same store reads the record back, so this checks what is stored
    // and not what the screen shows.
    EXPECT_EQ(runTask(Phase6bTransactionJournal(rig.store, rig.engine).load()).front().state(), S::submitted)
        << "the refresh left the live record as the runner wrote it";

    // Assigning an empty lease gives up the one held. No refresh follows, so the next call shows
    // that verifyTiles looks up the live intents each time it is asked.
    lease = nuv::predictions::ActiveIntentLease();
    EXPECT_TRUE(state.verifyTiles()[0].enabled) << "once the submission ended";
}

TEST(WorkspaceStateTest, GoingToTheBackgroundClearsTheSearchFieldAndPersists) {
    WorkspaceRig rig;
    rig.store.seed(std::string(kTestSessionCheckpointKey), nuv::workspace::fixtures::checkpointAtStakeYes().encode());
    auto& state = rig.state();
    runTask(state.restoreTestSessionCheckpoint());
    state.setModelSearchText("abc");
    state.setModelStatusFilter("Approved");
    int cleared = 0, focus = 0;
    QObject::connect(&state, &nuv::workspace::Phase6bWorkspaceScreenState::modelSearchCleared, [&] { ++cleared; });
    QObject::connect(&state, &nuv::workspace::Phase6bWorkspaceScreenState::focusDropRequested, [&] { ++focus; });

    // Neither of these two events counts as going to the background: the text stays and no save is
    // started.
    state.handleLifecycle(platform::AppLifecycleEvent::resumed);
    state.handleLifecycle(platform::AppLifecycleEvent::detached);
    EXPECT_EQ(state.modelSearchText(), "abc");
    EXPECT_EQ(state.checkpointWritesInFlight(), 0);

    state.handleLifecycle(platform::AppLifecycleEvent::paused);
    EXPECT_EQ(state.modelSearchText(), "");
    // The text in the field and the query in use are separate: going to the background empties the
    // field, while the query and the status filter keep narrowing the list.
    EXPECT_EQ(state.modelQuery(), "abc");
    EXPECT_EQ(state.modelStatusFilter(), "Approved");
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(focus, 1);
    // The lifecycle handler starts the save without returning a task, so the test waits until the
    // count of writes in flight is back at 0 before it looks at the store.
    ASSERT_TRUE(nuv::test::waitUntil([&] { return state.checkpointWritesInFlight() == 0; }));
    EXPECT_EQ(rig.store.writeCount, 1);
}

}  // namespace

}  // namespace workspace_state_test
