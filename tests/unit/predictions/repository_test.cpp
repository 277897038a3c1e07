// The chain repository over a scripted node: what it reads, the page rules,
// and the answers it refuses. The same loads run against the test node in
// tests/e2e/predictions_e2e_test.cpp.

#include "predictions/repository.h"

#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace repository_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using nuv::test::FakeReply;
using nuv::test::FakeRpcClient;
using nuv::test::runTask;
namespace aip = nuv::types::pallet_ai_predictions;
using RpcJson = nuv::rpc::Json;

// The repository is expected to hand this exact text back as the account, so tests compare against
// it directly, even where the input was padded.
const std::string kDev = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

// Storage keys and owner fields take the raw account id, so the SS58 text is decoded and its
// prefix and checksum stay out of the bytes.
Bytes idOf(const std::string& address) {
    const auto decoded = crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

// Both sides of the storage map go through this one hex form. The node looks up the key text of a
// request as it arrives, so this form has to match what the client sends or every lookup would
// miss.
std::string hexOf(ByteView bytes) {
    return crypto::toHex(bytes);
}

const auto& items() {
    return pallets::ai_predictions::items();
}

// A node whose storage is a map of keys to values, answering
// "state_getStorage" and "state_queryStorageAt" from it.
class ScriptedNode {
public:
    // How the multi-key answer is shaped: exact keeps the order of the request, reversed turns it
    // round, dropLast leaves out the final key. Single-key reads are not affected.
    enum class Multi { exact, reversed, dropLast };

    // The handlers capture this and read storage and multi when a call arrives, so a test may add
    // entries or change the mode after construction. For the same reason a node must stay where it
    // was built and not be copied or moved.
    ScriptedNode() {
        // A missing key is answered with JSON null, not an error, which is how a node reports an
        // empty entry. The block parameter is ignored, so the same storage is seen at every block.
        rpc.scriptAlways("state_getStorage", [this](const RpcJson& params) {
            const auto it = storage.find(params[0].get<std::string>());
            return FakeReply::result(it == storage.end() ? RpcJson(nullptr) : RpcJson(it->second));
        });
        // Each requested key gets a pair, with null as the value when nothing is stored. A removed
        // id therefore still takes its place in the answer, and only dropLast makes the answer
        // shorter than the request.
        rpc.scriptAlways("state_queryStorageAt", [this](const RpcJson& params) {
            RpcJson changes = RpcJson::array();
            for (const auto& key : params[0]) {
                const auto it = storage.find(key.get<std::string>());
                changes.push_back(RpcJson::array({key, it == storage.end() ? RpcJson(nullptr) : RpcJson(it->second)}));
            }
            // With a single key the reversal changes nothing, so a test of this mode needs at
            // least two.
            if (multi == Multi::reversed) std::reverse(changes.begin(), changes.end());
            if (multi == Multi::dropLast && !changes.empty()) changes.erase(changes.end() - 1);
            return FakeReply::result(RpcJson::array({RpcJson{{"block", hexOf(Bytes(32, 1))}, {"changes", changes}}}));
        });
    }

    void put(const Bytes& key, const Bytes& value) { storage[hexOf(key)] = hexOf(value); }

    // The id goes into the key alone and not into the encoded value, so a loaded model can only
    // get its id from the key that was asked for.
    void putModel(std::uint64_t id) {
        const aip::AiModel model{.owner = idOf(kDev), .modelHash = {0xaa}, .metadataUri = toBytes("m"),
                                 .registeredAt = 1, .updatedAt = std::nullopt, .active = true};
        put(items().models.key(id), model.encode());
    }
    // The prediction id is set 100 above the token id, so that a mix-up of the two shows: token 4
    // must load with predictionId 104.
    void putToken(std::uint64_t id) {
        const aip::PredictionToken token{.predictionId = id + 100, .owner = idOf(kDev), .metadataUri = {},
                                         .createdAt = 2, .updatedAt = std::nullopt, .transferable = false,
                                         .frozen = false, .burned = false};
        put(items().predictionTokens.key(id), token.encode());
    }
    // The entry is keyed by token first and account second, so stakes of several accounts on one
    // token sit side by side.
    void putStake(std::uint64_t token, const std::string& staker, const BigInt& amount) {
        const aip::PredictionSideStake stake{.side = aip::PredictionOutcomeSide::no, .amount = amount,
                                             .stakedAt = 3, .updatedAt = std::nullopt};
        put(items().predictionTokenSideStakes.key(token, idOf(staker)), stake.encode());
    }
    // Takes a storage item whose key needs no arguments. The value is written as a u64, so
    // counters up to 18446744073709551615 can be stored, far above what the repository accepts.
    template <class Item>
    void putCounter(const Item& item, const BigInt& value) {
        put(item.key(), scale::encode<scale::U64Codec>(value));
    }

    std::vector<std::string> methods() const { return rpc.methods(); }
    // Counts calls of both methods, and a multi-key read counts once however many keys it carries.
    // Tests take the count before a load and compare it afterwards.
    std::size_t reads() const { return rpc.calls().size(); }

    FakeRpcClient rpc;
    std::map<std::string, std::string> storage;
    Multi multi = Multi::exact;
};

// Some page items carry id and others tokenId. The choice is made at compile time for each item
// type, so the branch naming the absent member is never compiled.
std::vector<BigInt> idsOf(const auto& page) {
    std::vector<BigInt> ids;
    for (const auto& item : page.items) {
        if constexpr (requires { item.id; }) ids.push_back(item.id);
        else ids.push_back(item.tokenId);
    }
    return ids;
}

// A page is a range of ids and not a number of items. Offset 0 covers ids 0 to 24, and with id 3
// gone that leaves 24 items whose last id is 24. Filling the page up to 25 items would have ended
// it at id 25.
TEST(RepositoryPages, ModelsSkipRemovedIdsAndStopAtTheCounter) {
    ScriptedNode node;
    const Nuv api(node.rpc);
    node.putCounter(items().nextModelId, 28);
    for (std::uint64_t id = 0; id < 28; ++id) {
        if (id != 3) node.putModel(id);
    }
    const Phase6bChainRepository repository(api);

    const auto first = runTask(repository.loadModels(0));
    EXPECT_EQ(first.items.size(), 24u);  // id 3 was removed
    EXPECT_EQ(first.items.front().id, 0);
    EXPECT_EQ(first.items.back().id, 24);
    EXPECT_EQ(first.total, 28);
    EXPECT_EQ(first.pageSize, 25);
    EXPECT_EQ(first.scanned, std::nullopt);
    EXPECT_TRUE(first.complete);
    EXPECT_EQ(first.note, std::nullopt);
    EXPECT_TRUE(first.hasMore());

    // The next offset is the page size added to the old one, 25, and not the 24 items received.
    // Ids 25 to 27 remain below the counter of 28.
    const auto second = runTask(repository.loadModels(25));
    EXPECT_EQ(idsOf(second), (std::vector<BigInt>{25, 26, 27}));
    EXPECT_FALSE(second.hasMore());

    const std::size_t before = node.reads();
    const auto beyond = runTask(repository.loadModels(40));
    EXPECT_TRUE(beyond.items.empty());
    EXPECT_EQ(beyond.total, 28);
    EXPECT_EQ(node.reads(), before + 1);  // the counter only
}

// Two checks in a fixed order: a negative offset is refused before any read, and a counter that is
// too large is refused after its own read but before any entry is requested.
TEST(RepositoryPages, CounterAndOffsetAreCheckedBeforeUse) {
    ScriptedNode node;
    const Nuv api(node.rpc);
    const Phase6bChainRepository repository(api);

    try {
        runTask(repository.loadMarkets(-1));
        ADD_FAILURE() << "no error";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.name(), "offset");
        EXPECT_EQ(e.valueText(), "-1");
    }
    EXPECT_THROW(runTask(repository.loadPositions(kDev, -1)), ArgumentError);
    EXPECT_EQ(node.reads(), 0u);

    // 2147483648 is one above the highest count accepted, and 18446744073709551615 is the highest
    // a u64 holds. Markets and positions both page over the token counter, so three counters cover
    // four loads.
    node.putCounter(items().nextPredictionTokenId, BigInt(2147483648));
    node.putCounter(items().nextModelId, BigInt(2147483648));
    node.putCounter(items().nextPredictionId, BigInt("18446744073709551615"));
    // The std::function wrapper gives the four lambdas one common type, which the braced list
    // needs.
    for (const auto& load : {std::function([&] { runTask(repository.loadModels(0)); }),
                             std::function([&] { runTask(repository.loadPredictions(0)); }),
                             std::function([&] { runTask(repository.loadMarkets(0)); }),
                             std::function([&] { runTask(repository.loadPositions(kDev, 0)); })}) {
        try {
            load();
            ADD_FAILURE() << "no error";
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), "Runtime counter is outside the safe wallet range.");
        }
    }
    EXPECT_EQ(node.methods(), std::vector<std::string>(4, "state_getStorage"));  // nothing read past a counter

    // The upper bound itself is accepted. Offset 2147483640 leaves seven ids below the counter,
    // none of them stored, so the page is empty while total still reports the counter.
    node.putCounter(items().nextModelId, BigInt(2147483647));
    const auto last = runTask(repository.loadModels(2147483640));
    EXPECT_EQ(last.total, 2147483647);
    EXPECT_TRUE(last.items.empty());
}

