// Times sr25519 sign, verify and key pair from phrase on the same inputs as
// bench_crypto with two peers: the pure-JavaScript signer of
// @polkadot/util-crypto and the WebAssembly one of @polkadot/wasm-crypto; the
// rounds alternate with bench_crypto's runs. Also prints bench_crypto's PIN
// key derivation beside raw OpenSSL (each round's ratio).
// Usage: node compare_sr25519.mjs <node_modules dir> <bench_crypto program>

import { createRequire } from 'node:module';
import path from 'node:path';
import { alternate, minMedian, report, runBench, secondsPerRound, time } from './timing.mjs';

const [modulesDir, benchProgram] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modulesDir), '..', 'package.json'));
// The CommonJS builds of both, so that they share one WebAssembly instance.
const util = require('@polkadot/util-crypto');
const wasm = require('@polkadot/wasm-crypto');

const phrase = 'bottom drive obey lake curtain smoke basket hold race lonely fit walk';
const payload = Uint8Array.from({ length: 132 }, (_, i) => i & 0xff);

await util.cryptoWaitReady();
if (!wasm.isReady()) throw new Error('@polkadot/wasm-crypto did not initialise');

const pair = util.sr25519PairFromSeed(util.mnemonicToMiniSecret(phrase));
const signature = util.sr25519Sign(payload, pair);

function wasmKeyPair () {
  if (!wasm.bip39Validate(phrase)) throw new Error('wasm-crypto refused the phrase');
  const bytes = wasm.sr25519KeypairFromSeed(wasm.bip39ToMiniSecret(phrase, ''));
  return { secretKey: bytes.slice(0, 64), publicKey: bytes.slice(64) };
}
const wasmPair = wasmKeyPair();
const wasmSignature = wasm.sr25519Sign(wasmPair.publicKey, wasmPair.secretKey, payload);

// Both peers make the same key and take each other's signatures.
const hex = (u8a) => Buffer.from(u8a).toString('hex');
if (hex(wasmPair.publicKey) !== hex(pair.publicKey)) throw new Error('the two peers derive different public keys');
if (!util.sr25519Verify(payload, signature, pair.publicKey)) throw new Error('util-crypto did not verify its own signature');
if (!util.sr25519Verify(payload, wasmSignature, pair.publicKey)) throw new Error('util-crypto refused the wasm signature');
if (!wasm.sr25519Verify(signature, payload, wasmPair.publicKey)) throw new Error('wasm-crypto refused the JS signature');

const ms = secondsPerRound * 1000;
const peers = () => ({
  jsSign: time(() => util.sr25519Sign(payload, pair), ms),
  jsVerify: time(() => util.sr25519Verify(payload, signature, pair.publicKey), ms),
  jsKeyPair: time(() => util.sr25519PairFromSeed(util.mnemonicToMiniSecret(phrase)), ms),
  wasmSign: time(() => wasm.sr25519Sign(wasmPair.publicKey, wasmPair.secretKey, payload), ms),
  wasmVerify: time(() => wasm.sr25519Verify(wasmSignature, payload, wasmPair.publicKey), ms),
  wasmKeyPair: time(wasmKeyPair, ms)
});
// Random order inside each run, so the PIN pair alternates too.
const ours = () => runBench(benchProgram, ['--benchmark_enable_random_interleaving=true']);

const samples = await alternate(ours, peers);
const ok = report(samples, [
  { label: 'sr25519 sign (132 bytes), util-crypto JS', ours: 'BM_Sr25519Sign', theirs: 'jsSign', target: 2 },
  { label: 'sr25519 sign (132 bytes), wasm-crypto', ours: 'BM_Sr25519Sign', theirs: 'wasmSign', target: null },
  { label: 'sr25519 verify (132 bytes), util-crypto JS', ours: 'BM_Sr25519Verify', theirs: 'jsVerify', target: 2 },
  { label: 'sr25519 verify (132 bytes), wasm-crypto', ours: 'BM_Sr25519Verify', theirs: 'wasmVerify', target: null },
  { label: 'key pair from phrase, util-crypto JS', ours: 'BM_KeyPairFromPhrase', theirs: 'jsKeyPair', target: null },
  { label: 'key pair from phrase, wasm-crypto', ours: 'BM_KeyPairFromPhrase', theirs: 'wasmKeyPair', target: null }
]);

const pinOurs = samples.ours.map((s) => s.BM_PinPbkdf2_Ours);
const pinRaw = samples.ours.map((s) => s.BM_PinPbkdf2_RawOpenSsl);
const pin = minMedian(pinOurs.map((o, i) => o / pinRaw[i]));
const pinMet = pin.median <= 1.1;
const msOf = (values) => {
  const s = minMedian(values);
  return `${(s.min / 1000).toFixed(1)} / ${(s.median / 1000).toFixed(1)} ms`;
};
console.log(`PIN PBKDF2 (120,000 rounds): ours ${msOf(pinOurs)}, raw OpenSSL ${msOf(pinRaw)}, ` +
  `ratio min ${pin.min.toFixed(3)} / median ${pin.median.toFixed(3)} (target <= 1.1: ${pinMet ? 'met' : 'MISSED'})`);
process.exitCode = ok && pinMet ? 0 : 2;
