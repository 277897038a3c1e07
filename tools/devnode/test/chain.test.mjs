// Transactions against a running node, signed by polkadot.js and by hand over
// the payload layout the wallet builds.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { xxhashAsU8a, blake2AsU8a, cryptoWaitReady } from '@polkadot/util-crypto';
import { u8aConcat, u8aToHex, hexToU8a, compactToU8a, bnToU8a, stringToU8a } from '@polkadot/util';
import { startDevnode, connect, installTrustingWebSocket, writeFixture, defaultFixture } from './helpers.mjs';

installTrustingWebSocket();
const { ApiPromise, WsProvider, Keyring } = await import('@polkadot/api');

const UNIT = 10n ** 18n;
const PHRASES = {
  dev: 'bottom drive obey lake curtain smoke basket hold race lonely fit walk',
  user2: 'great issue force blade army liquid life alert cloud burger radar main',
  user3: 'twelve mail actor couch manage return warfare ship age stadium old mango',
  validator1: 'sight cargo crane advance reward energy ten immense upper bright apart move',
  empty: 'shop phrase cook liquid eight december game category asset tribe armor fragile'
};

let node, api, rpc, kr, acct;
before(async () => {
  await cryptoWaitReady();
  node = await startDevnode();
  api = await ApiPromise.create({ provider: new WsProvider(node.url), noInitWarn: true });
  rpc = await connect(node.url);
  kr = new Keyring({ type: 'sr25519', ss58Format: 42 });
  acct = Object.fromEntries(Object.entries(PHRASES).map(([k, p]) => [k, kr.addFromUri(p)]));
});
after(async () => {
  await api?.disconnect();
  rpc?.close();
  node?.stop();
});

// storage keys built here from the hashers, not taken from the node's code
const le = (v, bits) => bnToU8a(BigInt(v), { bitLength: bits, isLe: true });
const t128 = (s) => xxhashAsU8a(stringToU8a(s), 128);
const b2 = (b) => u8aConcat(blake2AsU8a(b, 128), b);
const t64 = (b) => u8aConcat(xxhashAsU8a(b, 64), b);
const key = (p, i, ...k) => u8aToHex(u8aConcat(t128(p), t128(i), ...k));
const K = {
  number: key('System', 'Number'),
  blockHash: (n) => key('System', 'BlockHash', t64(le(n, 32))),
  account: (id) => key('System', 'Account', b2(id)),
  events: key('System', 'Events')
};
const readLe = (hex, from, len) => BigInt('0x' + (hexToU8a(hex).slice(from, from + len).reverse().reduce((s, b) => s + b.toString(16).padStart(2, '0'), '') || '0'));

async function account (pair, at) {
  const v = await rpc.call('state_getStorage', at ? [K.account(pair.publicKey), at] : [K.account(pair.publicKey)]);
  if (!v) return { nonce: 0, free: 0n, reserved: 0n };
  return { nonce: Number(readLe(v, 0, 4)), free: readLe(v, 16, 16), reserved: readLe(v, 32, 16) };
}

async function blockEvents (hash) {
  const events = await api.query.system.events.at(hash);
  return events.map((r) => ({ phase: r.phase.toString(), name: `${r.event.section}.${r.event.method}`, data: r.event.data }));
}

function sendAndFollow (tx, pair, options) {
  return new Promise((resolve, reject) => {
    const statuses = [];
    tx.signAndSend(pair, options || {}, (r) => {
      statuses.push(r.status.type);
      if (r.status.isFinalized) resolve({ statuses, block: r.status.asFinalized.toHex(), hash: tx.hash.toHex() });
      if (r.status.isInvalid || r.status.isDropped) reject(new Error(r.status.type));
    }).catch(reject);
  });
}

