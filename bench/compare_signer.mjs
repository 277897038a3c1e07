// Times polkadot.js signing one stake the way bench_signer does: the key pair
// from the recovery phrase (@polkadot/util-crypto, with its BIP-39 check),
// then the AiPredictions stake call, its signing payload and the sr25519
// signature as @polkadot/types builds them from the test node's metadata
// (GenericExtrinsic.sign, mortal for 64 blocks from block 1000, nonce 5, tip
// 0); and prints the ratio against bench_signer's JSON figures.
// Usage: node compare_signer.mjs <node_modules dir> <bench_signer JSON file> <devnode dir>

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { time } from './timing.mjs';

const [modulesDir, benchJson, devnodeDir] = process.argv.slice(2);
// The ES module builds throughout, as the test node loads them (mixing in the
// CommonJS builds would load a second copy of the WebAssembly crypto).
const esm = (pkg) => import(pathToFileURL(path.join(path.resolve(modulesDir), pkg, 'index.js')).href);
const util = await esm('@polkadot/util-crypto');
const { Keyring } = await esm('@polkadot/keyring');
const { runtimeMeta } = await import(pathToFileURL(path.join(devnodeDir, 'lib', 'runtimes.mjs')).href);

const phrase = 'bottom drive obey lake curtain smoke basket hold race lonely fit walk';
const genesisHash = '0x7e1b162fd9b7d5d4daf334e6a0271848ba603fba7e798999e521d5979ac64ce4';
const blockHash = '0x' + '11'.repeat(32);

await util.cryptoWaitReady();
const { registry } = runtimeMeta('spec9');
const keyring = new Keyring({ type: 'sr25519', ss58Format: 42 });

function signStake () {
  if (!util.mnemonicValidate(phrase)) throw new Error('phrase refused');
  const pair = keyring.createFromUri(phrase);
  const call = registry.createType('Call', { callIndex: [12, 31], args: { token_id: 7, side: 'Yes', amount: 2n * 10n ** 18n } });
  const tx = registry.createType('Extrinsic', call);
  tx.sign(pair, {
    blockHash,
    era: registry.createType('ExtrinsicEra', { current: 1000, period: 64 }),
    genesisHash,
    nonce: 5,
    tip: 0,
    runtimeVersion: { specVersion: 9, transactionVersion: 1 },
    signedExtensions: registry.signedExtensions
  });
  return tx.toU8a();
}

const bytes = signStake();
const js = { whole: time(signStake) };

const toMicros = (b) => b.real_time * { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[b.time_unit];
const ours = {};
for (const b of JSON.parse(readFileSync(benchJson, 'utf8')).benchmarks) ours[b.name] = toMicros(b);

const target = 5;
const ratio = js.whole / ours.BM_SignStake;
console.log(`polkadot.js stake extrinsic: ${bytes.length} bytes`);
console.log('operation'.padEnd(40) + 'ours µs'.padStart(12) + 'polkadot µs'.padStart(14) + 'speed-up'.padStart(10) + '  target');
console.log('sign a stake (key pair, payload, sig.)'.padEnd(40) + ours.BM_SignStake.toFixed(1).padStart(12) +
  js.whole.toFixed(1).padStart(14) + (ratio.toFixed(1) + 'x').padStart(10) + `  >= ${target}x ${ratio >= target ? 'met' : 'MISSED'}`);
console.log(`  of ours: key pair ${ours.BM_StakeKeyPair.toFixed(1)} µs, payload and signature ${ours.BM_StakePayloadAndSignature.toFixed(1)} µs`);
process.exitCode = ratio >= target ? 0 : 2;
