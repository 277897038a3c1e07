/*
 * Reads and writes one key as a binary entry of the system keychain, found by service_ and key_.
 * Both coroutines start a QtKeychain job, suspend until it has finished, and turn its error into a
 * result or a StateError.
 */
#include "platform/keychain_key_provider.h"

#include "base/errors.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

namespace nuv::platform {

KeychainKeyProvider::KeychainKeyProvider(QString service, QString key)
    : service_(std::move(service)), key_(std::move(key)) {}

QCoro::Task<std::optional<crypto::SecretBytes>> KeychainKeyProvider::readKey() {
    QKeychain::ReadPasswordJob job(service_);
    // The job is a local of this coroutine, which destroys it on leaving; with auto-delete on, it
    // would also delete itself once finished.
    job.setAutoDelete(false);
    job.setKey(key_);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // Tested before the general error check, which would also match it: a missing entry is an
    // empty result, not an exception.
    if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job.error() != QKeychain::NoError) {
        throw StateError("The system keychain could not be read: " + job.errorString().toStdString());
    }
    QByteArray data = job.binaryData();
    crypto::SecretBytes key(ByteView(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())));
    crypto::wipe(data.data(), std::size_t(data.size()));
    co_return std::optional<crypto::SecretBytes>(std::move(key));
}

QCoro::Task<> KeychainKeyProvider::writeKey(crypto::SecretBytes key) {
    QKeychain::WritePasswordJob job(service_);
    job.setAutoDelete(false);
    job.setKey(key_);
    QByteArray data(reinterpret_cast<const char*>(key.data()), qsizetype(key.size()));
    job.setBinaryData(data);
    crypto::wipe(data.data(), std::size_t(data.size()));
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError) {
        throw StateError("The system keychain could not store the wallet's key: " + job.errorString().toStdString());
    }
}

}  // namespace nuv::platform