test('a transfer signed by polkadot.js is included, finalized, moves the amount and charges the quoted fee', async () => {
  const before = { dev: await account(acct.dev), user2: await account(acct.user2) };
  const tx = api.tx.balances.transferAllowDeath(acct.user2.address, 3n * UNIT);
  await tx.signAsync(acct.dev);
  const quoted = await rpc.call('payment_queryInfo', [tx.toHex()]);
  const { statuses, block, hash } = await new Promise((resolve, reject) => {
    const seen = [];
    api.rpc.author.submitAndWatchExtrinsic(tx, (s) => {
      seen.push(s.type);
      if (s.isFinalized) resolve({ statuses: seen, block: s.asFinalized.toHex(), hash: tx.hash.toHex() });
    }).catch(reject);
  });
  assert.deepEqual(statuses, ['Ready', 'InBlock', 'Finalized']);
  const body = await rpc.call('chain_getBlock', [block]);
  assert.equal(body.block.extrinsics.length, 2);
  assert.match(body.block.extrinsics[0], /^0x[0-9a-f]{2}040100/, 'timestamp inherent first');
  assert.equal(u8aToHex(blake2AsU8a(hexToU8a(body.block.extrinsics[1]), 256)), hash);
  const events = await blockEvents(block);
  assert.deepEqual(events.map((e) => [e.phase, e.name]), [
    ['{"applyExtrinsic":0}', 'system.ExtrinsicSuccess'],
    ['{"applyExtrinsic":1}', 'balances.Withdraw'],
    ['{"applyExtrinsic":1}', 'balances.Transfer'],
    ['{"applyExtrinsic":1}', 'transactionPayment.TransactionFeePaid'],
    ['{"applyExtrinsic":1}', 'system.ExtrinsicSuccess']]);
  const fee = events[1].data[1].toBigInt();
  assert.equal(BigInt(quoted.partialFee), fee);
  assert.equal(fee, 10n ** 16n + 10n ** 13n * BigInt(hexToU8a(tx.toHex()).length));
  const after = { dev: await account(acct.dev), user2: await account(acct.user2) };
  assert.equal(after.dev.free, before.dev.free - 3n * UNIT - fee);
  assert.equal(after.dev.nonce, before.dev.nonce + 1);
  assert.equal(after.user2.free, before.user2.free + 3n * UNIT);
});

test('a bond and its nomination sent back to back get consecutive nonces and land in the staking state', async () => {
  const who = acct.user2;
  const start = await rpc.call('system_accountNextIndex', [who.address]);
  await rpc.call('dev_holdPool', [{ hold: true }]);
  const bond = api.tx.staking.bond(500n * UNIT, 'Staked');
  await bond.signAsync(who, { nonce: start });
  await rpc.call('author_submitExtrinsic', [bond.toHex()]);
  assert.equal(await rpc.call('system_accountNextIndex', [who.address]), start + 1, 'the pool counts towards the next index');
  const nominate = api.tx.staking.nominate([kr.addFromUri(PHRASES.validator1).address]);
  await nominate.signAsync(who, { nonce: start + 1 });
  await rpc.call('author_submitExtrinsic', [nominate.toHex()]);
  assert.equal((await rpc.call('author_pendingExtrinsics', [])).length, 2);
  const before = await account(who);
  await rpc.call('dev_holdPool', [{ hold: false }]);
  await new Promise((r) => setTimeout(r, 200));
  const best = await rpc.call('chain_getBlock', []);
  assert.equal(best.block.extrinsics.length, 3, 'both in one block');
  const events = await blockEvents(await rpc.call('chain_getBlockHash', []));
  assert.deepEqual(events.filter((e) => e.name === 'staking.Bonded').map((e) => [e.data[0].toString(), e.data[1].toBigInt()]), [[who.address, 500n * UNIT]]);
  assert.equal(events.filter((e) => e.name === 'system.ExtrinsicSuccess').length, 3);
  const ledger = (await api.query.staking.ledger(who.address)).unwrap();
  assert.equal(ledger.active.toBigInt(), 500n * UNIT);
  assert.equal((await api.query.staking.bonded(who.address)).unwrap().toString(), who.address);
  assert.deepEqual((await api.query.staking.nominators(who.address)).unwrap().targets.map(String), [kr.addFromUri(PHRASES.validator1).address]);
  const after = await account(who);
  assert.equal(after.reserved, before.reserved + 500n * UNIT);
  assert.equal(after.nonce, start + 2);
});

