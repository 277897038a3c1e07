#include "base/errors.h"
#include "platform/encrypted_file_store.h"
#include "platform/keychain_key_provider.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using nuv::platform::EncryptedFileSecureStore;
using nuv::platform::MemoryKeyProvider;
using nuv::platform::SecureStore;
using nuv::test::runTask;

// The behaviour every store must have, run against each implementation.
struct StoreFixture {
    virtual ~StoreFixture() = default;
    virtual SecureStore& store() = 0;
    // A second store over the same persistent data (a restart), or null for
    // stores that keep nothing.
    virtual std::unique_ptr<SecureStore> reopen() { return nullptr; }
};

struct MemoryFixture : StoreFixture {
    nuv::platform::MemorySecureStore s;
    SecureStore& store() override { return s; }
};

struct FileFixture : StoreFixture {
    QTemporaryDir dir;
    std::unique_ptr<nuv::platform::StoreKeyProvider> keys;
    std::unique_ptr<EncryptedFileSecureStore> s;
    explicit FileFixture(std::unique_ptr<nuv::platform::StoreKeyProvider> k) : keys(std::move(k)) {
        s = std::make_unique<EncryptedFileSecureStore>(path(), *keys);
        runTask(s->open());
    }
    QString path() const { return dir.filePath("store.bin"); }
    SecureStore& store() override { return *s; }
    std::unique_ptr<SecureStore> reopen() override {
        auto again = std::make_unique<EncryptedFileSecureStore>(path(), *keys);
        runTask(again->open());
        return again;
    }
};

using FixtureFactory = std::function<std::unique_ptr<StoreFixture>()>;

class SecureStoreContract : public ::testing::TestWithParam<std::pair<const char*, FixtureFactory>> {
protected:
    void SetUp() override {
        if (std::string(GetParam().first) == "Keychain" && qEnvironmentVariableIsEmpty("NUV_TEST_KEYCHAIN")) {
            GTEST_SKIP() << "runs under tests/support/with-keyring.sh";
        }
        fixture = GetParam().second();
    }
    std::unique_ptr<StoreFixture> fixture;
};

TEST_P(SecureStoreContract, ReadsWhatWasWrittenAndDeletesOnNoValue) {
    SecureStore& s = fixture->store();
    EXPECT_EQ(runTask(s.read("pin_salt")), std::nullopt);
    runTask(s.writeAll({{"pin_salt", "c2FsdA=="}, {"pin_verifier", "dmVyaWZpZXI="}}));
    runTask(s.write("acc_mnemonic_1", "bottom drive obey lake curtain smoke basket hold race lonely fit walk"));
    EXPECT_EQ(runTask(s.read("pin_salt")), "c2FsdA==");
    runTask(s.write("pin_salt", std::nullopt));
    EXPECT_EQ(runTask(s.read("pin_salt")), std::nullopt);
    EXPECT_EQ(runTask(s.read("pin_verifier")), "dmVyaWZpZXI=");
    runTask(s.write("text", std::string("line\nbreak \"quoted\" \xc3\xa9")));
    EXPECT_EQ(runTask(s.read("text")), "line\nbreak \"quoted\" \xc3\xa9");

    if (auto again = fixture->reopen()) {
        EXPECT_EQ(runTask(again->read("pin_salt")), std::nullopt);
        EXPECT_EQ(runTask(again->read("pin_verifier")), "dmVyaWZpZXI=");
        EXPECT_EQ(runTask(again->read("text")), "line\nbreak \"quoted\" \xc3\xa9");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SecureStoreContract,
    ::testing::Values(
        std::pair<const char*, FixtureFactory>{"Memory", [] { return std::make_unique<MemoryFixture>(); }},
        std::pair<const char*, FixtureFactory>{
            "File", [] { return std::make_unique<FileFixture>(std::make_unique<MemoryKeyProvider>()); }},
        std::pair<const char*, FixtureFactory>{"Keychain",
                                               [] {
                                                   // A key name of its own per run keeps runs apart.
                                                   const QString name = "test-" + QUuid::createUuid().toString();
                                                   return std::make_unique<FileFixture>(
                                                       std::make_unique<nuv::platform::KeychainKeyProvider>(
                                                           "Nuv Wallet Test", name));
                                               }}),
    [](const auto& info) { return std::string(info.param.first); });

class EncryptedFileStoreTest : public ::testing::Test {
protected:
    QByteArray fileBytes() {
        QFile f(dir.filePath("store.bin"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void writeFileBytes(const QByteArray& bytes) {
        QFile f(dir.filePath("store.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
    MemoryKeyProvider keys;
};

TEST_F(EncryptedFileStoreTest, KeepsNoPlainTextOnDisk) {
    EncryptedFileSecureStore store(dir.filePath("store.bin"), keys);
    runTask(store.open());
    runTask(store.write("acc_mnemonic_1", "bottom drive obey lake"));
    EXPECT_FALSE(fileBytes().contains("bottom"));
    EXPECT_FALSE(fileBytes().contains("acc_mnemonic"));
}

TEST_F(EncryptedFileStoreTest, DamagedFileIsReportedAndLeftAsItWas) {
    {
        EncryptedFileSecureStore store(dir.filePath("store.bin"), keys);
        runTask(store.open());
        runTask(store.write("accounts_list", "[]"));
    }
    QByteArray bytes = fileBytes();
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x01);
    writeFileBytes(bytes);
    for (const QByteArray& content : {bytes, QByteArray("short"), QByteArray()}) {
        writeFileBytes(content);
        EncryptedFileSecureStore store(dir.filePath("store.bin"), keys);
        EXPECT_THROW(runTask(store.open()), nuv::FormatError);
        EXPECT_FALSE(store.isOpen());
        EXPECT_THROW(runTask(store.write("k", "v")), nuv::StateError);
        EXPECT_EQ(fileBytes(), content);
    }
}

TEST_F(EncryptedFileStoreTest, MissingKeyForAnExistingFileIsReportedNotReplaced) {
    {
        EncryptedFileSecureStore store(dir.filePath("store.bin"), keys);
        runTask(store.open());
        runTask(store.write("pin_salt", "x"));
    }
    const QByteArray before = fileBytes();
    MemoryKeyProvider empty;
    EncryptedFileSecureStore store(dir.filePath("store.bin"), empty);
    EXPECT_THROW(runTask(store.open()), nuv::StateError);
    EXPECT_FALSE(empty.key.has_value()) << "no new key is made for an existing file";
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(EncryptedFileStoreTest, FailedWriteChangesNothingInMemory) {
    const QString path = dir.filePath("store.bin");
    EncryptedFileSecureStore store(path, keys);
    runTask(store.open());
    runTask(store.write("a", "1"));
    // A non-empty directory in the file's place makes the final rename fail.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + "/blocker"));
    EXPECT_THROW(runTask(store.writeAll({{"a", "2"}, {"b", "3"}})), nuv::StateError);
    EXPECT_EQ(runTask(store.read("a")), "1");
    EXPECT_EQ(runTask(store.read("b")), std::nullopt);
}

}  // namespace
