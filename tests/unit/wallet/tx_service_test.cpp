// The transfer service and the signing it shares with staking, over the fake
// chain: what exactly is signed and sent, the fee estimate, and how each
// failure reads.

#include "nuv/nuv.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/keyring.h"
#include "platform/crypto/ss58.h"
#include "rpc/rpc_errors.h"
#include "support/fake_chain.h"
#include "support/run_task.h"
#include "support/wallet_test_support.h"
#include "wallet/signing.h"
#include "wallet/staking_service.h"
#include "wallet/tx_service.h"

#include <gtest/gtest.h>

namespace tx_service_test {

namespace {

using namespace std::chrono_literals;
using nuv::Bytes;
using nuv::test::accountIdOf;
using nuv::test::FakeChain;
using nuv::test::FakeReply;
using nuv::test::kDevAddress;
using nuv::test::kDevPhrase;
using nuv::test::kUser2Address;
using nuv::test::runTask;
using nuv::wallet::Amount;
using nuv::wallet::SigningKey;
using nuv::wallet::TxService;
using nuv::types::sp_runtime::MultiAddress;

// Derives the key pair anew from the dev phrase on each call, so every send gets a SigningKey of
// its own. The signer checks below expect this key to belong to kDevAddress.
SigningKey devKey() { return SigningKey(nuv::crypto::keyPairFromPhrase(kDevPhrase)); }

// The fields the tests compare, kept as encoded bytes apart from the nonce. The tip is part of the
// layout but is not kept.
struct Parts {
    Bytes signer;
    Bytes signature;
    Bytes era;
    std::uint32_t nonce = 0;
    Bytes call;
};

// compact length, 0x84, 0x00, signer, 0x01, signature, era, nonce, tip, call.
Parts parts(const Bytes& extrinsic) {
    std::size_t at = 0;
    // Moves the position past the length prefix, whose width varies with the size of the
    // extrinsic; the fixed offsets below count from there.
    nuv::test::readCompact(extrinsic, at);
    // 0x84 is the signed bit 0x80 with extrinsic format 4, and the 0x00 after it selects the plain
    // account id form of the address. These are EXPECT checks because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(extrinsic.at(at), 0x84);
    EXPECT_EQ(extrinsic.at(at + 1), 0x00);
    Parts p;
    p.signer.assign(extrinsic.begin() + std::ptrdiff_t(at + 2), extrinsic.begin() + std::ptrdiff_t(at + 34));
    EXPECT_EQ(extrinsic.at(at + 34), 0x01) << "sr25519";
    p.signature.assign(extrinsic.begin() + std::ptrdiff_t(at + 35), extrinsic.begin() + std::ptrdiff_t(at + 99));
    // Two bytes hold only for a mortal era. An immortal one is a single zero byte, and this slice
    // would then take in the first byte of the nonce as well.
    p.era.assign(extrinsic.begin() + std::ptrdiff_t(at + 99), extrinsic.begin() + std::ptrdiff_t(at + 101));
    const nuv::test::SignedParts rest = nuv::test::signedParts(extrinsic);
    p.nonce = rest.nonce;
    p.call = rest.call;
    return p;
}

class TxServiceTest : public ::testing::Test {
protected:
    // Runs after all members are built, so the api and the service already hold the client when
    // the fake chain is attached to it.
    TxServiceTest() { chain.install(*client); }

    // The call a transfer is expected to contain. The address is reduced to its account id first,
    // so the result does not depend on the network prefix of the text.
    Bytes transferCall(const std::string& to, const Amount& amount) const {
        return api->extrinsics.balances.transferAllowDeath(MultiAddress::Id{accountIdOf(to)}, amount).encode();
    }