// Positions are found by going through tokens and asking for the account's stake on each. Of 30
// tokens the account holds 4 and 27, one on each page, and the stake of another account on token 5
// must not appear.
TEST(RepositoryPages, PositionsAreABoundedScanWithANote) {
    ScriptedNode node;
    const Nuv api(node.rpc);
    node.putCounter(items().nextPredictionTokenId, 30);
    for (std::uint64_t id = 0; id < 30; ++id) node.putToken(id);
    node.putStake(4, kDev, 9);
    node.putStake(27, kDev, 11);
    node.putStake(5, "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW", 1);  // someone else's
    const Phase6bChainRepository repository(api);

    const auto first = runTask(repository.loadPositions(kDev, 0));
    EXPECT_EQ(idsOf(first), (std::vector<BigInt>{4}));
    EXPECT_EQ(first.items[0].account, kDev);
    EXPECT_EQ(first.items[0].predictionId, 104);
    // scanned counts the tokens looked at, not the positions found: 25 for a page with one item.
    // Five tokens remain, so complete is false here, while a model page with more to come still
    // reports true.
    EXPECT_EQ(first.scanned, 25);
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(first.note, "Only this bounded token page has been reconciled. Load more to complete the account scan.");
    EXPECT_TRUE(first.hasMore());

    const auto second = runTask(repository.loadPositions(kDev, 25));
    EXPECT_EQ(idsOf(second), (std::vector<BigInt>{27}));
    EXPECT_EQ(second.scanned, 5);
    EXPECT_TRUE(second.complete);
    EXPECT_EQ(second.note, std::nullopt);
    EXPECT_FALSE(second.hasMore());

    // An offset equal to the counter leaves nothing to scan, and that counts as a completed scan
    // without a note.
    const auto beyond = runTask(repository.loadPositions(kDev, 30));
    EXPECT_EQ(beyond.scanned, 0);
    EXPECT_TRUE(beyond.complete);
    EXPECT_EQ(beyond.note, std::nullopt);

    // The address is decoded before the counter is read, so bad text costs no call. Leading blanks
    // are not trimmed here, unlike in the single position load.
    const std::size_t before = node.reads();
    EXPECT_THROW(runTask(repository.loadPositions("not an address", 0)), FormatError);
    EXPECT_THROW(runTask(repository.loadPositions(" " + kDev, 0)), FormatError);  // pages take the text as given
    EXPECT_EQ(node.reads(), before);
}