// The wallet's recipe: mortal era of 64 born at best - 1, nonce from the node,
// tip 0, payload = call, extra, spec, tx version, genesis, birth hash.
// With atFinalized, the engine's recipe instead: born at the finalized head.
async function handSigned (pair, call, { nonce, signature, atFinalized } = {}) {
  let birth, birthHash;
  if (atFinalized) {
    birthHash = await rpc.call('chain_getFinalizedHead', []);
    birth = Number(readLe(await rpc.call('state_getStorage', [K.number, birthHash]), 0, 4));
  } else {
    birth = Number(readLe(await rpc.call('state_getStorage', [K.number]), 0, 4)) - 1;
    birthHash = await rpc.call('state_getStorage', [K.blockHash(birth)]);
  }
  const genesis = await rpc.call('state_getStorage', [K.blockHash(0)]);
  const version = await rpc.call('state_getRuntimeVersion', []);
  const eraValue = 5 | ((birth % 64) << 4);
  const extra = u8aConcat(new Uint8Array([eraValue & 0xff, eraValue >> 8]), compactToU8a(nonce ?? await rpc.call('system_accountNextIndex', [pair.address])), new Uint8Array([0]));
  const payload = u8aConcat(call, extra, le(version.specVersion, 32), le(version.transactionVersion, 32), hexToU8a(genesis), hexToU8a(birthHash));
  const sig = signature || pair.sign(payload.length > 256 ? blake2AsU8a(payload, 256) : payload);
  const body = u8aConcat(new Uint8Array([0x84, 0x00]), pair.publicKey, new Uint8Array([0x01]), sig, extra, call);
  return { hex: u8aToHex(u8aConcat(compactToU8a(body.length), body)), birth };
}

const transferCall = (to, value) => u8aConcat(new Uint8Array([0x02, 0x00, 0x00]), to.publicKey, compactToU8a(value));

test('an extrinsic built by hand over the wallet\'s payload layout is accepted; a dummy-signed copy is priced the same', async () => {
  const call = transferCall(acct.user3, UNIT);
  const real = await handSigned(acct.dev, call);
  const dummy = await handSigned(acct.dev, call, { signature: new Uint8Array(64).fill(7) });
  const quoteDummy = await rpc.call('payment_queryInfo', [dummy.hex]);
  const hash = await rpc.call('author_submitExtrinsic', [real.hex]);
  assert.equal(hash, u8aToHex(blake2AsU8a(hexToU8a(real.hex), 256)));
  await new Promise((r) => setTimeout(r, 150));
  const events = await blockEvents(await rpc.call('chain_getBlockHash', []));
  assert.ok(events.some((e) => e.name === 'system.ExtrinsicSuccess' && e.phase === '{"applyExtrinsic":1}'));
  assert.equal(events.find((e) => e.name === 'balances.Withdraw').data[1].toBigInt(), BigInt(quoteDummy.partialFee));
  assert.deepEqual(Object.keys(quoteDummy), ['weight', 'class', 'partialFee']);
  const engine = await handSigned(acct.dev, call, { atFinalized: true });
  await rpc.call('author_submitExtrinsic', [engine.hex]);
});

test('refusals carry the node\'s codes and texts', async () => {
  const call = transferCall(acct.user3, UNIT);
  const good = await handSigned(acct.dev, call);
  const flipped = hexToU8a(good.hex);
  flipped[40] ^= 0xff; // inside the signature
  const stale = await handSigned(acct.dev, call, { nonce: 0 });
  const noFunds = await handSigned(acct.empty, call, { nonce: 0 });
  const cases = [
    ['bad signature', u8aToHex(flipped), 1010, 'Invalid Transaction', 'Transaction has a bad signature'],
    ['stale nonce', stale.hex, 1010, 'Invalid Transaction', 'Transaction is outdated'],
    ['no funds for the fee', noFunds.hex, 1010, 'Invalid Transaction', 'Inability to pay some fees (e.g. account balance too low)'],
    ['truncated bytes', good.hex.slice(0, -4), 1001, 'Extrinsic has invalid format: Could not decode `UncheckedExtrinsic`:\n\tNot enough data to fill buffer\n', undefined]
  ];
  for (const [what, hex, code, message, data] of cases) {
    const r = await rpc.raw('author_submitExtrinsic', [hex]);
    assert.deepEqual(r.error, data === undefined ? { code, message } : { code, message, data }, what);
  }
  // the same extrinsic twice while the first waits in the pool
  await rpc.call('dev_holdPool', [{ hold: true }]);
  await rpc.call('author_submitExtrinsic', [good.hex]);
  assert.equal((await rpc.raw('author_submitExtrinsic', [good.hex])).error.code, 1013);
  await rpc.call('dev_holdPool', [{ hold: false }]);
  await new Promise((r) => setTimeout(r, 150));

  // an era that has run out: its birth is recomputed to a later block, so the signature no longer matches
  const old = await handSigned(acct.dev, call);
  await rpc.call('dev_produceBlocks', [{ count: 70 }]);
  assert.deepEqual((await rpc.raw('author_submitExtrinsic', [old.hex])).error,
    { code: 1010, message: 'Invalid Transaction', data: 'Transaction has a bad signature' });
});

