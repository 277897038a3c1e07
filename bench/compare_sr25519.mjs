// Times sr25519 sign, verify and key pair from phrase with polkadot.js
// (@polkadot/util-crypto) on the same inputs as bench_crypto, and prints the
// ratios against bench_crypto's JSON figures.
// Usage: node compare_sr25519.mjs <node_modules dir> <bench_crypto JSON file>

import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const [modulesDir, benchJson] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modulesDir), '..', 'package.json'));
const util = require('@polkadot/util-crypto');

const phrase = 'bottom drive obey lake curtain smoke basket hold race lonely fit walk';
const payload = Uint8Array.from({ length: 132 }, (_, i) => i & 0xff);

// Mean microseconds per call over at least `minMs` of wall time.
function time(fn, minMs = 1500) {
  for (let i = 0; i < 20; i++) fn();
  let calls = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  const limit = BigInt(minMs) * 1000000n;
  while (elapsed < limit) {
    for (let i = 0; i < 10; i++) fn();
    calls += 10;
    elapsed = process.hrtime.bigint() - start;
  }
  return Number(elapsed) / 1000 / calls;
}

await util.cryptoWaitReady();
const pair = util.sr25519PairFromSeed(util.mnemonicToMiniSecret(phrase));
const signature = util.sr25519Sign(payload, pair);
if (!util.sr25519Verify(payload, signature, pair.publicKey)) throw new Error('polkadot.js did not verify its own signature');

const js = {
  sign: time(() => util.sr25519Sign(payload, pair)),
  verify: time(() => util.sr25519Verify(payload, signature, pair.publicKey)),
  keypair: time(() => util.sr25519PairFromSeed(util.mnemonicToMiniSecret(phrase))),
};

const toMicros = (b) => {
  const factor = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[b.time_unit];
  return b.real_time * factor;
};
const ours = {};
for (const b of JSON.parse(readFileSync(benchJson, 'utf8')).benchmarks) ours[b.name] = toMicros(b);

const rows = [
  ['sr25519 sign (132 bytes)', ours.BM_Sr25519Sign, js.sign, 2],
  ['sr25519 verify (132 bytes)', ours.BM_Sr25519Verify, js.verify, 2],
  ['key pair from phrase', ours.BM_KeyPairFromPhrase, js.keypair, null],
];
const fmt = (v) => v.toFixed(1).padStart(12);
console.log('operation'.padEnd(30) + 'ours µs'.padStart(12) + 'polkadot µs'.padStart(12) + 'speed-up'.padStart(10) + '  target');
let ok = true;
for (const [name, o, p, target] of rows) {
  const ratio = p / o;
  const verdict = target === null ? '' : ratio >= target ? `>= ${target}x met` : `>= ${target}x MISSED`;
  if (target !== null && ratio < target) ok = false;
  console.log(name.padEnd(30) + fmt(o) + fmt(p) + (ratio.toFixed(1) + 'x').padStart(10) + '  ' + verdict);
}
const pinOurs = ours.BM_PinPbkdf2_Ours;
const pinRaw = ours.BM_PinPbkdf2_RawOpenSsl;
if (pinOurs && pinRaw) {
  const ratio = pinOurs / pinRaw;
  if (ratio > 1.1) ok = false;
  console.log(`PIN PBKDF2 (120,000 rounds): ours ${(pinOurs / 1000).toFixed(1)} ms, raw OpenSSL ${(pinRaw / 1000).toFixed(1)} ms, ratio ${ratio.toFixed(3)} (target <= 1.1: ${ratio <= 1.1 ? 'met' : 'MISSED'})`);
}
process.exitCode = ok ? 0 : 2;
