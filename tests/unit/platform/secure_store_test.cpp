#include "base/errors.h"
#include "platform/encrypted_file_store.h"
#include "platform/keychain_key_provider.h"
#include "platform/store_text.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>

namespace {

using nuv::platform::EncryptedFileSecureStore;
using nuv::platform::MemoryKeyProvider;
using nuv::platform::SecureStore;
using nuv::platform::SecureStoreWriteError;
using nuv::platform::StoreEntry;
using nuv::test::runTask;

// Whether the byte at `at` continues a UTF-8 character (a cut there would
// split it).
bool continuesCharacter(const std::string& text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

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
    const QByteArray stored = fileBytes();
    // A non-empty directory in the file's place makes the final rename fail.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + "/blocker"));
    EXPECT_THROW(runTask(store.writeAll({{"a", "2"}, {"b", "3"}})), nuv::StateError);
    EXPECT_EQ(runTask(store.read("a")), "1");
    EXPECT_EQ(runTask(store.read("b")), std::nullopt);
    // With the file back, the same write is one to make: memory never took it.
    ASSERT_TRUE(QDir(path).removeRecursively());
    writeFileBytes(stored);
    runTask(store.writeAll({{"a", "2"}, {"b", "3"}}));
    EncryptedFileSecureStore again(path, keys);
    runTask(again.open());
    EXPECT_EQ(runTask(again.read("a")), "2");
    EXPECT_EQ(runTask(again.read("b")), "3");
}

// Writes one after another, each read back by a fresh store: a value that
// stays (whose encoded form later writes reuse) and one that changes, with a
// write that fails in between (its rename is blocked).
TEST_F(EncryptedFileStoreTest, EachWriteStoresTheValuesAsTheyAreThen) {
    const QString path = dir.filePath("store.bin");
    EncryptedFileSecureStore store(path, keys);
    runTask(store.open());
    struct Step {
        std::vector<StoreEntry> entries;
        bool fails = false;
    };
    const Step steps[] = {
        {{{"a", "1"}, {"b", "x"}}}, {{{"a", "2"}}}, {{{"b", "y"}}}, {{{"a", "3"}}, true},
        {{{"b", "z\"q\""}}},          {{{"a", "4"}}}, {{{"b", std::nullopt}}}, {{{"a", "5"}, {"b", "w"}}},
    };
    std::map<std::string, std::optional<std::string>> expected;
    for (const Step& step : steps) {
        if (step.fails) {
            const QByteArray stored = fileBytes();
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QDir().mkpath(path + "/blocker"));
            EXPECT_THROW(runTask(store.writeAll(step.entries)), nuv::StateError);
            ASSERT_TRUE(QDir(path).removeRecursively());
            writeFileBytes(stored);
        } else {
            runTask(store.writeAll(step.entries));
            for (const auto& [k, v] : step.entries) expected[k] = v;
        }
        EncryptedFileSecureStore again(path, keys);
        runTask(again.open());
        for (const auto& [k, v] : expected) {
            EXPECT_EQ(runTask(store.read(k)), v) << k;
            EXPECT_EQ(runTask(again.read(k)), v) << k;
        }
    }
}

// A large value edited write after write (only its changed part is encoded
// again, between marks of its previous encoding) reads back the same from a
// fresh store after each write, a failed write among them included: the
// next write starts again from what the file holds.
TEST_F(EncryptedFileStoreTest, ALargeValueChangedPieceByPieceReadsBackAfterEachWrite) {
    const QString path = dir.filePath("store.bin");
    EncryptedFileSecureStore store(path, keys);
    runTask(store.open());
    std::string value;
    for (int i = 0; i < 900; ++i) value += "{\"id\":\"" + std::to_string(i) + "\",\"t\":\"\xc3\xa9\\n\"},";
    runTask(store.writeAll({{"journal", value}, {"other", "kept"}}));
    std::mt19937 rng(11);
    for (int step = 0; step < 40; ++step) {
        std::string next = value;
        const std::size_t at = rng() % next.size();
        const std::size_t cut = std::min<std::size_t>(rng() % 6000, next.size() - at);
        // Cut and insert at a character's start, so the text stays UTF-8.
        std::size_t from = at;
        while (from > 0 && continuesCharacter(next, from)) --from;
        std::size_t to = from + cut;
        while (continuesCharacter(next, to)) ++to;
        next.replace(from, to - from, std::string(rng() % 3000, '"') + "\x01\xe2\x82\xac");
        const bool fails = step % 9 == 4;
        if (fails) {
            const QByteArray stored = fileBytes();
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QDir().mkpath(path + "/blocker"));
            EXPECT_THROW(runTask(store.write("journal", next)), nuv::StateError);
            ASSERT_TRUE(QDir(path).removeRecursively());
            writeFileBytes(stored);
        } else {
            runTask(store.write("journal", next));
            value = next;
        }
        EncryptedFileSecureStore again(path, keys);
        runTask(again.open());
        ASSERT_EQ(runTask(again.read("journal")), value) << "step " << step;
        ASSERT_EQ(runTask(store.read("journal")), value) << "step " << step;
        EXPECT_EQ(runTask(again.read("other")), "kept");
    }
}

