// Writes the seed corpora of the fuzz targets that read JSON from outside:
// node answers exactly as the local test node (tools/devnode) sends them, and
// store texts, account lists and activity histories as a standard JSON writer
// writes them, so the seeds do not come from the code under test.
// Usage: node fuzz/make_json_seeds.mjs
//   fuzz/corpus/fuzz_rpc_frames/       whole JSON-RPC frames (answers, errors, notifications)
//   fuzz/corpus/fuzz_storage_answers/  "state_getStorage" results of the storage-version and :code keys
//   fuzz/corpus/fuzz_inclusion_block/  "chain_getBlock" results
//   fuzz/corpus/fuzz_store_text/       the secure store's plain text: one object of string values, keys sorted
//   fuzz/corpus/fuzz_account_list/     "accounts_list" values, and ones nested 2,000 levels deep
//   fuzz/corpus/fuzz_transfer_history/ "transfer_history_v1" values, and ones nested 2,000 levels deep

import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const devnode = path.join(here, '..', 'tools', 'devnode');
const { startNode } = await import(path.join(devnode, 'devnode.mjs'));
const { stringify, RawJson } = await import(path.join(devnode, 'lib', 'rpc.mjs'));
const { storageVersionKey, CODE_KEY } = await import(path.join(devnode, 'lib', 'util.mjs'));
const hostile = await import(path.join(devnode, 'lib', 'hostile-frames.mjs'));

const node = await startNode({});
node.chain.produceBlock();
node.chain.produceBlock({ includePool: false });
let id = 0;
const ask = async (method, params = []) => node.rpc.handle(null, { jsonrpc: '2.0', id: ++id, method, params });
const resultOf = async (method, params) => (await ask(method, params)).result;

const corpus = (name) => {
  const dir = path.join(here, 'corpus', name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  return (file, value) => writeFileSync(path.join(dir, file), typeof value === 'string' ? value : stringify(value));
};

const head = await resultOf('chain_getFinalizedHead');
const frames = corpus('fuzz_rpc_frames');
frames('finalized-head.json', await ask('chain_getFinalizedHead'));
frames('header.json', await ask('chain_getHeader', [head]));
frames('block-hash.json', await ask('chain_getBlockHash', [0]));
frames('health.json', await ask('system_health'));
frames('chain.json', await ask('system_chain'));
frames('runtime-version.json', await ask('state_getRuntimeVersion', [head]));
frames('next-index.json', await ask('system_accountNextIndex', ['5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV']));
frames('storage-version.json', await ask('state_getStorage', [storageVersionKey('AiPredictions'), head]));
frames('storage-none.json', await ask('state_getStorage', ['0x00', head]));
frames('query-storage-at.json', await ask('state_queryStorageAt', [[storageVersionKey('AiPredictions'), '0x00'], head]));
frames('pending.json', await ask('author_pendingExtrinsics'));
frames('method-not-found.json', await ask('no_suchMethod'));
frames('invalid-params.json', await ask('chain_getHeader', ['0x12']));
// Notifications as the node sends them to a subscription, and a number beyond 64 bits.
frames('notification-in-block.json',
  { jsonrpc: '2.0', method: 'author_extrinsicUpdate', params: { subscription: 'aBcD0123', result: { inBlock: head } } });
frames('notification-ready.json',
  { jsonrpc: '2.0', method: 'author_extrinsicUpdate', params: { subscription: 'aBcD0123', result: 'ready' } });
frames('big-integer.json', { jsonrpc: '2.0', id: 7, result: { partialFee: new RawJson('340282366920938463463374607431768211455') } });

const storage = corpus('fuzz_storage_answers');
storage('storage-version.json', stringify(await resultOf('state_getStorage', [storageVersionKey('AiPredictions'), head])));
storage('code.json', stringify(await resultOf('state_getStorage', [CODE_KEY, head])));
storage('none.json', stringify(await resultOf('state_getStorage', ['0x00', head])));
storage('empty.json', stringify('0x'));

const blocks = corpus('fuzz_inclusion_block');
blocks('finalized.json', stringify(await resultOf('chain_getBlock', [head])));
blocks('genesis-child.json', stringify(await resultOf('chain_getBlock', [await resultOf('chain_getBlockHash', [1])])));
node.stop();

// JSON.stringify of an object whose keys were inserted in byte order.
const sorted = (values) => JSON.stringify(Object.fromEntries(Object.entries(values).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))));
const store = corpus('fuzz_store_text');
store('empty.json', sorted({}));
store('wallet.json', sorted({
  pin_salt: 'q83vEjRWeJA=', pin_verifier: 'v1:120000:3q2+7w==', has_seen_splash: 'true',
  accounts_list: JSON.stringify([{ id: '1700000000000', name: 'Main', address: '5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV' }]),
  active_account_id: '1700000000000'
}));
store('escapes.json', sorted({ 'name \u00e9\u2028': 'tab\tquote"back\\slash\u0001 \ud83d\ude00', empty: '' }));
store('journal.json', sorted({ phase6b_transaction_lifecycle_v1: '{"schemaVersion":4,"records":[]}' }));

