// Stored state nested far deeper than anything the wallet writes, as the user
// meets it:
//   startup-deep-accounts   start-up over an encrypted store file whose account
//                           list holds one account with 100,000 nested arrays
//                           placed first: the error page names the step and the
//                           reader's reason, and the file's bytes stay as they
//                           were (the gallery exits 1 when they did not).
//   workspace-deep-journal  the workspace opened over a journal whose record
//                           holds the same, then refreshed over one that holds
//                           two unresolved records of one transaction: each
//                           time the banner and the card give the journal's
//                           sentence, the reader's reason and what the user
//                           can do, and the stored text stays untouched (a
//                           walk: shots in $NUV_WORKSPACE_SHOTS,
//                           scripts/workspace-walkthrough --state
//                           workspace-deep-journal).

#include "app/wallet_app.h"
#include "gallery_states.h"
#include "gallery_workspace_walk.h"
#include "platform/clock.h"
#include "platform/encrypted_file_store.h"
#include "predictions/journal.h"
#include "predictions/lifecycle_codec.h"
#include "support/deep_json.h"
#include "support/run_task.h"
#include "support/session_fixtures.h"
#include "ui/predictions/workspace_screen.h"
#include "ui/screens/startup_error_screen.h"
#include "ui/shell.h"
#include "wallet/account_manager.h"
#include "wallet/key_store.h"
#include "wallet/transfer_history.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace gallery_stored_state {

namespace {

using nuv::ui::Shell;

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What start-up needs, kept until the application object goes.
struct DeepAccountsStart : QObject {
    QTemporaryDir dir;
    nuv::platform::MemoryKeyProvider keys;
    std::unique_ptr<nuv::platform::EncryptedFileSecureStore> store;
    std::unique_ptr<nuv::wallet::KeyStore> keyStore;
    std::unique_ptr<nuv::wallet::AccountManager> accounts;
    std::unique_ptr<nuv::wallet::TransferHistoryStore> history;
};

const nuv::gallery::Registration deepAccounts("startup-deep-accounts", [](Shell& shell) {
    auto* s = new DeepAccountsStart;
    s->setParent(QCoreApplication::instance());
    const QString path = s->dir.filePath(QStringLiteral("wallet.store"));
    const std::string account = R"({"id":"1","name":"Main","address":"5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV"})";
    {
        nuv::platform::EncryptedFileSecureStore writing(path, s->keys);
        nuv::test::runTask(writing.open());
        nuv::test::runTask(writing.write(nuv::wallet::StorageKeys::kAccountsList,
                                         "[" + nuv::test::withDeepMemberFirst(account) + "]"));
    }
    const QByteArray before = fileBytes(path);

    // A fresh store over that file, as the program opens it.
    auto& clock = nuv::platform::SystemClock::instance();
    s->store = std::make_unique<nuv::platform::EncryptedFileSecureStore>(path, s->keys);
    s->keyStore = std::make_unique<nuv::wallet::KeyStore>(*s->store, clock);
    s->accounts = std::make_unique<nuv::wallet::AccountManager>(*s->store, clock);
    s->history = std::make_unique<nuv::wallet::TransferHistoryStore>(*s->store, clock);
    const std::optional<nuv::app::StartupFailure> failure =
        nuv::test::runTask(nuv::app::loadWalletState(*s->store, *s->keyStore, *s->accounts, *s->history));
    const bool kept = fileBytes(path) == before;
    if (!failure || !kept) {
        std::fprintf(stderr, "startup-deep-accounts: %s\n",
                     !failure ? "start-up did not fail" : "the store file changed");
        QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
        return;
    }
    std::printf("step: %s\nreason: %s\n", qPrintable(failure->step), qPrintable(failure->reason));
    shell.navigator().resetTo(std::make_unique<nuv::ui::StartupErrorScreen>(failure->step, failure->reason));
});

nuv::predictions::TransactionLifecycleRecord uncertainSessionCall(std::int64_t createdAfterSeconds = 0) {
    namespace fixtures = nuv::workspace::fixtures;
    fixtures::SessionCall uncertain;
    uncertain.state = nuv::predictions::TransactionLifecycleState::unknownNeedsVerification;
    return fixtures::sessionCallRecord(uncertain, fixtures::sessionStart() + std::chrono::seconds(createdAfterSeconds));
}

// The journal of one unresolved session call whose record holds, first, a
// member nested 100,000 levels deep.
std::string deepJournal() {
    std::string text = nuv::predictions::TransactionLifecycleCodec::encode({uncertainSessionCall()});
    const std::string records = R"("records":[)";
    const auto record = text.find(records) + records.size();
    const auto length = text.size() - record - 2;  // up to the closing "]}"
    return text.replace(record, length, nuv::test::withDeepMemberFirst(text.substr(record, length)));
}

struct DeepJournalWalk : nuv::gallery::Walk {
    using Walk::Walk;

    QCoro::Task<> run() {
        const std::string key(nuv::predictions::kTransactionJournalKey);
        const std::string journal = deepJournal();
        auto storing = wallet.store.write(key, journal);
        co_await std::move(storing);
        auto home = homeReady();
        check(co_await std::move(home), QStringLiteral("the home screen shows the workspace's tile"));
        auto opening = openFromTile();
        co_await std::move(opening);
        auto deep = refused(QStringLiteral("deep-journal"), journal, "The JSON text nests deeper than 512 levels.");
        co_await std::move(deep);

        // One transaction unresolved twice (two attempts, one intent key).
        const auto first = uncertainSessionCall();
        const std::string twice =
            nuv::predictions::TransactionLifecycleCodec::encode({uncertainSessionCall(60), first});
        auto storingTwice = wallet.store.write(key, twice);
        co_await std::move(storingTwice);
        if (nuv::ui::Phase6bWorkspaceScreen* w = workspace()) w->refresh();
        auto duplicate = refused(QStringLiteral("duplicate-intent-journal"), twice,
                                 "The lifecycle journal holds two unresolved records with the intent key " +
                                     first.intentKey() + ".");
        co_await std::move(duplicate);
    }

    // The workspace as it shows that stored journal once its refresh ended:
    // the sentence, the reason and the advice, in the banner and the card.
    QCoro::Task<> refused(QString name, std::string stored, std::string reason) {
        auto done = settled();
        co_await std::move(done);
        nuv::ui::Phase6bWorkspaceScreen* w = workspace();
        const QString expected =
            QString::fromLatin1(nuv::predictions::Phase6bTransactionJournalException::kUndecodable) +
            QStringLiteral("\nReason: ") + QString::fromStdString(reason) + QStringLiteral("\n") +
            QString::fromLatin1(nuv::workspace::Phase6bWorkspaceScreenState::kJournalRefusedAdvice);
        check(w && w->bannerMessage() == expected, name + QStringLiteral(": the banner: ") +
                                                        (w ? w->bannerMessage() : QString()));
        check(w && w->emptyMessage() == expected, name + QStringLiteral(": the card says the same"));
        auto reading = wallet.store.read(std::string(nuv::predictions::kTransactionJournalKey));
        const std::optional<std::string> kept = co_await std::move(reading);
        check(kept == stored, name + QStringLiteral(": the stored journal is untouched"));
        auto shooting = shot(name);
        co_await std::move(shooting);
    }
};

const nuv::gallery::Registration deepJournalState("workspace-deep-journal", [](Shell& shell) {
    nuv::gallery::runWalk(nuv::gallery::marketWalk<DeepJournalWalk>(shell), QStringLiteral("deep journal walk"));
});

}  // namespace

}  // namespace gallery_stored_state