test('a nonce ahead of the account waits as "future" and is included once the gap is filled', async () => {
  const next = await rpc.call('system_accountNextIndex', [acct.user3.address]);
  const call = transferCall(acct.dev, UNIT);
  const ahead = await handSigned(acct.user3, call, { nonce: next + 1 });
  const id = await rpc.call('author_submitAndWatchExtrinsic', [ahead.hex]);
  assert.deepEqual(await rpc.notifications(id, 1), ['future']);
  assert.equal(await rpc.call('system_accountNextIndex', [acct.user3.address]), next, 'a future transaction does not count');
  await rpc.call('author_submitExtrinsic', [(await handSigned(acct.user3, call, { nonce: next })).hex]);
  const seen = await rpc.notifications(id, 4);
  assert.equal(seen[1], 'ready');
  assert.ok(seen[2].inBlock && seen[3].finalized);
  assert.equal((await account(acct.user3)).nonce, next + 2);
});

test('block and state bookkeeping follow FRAME', async () => {
  const bestHash = await rpc.call('chain_getBlockHash', []);
  const header = await rpc.call('chain_getHeader', [bestHash]);
  const n = parseInt(header.number, 16);
  assert.equal(api.registry.createType('Header', header).hash.toHex(), bestHash, 'block hash is Blake2b-256 of the SCALE header');
  assert.equal(Number(readLe(await rpc.call('state_getStorage', [K.number, bestHash]), 0, 4)), n);
  assert.equal(await rpc.call('state_getStorage', [K.blockHash(n - 1), bestHash]), header.parentHash);
  assert.equal(await rpc.call('state_getStorage', [K.blockHash(n), bestHash]), null);
  const genesis = await rpc.call('chain_getBlockHash', [0]);
  assert.equal(await rpc.call('state_getStorage', [K.blockHash(0)]), genesis);
  for (let i = 1; i <= n; i++) {
    const h = await rpc.call('chain_getBlockHash', [i]);
    assert.equal((await rpc.call('chain_getHeader', [h])).number, '0x' + i.toString(16));
  }
  assert.equal(await rpc.call('chain_getBlockHash', [n + 1]), null);
  const unknown = '0x' + '12'.repeat(32);
  const err = (await rpc.raw('state_getStorage', [K.number, unknown])).error;
  assert.equal(err.code, 4003);
  assert.match(err.message, /UnknownBlock/);
  const multi = await rpc.call('state_queryStorageAt', [[K.number, K.account(acct.empty.publicKey)], bestHash]);
  assert.deepEqual(multi, [{ block: bestHash, changes: [[K.number, await rpc.call('state_getStorage', [K.number])], [K.account(acct.empty.publicKey), null]] }]);
});

test('old block hashes are pruned after the configured count, block 0 is kept', async () => {
  const fixture = defaultFixture();
  fixture.blockHashCount = 8;
  const small = await startDevnode(['--state', writeFixture(fixture)]);
  const c = await connect(small.url);
  try {
    await c.call('dev_produceBlocks', [{ count: 20 }]);
    const at = await c.call('chain_getBlockHash', []);
    const n = parseInt((await c.call('chain_getHeader', [at])).number, 16);
    assert.equal(n, 21);
    const present = [];
    for (let i = 0; i < n; i++) if (await c.call('state_getStorage', [K.blockHash(i), at])) present.push(i);
    assert.deepEqual(present, [0, 13, 14, 15, 16, 17, 18, 19, 20], 'the count of hashes kept besides block 0');
    // a mortal era whose birth block hash is gone
    const call = transferCall(acct.user3, UNIT);
    const birth = 3;
    const eraValue = 5 | (birth << 4);
    const extra = u8aConcat(new Uint8Array([eraValue & 0xff, eraValue >> 8]), compactToU8a(0), new Uint8Array([0]));
    const sig = acct.dev.sign(u8aConcat(call, extra, new Uint8Array(8), new Uint8Array(64)));
    const body = u8aConcat(new Uint8Array([0x84, 0x00]), acct.dev.publicKey, new Uint8Array([0x01]), sig, extra, call);
    assert.deepEqual((await c.raw('author_submitExtrinsic', [u8aToHex(u8aConcat(compactToU8a(body.length), body))])).error,
      { code: 1010, message: 'Invalid Transaction', data: 'Transaction has an ancient birth block' });
  } finally {
    c.close();
    small.stop();
  }
});