// A write that leaves every value as it is writes nothing: the file keeps its
// bytes (a rewrite would draw a new nonce) and no temporary is made; a write
// with one change among them is stored whole.
TEST_F(EncryptedFileStoreTest, AWriteThatChangesNothingLeavesTheFileAsItIs) {
    const QString path = dir.filePath("store.bin");
    const std::string large(100'000, 'b');
    EncryptedFileSecureStore store(path, keys);
    runTask(store.open());
    runTask(store.writeAll({{"a", "1"}, {"b", large}}));
    const QByteArray before = fileBytes();
    struct Case {
        const char* name;
        std::vector<StoreEntry> entries;
    };
    const Case unchanged[] = {
        {"the stored value again", {{"a", "1"}}},
        {"an absent key deleted", {{"c", std::nullopt}}},
        {"several, each as stored", {{"b", large}, {"a", "1"}, {"c", std::nullopt}}},
        {"a key given twice, the last as stored", {{"a", "2"}, {"a", "1"}}},
        {"nothing", {}},
    };
    for (const Case& c : unchanged) {
        SCOPED_TRACE(c.name);
        runTask(store.writeAll(c.entries));
        EXPECT_EQ(fileBytes(), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"store.bin"});
    }
    runTask(store.writeAll({{"a", "1"}, {"c", "3"}, {"b", std::nullopt}, {"0", "first"}}));
    EXPECT_NE(fileBytes(), before);
    EncryptedFileSecureStore again(path, keys);
    runTask(again.open());
    EXPECT_EQ(runTask(again.read("0")), "first");
    EXPECT_EQ(runTask(again.read("a")), "1");
    EXPECT_EQ(runTask(again.read("b")), std::nullopt);
    EXPECT_EQ(runTask(again.read("c")), "3");
}

