// The chain API against the local test node: typed storage reads, and signed
// extrinsics that the node's own sr25519 and SCALE code (polkadot.js) checks.

#include "nuv/chain/extrinsic.h"
#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/keyring.h"
#include "platform/crypto/ss58.h"
#include "rpc/rpc_errors.h"
#include "support/devnode_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace chain_api_e2e_test {

namespace {

using namespace nuv;
using namespace std::chrono_literals;
using nuv::rpc::Json;
using nuv::test::Devnode;
using nuv::test::runTask;
namespace ai = nuv::types::pallet_ai_predictions;
using types::sp_runtime::MultiAddress;

// Must belong to kDevAddress: the extrinsics are signed with this phrase, but nonces and balances
// are looked up by the address. The transfer test checks the pair.
constexpr const char* kDevPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
constexpr const char* kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
constexpr const char* kUser2 = "5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW";
constexpr const char* kUser3 = "5FkP3isVF9XMGiYktaobQRYNcyNzsqFXjb7v562H4Z3X27mj";
constexpr const char* kValidator1 = "5EfSMa2CK9BoyFLdStQodZEMrphYvkQ4Tenu1h5uE5jRhmcq";
constexpr const char* kValidator2 = "5EZrKVGK6rPNwDxdevDpoBh4S2MQaRpgkJHoC437RL16aYYz";
// Starts with no free balance, so after the transfer its balance must equal the amount sent, with
// nothing to subtract.
constexpr const char* kEmpty = "5H5pRv9RQGqagsvf1XYTfqvGzuApVoLWjyRuhPGUDPCdg5ee";

// Built from a string and kept as BigInt, since the products below, such as a million NUVT at
// 10^24 units, exceed 64 bits.
const scale::BigInt kNuvt("1000000000000000000");

Bytes idOf(const char* address) {
    // Yields the raw account bytes that storage keys and call arguments take in place of the SS58
    // text.
    const auto decoded = crypto::ss58Decode(address);
    return Bytes(decoded.accountId.begin(), decoded.accountId.end());
}

template <typename T>
T run(QCoro::Task<T> task) {
    // A shorter limit than the 60 s of waitForInclusion(), because each task run here is a single
    // exchange with the node.
    return runTask(std::move(task), 30s);
}

// The node's fee: base 10^16 plus 10^13 per byte of the whole extrinsic.
scale::BigInt feeOf(std::size_t length) {
    // For 150 bytes this gives 10^16 + 150 * 10^13 = 1.15 * 10^16 units, or 0.0115 NUVT. The
    // length must include the length prefix, as the size of the encoded extrinsic does.
    return scale::BigInt("10000000000000000") + scale::BigInt("10000000000000") * length;
}

class ChainApiE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture is set up anew for each test, so each one starts from the genesis state with
        // nonce 0 and may check absolute balances.
        node_ = std::make_unique<Devnode>();
        client_ = node_->connect();
        api_ = std::make_unique<Nuv>(*client_);
    }
    void TearDown() override {
        // Released in reverse order of creation: the API uses the client, and the client is
        // connected to the node.
        api_.reset();
        client_.reset();
        node_.reset();
    }

    // Signed by the recipe of every wallet extrinsic: mortal for 64 blocks
    // from the block below the best, tip 0, nonce from the node.
    chain::SigningParams paramsFor(const types::nuv_runtime::RuntimeCall& call, const std::string& signerAddress) {
        chain::SigningParams p;
        p.call = call.encode();
        const auto version = run(api_->rpc.state.getRuntimeVersion());
        // Both versions are part of what is signed, so they are read from the running node and not
        // fixed here; a mismatch would make the signature invalid.
        p.specVersion = version.specVersion;
        p.transactionVersion = version.transactionVersion;
        const std::uint32_t best = run(api_->queries.system.number());
        p.birthBlock = chain::eraBirthBlock(best);
        // The hash must be that of the birth block itself, as the runtime looks it up again when
        // checking the signature. The block must already exist: for an unknown number this query
        // yields 32 zero bytes.
        p.birthBlockHash = run(api_->queries.system.blockHash(p.birthBlock));
        p.genesisHash = run(api_->queries.system.blockHash(0));
        // Asked anew for each extrinsic, so a second one built after the first was included gets
        // the next nonce.
        p.nonce = run(api_->rpc.system.accountNextIndex(signerAddress));
        return p;
    }

    rpc::RpcResponse submit(const Bytes& extrinsic) {
        Json params = Json::array();
        params.push_back(crypto::toHex(extrinsic));
        // Returns the whole response, error included, so that a test can examine the code and data
        // of a refusal.
        return run(client_->call("author_submitExtrinsic", std::move(params), chain::kNodeRequestTimeout));
    }

    // The node's record of a submission once it was included (or gave up).
    Json waitForInclusion(const std::string& hash) {
        Json included;
        // Acceptance by submit() does not yet mean a place in a block, so the node's list is
        // polled until this hash carries the verdict "included", for at most 60 s.
        nuv::test::waitUntil(
            [&] {
                for (const auto& record : Devnode::control(*client_, "dev_submitted")) {
                    if (record["hash"] == hash && record["verdict"] == "included") included = record;
                }
                return !included.is_null();
            },
            60s);
        // Fatal assertions cannot be used in a function that returns a value, so the failure is
        // recorded and a null value is returned. Callers that read fields should check for an
        // object first.
        if (included.is_null()) ADD_FAILURE() << "not included: " << hash;
        return included;
    }

    std::unique_ptr<Devnode> node_;
    std::unique_ptr<rpc::JsonRpcClient> client_;
    std::unique_ptr<Nuv> api_;
};