    FakeChain chain;
    // Declaration order matters from here on: the api is built over the client, and the service
    // takes both.
    std::shared_ptr<nuv::test::FakeRpcClient> client = std::make_shared<nuv::test::FakeRpcClient>();
    std::shared_ptr<const nuv::Nuv> api = std::make_shared<const nuv::Nuv>(*client);
    TxService service{client, api};
};

TEST_F(TxServiceTest, ATransferIsMortalFromTheBlockBelowTheBestAndSignedOverThatBlock) {
    // The era packs a 64-block period and the birth block's phase into two little-endian bytes.
    // For best 1000 the birth block is 999, its phase is 999 mod 64 = 39, and 39 * 16 + 5 = 629 =
    // 0x0275, written 7502. Best 64 gives the largest phase, 63, and best 1 gives birth block 0.
    const struct {
        std::uint32_t best;
        const char* era;
    } cases[] = {{1000, "0x7502"}, {64, "0xf503"}, {1, "0x0500"}};
    const Amount amount("1500000000000000000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.best);
        chain.best = c.best;
        // Emptied for each case, so that the size check and index 0 below refer to this case's
        // extrinsic alone.
        chain.submitted.clear();
        TxService txs(client, api);
        const std::string hash = runTask(txs.sendTransfer(amount, devKey(), kUser2Address));
        EXPECT_EQ(hash, FakeChain::submissionHash(1));
        ASSERT_EQ(chain.submitted.size(), 1u);
        const Parts p = parts(chain.submitted[0]);
        EXPECT_EQ(nuv::crypto::toHex(p.era), c.era);
        EXPECT_EQ(p.nonce, chain.nextNonce);
        EXPECT_EQ(p.call, transferCall(kUser2Address, amount));
        EXPECT_EQ(p.signer, accountIdOf(kDevAddress));

        // Rebuilds the signed payload independently of the service. The versions and block hashes
        // are not carried in the extrinsic, so a wrong one can only show up as a signature that
        // does not verify.
        nuv::chain::SigningParams params;
        params.call = p.call;
        params.specVersion = 9;
        params.transactionVersion = 1;
        params.genesisHash = FakeChain::hashOf(0);
        params.birthBlock = c.best - 1;
        params.birthBlockHash = FakeChain::hashOf(c.best - 1);
        params.nonce = chain.nextNonce;
        const Bytes payload = nuv::chain::ExtrinsicBuilder(api->registry).signingPayload(params);
        EXPECT_LE(payload.size(), 132u) << "signed whole, never hashed";
        // Verified rather than compared with an expected signature, because sr25519 signing is
        // randomized and two signatures over one payload differ.
        EXPECT_TRUE(nuv::crypto::sr25519Verify(payload, p.signature, p.signer));
    }
}

TEST_F(TxServiceTest, ARecipientOfAnotherNetworkGetsTheSameAccountId) {
    const std::string polkadotStyle = nuv::crypto::ss58Encode(accountIdOf(kUser2Address), 0);
    // Guards the premise: were both texts equal, the test would pass without showing anything
    // about prefixes.
    ASSERT_NE(polkadotStyle, kUser2Address);
    runTask(service.sendTransfer(Amount(5), devKey(), polkadotStyle));
    ASSERT_EQ(chain.submitted.size(), 1u);
    EXPECT_EQ(parts(chain.submitted[0]).call, transferCall(kUser2Address, Amount(5)));
}

TEST_F(TxServiceTest, FailuresOfASendReadAsTheirCauseAndSendNothingBeforeTheSubmission) {
    // A wrong checksum.
    EXPECT_THROW(runTask(service.sendTransfer(Amount(1), devKey(), "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzX")),
                 nuv::FormatError);
    EXPECT_TRUE(chain.submitted.empty());

    // The node refuses: its error object is the text.
    chain.submitReplies.push_back(FakeReply::error(1010, "Invalid Transaction", "Transaction is outdated"));
    // A try block instead of EXPECT_THROW, since the message is what counts here; the exception
    // type is left open. ADD_FAILURE reports a send that returned normally.
    try {
        runTask(service.sendTransfer(Amount(1), devKey(), kUser2Address));
        ADD_FAILURE() << "sent";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid Transaction"), std::string::npos) << e.what();
    }

    // No answer, or a socket that closed after sending: it may be on its way.
    const std::pair<std::exception_ptr, const char*> mayBeOnItsWay[] = {
        {std::make_exception_ptr(nuv::rpc::RpcTimeoutError("author_submitExtrinsic", 20000ms)),
         nuv::wallet::kMaybeSubmittedMessage},
        {std::make_exception_ptr(nuv::rpc::RpcConnectionError(nuv::rpc::RpcConnectionError::Kind::closed,
                                                              "author_submitExtrinsic", "gone")),
         nuv::wallet::kMaybeSubmittedClosedMessage}};
    // Both transport errors must come out as StateError with their own message, so the user is not
    // told that a transfer failed when it may have reached the node.
    for (const auto& [failure, message] : mayBeOnItsWay) {
        chain.submitReplies.push_back(FakeReply::fail(failure));
        try {
            runTask(service.sendTransfer(Amount(1), devKey(), kUser2Address));
            ADD_FAILURE() << "sent";
        } catch (const nuv::StateError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // A socket that never opened sent nothing, and says so.
    chain.submitReplies.push_back(FakeReply::fail(std::make_exception_ptr(nuv::rpc::RpcConnectionError(
        nuv::rpc::RpcConnectionError::Kind::notOpen, "author_submitExtrinsic", "not opened"))));
    // Same class as the closed socket above, but the kind decides: notOpen passes through
    // unchanged instead of becoming a StateError.
    EXPECT_THROW(runTask(service.sendTransfer(Amount(1), devKey(), kUser2Address)), nuv::rpc::RpcConnectionError);
    // An answer that is no 32-byte hash.
    chain.submitReplies.push_back(FakeReply::result("0x1234"));
    EXPECT_THROW(runTask(service.sendTransfer(Amount(1), devKey(), kUser2Address)), nuv::StateError);
}

TEST_F(TxServiceTest, TheFeeEstimateAsksForTheSameTransferAndSubmitsNothing) {
    const Amount amount(42);
    EXPECT_EQ(runTask(service.estimateFee(amount, kDevAddress, kUser2Address)), Amount("11490000000000000"));
    EXPECT_TRUE(chain.submitted.empty());
    const auto queries = client->callsOf("payment_queryInfo");
    ASSERT_EQ(queries.size(), 1u);
    // The first parameter of the query is the whole extrinsic in hex, so parts() can take it apart
    // like a submitted one. Its signature is not checked: estimateFee gets an address and no key.
    const Bytes priced = nuv::crypto::fromHex(queries[0].params[0].get<std::string>());
    const Parts p = parts(priced);
    EXPECT_EQ(p.call, transferCall(kUser2Address, amount));
    EXPECT_EQ(p.signer, accountIdOf(kDevAddress));
    EXPECT_EQ(p.nonce, chain.nextNonce);

    // Nothing on every failure: a recipient that does not decode, a node error.
    EXPECT_EQ(runTask(service.estimateFee(amount, kDevAddress, "not-an-address")), std::nullopt);
    client->script("payment_queryInfo", FakeReply::error(-32000, "boom"));
    EXPECT_EQ(runTask(service.estimateFee(amount, kDevAddress, kUser2Address)), std::nullopt);
}

TEST(TxServicePartialFee, ReadsDecimalHexAndNumbersAndNothingElse) {
    using nuv::rpc::Json;
    // The hex and decimal texts are one fee in two notations: 0x28d21818782000 is
    // 11490000000000000. The refused results cover a missing field, text with a unit, null, and
    // JSON that is not an object.
    const struct {
        Json result;
        std::optional<Amount> fee;
    } cases[] = {
        {Json{{"partialFee", "11490000000000000"}}, Amount("11490000000000000")},
        {Json{{"partialFee", "0x28d21818782000"}}, Amount("11490000000000000")},
        {Json{{"partialFee", 125000}}, Amount(125000)},
        {Json{{"weight", 1}}, std::nullopt},
        {Json{{"partialFee", "12 NUVT"}}, std::nullopt},
        {Json{{"partialFee", nullptr}}, std::nullopt},
        {Json::array({1}), std::nullopt},
        {Json("11490000000000000"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TxService::readPartialFee(c.result), c.fee) << c.result.dump();
}

TEST_F(TxServiceTest, SigningTakesTheCallersNonceWithoutAskingTheNode) {
    const Bytes call = api->extrinsics.staking.unbond(Amount(3)).encode();
    // Counted beforehand, so the later check shows that this call added no query, whatever was
    // asked earlier.
    const std::uint32_t asked = std::uint32_t(client->callsOf("system_accountNextIndex").size());
    // Nonce 41 is passed in by the caller. The remaining fields must still follow the rules of a
    // transfer: born one block below the best, with the hashes of that block and of genesis.
    const auto params = runTask(nuv::wallet::prepareSigning(api, call, kDevAddress, 41));
    EXPECT_EQ(params.nonce, 41u);
    EXPECT_EQ(client->callsOf("system_accountNextIndex").size(), asked);
    EXPECT_EQ(params.birthBlock, chain.best - 1);
    EXPECT_EQ(params.birthBlockHash, FakeChain::hashOf(chain.best - 1));
    EXPECT_EQ(params.genesisHash, FakeChain::hashOf(0));
    EXPECT_EQ(params.call, call);
}

}  // namespace

}  // namespace tx_service_test
