// Decodes the event list and encodes the transfer calls that bench_scale times,
// with @polkadot/types over the local test node's runtime metadata
// (tools/devnode), checks that both sides agree on the bytes, and prints the
// speed-ups, the rounds alternating with bench_scale's runs.
// Usage: node compare_scale.mjs <bench_scale program>

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { alternate, report, runBench, runDump, secondsPerRound, time } from './timing.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { runtimeMeta } = await import(path.join(here, '..', 'tools', 'devnode', 'lib', 'runtimes.mjs'));

const [benchProgram] = process.argv.slice(2);
// The bytes bench_scale times, as it writes them.
const dumpDir = mkdtempSync(path.join(os.tmpdir(), 'nuv-scale-'));
runDump(benchProgram, { NUV_BENCH_SCALE_DUMP: dumpDir });
const events = new Uint8Array(readFileSync(path.join(dumpDir, 'events.bin')));
const transfers = new Uint8Array(readFileSync(path.join(dumpDir, 'transfers.bin')));
rmSync(dumpDir, { recursive: true, force: true });
const { registry } = runtimeMeta('spec9');

const RECORDS = 1000;
const CALLS = 10000;

// The same accounts and amounts as bench_scale.
function account (seed) {
  const out = new Uint8Array(32);
  for (let i = 0; i < 32; i++) out[i] = (seed * 31 + i * 7 + 1) & 0xff;
  return out;
}
const amount = (i) => 10n ** 18n + BigInt(i);
const accounts = Array.from({ length: CALLS }, (_, i) => account(i));
const toHex = (u8a) => '0x' + Buffer.from(u8a).toString('hex');

function decodeEvents () {
  return registry.createType('Vec<EventRecord>', events);
}

function encodeTransfer (i) {
  return registry.createType('Call', {
    callIndex: new Uint8Array([2, 0]),
    args: { dest: { Id: toHex(accounts[i]) }, value: amount(i) }
  }).toU8a();
}

// Both sides read the same bytes the same way.
const decoded = decodeEvents();
if (decoded.length !== RECORDS) throw new Error(`@polkadot/types decoded ${decoded.length} records, not ${RECORDS}`);
if (toHex(decoded.toU8a()) !== toHex(events)) throw new Error('@polkadot/types re-encodes the event list differently');
const second = decoded[1].event;
if (`${second.section}.${second.method}` !== 'balances.Transfer') throw new Error(`record 1 is ${second.section}.${second.method}`);
let offset = 0;
for (let i = 0; i < CALLS; i++) {
  const ours = transfers.subarray(offset, offset + 44);
  const theirs = encodeTransfer(i);
  if (toHex(ours) !== toHex(theirs)) throw new Error(`transfer ${i}: ours ${toHex(ours)}, @polkadot/types ${toHex(theirs)}`);
  offset += 44;
}
if (offset !== transfers.length) throw new Error('transfers.bin is not 10,000 calls of 44 bytes');

const ms = secondsPerRound * 1000;
const peer = () => ({
  decode: time(() => decodeEvents(), ms),
  encode: time(() => { for (let i = 0; i < CALLS; i++) encodeTransfer(i); }, ms)
});

console.log('@polkadot/types agrees on every byte (1,000 records, 10,000 calls).');
const samples = await alternate(() => runBench(benchProgram), peer);
const TARGET = 30;
const ok = report(samples, [
  { label: 'decode 1,000 event records', ours: 'BM_DecodeEventList1000', theirs: 'decode', target: TARGET },
  { label: 'build + encode 10,000 transfers', ours: 'BM_BuildAndEncodeTransferCalls10000', theirs: 'encode', target: TARGET }
]);
process.exitCode = ok ? 0 : 1;