TEST_F(ChainApiE2E, ReadsTypedStorageOfTheNode) {
    const auto& q = api_->queries;

    const auto dev = run(q.system.account(idOf(kDevAddress)));
    EXPECT_EQ(dev.nonce, 0u);
    EXPECT_EQ(dev.data.free, kNuvt * 1000000);
    EXPECT_EQ(dev.data.reserved, kNuvt * 110);
    const auto empty = run(q.system.account(idOf(kEmpty)));
    EXPECT_EQ(empty.data.free, 0);
    // Only the top bit of a 128-bit number is set, so a decoder that kept just the lower 64 bits
    // would read zero and fail here.
    EXPECT_EQ(empty.data.flags, scale::powerOfTwo(127));

    // Genesis: System BlockHash(0) is the hash the node gives for block 0.
    const Bytes genesis = run(q.system.blockHash(0));
    // The same hash is fetched by two routes, typed storage and plain RPC, so an error in the
    // storage key or its decoding cannot go unnoticed.
    const Json nodeGenesis = run(client_->request("chain_getBlockHash", Json::array({0}), 20s));
    EXPECT_EQ(crypto::toHex(genesis), nodeGenesis.get<std::string>());
    EXPECT_EQ(crypto::toHex(genesis), "0x7e1b162fd9b7d5d4daf334e6a0271848ba603fba7e798999e521d5979ac64ce4");

    // Number at the latest block and at block 1.
    const std::uint32_t best = run(q.system.number());
    EXPECT_GE(best, 1u);
    const Json block1 = run(client_->request("chain_getBlockHash", Json::array({1}), 20s));
    const Bytes block1Hash = crypto::fromHex(block1.get<std::string>());
    // Passing a block hash reads the state as of that block: the answer must be 1 even though the
    // chain has moved on.
    EXPECT_EQ(run(q.system.number(block1Hash)), 1u);
    EXPECT_GT(run(q.timestamp.now(block1Hash)), 0);
    // A block not yet produced gives the default of 32 zero bytes here, not an empty optional as
    // with bonded() below.
    EXPECT_EQ(run(q.system.blockHash(123456)), Bytes(32, 0));

    const auto version = run(api_->rpc.state.getRuntimeVersion());
    EXPECT_EQ(version.specName, "nuv");
    EXPECT_EQ(version.specVersion, 9u);
    EXPECT_EQ(version.transactionVersion, 1u);

    EXPECT_EQ(run(q.session.validators()).size(), 3u);
    EXPECT_EQ(run(q.staking.bonded(idOf(kUser3))), idOf(kUser3));
    const auto ledger = run(q.staking.ledger(idOf(kUser3)));
    // The optional must be filled before it is dereferenced, hence the fatal check.
    ASSERT_TRUE(ledger.has_value());
    EXPECT_EQ(ledger->active, kNuvt * 5000);
    const auto nominations = run(q.staking.nominators(idOf(kUser3)));
    ASSERT_TRUE(nominations.has_value());
    // Compared as a vector, so the order of the targets counts as well as their values.
    EXPECT_EQ(nominations->targets, (std::vector<Bytes>{idOf(kValidator1), idOf(kValidator2)}));
    EXPECT_FALSE(run(q.staking.bonded(idOf(kDevAddress))).has_value());

    const auto& market = q.aiPredictions;
    // The next free id is 3, so id 7 in the batch read below is one that has no model.
    EXPECT_EQ(run(market.nextModelId()), 3);
    const auto model0 = run(market.models(0));
    ASSERT_TRUE(model0.has_value());
    EXPECT_EQ(model0->owner, idOf(kUser2));
    // The answers must follow the order of the ids asked for, with an empty slot for the missing
    // one: 2 gives the dev account's model, 7 nothing, and 0 the model read singly above.
    const auto models = run(market.multiModels({2, 7, 0}));
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0]->owner, idOf(kDevAddress));
    EXPECT_FALSE(models[1].has_value());
    EXPECT_EQ(models[2], model0);
    const auto economics = run(market.predictionMarketEconomicsConfig());
    EXPECT_TRUE(economics.marketEnabled);
    EXPECT_TRUE(economics.feesEnabled);
    EXPECT_EQ(economics.feeBps, 250);
    // The two sides of one token are stored apart. Different amounts, 200 and 150, make a mix-up
    // of the sides visible.
    EXPECT_EQ(run(market.predictionTokenSideTotals(0, ai::PredictionOutcomeSide::yes)), kNuvt * 200);
    EXPECT_EQ(run(market.predictionTokenSideTotals(0, ai::PredictionOutcomeSide::no)), kNuvt * 150);
    EXPECT_TRUE(run(market.predictionTokenMarketLocked(2)));
    EXPECT_TRUE(run(market.authorizedValidators(idOf(kValidator1))));

    // A block whose event list ends with a record of a pallet without events
    // (7) cannot be read at all.
    const Json injected = Devnode::control(*client_, "dev_injectEventBlock", Json::object());
    const Bytes injectedBlock = crypto::fromHex(injected["block"].get<std::string>());
    try {
        run(q.system.events(injectedBlock));
        // Reached only when the read did not throw. A partial list would hide events from the
        // caller, so the whole read has to fail.
        ADD_FAILURE() << "an undecodable event list was read";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "RuntimeEvent: Invalid variant index: \"7\"");
    }
    // The same query works on an ordinary block, so the error above comes from the injected
    // record.
    EXPECT_FALSE(run(q.system.events(block1Hash)).empty());
}

