#pragma once
// The encrypted store's key in a file of its own (owner-only), for harnesses
// whose processes share one store: what the system keyring is to the program.

#include "base/errors.h"
#include "platform/encrypted_file_store.h"

#include <QFile>
#include <QString>

#include <optional>

namespace nuv::test {

class FileKeyProvider : public platform::StoreKeyProvider {
public:
    explicit FileKeyProvider(QString path) : path_(std::move(path)) {}

    QCoro::Task<std::optional<crypto::SecretBytes>> readKey() override {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
        const QByteArray bytes = file.readAll();
        co_return std::optional<crypto::SecretBytes>(crypto::SecretBytes(
            ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))));
    }

    QCoro::Task<> writeKey(crypto::SecretBytes key) override {
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(reinterpret_cast<const char*>(key.data()), qint64(key.size())) != qint64(key.size())) {
            throw StateError("The test key file cannot be written.");
        }
        co_return;
    }

private:
    QString path_;
};

}  // namespace nuv::test