// The reversed answer holds every key with its right value and is still refused, so the order of
// the request is part of the check. Three tokens are enough: ids 0 and 2 change places.
TEST(RepositoryPages, AReorderedOrShortMultiKeyAnswerFailsTheLoad) {
    for (const auto multi : {ScriptedNode::Multi::reversed, ScriptedNode::Multi::dropLast}) {
        ScriptedNode node;
        const Nuv api(node.rpc);
        node.putCounter(items().nextPredictionTokenId, 3);
        for (std::uint64_t id = 0; id < 3; ++id) node.putToken(id);
        node.multi = multi;
        try {
            // The temporary repository lives until the end of the whole expression, so it is still
            // there while runTask drives the load.
            runTask(Phase6bChainRepository(api).loadMarkets(0));
            ADD_FAILURE() << "no error";
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), "state_queryStorageAt returned an invalid RPC response.");
        }
    }
}

TEST(RepositorySingles, ReadAtTheGivenBlockAndCheckIds) {
    ScriptedNode node;
    const Nuv api(node.rpc);
    node.putToken(6);
    node.putStake(6, kDev, 5);
    const Phase6bChainRepository repository(api);
    // This block hash differs from the filler hash in the node's multi-key answers, so a match can
    // only come from the caller's argument.
    const Bytes at(32, 0x7f);

    // Blanks around the address are trimmed, and the record carries the trimmed text.
    const auto position = runTask(repository.loadPosition("  " + kDev + "\n", at, 6));
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->account, kDev);
    EXPECT_EQ(position->amount, 5);
    for (const auto& call : node.rpc.calls()) EXPECT_EQ(call.params[1], hexOf(at));

    // An absent entry is an empty optional and not an error.
    EXPECT_EQ(runTask(repository.loadPosition(kDev, at, 7)), std::nullopt);  // no token
    EXPECT_EQ(runTask(repository.loadMarket(7, at)), std::nullopt);
    EXPECT_EQ(runTask(repository.loadModel(7, at)), std::nullopt);
    EXPECT_EQ(runTask(repository.loadPrediction(7, at)), std::nullopt);

    const std::size_t before = node.reads();
    try {
        runTask(repository.loadPosition(kDev, at, -1));
        ADD_FAILURE() << "no error";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.name(), "tokenId");
        EXPECT_STREQ(e.what(), "Must not be negative.");
    }
    // 18446744073709551616 is one more than a u64 can hold and gives a RangeError, while a
    // negative id gives an ArgumentError. Both are found before the node is asked.
    EXPECT_THROW(runTask(repository.loadMarket(BigInt("18446744073709551616"), at)), RangeError);
    EXPECT_THROW(runTask(repository.loadModel(-5, at)), ArgumentError);
    EXPECT_THROW(runTask(repository.loadPrediction(BigInt("18446744073709551616"), at)), RangeError);
    EXPECT_EQ(node.reads(), before);
}

