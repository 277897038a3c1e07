#pragma once
// A kill harness's wallet store as each of its processes opens it: the real
// encrypted file store, its key in a file, and the accounts it holds.
//
//   HarnessStore s(path, keyFile);
//   co_await s.open();                  // s.store, s.accounts

#include "platform/clock.h"
#include "platform/encrypted_file_store.h"
#include "support/file_key_provider.h"
#include "wallet/account_manager.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace nuv::test {

struct HarnessStore {
    HarnessStore(const QString& path, const QString& keyFile)
        : keys(keyFile), store(path, keys), accounts(store, platform::SystemClock::instance()) {}

    QCoro::Task<> open() {
        co_await store.open();
        co_await accounts.loadAccounts();
    }

    FileKeyProvider keys;
    platform::EncryptedFileSecureStore store;
    wallet::AccountManager accounts;
};

}  // namespace nuv::test
