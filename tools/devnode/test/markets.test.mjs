// The large market state and the controls the prediction engine's tests use:
// many AI-prediction events in one block, a chosen timestamp, a
// state_queryStorageAt that omits or reorders, and call bytes by polkadot.js.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { TypeRegistry, Metadata } from '@polkadot/types';
import { xxhashAsU8a, blake2AsU8a, decodeAddress } from '@polkadot/util-crypto';
import { u8aConcat, u8aToHex, hexToU8a, bnToU8a, stringToU8a } from '@polkadot/util';
import { startDevnode, connect } from './helpers.mjs';
import { marketState, MARKET_STATE_FILE, MISSING_MODEL } from '../fixtures/make-market-state.mjs';

const DEV = '5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV';
const le = (v, bits) => bnToU8a(BigInt(v), { bitLength: bits, isLe: true });
const t128 = (s) => xxhashAsU8a(stringToU8a(s), 128);
const b2 = (b) => u8aConcat(blake2AsU8a(b, 128), b);
const key = (p, i, ...k) => u8aToHex(u8aConcat(t128(p), t128(i), ...k));
const readLe = (hex) => BigInt('0x' + ([...hexToU8a(hex)].reverse().map((b) => b.toString(16).padStart(2, '0')).join('') || '0'));
const K = {
  events: key('System', 'Events'),
  now: key('Timestamp', 'Now'),
  nextModelId: key('AiPredictions', 'NextModelId'),
  nextTokenId: key('AiPredictions', 'NextPredictionTokenId'),
  model: (id) => key('AiPredictions', 'Models', b2(le(id, 64))),
  stake: (token, who) => key('AiPredictions', 'PredictionTokenSideStakes', b2(le(token, 64)), b2(decodeAddress(who)))
};

let node, rpc, reg;
before(async () => {
  node = await startDevnode(['--state', MARKET_STATE_FILE]);
  rpc = await connect(node.url);
  reg = new TypeRegistry();
  reg.setMetadata(new Metadata(reg, await rpc.call('state_getMetadata', [])));
});
after(() => {
  rpc?.close();
  node?.stop();
});

const eventsAt = async (hash) => reg.createType('Vec<EventRecord>', await rpc.call('state_getStorage', [K.events, hash]));

test('market-state.json is what make-market-state.mjs writes', () => {
  assert.deepEqual(JSON.parse(readFileSync(MARKET_STATE_FILE, 'utf8')), marketState());
});

test('the market state needs more than one page of 25 for models, markets and the dev account\'s positions', async () => {
  assert.equal(readLe(await rpc.call('state_getStorage', [K.nextModelId])), 31n);
  assert.equal(readLe(await rpc.call('state_getStorage', [K.nextTokenId])), 40n);
  assert.equal(await rpc.call('state_getStorage', [K.model(MISSING_MODEL)]), null);
  assert.notEqual(await rpc.call('state_getStorage', [K.model(30)]), null);
  let positions = 0;
  for (let token = 0; token < 40; token++) if (await rpc.call('state_getStorage', [K.stake(token, DEV)])) positions++;
  assert.equal(positions, 39);
});

test('dev_emitAiEvents puts many events into one block, after the other pallets\' events asked for', async () => {
  const { block, number, events } = await rpc.call('dev_emitAiEvents', [{ count: 160, before: 2 }]);
  assert.equal(events, 160);
  const header = await rpc.call('chain_getHeader', [block]);
  assert.equal(parseInt(header.number, 16), number);
  const records = await eventsAt(block);
  const names = records.map((r) => `${r.event.section}.${r.event.method}`);
  assert.deepEqual(names.slice(0, 3), ['balances.BalanceSet', 'balances.BalanceSet', 'aiPredictions.PredictionOutcomeSideStaked']);
  assert.equal(names.filter((n) => n.startsWith('aiPredictions.')).length, 160);
  assert.ok(records.slice(0, 162).every((r) => r.phase.isInitialization));
  assert.equal(records[2 + 159].event.data[0].toString(), '159');

  const custom = await rpc.call('dev_emitAiEvents', [{ events: [{ event: 'PredictionClosed', fields: { predictionId: '5' } }] }]);
  const [closed] = await eventsAt(custom.block);
  assert.equal(`${closed.event.method}:${closed.event.data[0]}`, 'PredictionClosed:5');
  await assert.rejects(rpc.call('dev_emitAiEvents', [{ events: [{ event: 'NoSuchEvent', fields: {} }] }]), /Invalid params/);
});

test('dev_setNextTimestamp sets the next block\'s Timestamp Now as given, once', async () => {
  await rpc.call('dev_setNextTimestamp', [{ now: '8640000000000001' }]);
  const { hashes: [odd, after] } = await rpc.call('dev_produceBlocks', [{ count: 2 }]);
  assert.equal(readLe(await rpc.call('state_getStorage', [K.now, odd])), 8640000000000001n);
  assert.ok(readLe(await rpc.call('state_getStorage', [K.now, after])) < 8640000000000000n, 'the clock again');
  await rpc.call('dev_setNextTimestamp', [{ now: 5 }]);
  const { hashes: [early, next] } = await rpc.call('dev_produceBlocks', [{ count: 2 }]);
  assert.equal(readLe(await rpc.call('state_getStorage', [K.now, early])), 5n);
  assert.ok(readLe(await rpc.call('state_getStorage', [K.now, next])) > 1_700_000_000_000n);
  await assert.rejects(rpc.call('dev_setNextTimestamp', [{ now: -1 }]), /Invalid params/);
});

test('dev_setQueryStorageMode reorders or omits changes for a number of answers', async () => {
  const keys = [K.model(0), K.model(1), K.model(2)];
  const changedKeys = async () => (await rpc.call('state_queryStorageAt', [keys]))[0].changes.map(([k]) => k);
  assert.deepEqual(await changedKeys(), keys);
  await rpc.call('dev_setQueryStorageMode', [{ mode: 'reorder', times: 1 }]);
  assert.deepEqual(await changedKeys(), keys.slice().reverse());
  assert.deepEqual(await changedKeys(), keys);
  await rpc.call('dev_setQueryStorageMode', [{ mode: 'omit' }]);
  assert.deepEqual(await changedKeys(), keys.slice(0, 2));
  assert.deepEqual(await changedKeys(), keys.slice(0, 2));
  await rpc.call('dev_setQueryStorageMode', [{ mode: 'normal' }]);
  assert.deepEqual(await changedKeys(), keys);
  await assert.rejects(rpc.call('dev_setQueryStorageMode', [{ mode: 'shuffle' }]), /Invalid params/);
});

test('dev_encodeCall gives polkadot.js\'s bytes of a call', async () => {
  assert.equal(await rpc.call('dev_encodeCall', [{ pallet: 'AiPredictions', call: 'stake_on_prediction_outcome_side', args: ['7', 'Yes', '1000000000000000000'] }]),
    '0x0c1f070000000000000000000064a7b3b6e00d0000000000000000');
  assert.equal(await rpc.call('dev_encodeCall', [{ pallet: 'AiPredictions', call: 'claim_prediction_market_payout', args: ['2'] }]),
    '0x0c210200000000000000');
  await assert.rejects(rpc.call('dev_encodeCall', [{ pallet: 'AiPredictions', call: 'no_such_call', args: [] }]), /Invalid params/);
});