TEST_F(ChainApiE2E, SignedTransferIsAcceptedAndMovesFunds) {
    const auto signer = crypto::keyPairFromPhrase(kDevPhrase);
    // Checked first, because a wrong key would otherwise surface later as a confusing nonce or
    // balance error.
    ASSERT_EQ(crypto::addressOf(signer), kDevAddress);
    const auto call = api_->extrinsics.balances.transferAllowDeath(MultiAddress::Id{idOf(kEmpty)}, kNuvt);
    const chain::SigningParams params = paramsFor(call, kDevAddress);
    const chain::ExtrinsicBuilder builder(api_->registry);
    const Bytes extrinsic = builder.sign(params, signer);

    // The fee-estimate form prices exactly like the signed extrinsic.
    Json info = run(client_->request("payment_queryInfo",
                                     Json::array({crypto::toHex(builder.buildForFeeEstimate(params, signer.publicKey()))}),
                                     20s));
    // The price depends on length alone, so the two amounts agree only if the estimate form, with
    // its placeholder signature, is exactly as long as the signed one.
    EXPECT_EQ(info["partialFee"].get<std::string>(), scale::toDecimal(feeOf(extrinsic.size())));

    const rpc::RpcResponse answer = submit(extrinsic);
    ASSERT_FALSE(answer.hasError()) << answer.error->message << " " << answer.error->data.dump();
    const std::string hash = answer.result.get<std::string>();
    const Json record = waitForInclusion(hash);
    ASSERT_TRUE(record.is_object());
    // Inclusion and success are separate: an extrinsic can be in a block and have paid its fee
    // although its call failed.
    EXPECT_EQ(record["dispatch"]["ok"], true);

    const auto dev = run(api_->queries.system.account(idOf(kDevAddress)));
    EXPECT_EQ(dev.nonce, 1u);
    // The sender pays the amount and the fee: 1,000,000 NUVT less 1 and less feeOf() of the
    // length. The tip is 0, so nothing else is taken.
    EXPECT_EQ(dev.data.free, kNuvt * 1000000 - kNuvt - feeOf(extrinsic.size()));
    EXPECT_EQ(run(api_->queries.system.account(idOf(kEmpty))).data.free, kNuvt);
    EXPECT_EQ(run(api_->rpc.system.accountNextIndex(kDevAddress)), 1u);

    // The block's events hold the transfer, and the extrinsic's success.
    const Bytes blockHash = crypto::fromHex(record["includedIn"]["hash"].get<std::string>());
    const auto index = record["includedIn"]["index"].get<std::uint32_t>();
    const auto events = run(api_->queries.system.events(blockHash));
    bool transferSeen = false;
    bool successSeen = false;
    for (const auto& e : events) {
        const auto* applied = e.phase.as<types::frame_system::Phase::ApplyExtrinsic>();
        // The event list covers the whole block. Records from other phases, or from extrinsics at
        // another index, must not pass for those of this transfer.
        if (!applied || applied->value != index) continue;
        if (const auto* balances = e.event.as<types::nuv_runtime::RuntimeEvent::Balances>()) {
            if (const auto* t = balances->value.as<types::pallet_balances::pallet::Event::Transfer>()) {
                EXPECT_EQ(t->from, idOf(kDevAddress));
                EXPECT_EQ(t->to, idOf(kEmpty));
                EXPECT_EQ(t->amount, kNuvt);
                transferSeen = true;
            }
        }
        if (const auto* system = e.event.as<types::nuv_runtime::RuntimeEvent::System>()) {
            // Kept true once seen, since later System events of the same extrinsic must not reset
            // it.
            successSeen = successSeen || system->value.variantName() == std::string("ExtrinsicSuccess");
        }
    }
    // Checked after the loop, because the comparisons inside it never run if the event is missing.
    EXPECT_TRUE(transferSeen);
    EXPECT_TRUE(successSeen);
}

