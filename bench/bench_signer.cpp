// Speed of signing one stake as the extrinsic signer does once the runtime
// identity is rechecked: the key pair from the recovery phrase (BIP-39 check
// included, as the account signer makes it), the stake call and its signing
// payload, the sr25519 signature and the assembled extrinsic.
// compare_signer.sh times polkadot.js doing the same and prints the ratio.

#include <benchmark/benchmark.h>

#include "nuv/chain/extrinsic.h"
#include "nuv/nuv.h"
#include "platform/crypto/bip39.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/keyring.h"

namespace {

using namespace nuv;

constexpr const char* kPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
// The same identity the comparison script signs over.
const char* const kGenesis = "0x7e1b162fd9b7d5d4daf334e6a0271848ba603fba7e798999e521d5979ac64ce4";
const char* const kBirthHash = "0x1111111111111111111111111111111111111111111111111111111111111111";

chain::SigningParams params(Bytes call) {
    chain::SigningParams p;
    p.call = std::move(call);
    p.specVersion = 9;
    p.transactionVersion = 1;
    p.genesisHash = crypto::fromHex(kGenesis);
    p.birthBlock = 1000;
    p.birthBlockHash = crypto::fromHex(kBirthHash);
    p.nonce = 5;
    return p;
}

Bytes stakeCall() {
    const pallets::ai_predictions::Txs txs;
    return txs
        .stakeOnPredictionOutcomeSide(7, types::pallet_ai_predictions::PredictionOutcomeSide::yes,
                                      scale::BigInt("2000000000000000000"))
        .encode();
}

void BM_SignStake(benchmark::State& state) {
    const chain::ExtrinsicBuilder builder;
    for (auto _ : state) {
        if (!crypto::validateMnemonic(kPhrase)) {
            state.SkipWithError("phrase refused");
            break;
        }
        const crypto::Sr25519KeyPair key = crypto::keyPairFromPhrase(kPhrase);
        const chain::SigningParams p = params(stakeCall());
        benchmark::DoNotOptimize(builder.sign(p, key));
    }
}
BENCHMARK(BM_SignStake)->Unit(benchmark::kMicrosecond);

// The parts: the key pair alone, and payload plus signature with a key at hand.
void BM_StakeKeyPair(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(crypto::keyPairFromPhrase(kPhrase).publicKey());
    }
}
BENCHMARK(BM_StakeKeyPair)->Unit(benchmark::kMicrosecond);

void BM_StakePayloadAndSignature(benchmark::State& state) {
    const chain::ExtrinsicBuilder builder;
    const crypto::Sr25519KeyPair key = crypto::keyPairFromPhrase(kPhrase);
    for (auto _ : state) {
        const chain::SigningParams p = params(stakeCall());
        benchmark::DoNotOptimize(builder.sign(p, key));
    }
}
BENCHMARK(BM_StakePayloadAndSignature)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
