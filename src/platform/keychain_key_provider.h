#pragma once

#include "platform/encrypted_file_store.h"

#include <QString>

namespace nuv::platform {

// Keeps the secure store's file key in the operating system's secret store
// (Secret Service on Linux, the Credential Manager on Windows) through
// QtKeychain. A read that finds no entry is only taken as "no key yet" by
// the store when its file does not exist either: a locked or missing keyring
// also answers "not found".
class KeychainKeyProvider : public StoreKeyProvider {
public:
    explicit KeychainKeyProvider(QString service = "Nuv Wallet", QString key = "secure-store-key-v1");

    QCoro::Task<std::optional<crypto::SecretBytes>> readKey() override;
    QCoro::Task<> writeKey(crypto::SecretBytes key) override;

private:
    QString service_;
    QString key_;
};

}  // namespace nuv::platform
