// The extrinsic signer over a scripted node: what is read and in which order,
// what exactly is extrinsic, each refusal (and that nothing is extrinsic or asked
// for the nonce after one), and the fee estimate with its dummy signature.

#include "predictions/signer.h"

#include "nuv/chain/extrinsic.h"
#include "nuv/nuv.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/keyring.h"
#include "platform/secure_store.h"
#include "rpc/rpc_errors.h"
#include "support/fake_chain.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_client.h"
#include "support/run_task.h"
#include "support/wallet_test_support.h"
#include "wallet/account_manager.h"
#include "wallet/account_signer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace signer_test {

namespace {

using namespace nuv;
using namespace nuv::predictions;
using namespace std::chrono_literals;
using nuv::test::FakeReply;
using rpc::Json;

const std::string kHead = "0x" + std::string(62, '1') + "ab";
const Bytes kGenesis(32, 0x7e);
const Bytes kMetadata = {0x6d, 0x65, 0x74, 0x61, 0x0e};
const Bytes kCode = {0x00, 0x61, 0x73, 0x6d};
constexpr std::uint32_t kReference = 1000;
constexpr std::uint32_t kNonce = 5;

std::string storageVersionKey() {
    return "0x507d4f0bb08b9e2c877acf6d401c17174e7b9012096b41c4eb3aaf947f6ea429";
}

std::string hexOf(const Bytes& b) { return crypto::toHex(b); }

std::string fault(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// A node at one finalized head, every answer replaceable by method (storage
// by key: ":code", "version", "number", "genesis").
struct ScriptedNode {
    std::map<std::string, FakeReply> answers{
        {"chain_getFinalizedHead", FakeReply::result(kHead)},
        {"state_getRuntimeVersion", FakeReply::result(Json{{"specVersion", 9}, {"transactionVersion", 1}})},
        {"state_getMetadata", FakeReply::result(hexOf(kMetadata))},
        {":code", FakeReply::result(hexOf(kCode))},
        {"version", FakeReply::result("0x0300")},
        {"number", FakeReply::result(hexOf(scale::encode<scale::U32Codec>(kReference)))},
        {"genesis", FakeReply::result(hexOf(kGenesis))},
        {"system_accountNextIndex", FakeReply::result(kNonce)},
        {"payment_queryInfo", FakeReply::result(Json{{"partialFee", "1000"}})},
    };

    void script(test::FakeRpcClient& rpc) {
        for (const char* method : {"chain_getFinalizedHead", "state_getRuntimeVersion", "state_getMetadata",
                                   "system_accountNextIndex", "payment_queryInfo"}) {
            const std::string m = method;
            rpc.scriptAlways(m, [this, m](const Json&) { return answers.at(m); });
        }
        const std::string numberKey = hexOf(pallets::system::items().number.key());
        const std::string genesisKey = hexOf(pallets::system::items().blockHash.key(0));
        rpc.scriptAlways("state_getStorage", [this, numberKey, genesisKey](const Json& params) {
            const std::string key = params.at(0).get<std::string>();
            if (key == "0x3a636f6465") return answers.at(":code");
            if (key == storageVersionKey()) return answers.at("version");
            if (key == numberKey) return answers.at("number");
            if (key == genesisKey) return answers.at("genesis");
            throw std::logic_error("unexpected storage key " + key);
        });
    }
};

class SignerTest : public ::testing::Test {
protected:
    SignerTest() {
        node.script(*rpc);
        test::seedAccounts(store, accounts,
                           {{dev, test::kDevPhrase},
                            {user2, test::kDevPhrase},
                            {user3, std::nullopt},
                            {padded, "  " + test::kDevPhrase + " \n"}});
    }

    NuvSigningContext context() const {
        return {hexOf(kGenesis), 9, 1, detail::sha256Hex(kMetadata), detail::sha256Hex(kCode), 3};
    }
    NuvSigningAccount who(const wallet::WalletAccount& account) {
        return NuvSigningAccount{wallet::AccountSigner(accounts, store), account, std::nullopt};
    }
    types::nuv_runtime::RuntimeCall stakeCall() const {
        return api->extrinsics.aiPredictions.stakeOnPredictionOutcomeSide(7, types::pallet_ai_predictions::PredictionOutcomeSide::yes,
                                                                          BigInt("2000000000000000000"));
    }
    SignedNuvExtrinsic sign(NuvSigningContext ctx, std::string address = test::kDevAddress) {
        return test::runTask(signer.sign(stakeCall(), std::move(ctx), std::move(address), who(dev)));
    }
    std::size_t nonceRequests() const { return rpc->callsOf("system_accountNextIndex").size(); }

    ScriptedNode node;
    std::shared_ptr<test::FakeRpcClient> rpc = std::make_shared<test::FakeRpcClient>();
    std::shared_ptr<const Nuv> api = std::make_shared<const Nuv>(*rpc);
    NuvExtrinsicSigner signer{rpc, api};
    platform::MemorySecureStore store;
    test::FakeClock clock;
    wallet::AccountManager accounts{store, clock};
    const wallet::WalletAccount dev{"1", "Dev", test::kDevAddress};
    // holds dev's phrase under user-2's address
    const wallet::WalletAccount user2{"2", "User 2", test::kUser2Address};
    const wallet::WalletAccount user3{"3", "User 3", test::kUser3Address};
    // dev's phrase stored with blanks around it
    const wallet::WalletAccount padded{"4", "Padded", test::kDevAddress};
};

TEST_F(SignerTest, RereadsTheIdentityAtTheFinalizedHeadThenSignsMortalFromItsNumber) {
    const SignedNuvExtrinsic extrinsic = sign(context());

    const std::vector<std::string> expected = {
        "chain_getFinalizedHead", "state_getRuntimeVersion", "state_getMetadata", "state_getStorage",
        "state_getStorage",       "state_getStorage",        "state_getStorage",  "system_accountNextIndex"};
    EXPECT_EQ(rpc->methods(), expected);
    for (const auto& call : rpc->calls()) EXPECT_EQ(call.timeout, rpc::Timeout(20s)) << call.method;
    const auto& calls = rpc->calls();
    EXPECT_EQ(calls[1].params, Json::array({kHead}));
    EXPECT_EQ(calls[3].params, Json::array({"0x3a636f6465", kHead}));
    EXPECT_EQ(calls[4].params, Json::array({storageVersionKey(), kHead}));
    EXPECT_EQ(calls[5].params.at(1), kHead) << "System Number at the finalized head";
    EXPECT_EQ(calls[6].params.size(), 1u) << "genesis from the latest state";
    EXPECT_EQ(calls[7].params, Json::array({test::kDevAddress}));

    EXPECT_EQ(extrinsic.nonce, kNonce);
    EXPECT_EQ(extrinsic.mortalityReferenceBlock, kReference);
    EXPECT_EQ(extrinsic.mortalityPeriod, 64);

    // The node's own check: the signature over call, era, nonce, tip, spec and
    // transaction versions, genesis and the head's hash.
    chain::SigningParams params;
    params.call = stakeCall().encode();
    params.specVersion = 9;
    params.transactionVersion = 1;
    params.genesisHash = kGenesis;
    params.birthBlock = kReference;
    params.birthBlockHash = crypto::fromHex(kHead);
    params.nonce = kNonce;
    const Bytes message = chain::ExtrinsicBuilder().messageToSign(params);
    const auto key = crypto::keyPairFromPhrase(test::kDevPhrase);
    std::size_t at = 0;
    test::readCompact(extrinsic.bytes, at);
    const Bytes signature(extrinsic.bytes.begin() + std::ptrdiff_t(at + 35), extrinsic.bytes.begin() + std::ptrdiff_t(at + 99));
    EXPECT_TRUE(crypto::sr25519Verify(message, signature, key.publicKey()));
    const test::SignedParts parts = test::signedParts(extrinsic.bytes);
    EXPECT_EQ(parts.nonce, kNonce);
    EXPECT_EQ(parts.call, params.call);
    EXPECT_EQ(Bytes(extrinsic.bytes.begin() + std::ptrdiff_t(at + 99), extrinsic.bytes.begin() + std::ptrdiff_t(at + 101)),
              chain::encodeMortalEra(kReference, 64));
    EXPECT_EQ(chain::ExtrinsicBuilder().assemble(params, ByteView(key.publicKey()), signature), extrinsic.bytes);
}

TEST_F(SignerTest, HashesCompareWithoutCaseOrPrefixAndAStorageVersionIsLittleEndian) {
    NuvSigningContext ctx = context();
    ctx.genesisHash = "  " + crypto::toHex(kGenesis, false) + " ";
    for (char& c : ctx.genesisHash) c = char(std::toupper(static_cast<unsigned char>(c)));
    ctx.metadataSha256 = "0x" + ctx.metadataSha256;
    ctx.storageVersion = 1;
    node.answers.at("version") = FakeReply::result("0x0100");
    EXPECT_EQ(sign(ctx).nonce, kNonce);
}

TEST_F(SignerTest, EachRefusalNamesWhatFailedAndNothingIsSignedOrNonceAsked) {
    using S = NuvExtrinsicSigner;
    const struct {
        const char* what;
        const char* answer;
        FakeReply reply;
        std::string_view expected;
    } cases[] = {
        {"head error", "chain_getFinalizedHead", FakeReply::error(-32000, "x"), S::kFinalizedHeadUnreadable},
        {"head not text", "chain_getFinalizedHead", FakeReply::result(7), S::kFinalizedHeadUnreadable},
        {"version error", "state_getRuntimeVersion", FakeReply::error(4003, "x"), S::kRuntimeVersionUnreadable},
        {"version not an object", "state_getRuntimeVersion", FakeReply::result("9"), S::kRuntimeVersionUnreadable},
        {"spec beyond 2^31-1", "state_getRuntimeVersion",
         FakeReply::result(Json{{"specVersion", 2147483648LL}, {"transactionVersion", 1}}),
         "RPC integer exceeds the supported range."},
        {"spec unreadable", "state_getRuntimeVersion",
         FakeReply::result(Json{{"specVersion", "abc"}, {"transactionVersion", 1}}), "Invalid RPC integer."},
        {"no transaction version", "state_getRuntimeVersion", FakeReply::result(Json{{"specVersion", 9}}),
         "Invalid RPC integer."},
        {"metadata error", "state_getMetadata", FakeReply::error(-32000, "x"), S::kMetadataUnreadable},
        {"metadata not text", "state_getMetadata", FakeReply::result(nullptr), S::kMetadataUnreadable},
        {"no code", ":code", FakeReply::result(nullptr), S::kRuntimeCodeUnreadable},
        {"no storage version", "version", FakeReply::result(nullptr), S::kStorageVersionUnreadable},
        {"empty storage version", "version", FakeReply::result("0x"), S::kStorageVersionUnreadable},
        {"five-byte storage version", "version", FakeReply::result("0x0300000000"), S::kStorageVersionUnreadable},
        {"storage version error", "version", FakeReply::error(-32000, "x"), S::kStorageVersionUnreadable},
        {"another genesis", "genesis", FakeReply::result(hexOf(Bytes(32, 0x11))), S::kIdentityChanged},
        {"another spec", "state_getRuntimeVersion",
         FakeReply::result(Json{{"specVersion", "0xa"}, {"transactionVersion", 1}}), S::kIdentityChanged},
        {"another transaction version", "state_getRuntimeVersion",
         FakeReply::result(Json{{"specVersion", 9}, {"transactionVersion", "2"}}), S::kIdentityChanged},
        {"other metadata", "state_getMetadata", FakeReply::result("0x00"), S::kIdentityChanged},
        {"other code", ":code", FakeReply::result("0x01"), S::kIdentityChanged},
        {"other storage version", "version", FakeReply::result("0x0400"), S::kIdentityChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedNode fresh;
        fresh.answers.at(c.answer) = c.reply;
        node = fresh;
        EXPECT_EQ(fault([&] { sign(context()); }), c.expected);
        EXPECT_EQ(nonceRequests(), 0u);
    }
}

TEST_F(SignerTest, SigningMaterialOfAnotherAccountIsRefusedBeforeTheNonceIsAsked) {
    const struct {
        const char* what;
        wallet::WalletAccount account;
        std::string address;
        std::string_view expected;
    } cases[] = {
        {"the account's phrase is another's", user2, test::kUser2Address, NuvExtrinsicSigner::kSigningMaterialMismatch},
        {"the key is not the signer's", dev, test::kUser2Address, NuvExtrinsicSigner::kSigningMaterialMismatch},
        {"no phrase on this device", user3, test::kUser3Address, NuvExtrinsicSigner::kSigningMaterialUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fault([&] { test::runTask(signer.sign(stakeCall(), context(), c.address, who(c.account))); }),
                  c.expected);
        EXPECT_EQ(nonceRequests(), 0u);
    }
    EXPECT_EQ(sign(context(), "  " + test::kDevAddress + "\n").nonce, kNonce) << "the address is trimmed";
    EXPECT_EQ(test::runTask(signer.sign(stakeCall(), context(), test::kDevAddress, who(padded))).nonce, kNonce)
        << "so is the phrase";
}

TEST_F(SignerTest, TheFeeIsAskedForTheSameExtrinsicWithADummySignature) {
    const FeeEstimateExtrinsic priced =
        test::runTask(signer.prepareFeeEstimate(stakeCall(), context(), test::kDevAddress, who(dev)));
    const SignedNuvExtrinsic extrinsic = sign(context());
    ASSERT_EQ(priced.bytes.size(), extrinsic.bytes.size());
    std::size_t at = 0;
    test::readCompact(priced.bytes, at);
    const auto sigBegin = std::ptrdiff_t(at + 35);
    const auto sigEnd = std::ptrdiff_t(at + 99);
    EXPECT_TRUE(std::equal(priced.bytes.begin(), priced.bytes.begin() + sigBegin, extrinsic.bytes.begin()));
    EXPECT_TRUE(std::equal(priced.bytes.begin() + sigEnd, priced.bytes.end(), extrinsic.bytes.begin() + sigEnd));
    EXPECT_NE(Bytes(priced.bytes.begin() + sigBegin, priced.bytes.begin() + sigEnd),
              Bytes(extrinsic.bytes.begin() + sigBegin, extrinsic.bytes.begin() + sigEnd));

    EXPECT_EQ(test::runTask(signer.estimateFee(priced)), BigInt(1000));
    const auto query = rpc->callsOf("payment_queryInfo").back();
    EXPECT_EQ(query.params, Json::array({hexOf(priced.bytes)})) << "no block hash";
    EXPECT_EQ(query.timeout, rpc::Timeout(20s));
}

TEST_F(SignerTest, FeeFormsAndWhatGivesNoFee) {
    const FeeEstimateExtrinsic priced{Bytes{0x01, 0x02}, 0, 0};
    const struct {
        const char* what;
        FakeReply reply;
        std::optional<BigInt> fee;
    } cases[] = {
        {"hex text", FakeReply::result(Json{{"partialFee", "0x3e8"}}), BigInt(1000)},
        {"decimal text", FakeReply::result(Json{{"partialFee", "1000"}}), BigInt(1000)},
        {"a JSON integer", FakeReply::result(Json{{"partialFee", 1000}}), BigInt(1000)},
        {"beyond 64 bits", FakeReply::result(Json{{"partialFee", "340282366920938463463374607431768211455"}}),
         BigInt("340282366920938463463374607431768211455")},
        {"unreadable", FakeReply::result(Json{{"partialFee", "abc"}}), std::nullopt},
        {"negative", FakeReply::result(Json{{"partialFee", "-5"}}), std::nullopt},
        {"absent", FakeReply::result(Json{{"weight", 1}}), std::nullopt},
        {"not an object", FakeReply::result("1000"), std::nullopt},
        {"an error answer", FakeReply::error(2, "Unable to query dispatch info."), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        node.answers.at("payment_queryInfo") = c.reply;
        EXPECT_EQ(test::runTask(signer.estimateFee(priced)), c.fee);
    }
    node.answers.at("payment_queryInfo") = FakeReply::fail(std::make_exception_ptr(
        rpc::RpcConnectionError(rpc::RpcConnectionError::Kind::closed, "payment_queryInfo", "gone")));
    EXPECT_THROW(test::runTask(signer.estimateFee(priced)), rpc::RpcConnectionError);
}

TEST(SignerValues, RpcIntegersAndHashes) {
    const struct {
        Json value;
        std::optional<BigInt> expected;
    } cases[] = {
        {"0x1a", BigInt(26)},  {"26", BigInt(26)}, {26, BigInt(26)}, {"0x", std::nullopt},
        {"", std::nullopt},    {nullptr, std::nullopt}, {"-1", std::nullopt}, {"0X1a", std::nullopt},
        {" 26", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        if (c.expected) {
            EXPECT_EQ(detail::rpcInteger(c.value), *c.expected);
        } else {
            EXPECT_EQ(fault([&] { detail::rpcInteger(c.value); }), "Invalid RPC integer.");
        }
    }
    EXPECT_EQ(detail::rpcInt("2147483647"), 2147483647);
    EXPECT_EQ(fault([] { detail::rpcInt("0x80000000"); }), "RPC integer exceeds the supported range.");
    EXPECT_EQ(detail::extrinsicHash(Bytes{}), crypto::toHex(crypto::blake2b256(Bytes{})));
}

}  // namespace

}  // namespace signer_test
