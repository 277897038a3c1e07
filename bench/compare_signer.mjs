// Times polkadot.js signing one stake the way bench_signer does: the key pair
// from the recovery phrase (@polkadot/util-crypto, with its BIP-39 check),
// then the AiPredictions stake call, its signing payload and the sr25519
// signature as @polkadot/types builds them from the test node's metadata
// (GenericExtrinsic.sign, mortal for 64 blocks from block 1000, nonce 5, tip
// 0); and prints the speed-up, the rounds alternating with bench_signer's runs.
// Usage: node compare_signer.mjs <node_modules dir> <bench_signer program> <devnode dir>

import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { alternate, minMedian, report, runBench, secondsPerRound, time } from './timing.mjs';

const [modulesDir, benchProgram, devnodeDir] = process.argv.slice(2);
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
console.log(`polkadot.js stake extrinsic: ${bytes.length} bytes`);
const peer = () => ({ whole: time(signStake, secondsPerRound * 1000) });
const samples = await alternate(() => runBench(benchProgram), peer);
const ok = report(samples, [
  { label: 'sign a stake (key pair, payload, sig.)', ours: 'BM_SignStake', theirs: 'whole', target: 5 }
]);
const part = (name) => {
  const s = minMedian(samples.ours.map((round) => round[name]));
  return `${s.min.toFixed(1)} / ${s.median.toFixed(1)} µs`;
};
console.log(`  of ours: key pair ${part('BM_StakeKeyPair')}, payload and signature ${part('BM_StakePayloadAndSignature')}`);
process.exitCode = ok ? 0 : 2;