test('the market calls stake, unstake and claim with their events, and refuse with module errors', async () => {
  const ai = api.tx.aiPredictions;
  const dev = acct.dev;
  const run = async (tx) => {
    const { block } = await sendAndFollow(tx, dev);
    return (await blockEvents(block)).filter((e) => e.phase === '{"applyExtrinsic":1}');
  };
  const names = (evs) => evs.map((e) => e.name);

  let evs = await run(ai.stakeOnPredictionOutcomeSide(0, 'Yes', 5n * UNIT));
  assert.deepEqual(names(evs), ['balances.Withdraw', 'balances.Reserved', 'aiPredictions.PredictionOutcomeSideStaked',
    'transactionPayment.TransactionFeePaid', 'system.ExtrinsicSuccess']);
  const staked = evs[2].data.toJSON();
  assert.deepEqual([staked[0], staked[1], staked[2], BigInt(staked[3]), BigInt(staked[4])], [0, dev.address, 'Yes', 5n * UNIT, 205n * UNIT]);
  assert.equal((await api.query.aiPredictions.predictionTokenSideTotals(0, 'Yes')).toBigInt(), 205n * UNIT);
  assert.equal((await api.query.aiPredictions.predictionTokenSideStakes(0, dev.address)).unwrap().amount.toBigInt(), 5n * UNIT);

  evs = await run(ai.unstakeFromPredictionOutcomeSide(1, 'Yes', 4n * UNIT));
  assert.deepEqual(names(evs).slice(1, 3), ['balances.Unreserved', 'aiPredictions.PredictionOutcomeSideUnstaked']);
  assert.equal(BigInt(evs[2].data.toJSON()[4]), 6n * UNIT, 'remaining stake');

  const before = await account(dev);
  evs = await run(ai.claimPredictionMarketPayout(2));
  assert.deepEqual(names(evs), ['balances.Withdraw', 'balances.Unreserved', 'balances.Transfer', 'aiPredictions.PredictionMarketPayoutClaimed',
    'aiPredictions.PredictionMarketAccountingUpdated', 'transactionPayment.TransactionFeePaid', 'system.ExtrinsicSuccess']);
  const reward = 100n * UNIT * 50n / 150n;
  const paid = reward - reward * 250n / 10000n;
  assert.deepEqual(evs[3].data.toJSON().slice(2).map((v, i) => (i === 0 ? v : BigInt(v))), ['Yes', 100n * UNIT, paid, 0n]);
  const fee = evs[0].data[1].toBigInt();
  const after = await account(dev);
  assert.equal(after.free, before.free + 100n * UNIT + paid - fee);
  assert.equal(after.reserved, before.reserved - 100n * UNIT);

  const failures = [
    [ai.claimPredictionMarketPayout(2), 56, 'MarketPayoutAlreadyClaimed'],
    [ai.stakeOnPredictionOutcomeSide(2, 'Yes', 5n * UNIT), 51, 'MarketAlreadyLocked'],
    [ai.stakeOnPredictionOutcomeSide(1, 'No', 5n * UNIT), 54, 'MarketStakeSideMismatch'],
    [ai.stakeOnPredictionOutcomeSide(3, 'Yes', 5n * UNIT), 17, 'PredictionTokenNotFound'],
    [ai.stakeOnPredictionOutcomeSide(0, 'No', 0), 52, 'MarketStakeAmountZero']
  ];
  for (const [tx, index, name] of failures) {
    const e = await run(tx);
    const failed = e.find((x) => x.name === 'system.ExtrinsicFailed');
    assert.ok(failed, name);
    assert.deepEqual(failed.data[0].toJSON(), { module: { index: 12, error: u8aToHex(new Uint8Array([index, 0, 0, 0])) } }, name);
    assert.ok(!e.some((x) => x.name.startsWith('aiPredictions.')), `${name}: nothing of the call remains`);
  }
});