// The wallet's account lists and activity histories as its JSON writer writes
// them, and the same texts with 2,000 nested arrays, far beyond what the
// readers take (a member placed first, or an element of their own).
const nested = (levels) => '['.repeat(levels) + ']'.repeat(levels);
const deepMemberFirst = (object) => `{"deep":${nested(2000)},` + JSON.stringify(object).slice(1);
const alice = '5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV';
const bob = '5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY';
const main = { id: '1700000000000', name: 'Main', address: alice };
const lists = corpus('fuzz_account_list');
lists('empty.json', '[]');
lists('two.json', JSON.stringify([main, { id: '1700000000001', name: 'Savings \u00e9 "2"', address: bob }]));
lists('deep-member-first.json', `[${deepMemberFirst(main)}]`);
lists('deep-element.json', `[${JSON.stringify(main)},${nested(2000)}]`);

const sent = {
  id: `local:sent:0x${'ab'.repeat(32)}:${alice}`, accountAddress: alice, counterpartyAddress: bob,
  amount: '1000000000000000000', direction: 'sent', timestamp: '2025-03-01T14:05:09.123', blockNumber: null,
  txHash: `0x${'ab'.repeat(32)}`, isOnChain: false, kind: 'transfer'
};
const received = {
  id: `chain:120:1:2:received:${alice}`, accountAddress: alice, counterpartyAddress: bob, amount: '5',
  direction: 'received', timestamp: '2025-03-01T14:05:09.123456', blockNumber: 120, txHash: null, isOnChain: true,
  kind: 'transfer'
};
const bonded = {
  id: `local:stakingBonded:0x${'cd'.repeat(32)}:${bob}`, accountAddress: bob, counterpartyAddress: '',
  amount: '2000000000000000000', direction: 'sent', timestamp: '2025-03-02T08:00:00.000', blockNumber: null,
  txHash: `0x${'cd'.repeat(32)}`, isOnChain: false, kind: 'stakingBonded', failed: true
};
const histories = corpus('fuzz_transfer_history');
histories('empty.json', '[]');
histories('entries.json', JSON.stringify([sent, received, bonded]));
histories('deep-member-first.json', `[${deepMemberFirst(sent)}]`);
histories('deep-element.json', `[${JSON.stringify(sent)},${nested(2000)}]`);

// The two shapes whose cost grew faster than their size: an object giving
// each of its keys twice, and objects that grow past a few members around a
// large value nested deep inside them. The node frames and the account list
// get them large enough for a reader of quadratic cost to outlive the
// replays' bound per input under the sanitizers; the other readers of JSON get
// smaller ones.
const repeatedKeys = (keys) => {
  const names = Array.from({ length: keys }, (_, i) => `"${i.toString(36)}"`);
  return `{${names.map((k) => `${k}:0`).join(',')},${names.map((k) => `${k}:1`).join(',')}}`;
};
const grownUnderNesting = (levels, members, strings) => hostile.grownUnderNesting({ levels, members, strings });
const notification = (result) =>
  `{"jsonrpc":"2.0","method":"author_extrinsicUpdate","params":{"subscription":"aBcD0123","result":${result}}}`;
frames('hostile-repeated-keys.json', notification(repeatedKeys(8000)));
frames('hostile-grown-under-nesting.json', notification(grownUnderNesting(300, 9, 10000)));
// A valid answer with one member nested deeper than the reader's bound: a
// frame the client cannot read, which closes the connection.
frames('answer-with-a-member-nested-too-deep.json', `{"jsonrpc":"2.0","id":7,"result":"s1","deep":${nested(513)}}`);
const withMembers = (object, members) => JSON.stringify(object).slice(0, -1) + ',' + members.slice(1);
lists('hostile-repeated-keys.json', `[${withMembers(main, repeatedKeys(5000))}]`);
lists('hostile-grown-under-nesting.json', `[{"deep":${grownUnderNesting(500, 9, 15000)},${JSON.stringify(main).slice(1)}]`);
histories('hostile-repeated-keys.json', `[${withMembers(sent, repeatedKeys(1000))}]`);
histories('hostile-grown-under-nesting.json', `[{"deep":${grownUnderNesting(100, 9, 2000)},${JSON.stringify(sent).slice(1)}]`);
const block = JSON.parse(readFileSync(path.join(here, 'corpus', 'fuzz_inclusion_block', 'finalized.json'), 'utf8'));
blocks('hostile-repeated-keys.json', withMembers(block, repeatedKeys(1000)));
blocks('hostile-grown-under-nesting.json', `{"deep":${grownUnderNesting(100, 9, 2000)},${JSON.stringify(block).slice(1)}`);

// The checkpoint is read only as written (a repeated key is refused at once);
// its seed beside the session fixtures' holds the grown shape in a pending
// call's arguments (evidence nests at most 128 levels). The journal's is
// written with the session fixtures (write_session_fixtures), whose intent
// key it needs.
const placeholder = '"@hostile@"';
const checkpoint = JSON.parse(
  readFileSync(path.join(here, 'corpus', 'fuzz_checkpoint', 'valid-stage08-pending-stake.json'), 'utf8'));
checkpoint.pendingCalls[0].arguments = { deep: '@hostile@' };
writeFileSync(path.join(here, 'corpus', 'fuzz_checkpoint', 'hostile-grown-under-nesting.json'),
  JSON.stringify(checkpoint).replace(placeholder, grownUnderNesting(100, 9, 2000)));