TEST(RepositoryConfiguration, ValidatorLookupOnlyForANonBlankAccount) {
    ScriptedNode node;
    const Nuv api(node.rpc);
    node.put(items().authorizedValidators.key(idOf(kDev)), {0x01});
    // Only the staking settings are stored. The other records are absent from the node, so the
    // values checked below for them are the defaults.
    const aip::StakingSettings staking{.stakingEnabled = true, .minStake = 42};
    node.put(items().stakingConfig.key(), staking.encode());
    const Phase6bChainRepository repository(api);

    // No account and an account of blanks only must behave the same: no lookup and no
    // authorization.
    for (const std::optional<std::string>& blank : {std::optional<std::string>(), std::optional<std::string>(" \t")}) {
        const std::size_t before = node.reads();
        const auto configuration = runTask(repository.loadConfiguration(blank, std::nullopt));
        EXPECT_EQ(configuration.validatorAccount, std::nullopt);
        EXPECT_FALSE(configuration.validatorAccountAuthorized);
        EXPECT_EQ(node.reads(), before + 6);  // the six settings, no validator entry
        EXPECT_TRUE(configuration.stakingEnabled);
        EXPECT_EQ(configuration.minStake, 42);
        EXPECT_FALSE(configuration.marketEconomicsEnabled);  // the default record
        EXPECT_TRUE(configuration.allowUnstakeBeforeSettlement);
        EXPECT_EQ(configuration.maxActivePredictionsPerModel, 32u);
    }

    // Once there is text besides blanks it is trimmed, looked up and returned in its trimmed form.
    // Text that is no address then fails the load and is not treated as a missing account.
    const auto configuration = runTask(repository.loadConfiguration(" " + kDev, std::nullopt));
    EXPECT_EQ(configuration.validatorAccount, kDev);
    EXPECT_TRUE(configuration.validatorAccountAuthorized);
    EXPECT_TRUE(configuration.isAuthorizedValidator(kDev));
    EXPECT_FALSE(runTask(repository.isAuthorizedValidator("5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW",
                                                           std::nullopt)));
    EXPECT_THROW(runTask(repository.loadConfiguration("nonsense", std::nullopt)), FormatError);
}

// The second argument is the end and is not part of the page: from 90 with a count of 100 come the
// ten ids 90 to 99. A count of zero is valid, a negative one is a StateError.
TEST(RepositoryPages, IdPage) {
    EXPECT_EQ(detail::idPage(0, 3), (std::vector<BigInt>{0, 1, 2}));
    EXPECT_EQ(detail::idPage(0, 100).size(), 25u);
    EXPECT_EQ(detail::idPage(90, 100).back(), 99);
    EXPECT_TRUE(detail::idPage(3, 3).empty());
    EXPECT_EQ(detail::safeCount(0), 0);
    EXPECT_THROW(detail::safeCount(-1), StateError);
}

}  // namespace

}  // namespace repository_test
