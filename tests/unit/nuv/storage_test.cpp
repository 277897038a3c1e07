// Storage descriptors, the state and system RPC clients and the pallet
// readers, against the recording fake client and the reference storage keys.

#include "nuv/chain/state_rpc.h"
#include "nuv/pallets/ai_predictions.h"
#include "nuv/pallets/session.h"
#include "nuv/pallets/staking.h"
#include "nuv/pallets/system.h"
#include "nuv/pallets/timestamp.h"
#include "nuv/storage/storage_item.h"
#include "platform/crypto/hex.h"
#include "rpc/rpc_errors.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace storage_test {

namespace {

using namespace nuv;
using namespace std::chrono_literals;
using nuv::rpc::Json;
using nuv::test::FakeReply;
using nuv::test::FakeRpcClient;
using nuv::test::runTask;

// Short forms for the hex helpers. Text made by hexOf starts with 0x, which is why callers that
// join several pieces cut it off with substr(2).
Bytes hex(std::string_view text) { return crypto::fromHex(text); }
std::string hexOf(ByteView bytes) { return crypto::toHex(bytes); }

const Bytes kDevAccount = hex("0x46ebddef8cd9bb167dc30878d7113b7e168e6f0646beffd77d69d39bad76b47a");
// Any 32 bytes will do as a block hash, because the fake client only records it; the length is
// what the clients check.
const Bytes kBlockH(32, 0xab);

// Throws when the file cannot be opened, so a wrong vector directory fails the test with the path
// in its message.
nlohmann::json loadStorageVectors() {
    const std::string path = std::string(NUV_VECTORS_DIR) + "/storage-keys.json";
    std::ifstream file(path);
    if (!file) throw std::runtime_error("missing reference vectors: " + path);
    return nlohmann::json::parse(file);
}

// Must give the spelling used in the vector file, since builderFor compares the two as strings.
std::string hasherName(storage::Hasher hasher) {
    switch (hasher) {
    case storage::Hasher::blake2_128Concat: return "Blake2_128Concat";
    case storage::Hasher::twox64Concat: return "Twox64Concat";
    }
    // Reached only for a value outside the cases above; the comparison with the vector's hashers
    // would then not match.
    return "?";
}

// The key of a vector entry, built through the descriptor from the entry's
// SCALE key bytes decoded with the descriptor's own key codecs; the entry's
// hashers must be the descriptor's.
using KeyBuilder = std::function<Bytes(const nlohmann::json& keys)>;

template <class V, class... Keys, std::size_t... I>
Bytes keyFromScale(const storage::StorageItem<V, Keys...>& item, const nlohmann::json& keys,
                   std::index_sequence<I...>) {
    return item.key(scale::decode<typename Keys::Codec>(hex(keys[I]["scaleHex"].get<std::string>()))...);
}

// Erases the descriptor's value and key types, so items with different key lists fit into one map
// of builders.
template <class V, class... Keys>
KeyBuilder builderFor(const storage::StorageItem<V, Keys...>& item) {
    // The descriptor is captured by reference, so it must outlive the builder. The builders are
    // called long after the function that made them has returned.
    return [&item](const nlohmann::json& keys) {
        const std::vector<std::string> expected{hasherName(Keys::hasher)...};
        std::vector<std::string> given;
        for (const auto& key : keys) given.push_back(key["hasher"].get<std::string>());
        // A non-fatal check, because the fatal macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(given, expected);
        // Guards the indexing in keyFromScale. The empty result then fails the caller's key
        // comparison instead of reading past the entry's keys.
        if (keys.size() != sizeof...(Keys)) return Bytes{};
        return keyFromScale(item, keys, std::index_sequence_for<Keys...>{});
    };
}

using Builders = std::map<std::string, KeyBuilder>;

// Names are complete here, in the pallet.item form that the test builds from each vector entry.
Builders coreBuilders() {
    const auto& system = pallets::system::items();
    const auto& staking = pallets::staking::items();
    return {
        {"System.Account", builderFor(system.account)},
        {"System.BlockHash", builderFor(system.blockHash)},
        {"System.Number", builderFor(system.number)},
        {"Timestamp.Now", builderFor(pallets::timestamp::items().now)},
        {"Session.Validators", builderFor(pallets::session::items().validators)},
        {"Staking.Bonded", builderFor(staking.bonded)},
        {"Staking.Ledger", builderFor(staking.ledger)},
        {"Staking.Nominators", builderFor(staking.nominators)},
        {"System.Events", builderFor(system.events)},
    };
}

// Names have no pallet prefix; MatchEveryReferenceKey adds "AiPredictions." when it merges the two
// maps.
Builders aiBuilders() {
    const auto& ai = pallets::ai_predictions::items();
    return {
        {"NextModelId", builderFor(ai.nextModelId)},
        {"NextPredictionId", builderFor(ai.nextPredictionId)},
        {"Models", builderFor(ai.models)},
        {"Predictions", builderFor(ai.predictions)},
        {"ModelStatsById", builderFor(ai.modelStatsById)},
        {"ModelGovernanceById", builderFor(ai.modelGovernanceById)},
        {"ModelOnboardingConfig", builderFor(ai.modelOnboardingConfig)},
        {"PredictionIdsByModel", builderFor(ai.predictionIdsByModel)},
        {"ActivePredictionCountByModel", builderFor(ai.activePredictionCountByModel)},
        {"AuthorizedValidators", builderFor(ai.authorizedValidators)},
        {"NextPredictionTokenId", builderFor(ai.nextPredictionTokenId)},
        {"PredictionTokens", builderFor(ai.predictionTokens)},
        {"PredictionTokenByPrediction", builderFor(ai.predictionTokenByPrediction)},
        {"TokenizationConfig", builderFor(ai.tokenizationConfig)},
        {"StakingConfig", builderFor(ai.stakingConfig)},
        {"SettlementConfig", builderFor(ai.settlementConfig)},
        {"PredictionTokenSettlements", builderFor(ai.predictionTokenSettlements)},
        {"SettlementEconomicsConfig", builderFor(ai.settlementEconomicsConfig)},
        {"PredictionMarketEconomicsConfig", builderFor(ai.predictionMarketEconomicsConfig)},
        {"PredictionTokenSideStakes", builderFor(ai.predictionTokenSideStakes)},
        {"PredictionTokenSideTotals", builderFor(ai.predictionTokenSideTotals)},
        {"PredictionTokenSidePayoutClaims", builderFor(ai.predictionTokenSidePayoutClaims)},
        {"PredictionTokenMarketLocked", builderFor(ai.predictionTokenMarketLocked)},
        {"PredictionTokenMarketAccounting", builderFor(ai.predictionTokenMarketAccounting)},
    };
}

TEST(StorageKeys, MatchEveryReferenceKey) {
    const auto vectors = loadStorageVectors();
    Builders builders = coreBuilders();
    for (auto& [item, builder] : aiBuilders()) builders.emplace("AiPredictions." + item, builder);
    ASSERT_FALSE(vectors["entries"].empty());
    // A set, so several vectors for one item count once. Each name added was found among the
    // builders, so equal sizes at the end mean that no builder was left without a vector.
    std::set<std::string> covered;
    for (const auto& entry : vectors["entries"]) {
        const std::string name = entry["pallet"].get<std::string>() + "." + entry["item"].get<std::string>();
        SCOPED_TRACE(name);
        const auto builder = builders.find(name);
        // Fatal, because the next step dereferences the iterator.
        ASSERT_NE(builder, builders.end()) << "no descriptor for " << name;
        const Bytes key = builder->second(entry["keys"]);
        EXPECT_EQ(hexOf(key), entry["keyHex"].get<std::string>());
        // The length is stored separately in the vectors, in bytes, while the hex text has two
        // digits for each byte plus its prefix.
        EXPECT_EQ(key.size(), entry["keyLength"].get<std::size_t>());
        covered.insert(name);
    }
    // Every item the bindings read has a reference key.
    EXPECT_EQ(covered.size(), builders.size());
}

TEST(StorageKeys, AccountIdOfWrongLengthFailsBeforeSending) {
    FakeRpcClient rpc;
    pallets::system::Queries queries{chain::StateRpc(rpc)};
    // 31 bytes is one short of an account id. The key cannot be built, so the failure must come
    // before the client records a call.
    EXPECT_THROW(runTask(queries.account(Bytes(31, 1))), ArgumentError);
    EXPECT_TRUE(rpc.calls().empty());
}

// ---- state_getStorage ------------------------------------------------------

TEST(StateRpc, SendsOneParameterForLatestAndTwoForABlock) {
    FakeRpcClient rpc;
    // The same reply serves both reads: 2a000000 is 42 as a little-endian u32.
    rpc.scriptAlways("state_getStorage", [](const Json&) { return FakeReply::result("0x2a000000"); });
    pallets::system::Queries queries{chain::StateRpc(rpc)};

    EXPECT_EQ(runTask(queries.number()), 42u);
    // The block hash becomes a second parameter and the timeout replaces the default one.
    EXPECT_EQ(runTask(queries.number(kBlockH, 5s)), 42u);

    const auto calls = rpc.callsOf("state_getStorage");
    ASSERT_EQ(calls.size(), 2u);
    const std::string numberKey = "0x26aa394eea5630e07c48ae0c9558cef702a5c1b19ab7a04f536c519aca4983ac";
    // The latest state is asked for by leaving the block parameter out, not by sending null.
    EXPECT_EQ(calls[0].params, Json::array({numberKey}));
    EXPECT_EQ(calls[1].params, Json::array({numberKey, hexOf(kBlockH)}));
    // The first call named no timeout, so the default applies; the second one's 5s arrives as 5000
    // milliseconds.
    EXPECT_EQ(calls[0].timeout, chain::kNodeRequestTimeout);
    EXPECT_EQ(calls[1].timeout, std::chrono::milliseconds(5000));
}

TEST(StateRpc, BlockHashOfWrongLengthIsRefusedBeforeSending) {
    FakeRpcClient rpc;
    chain::StateRpc state(rpc);
    // The storage key is acceptable in both calls; only the block hash is wrong, one byte short
    // here and one byte long in the next call.
    EXPECT_THROW(runTask(state.getStorage(Bytes(32, 1), Bytes(31, 2))), ArgumentError);
    EXPECT_THROW(runTask(state.queryStorageAt({Bytes(32, 1)}, Bytes(33, 2))), ArgumentError);
    EXPECT_TRUE(rpc.calls().empty());
}

// Only a null result is "no value"; every other unusable answer fails the
// read rather than turning into a default.
TEST(StateRpc, ErrorAnswersAndWrongTypesFailReads) {
    struct Case {
        const char* label;
        FakeReply reply;
        bool rpcError;
    };
    // Zero, false and an empty object are there because a loose test for emptiness could take them
    // for null. "0x2a0" has three digits and so does not make whole bytes.
    const Case cases[] = {
        {"error answer", FakeReply::error(4003, "Client error: UnknownBlock"), true},
        {"number", FakeReply::result(0), false},
        {"object", FakeReply::result(Json::object()), false},
        {"bool", FakeReply::result(false), false},
        {"hex without prefix", FakeReply::result("2a000000"), false},
        {"odd hex", FakeReply::result("0x2a0"), false},
        {"not hex", FakeReply::result("0xzz"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh client for each case, so no scripted reply is left over for the next one.
        FakeRpcClient rpc;
        rpc.script("state_getStorage", c.reply);
        pallets::system::Queries queries{chain::StateRpc(rpc)};
        try {
            runTask(queries.account(kDevAccount));
            // Neither clause below catches a plain return, so without this line a read that
            // wrongly succeeded would pass.
            ADD_FAILURE() << "read did not fail";
        } catch (const rpc::RpcError& e) {
            // Which clause runs shows the kind of failure: the node's own error keeps its type and
            // code 4003, while an unusable result becomes a StateError with a fixed text.
            EXPECT_TRUE(c.rpcError);
            EXPECT_EQ(e.code(), 4003);
        } catch (const StateError& e) {
            EXPECT_FALSE(c.rpcError);
            EXPECT_STREQ(e.what(), "state_getStorage returned an invalid RPC response.");
        }
    }
}

TEST(StateRpc, TransportFailuresPassUnchanged) {
    FakeRpcClient rpc;
    // The reply never comes, so the 20ms passed below is what ends the read. The timeout must
    // surface with its own type and not as a StateError.
    rpc.script("state_getStorage", FakeReply::never());
    pallets::timestamp::Queries queries{chain::StateRpc(rpc)};
    EXPECT_THROW(runTask(queries.now(std::nullopt, 20ms)), rpc::RpcTimeoutError);
}

TEST(StateRpc, ReadAfterTheClientIsGoneFailsAsNotConnected) {
    auto rpc = std::make_unique<FakeRpcClient>();
    pallets::system::Queries queries{chain::StateRpc(*rpc)};
    // The client is destroyed while the queries object still refers to it. The read must report a
    // lost connection, so StateRpc has to notice that its client has gone before using it.
    rpc.reset();
    EXPECT_THROW(runTask(queries.number()), rpc::RpcConnectionError);
}

// ---- readers: defaults and values -------------------------------------------

TEST(Readers, AbsentValuesGiveTheItemsDefaults) {
    FakeRpcClient rpc;
    // Null is the answer for a key with no stored value, and here every read gets it.
    rpc.scriptAlways("state_getStorage", [](const Json&) { return FakeReply::result(nullptr); });
    const chain::StateRpc state(rpc);

    const auto info = runTask(pallets::system::Queries(state).account(kDevAccount));
    EXPECT_EQ(info.nonce, 0u);
    EXPECT_EQ(info.consumers + info.providers + info.sufficients, 0u);
    EXPECT_EQ(info.data.free, 0);
    EXPECT_EQ(info.data.reserved, 0);
    EXPECT_EQ(info.data.frozen, 0);
    // The default flags are 2^127 and not zero, so a default AccountInfo is not simply a zeroed
    // one.
    EXPECT_EQ(scale::toDecimal(info.data.flags), "170141183460469231731687303715884105728");

    EXPECT_EQ(runTask(pallets::system::Queries(state).blockHash(123456)), Bytes(32, 0));
    EXPECT_EQ(runTask(pallets::system::Queries(state).number()), 0u);
    EXPECT_EQ(runTask(pallets::timestamp::Queries(state).now(kBlockH)), 0);
    EXPECT_TRUE(runTask(pallets::session::Queries(state).validators()).empty());
    const pallets::staking::Queries staking(state);
    // These three items have no default value: absence reaches the caller as an empty optional,
    // unlike the zero and empty-list results above.
    EXPECT_FALSE(runTask(staking.bonded(kDevAccount)).has_value());
    EXPECT_FALSE(runTask(staking.ledger(kDevAccount)).has_value());
    EXPECT_FALSE(runTask(staking.nominators(kDevAccount)).has_value());
}

TEST(Readers, DecodeStoredValuesFromTheFirstByteIgnoringTheRest) {
    FakeRpcClient rpc;
    // AccountInfo: nonce 7, consumers 1, providers 1, sufficients 0, free 10^18,
    // reserved 0, frozen 0, flags 2^127; then two stray bytes.
    const std::string accountHex =
        "0x07000000010000000100000000000000"
        "000064a7b3b6e00d0000000000000000"
        "00000000000000000000000000000000"
        "00000000000000000000000000000000"
        "00000000000000000000000000000080"
        "ffff";
    // Replies for one method are used up in the order they were scripted: first the account, then
    // the validator list.
    rpc.script("state_getStorage", FakeReply::result(accountHex));
    // 0x08 is the compact count 2, followed by two 32-byte ids with their 0x prefixes cut off.
    rpc.script("state_getStorage", FakeReply::result("0x08" + hexOf(kDevAccount).substr(2) + hexOf(kBlockH).substr(2)));
    const chain::StateRpc state(rpc);

    const auto info = runTask(pallets::system::Queries(state).account(kDevAccount, kBlockH));
    // The first 16 bytes are four little-endian u32 counters, and each of the next four rows is
    // one u128. Two bytes remain after the flags and must not fail the read.
    EXPECT_EQ(info.nonce, 7u);
    EXPECT_EQ(scale::toDecimal(info.data.free), "1000000000000000000");
    // The flags row is zero except for its last byte, 0x80. In little-endian order that is the top
    // bit, 2^127.
    EXPECT_EQ(info.data.flags, scale::powerOfTwo(127));

    const auto validators = runTask(pallets::session::Queries(state).validators());
    EXPECT_EQ(validators, (std::vector<Bytes>{kDevAccount, kBlockH}));
}

TEST(Readers, UndecodableValueFailsTheRead) {
    FakeRpcClient rpc;
    rpc.script("state_getStorage", FakeReply::result("0x0700"));  // a truncated u32
    EXPECT_THROW(runTask(pallets::system::Queries(chain::StateRpc(rpc)).number()), InputExhaustedError);
}

// ---- state_queryStorageAt --------------------------------------------------

std::string upperHex(std::string text) {
    // Starts at 2 to leave the 0x prefix in lower case, so only the digits change.
    for (std::size_t i = 2; i < text.size(); ++i) text[i] = static_cast<char>(std::toupper(text[i]));
    return text;
}

// Builds the answer shape of state_queryStorageAt: a list with one change set, holding a block
// hash and a list of key and value pairs. A null value means that nothing is stored under that
// key.
Json changeSets(std::vector<std::pair<std::string, Json>> changes) {
    Json list = Json::array();
    // The explicit array call keeps each pair a JSON array; in a plain brace list, nlohmann::json
    // can turn pairs that start with a string into an object.
    for (auto& [key, value] : changes) list.push_back(Json::array({key, value}));
    return Json::array({Json{{"block", hexOf(kBlockH)}, {"changes", list}}});
}

TEST(ReadMany, MatchesChangesToKeysByKey) {
    const auto& item = pallets::system::items().blockHash;
    const std::string k0 = hexOf(item.key(0)), k1 = hexOf(item.key(1)), k2 = hexOf(item.key(2));
    const std::string h0 = hexOf(Bytes(32, 0x10)), h2 = hexOf(Bytes(32, 0x12));
    // One slot for each requested key, in request order. Slot 1 is empty whether the node sends
    // null or leaves the key out.
    const std::vector<std::optional<Bytes>> expected{Bytes(32, 0x10), std::nullopt, Bytes(32, 0x12)};

    struct Case {
        const char* label;
        Json answer;
        std::vector<std::optional<Bytes>> result;
    };
    // The lenient default: order, missing keys, unrequested keys and letter case make no
    // difference. The last two cases differ, though. No change set at all gives an empty result,
    // while a change set without changes gives one empty slot per key.
    const Case cases[] = {
        {"in order, middle null", changeSets({{k0, h0}, {k1, nullptr}, {k2, h2}}), expected},
        {"out of order", changeSets({{k2, h2}, {k1, nullptr}, {k0, h0}}), expected},
        {"middle key missing", changeSets({{k2, h2}, {k0, h0}}), expected},
        {"extra key ignored", changeSets({{hexOf(item.key(9)), h0}, {k0, h0}, {k2, h2}}), expected},
        {"upper-case key", changeSets({{upperHex(k0), h0}, {k2, h2}}), expected},
        {"nothing at all", Json::array(), {}},
        {"empty change set", changeSets({}), {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeRpcClient rpc;
        rpc.script("state_queryStorageAt", FakeReply::result(c.answer));
        const auto result = runTask(storage::readMany(chain::StateRpc(rpc), item, std::vector<std::uint32_t>{0, 1, 2},
                                                      std::nullopt, chain::kNodeRequestTimeout));
        EXPECT_EQ(result, c.result);
        // All keys travel in one request; the index below relies on that call being there.
        ASSERT_EQ(rpc.calls().size(), 1u);
        // A single parameter that is itself the list of keys. No block was given, so no second
        // parameter follows.
        EXPECT_EQ(rpc.calls()[0].params, Json::array({Json::array({k0, k1, k2})}));
    }
}

TEST(ReadMany, ExactAnswerListsEveryKeyOnceInOrder) {
    const auto& item = pallets::system::items().blockHash;
    const std::string k0 = hexOf(item.key(0)), k1 = hexOf(item.key(1)), k2 = hexOf(item.key(2));
    const std::string h0 = hexOf(Bytes(32, 0x10)), h2 = hexOf(Bytes(32, 0x12));
    // Reads the same three keys with a fresh client for each answer, now in exact mode. Failures
    // leave the lambda as exceptions.
    const auto read = [&](const Json& answer) {
        FakeRpcClient rpc;
        rpc.script("state_queryStorageAt", FakeReply::result(answer));
        return runTask(storage::readMany(chain::StateRpc(rpc), item, std::vector<std::uint32_t>{0, 1, 2},
                                         std::nullopt, chain::kNodeRequestTimeout, storage::MultiKeyAnswer::exact));
    };
    // Exact mode still ignores the letter case of keys and still accepts null as an absent value.
    EXPECT_EQ(read(changeSets({{k0, h0}, {k1, nullptr}, {upperHex(k2), h2}})),
              (std::vector<std::optional<Bytes>>{Bytes(32, 0x10), std::nullopt, Bytes(32, 0x12)}));

    Json twoSets = changeSets({{k0, h0}, {k1, nullptr}, {k2, h2}});
    // Both sets are complete and identical, so the number of sets is the only thing to refuse.
    twoSets.push_back(twoSets[0]);
    // Reordered, omitted and foreign keys are answers that the lenient mode accepts in the test
    // above. In exact mode each one fails the read, and so does an empty list of change sets.
    const std::pair<const char*, Json> refused[] = {
        {"reordered", changeSets({{k2, h2}, {k1, nullptr}, {k0, h0}})},
        {"one key omitted", changeSets({{k0, h0}, {k2, h2}})},
        {"another key in its place", changeSets({{k0, h0}, {hexOf(item.key(9)), nullptr}, {k2, h2}})},
        {"one key more", changeSets({{k0, h0}, {k1, nullptr}, {k2, h2}, {k2, h2}})},
        {"no change set", Json::array()},
        {"two change sets", twoSets},
    };
    for (const auto& [label, answer] : refused) {
        SCOPED_TRACE(label);
        try {
            read(answer);
            ADD_FAILURE() << "read did not fail";
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), "state_queryStorageAt returned an invalid RPC response.");
        }
    }
}

TEST(ReadMany, MalformedAnswersFail) {
    const auto& item = pallets::system::items().blockHash;
    const std::string k0 = hexOf(item.key(0));
    // In order: not a list, a set without its block, changes that are not a list, a change without
    // its value, a value that is neither text nor null, and one key with two different values. The
    // lenient mode is used, so even it does not pick one of two conflicting values.
    const Json cases[] = {
        Json::object(),
        Json::array({Json{{"changes", Json::array()}}}),
        Json::array({Json{{"block", hexOf(kBlockH)}, {"changes", Json::object()}}}),
        Json::array({Json{{"block", hexOf(kBlockH)}, {"changes", Json::array({Json::array({k0})})}}}),
        Json::array({Json{{"block", hexOf(kBlockH)}, {"changes", Json::array({Json::array({k0, 5})})}}}),
        changeSets({{k0, hexOf(Bytes(32, 1))}, {k0, hexOf(Bytes(32, 2))}}),  // one key, two values
    };
    for (const auto& answer : cases) {
        // The answer itself is the label, so a failure shows which JSON was let through.
        SCOPED_TRACE(answer.dump());
        FakeRpcClient rpc;
        rpc.script("state_queryStorageAt", FakeReply::result(answer));
        try {
            runTask(storage::readMany(chain::StateRpc(rpc), item, std::vector<std::uint32_t>{0}, std::nullopt,
                                      chain::kNodeRequestTimeout));
            ADD_FAILURE() << "read did not fail";
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), "state_queryStorageAt returned an invalid RPC response.");
        }
    }
    // An error sent by the node keeps its RpcError type and is not turned into the
    // invalid-response StateError.
    FakeRpcClient rpc;
    rpc.script("state_queryStorageAt", FakeReply::error(-32602, "Invalid params"));
    EXPECT_THROW(runTask(storage::readMany(chain::StateRpc(rpc), item, std::vector<std::uint32_t>{0}, std::nullopt,
                                           chain::kNodeRequestTimeout)),
                 rpc::RpcError);
}

// ---- runtime version and nonce ---------------------------------------------

TEST(StateRpc, RuntimeVersionIsReadExactly) {
    // The valid answer also holds implName, which the test does not look at. The bad answers below
    // are made from this one by changing a single field, apart from the last.
    const Json good = {{"specName", "nuv"}, {"implName", "nuv-node"}, {"specVersion", 9}, {"transactionVersion", 1}};
    FakeRpcClient rpc;
    rpc.script("state_getRuntimeVersion", FakeReply::result(good));
    const auto version = runTask(chain::StateRpc(rpc).getRuntimeVersion(kBlockH));
    EXPECT_EQ(version.specName, "nuv");
    EXPECT_EQ(version.specVersion, 9u);
    EXPECT_EQ(version.transactionVersion, 1u);
    // The block hash is the only parameter when a block is given.
    EXPECT_EQ(rpc.calls()[0].params, Json::array({hexOf(kBlockH)}));

    // Returns a copy of the good answer with one field replaced. A discarded value, which is not
    // real JSON, serves as the signal to remove the field instead.
    auto with = [&](const char* field, Json value) {
        Json copy = good;
        if (value.is_discarded()) copy.erase(field);
        else copy[field] = std::move(value);
        return copy;
    };
    // Numbers must be JSON integers within u32: 9.0 is refused although it equals 9, and so are
    // "9" and -1. 4294967296 is 2^32, one above the largest u32. An empty array fails because the
    // answer must be an object.
    const Json bad[] = {
        with("specVersion", 9.0),
        with("specVersion", "9"),
        with("specVersion", -1),
        with("specVersion", 4294967296LL),
        with("transactionVersion", Json(Json::value_t::discarded)),
        with("specName", 1),
        Json::array(),
    };
    for (const auto& answer : bad) {
        SCOPED_TRACE(answer.dump());
        // Named apart from the outer client, which has already used its one scripted reply.
        FakeRpcClient badRpc;
        badRpc.script("state_getRuntimeVersion", FakeReply::result(answer));
        EXPECT_THROW(runTask(chain::StateRpc(badRpc).getRuntimeVersion()), StateError);
    }
}

TEST(SystemRpc, AccountNextIndexIsAnExactU32) {
    FakeRpcClient rpc;
    // The five replies are taken in this order by the five calls below, so the two lists must be
    // kept in step.
    rpc.script("system_accountNextIndex", FakeReply::result(4294967295LL));
    rpc.script("system_accountNextIndex", FakeReply::result(4294967296LL));
    rpc.script("system_accountNextIndex", FakeReply::result("3"));
    rpc.script("system_accountNextIndex", FakeReply::result(nullptr));
    rpc.script("system_accountNextIndex", FakeReply::error(-32602, "Invalid params"));
    const chain::SystemRpc system(rpc);
    const std::string address = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
    // 2^32 - 1 is the largest u32 and must come through unchanged; the next reply is one higher
    // and must fail rather than wrap to 0.
    EXPECT_EQ(runTask(system.accountNextIndex(address)), 4294967295u);
    EXPECT_THROW(runTask(system.accountNextIndex(address)), StateError);
    EXPECT_THROW(runTask(system.accountNextIndex(address)), StateError);
    // A null result is a failure here, unlike in a storage read, where it means that no value is
    // stored.
    EXPECT_THROW(runTask(system.accountNextIndex(address)), StateError);
    EXPECT_THROW(runTask(system.accountNextIndex(address)), rpc::RpcError);
    // The address is sent as the given text, without being converted to an account id first.
    EXPECT_EQ(rpc.calls()[0].params, Json::array({address}));
}

}  // namespace

}  // namespace storage_test