TEST_F(ChainApiE2E, TamperedOrDummySignatureIsRefused) {
    const auto signer = crypto::keyPairFromPhrase(kDevPhrase);
    const auto call = api_->extrinsics.balances.transferAllowDeath(MultiAddress::Id{idOf(kUser2)}, kNuvt);
    const chain::SigningParams params = paramsFor(call, kDevAddress);
    const chain::ExtrinsicBuilder builder(api_->registry);

    Bytes tampered = builder.sign(params, signer);
    // After the prefix come the version byte, the address kind, 32 account bytes and the signature
    // kind, 35 in all. Index 2 + 35 + 10 = 47 is thus the eleventh byte of R. Flipping one bit
    // keeps all lengths intact, so the extrinsic still decodes and only the signature check can
    // refuse it.
    tampered[2 + 35 + 10] ^= 0x01;  // a bit of R, behind the two-byte length prefix
    // Carries the right public key but no real signature: good enough for a price, not for
    // submission.
    const Bytes dummy = builder.buildForFeeEstimate(params, signer.publicKey());
    for (const Bytes& extrinsic : {tampered, dummy}) {
        const rpc::RpcResponse answer = submit(extrinsic);
        ASSERT_TRUE(answer.hasError());
        EXPECT_EQ(answer.error->code, 1010);
        EXPECT_EQ(answer.error->data, "Transaction has a bad signature");
    }
    // A refusal at the door leaves no trace: the nonce is not used up and no fee is charged, so
    // the balance is still the genesis amount.
    EXPECT_EQ(run(api_->rpc.system.accountNextIndex(kDevAddress)), 0u);
    EXPECT_EQ(run(api_->queries.system.account(idOf(kDevAddress))).data.free, kNuvt * 1000000);
}

// Staking and prediction-market calls built by the bindings are accepted and
// carried out by the runtime.
TEST_F(ChainApiE2E, StakingAndMarketCallsAreCarriedOut) {
    const auto signer = crypto::keyPairFromPhrase(kDevPhrase);
    const chain::ExtrinsicBuilder builder(api_->registry);
    const auto& ex = api_->extrinsics;

    // Taken before the stake, since other accounts may hold YES stakes on this token and only the
    // difference is known.
    const scale::BigInt before = run(api_->queries.aiPredictions.predictionTokenSideTotals(1, ai::PredictionOutcomeSide::yes));
    for (const auto& call : {ex.aiPredictions.stakeOnPredictionOutcomeSide(1, ai::PredictionOutcomeSide::yes, kNuvt * 5),
                             ex.staking.bond(kNuvt * 1000)}) {
        // Built inside the loop, after the previous call was included, so the bond is signed with
        // a fresh nonce and a current birth block.
        const chain::SigningParams params = paramsFor(call, kDevAddress);
        const rpc::RpcResponse answer = submit(builder.sign(params, signer));
        ASSERT_FALSE(answer.hasError()) << answer.error->message;
        const Json record = waitForInclusion(answer.result.get<std::string>());
        EXPECT_EQ(record["dispatch"]["ok"], true) << record.dump();
    }
    EXPECT_EQ(run(api_->queries.aiPredictions.predictionTokenSideTotals(1, ai::PredictionOutcomeSide::yes)),
              before + kNuvt * 5);
    const auto stake = run(api_->queries.aiPredictions.predictionTokenSideStakes(1, idOf(kDevAddress)));
    ASSERT_TRUE(stake.has_value());
    // The account already holds 10 NUVT on this token at genesis, and the 5 staked here are added
    // to that position rather than replacing it.
    EXPECT_EQ(stake->amount, kNuvt * 15);
    // After bonding, the account is recorded as its own controller, which is also the key under
    // which the ledger is read next.
    EXPECT_EQ(run(api_->queries.staking.bonded(idOf(kDevAddress))), idOf(kDevAddress));
    const auto ledger = run(api_->queries.staking.ledger(idOf(kDevAddress)));
    ASSERT_TRUE(ledger.has_value());
    EXPECT_EQ(ledger->active, kNuvt * 1000);
}

}  // namespace

}  // namespace chain_api_e2e_test