TEST_F(EncryptedFileStoreTest, FileAndFolderAreTheOwnersOnly) {
    namespace fs = std::filesystem;
    const QString folder = dir.filePath("profile");
    const QString path = folder + "/store.bin";
    auto mode = [](const QString& p) { return fs::status(p.toStdString()).permissions() & fs::perms::all; };
    const fs::perms ownerFile = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms ownerFolder = fs::perms::owner_all;
    {
        EncryptedFileSecureStore store(path, keys);
        runTask(store.open());
        runTask(store.write("pin_salt", "x"));
        EXPECT_EQ(mode(path), ownerFile);
        EXPECT_EQ(mode(folder), ownerFolder);
    }
    // A store left readable by others (an older build) is made private at open.
    fs::permissions(path.toStdString(), ownerFile | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder.toStdString(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
    EncryptedFileSecureStore store(path, keys);
    runTask(store.open());
    EXPECT_EQ(mode(path), ownerFile);
    EXPECT_EQ(mode(folder), ownerFolder);
    EXPECT_EQ(runTask(store.read("pin_salt")), "x");
}

TEST_F(EncryptedFileStoreTest, TemporariesOfAKilledWriteGoAtOpenAndNothingElse) {
    const QString path = dir.filePath("store.bin");
    {
        EncryptedFileSecureStore store(path, keys);
        runTask(store.open());
        runTask(store.write("a", "1"));
    }
    const QByteArray before = fileBytes();
    auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);  // a full copy, as a killed write leaves it
    };
    touch("store.bin.tmp-0123456789abcdef");
    touch("store.bin.tmp-fedcba9876543210");
    touch("store.bin.tmp-mine");          // not a temporary's name: kept
    touch("store.bin.backup");             // the user's own copy: kept
    touch("other.bin.tmp-0123456789abcdef");  // another file's: kept
    EncryptedFileSecureStore store(path, keys);
    runTask(store.open());
    EXPECT_EQ(store.removedTemporaries(), 2);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"other.bin.tmp-0123456789abcdef", "store.bin", "store.bin.backup",
                                 "store.bin.tmp-mine"}));
    EXPECT_EQ(fileBytes(), before);
    // A write leaves no temporary behind either.
    runTask(store.write("b", "2"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

// Two processes on one profile, or an older copy put back: the store read
// the file once; a write must not replace what another writer put there
// since, even when the file kept its size.
TEST_F(EncryptedFileStoreTest, AWriteNeverReplacesAFileChangedSinceItWasRead) {
    const QString path = dir.filePath("store.bin");
    const std::string phrase = "a new phrase, shown only once";
    struct Case {
        const char* name;
        bool fileAtFirst;
        // Changes the file behind `a`'s back (`b` opened with it; `older` is
        // the file as the set-up left it); gives the value it must then hold.
        std::function<std::pair<std::string, std::string>(EncryptedFileSecureStore& a, EncryptedFileSecureStore& b,
                                                           const QByteArray& older)>
            change;
        bool sameSize;
    };
    const Case cases[] = {
        {"another writer added a value", true,
         [&](auto&, auto& b, const auto&) {
             runTask(b.write("acc_mnemonic_2", phrase));
             return std::pair<std::string, std::string>("acc_mnemonic_2", phrase);
         },
         false},
        {"no file yet (first run)", false,
         [&](auto&, auto& b, const auto&) {
             runTask(b.write("acc_mnemonic_2", phrase));
             return std::pair<std::string, std::string>("acc_mnemonic_2", phrase);
         },
         false},
        {"another writer changed a value to one of the same length", true,
         [](auto&, auto& b, const auto&) {
             runTask(b.write("accounts_list", "{}"));
             return std::pair<std::string, std::string>("accounts_list", "{}");
         },
         true},
        {"an older copy of the same size put back", true,
         [this](auto& a, auto&, const QByteArray& older) {
             runTask(a.write("accounts_list", "{}"));
             writeFileBytes(older);
             return std::pair<std::string, std::string>("accounts_list", "[]");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (c.fileAtFirst) {
            EncryptedFileSecureStore setup(path, keys);
            runTask(setup.open());
            runTask(setup.write("accounts_list", "[]"));
        }
        const QByteArray older = c.fileAtFirst ? fileBytes() : QByteArray();
        EncryptedFileSecureStore a(path, keys);
        EncryptedFileSecureStore b(path, keys);
        runTask(a.open());
        runTask(b.open());
        const auto [key, value] = c.change(a, b, older);
        const QByteArray written = fileBytes();
        // The size alone cannot tell these from the file `a` last saw.
        if (c.sameSize) {
            ASSERT_EQ(written.size(), older.size());
        }
        try {
            runTask(a.write("active_account_id", "1"));
            ADD_FAILURE() << "the write went through";
        } catch (const SecureStoreWriteError& e) {
            EXPECT_EQ(e.cause(), SecureStoreWriteError::Cause::changedOutside);
            EXPECT_EQ(nuv::printedText(e).rfind("Bad state: Could not save the wallet's secure store: ", 0), 0u)
                << e.what();
        }
        EXPECT_EQ(fileBytes(), written);
        EXPECT_EQ(runTask(a.read("active_account_id")), std::nullopt);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"store.bin"}) << "no temporary left";
        EncryptedFileSecureStore again(path, keys);
        runTask(again.open());
        EXPECT_EQ(runTask(again.read(key)), value);
    }
}

// Runs under tests/support/with-small-fs.sh, which gives it a tiny file
// system of its own to fill.
TEST(EncryptedFileStoreDiskTest, AFullDiskIsNamedAndChangesNothing) {
    const QString smallFs = qEnvironmentVariable("NUV_TEST_SMALL_FS");
    if (smallFs.isEmpty()) GTEST_SKIP() << "runs under tests/support/with-small-fs.sh";
    MemoryKeyProvider keys;
    const QString path = smallFs + "/profile/store.bin";
    EncryptedFileSecureStore store(path, keys);
    runTask(store.open());
    runTask(store.write("pin_salt", "x"));
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        QFile filler(smallFs + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    try {
        runTask(store.write("accounts_list", std::string(8192, 'a')));
        ADD_FAILURE() << "the write went through";
    } catch (const SecureStoreWriteError& e) {
        EXPECT_EQ(e.cause(), SecureStoreWriteError::Cause::diskFull) << e.what();
        EXPECT_NE(std::string(e.what()).find("the disk is full"), std::string::npos) << e.what();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(runTask(store.read("accounts_list")), std::nullopt);
    EXPECT_EQ(QDir(smallFs + "/profile").entryList(QDir::Files), QStringList{"store.bin"}) << "no temporary left";
    QFile::remove(smallFs + "/filler");
    // Memory never took the value, so the same write, tried again, is stored.
    runTask(store.write("accounts_list", std::string(8192, 'a')));
    EncryptedFileSecureStore again(path, keys);
    runTask(again.open());
    EXPECT_EQ(runTask(again.read("accounts_list")), std::string(8192, 'a'));
}

// The file's plain text as a JSON library reads and writes it, so stores
// written before stay readable.
TEST(StoreTextTest, MatchesStandardJsonBothWays) {
    using nuv::platform::detail::decodeStoreText;
    using nuv::platform::detail::encodeStoreText;
    using nuv::platform::detail::StoreValues;
    const std::map<std::string, std::string> values = {
        {"", ""},
        {"quotes", "say \"hi\" \\ back/slash"},
        {"controls", std::string("\b\f\n\r\t\x01\x1f\x7f", 8)},
        {"nul", std::string("a\0b", 3)},
        {"utf8", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xb0"},
        {"transfer_history_v1", R"([{"id":"local:sent:0xab","amount":"1"}])"},
    };
    StoreValues ours;
    nlohmann::json theirs = nlohmann::json::object();
    for (const auto& [k, v] : values) {
        std::optional<std::string> copy = v;
        ours.set(k, copy);
        theirs[k] = v;
    }
    const auto encoded = encodeStoreText(ours);
    const std::string text(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    EXPECT_EQ(text, theirs.dump());
    // Values of every length with escapes anywhere (the writer takes eight
    // bytes at a time): each member as the library writes the pair.
    std::mt19937 rng(7);
    const std::string alphabet = std::string("ab\"\\/\n\t\x01\x1f \x7f\0", 12) + "\xc3\xa9";
    for (int n = 0; n < 300; ++n) {
        std::string value;
        for (int len = int(rng() % 40); len > 0; --len) {
            const std::size_t at = rng() % (alphabet.size() - 1);
            value += at == alphabet.size() - 2 ? alphabet.substr(at) : alphabet.substr(at, 1);
        }
        const std::string member = nuv::platform::detail::encodeStoreMember("k", value);
        EXPECT_EQ(member, "\"k\":" + nlohmann::json(value).dump()) << nlohmann::json(value).dump();
    }
    for (const std::string& input : {theirs.dump(), theirs.dump(2), std::string(R"({"a":"\u00e9\ud83d\udcb0\/"})")}) {
        const auto decoded = decodeStoreText(input);
        ASSERT_TRUE(decoded.has_value()) << input;
        nlohmann::json back = nlohmann::json::object();
        for (const auto& [k, v] : decoded->map()) back[k] = v;
        EXPECT_EQ(back, nlohmann::json::parse(input));
    }
    for (const char* bad : {"", "[]", R"({"a":1})", R"({"a":"b",})", R"({"a":"b"} x)", R"({"a":"\ud800"})",
                            "{\"a\":\"\xc3\"}", "{\"a\":\"\x01\"}", R"({"a":"\x"})", R"({"a" "b"})"}) {
        EXPECT_FALSE(decodeStoreText(bad).has_value()) << bad;
    }
    StoreValues invalid;
    std::optional<std::string> broken = std::string("\xff");
    invalid.set("k", broken);
    EXPECT_THROW(encodeStoreText(invalid), nuv::ArgumentError);
}


// A changed value's member made from its previous member (what lies outside
// the change copied, between two marks, the rest encoded) is the member that
// encoding the new value gives, byte for byte, with marks where they say;
// a change that is not valid UTF-8 is refused as a whole encoding is.
TEST(StoreTextTest, AnEditedMemberIsTheMemberOfTheNewValue) {
    using nuv::platform::detail::encodeStoreMember;
    using nuv::platform::detail::MemberEdit;
    using nuv::platform::detail::MemberMarks;
    using nuv::platform::detail::writeStoreMember;
    const auto made = [](const std::string& value, MemberMarks& marks) {
        std::string member(encodeStoreMember("k", value).size(), '\0');
        auto* start = reinterpret_cast<std::uint8_t*>(member.data());
        EXPECT_EQ(writeStoreMember(start, "k", value, marks), start + member.size());
        return member;
    };
    const auto marksHold = [](const std::string& value, const MemberMarks& marks) {
        ASSERT_GE(marks.size(), 2u);
        EXPECT_EQ(marks.front().value, 0u);
        EXPECT_EQ(marks.back().value, value.size());
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (i > 0) {
                EXPECT_LT(marks[i - 1].value, marks[i].value);
            }
            const std::size_t r = marks[i].value;
            EXPECT_EQ(marks[i].member, encodeStoreMember("k", value.substr(0, r)).size() - 1) << r;
            if (r < value.size()) {
                EXPECT_FALSE(continuesCharacter(value, r)) << r;
            }
        }
    };
    const std::vector<std::string> pieces = {"a", "b", "\"", "\\", "\n", std::string(1, '\x01'),
                                             "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x92\xb0",
                                             std::string(300, 'x'), "{\"id\":\"7\"},"};
    std::mt19937 rng(5);
    const auto text = [&](std::size_t n) {
        std::string out;
        while (out.size() < n) out += pieces[rng() % pieces.size()];
        return out;
    };
    std::string value = text(20'000);
    MemberMarks marks;
    std::string member = made(value, marks);
    marksHold(value, marks);
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        // Replace a piece at a character's start by new text: a little, a
        // lot, at either end, all of it, or nothing (the same value).
        std::string next = value;
        std::size_t from = rng() % (next.size() + 1);
        std::size_t to = std::min(next.size(), from + rng() % (step % 5 == 0 ? 9000 : 40));
        while (from > 0 && continuesCharacter(next, from)) --from;
        while (continuesCharacter(next, to)) ++to;
        if (step % 50 == 7) from = 0, to = next.size();
        next.replace(from, to - from, text(rng() % (step % 7 == 0 ? 6000 : 30)));
        if (next.empty()) next = "z";
        const auto edit = MemberEdit::plan(value, member, marks, next);
        ASSERT_TRUE(edit.has_value());
        const std::string expected = encodeStoreMember("k", next);
        std::string out(edit->bound(), '\0');
        ASSERT_GE(out.size(), expected.size());
        MemberMarks nextMarks;
        auto* start = reinterpret_cast<std::uint8_t*>(out.data());
        out.resize(std::size_t(edit->write(start, nextMarks) - start));
        ASSERT_EQ(out, expected);
        marksHold(next, nextMarks);
        value = std::move(next);
        member = std::move(out);
        marks = std::move(nextMarks);
    }
    // A cut through a character or a byte that is no UTF-8 is refused.
    for (std::string bad : {value.substr(0, 100) + "\xff" + value.substr(100), value + "\xc3", "\xa9" + value}) {
        const auto edit = MemberEdit::plan(value, member, marks, bad);
        ASSERT_TRUE(edit.has_value());
        EXPECT_THROW(edit->bound(), nuv::ArgumentError);
    }
    // An empty value has no marks to keep.
    MemberMarks emptyMarks;
    const std::string emptyMember = made("", emptyMarks);
    EXPECT_FALSE(MemberEdit::plan("", emptyMember, emptyMarks, "new").has_value());
}

}  // namespace
