#!/usr/bin/env node
// Measures the node's start-up time and how fast it serves state_getStorage
// over wss on loopback. Prints the figures; sets no pass mark.

import { startDevnode, connect, certificates } from './test/helpers.mjs';

const N = 1000;
const ACCOUNT_KEY = '0x26aa394eea5630e07c48ae0c9558cef7b99d880ec681799c0cf30e8886371da9'; // System.Account prefix

certificates();
const t0 = process.hrtime.bigint();
const node = await startDevnode();
const startMs = Number(process.hrtime.bigint() - t0) / 1e6;
const rpc = await connect(node.url);
const key = '0x26aa394eea5630e07c48ae0c9558cef702a5c1b19ab7a04f536c519aca4983ac'; // System.Number
await rpc.call('state_getStorage', [key]);

let t = process.hrtime.bigint();
for (let i = 0; i < N; i++) await rpc.call('state_getStorage', [key]);
const seqMs = Number(process.hrtime.bigint() - t) / 1e6;

t = process.hrtime.bigint();
await Promise.all(Array.from({ length: N }, () => rpc.call('state_getStorage', [key])));
const pipeMs = Number(process.hrtime.bigint() - t) / 1e6;

const head = await rpc.call('chain_getFinalizedHead', []);
t = process.hrtime.bigint();
await Promise.all(Array.from({ length: N }, () => rpc.call('state_getStorage', [ACCOUNT_KEY, head])));
const atMs = Number(process.hrtime.bigint() - t) / 1e6;

console.log(`start-up (spawn to "listening" line): ${startMs.toFixed(0)} ms`);
console.log(`${N} state_getStorage, one after another:  ${seqMs.toFixed(1)} ms`);
console.log(`${N} state_getStorage, all in flight:      ${pipeMs.toFixed(1)} ms`);
console.log(`${N} state_getStorage at a block hash:     ${atMs.toFixed(1)} ms`);
rpc.close();
node.stop();
