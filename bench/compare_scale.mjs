// Decodes the event list and encodes the transfer calls that bench_scale times,
// with @polkadot/types over the local test node's runtime metadata
// (tools/devnode), checks that both sides agree on the bytes, and prints the
// ratios against bench_scale's JSON figures.
// Usage: node compare_scale.mjs <dump dir with events.bin and transfers.bin> <bench_scale JSON file>

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { runtimeMeta } = await import(path.join(here, '..', 'tools', 'devnode', 'lib', 'runtimes.mjs'));
const { time } = await import(path.join(here, 'timing.mjs'));

const [dumpDir, benchJson] = process.argv.slice(2);
const events = new Uint8Array(readFileSync(path.join(dumpDir, 'events.bin')));
const transfers = new Uint8Array(readFileSync(path.join(dumpDir, 'transfers.bin')));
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

const js = {
  decode: time(() => decodeEvents()),
  encode: time(() => { for (let i = 0; i < CALLS; i++) encodeTransfer(i); })
};

const toMicros = (b) => b.real_time * { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[b.time_unit];
const ours = {};
for (const b of JSON.parse(readFileSync(benchJson, 'utf8')).benchmarks) ours[b.name] = toMicros(b);

const TARGET = 30;
const rows = [
  ['decode 1,000 event records', ours.BM_DecodeEventList1000, js.decode],
  ['build + encode 10,000 transfers', ours.BM_BuildAndEncodeTransferCalls10000, js.encode]
];
const fmt = (v) => v.toFixed(1).padStart(14);
console.log('@polkadot/types agrees on every byte (1,000 records, 10,000 calls).');
console.log('operation'.padEnd(34) + 'ours µs'.padStart(14) + 'polkadot µs'.padStart(14) + 'speed-up'.padStart(10) + '  target');
let ok = true;
for (const [name, o, p] of rows) {
  const ratio = p / o;
  const met = ratio >= TARGET;
  ok &&= met;
  console.log(name.padEnd(34) + fmt(o) + fmt(p) + (ratio.toFixed(1) + 'x').padStart(10) + `  >= ${TARGET}x ${met ? 'met' : 'MISSED'}`);
}
process.exitCode = ok ? 0 : 1;
