// Speed of the signing path and of PIN key derivation.
//   sr25519 sign / verify of a transfer-sized payload, and a key pair from a
//   recovery phrase: compared with polkadot.js by compare_sr25519.sh.
//   PBKDF2-HMAC-SHA256 at the PIN's 120,000 rounds through our API and
//   through OpenSSL directly: ours should stay within 1.1x.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "platform/crypto/hmac_pbkdf2.h"
#include "platform/crypto/keyring.h"
#include "platform/crypto/sr25519.h"

namespace {

using namespace nuv;
using namespace nuv::crypto;

constexpr const char* kPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
constexpr std::size_t kPayloadSize = 132;  // the longest transfer signing payload
constexpr std::uint32_t kPinRounds = 120000;

Bytes payload() {
    Bytes m(kPayloadSize);
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i);
    return m;
}

void BM_Sr25519Sign(benchmark::State& state) {
    const Sr25519KeyPair pair = keyPairFromPhrase(kPhrase);
    const Bytes message = payload();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pair.sign(message));
    }
}
BENCHMARK(BM_Sr25519Sign)->Unit(benchmark::kMicrosecond);

void BM_Sr25519Verify(benchmark::State& state) {
    const Sr25519KeyPair pair = keyPairFromPhrase(kPhrase);
    const Bytes message = payload();
    const Sr25519Signature signature = pair.sign(message);
    for (auto _ : state) {
        if (!sr25519Verify(message, signature, pair.publicKey())) {
            state.SkipWithError("signature did not verify");
            break;
        }
    }
}
BENCHMARK(BM_Sr25519Verify)->Unit(benchmark::kMicrosecond);

void BM_KeyPairFromPhrase(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(keyPairFromPhrase(kPhrase).publicKey());
    }
}
BENCHMARK(BM_KeyPairFromPhrase)->Unit(benchmark::kMicrosecond);

const Bytes kSalt(16, 0x5a);

void BM_PinPbkdf2_Ours(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(pbkdf2HmacSha256(asBytes("123456"), kSalt, kPinRounds, 32));
    }
}
BENCHMARK(BM_PinPbkdf2_Ours)->Unit(benchmark::kMillisecond);

void BM_PinPbkdf2_RawOpenSsl(benchmark::State& state) {
    unsigned char out[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC("123456", 6, kSalt.data(), static_cast<int>(kSalt.size()),
                          static_cast<int>(kPinRounds), EVP_sha256(), sizeof out, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PinPbkdf2_RawOpenSsl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
