// What the wallet's transaction runner and its chain recovery are tested
// against: the record of every watch's statuses, unwatches and end, a watch
// whose connection the node drops, and a real fork whose retracted blocks
// stay readable while their transactions land on the new branch.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cryptoWaitReady } from '@polkadot/util-crypto';
import { startDevnode, connect, installTrustingWebSocket } from './helpers.mjs';

installTrustingWebSocket();
const { ApiPromise, WsProvider, Keyring } = await import('@polkadot/api');

const UNIT = 10n ** 18n;
const DEV = 'bottom drive obey lake curtain smoke basket hold race lonely fit walk';
const USER2 = 'great issue force blade army liquid life alert cloud burger radar main';
const NUMBER_KEY = '0x26aa394eea5630e07c48ae0c9558cef702a5c1b19ab7a04f536c519aca4983ac';

let node, api, rpc, dev, user2;
before(async () => {
  await cryptoWaitReady();
  node = await startDevnode();
  api = await ApiPromise.create({ provider: new WsProvider(node.url), noInitWarn: true });
  rpc = await connect(node.url);
  const kr = new Keyring({ type: 'sr25519', ss58Format: 42 });
  dev = kr.addFromUri(DEV);
  user2 = kr.addFromUri(USER2);
});
after(async () => {
  await api?.disconnect();
  rpc?.close();
  node?.stop();
});

async function transfer (amount = UNIT) {
  const nonce = await rpc.call('system_accountNextIndex', [dev.address]);
  const tx = api.tx.balances.transferAllowDeath(user2.address, amount);
  await tx.signAsync(dev, { nonce, era: 0 });
  return tx;
}

const kinds = (statuses) => statuses.map((s) => (typeof s === 'string' ? s : Object.keys(s)[0]));
const until = async (check, what, ms = 5000) => {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
};
const watchOf = async (client, subscription) => (await client.call('dev_watches', [])).watches.find((w) => w.subscription === subscription);

test('every watch records its statuses, the unwatches it received and how it ended', async () => {
  const first = await transfer();
  const finalized = await rpc.call('author_submitAndWatchExtrinsic', [first.toHex()]);
  await rpc.notifications(finalized, 3);
  const done = await until(async () => (await watchOf(rpc, finalized))?.end && watchOf(rpc, finalized), 'the final status');
  assert.equal(done.hash, first.hash.toHex());
  assert.deepEqual(kinds(done.statuses), ['ready', 'inBlock', 'finalized']);
  assert.equal(done.end, 'final status finalized');
  assert.equal(done.unwatched, false);
  // an unwatch after the end is still recorded; the end stays what it was
  await rpc.call('author_unwatchExtrinsic', [finalized]);
  assert.equal((await watchOf(rpc, finalized)).end, 'final status finalized');

  await rpc.call('dev_holdPool', [{ hold: true }]);
  const second = await transfer(2n * UNIT);
  const cancelled = await rpc.call('author_submitAndWatchExtrinsic', [second.toHex()]);
  await rpc.notifications(cancelled, 1);
  assert.equal(await rpc.call('author_unwatchExtrinsic', [cancelled]), true);
  const w = await watchOf(rpc, cancelled);
  assert.equal(w.end, 'unwatched');
  assert.equal(w.unwatched, true);
  const { unwatches } = await rpc.call('dev_watches', []);
  assert.deepEqual(unwatches.slice(-2).map((u) => u.subscription), [finalized, cancelled]);

  // a client that goes away ends its watches
  const other = await connect(node.url);
  const third = await transfer(3n * UNIT);
  const left = await other.call('author_submitAndWatchExtrinsic', [third.toHex()]);
  other.close();
  const gone = await until(async () => (await watchOf(rpc, left))?.end && watchOf(rpc, left), 'the closed connection');
  assert.equal(gone.end, 'connection closed');
  await rpc.call('dev_holdPool', [{ hold: false }]);
});

test('a scripted drop closes the watching connection after the statuses before it', async () => {
  const client = await connect(node.url);
  const closed = new Promise((resolve) => client.ws.once('close', resolve));
  await client.call('dev_scriptWatch', [{ statuses: ['ready', 'inBlock', { drop: true }, 'finalized'] }]);
  const tx = await transfer();
  const id = await client.call('author_submitAndWatchExtrinsic', [tx.toHex()]);
  await closed;
  const w = await until(async () => (await watchOf(rpc, id))?.end && watchOf(rpc, id), 'the dropped connection');
  assert.deepEqual(kinds(w.statuses), ['ready', 'inBlock']);
  assert.equal(w.end, 'connection dropped');
  // the transaction itself went on
  const listed = (await rpc.call('dev_submitted', [])).find((s) => s.hash === tx.hash.toHex());
  assert.equal(listed.verdict, 'included');
});

test('a fork retracts blocks that stay readable and moves their transactions to the new branch', async () => {
  await rpc.call('dev_setFinalityLag', [{ lag: 3 }]);
  const tx = await transfer(5n * UNIT);
  const id = await rpc.call('author_submitAndWatchExtrinsic', [tx.toHex()]);
  await rpc.notifications(id, 2);
  const before = (await rpc.call('dev_submitted', [])).find((s) => s.hash === tx.hash.toHex()).includedIn;

  await assert.rejects(rpc.call('dev_fork', [{ depth: 50 }]), (e) => /lie above the finalized head/.test(e.rpc.data));
  const forked = await rpc.call('dev_fork', [{ depth: 1 }]);
  assert.deepEqual(forked.retracted, [{ number: before.number, hash: before.hash }]);
  assert.equal(forked.canonical.length, 2);

  // the old block: no longer canonical, still there with body and state
  assert.notEqual(await rpc.call('chain_getBlockHash', [before.number]), before.hash);
  const old = await rpc.call('chain_getBlock', [before.hash]);
  assert.equal(parseInt(old.block.header.number, 16), before.number);
  assert.equal(old.block.extrinsics[before.index], tx.toHex());
  assert.equal(await rpc.call('state_getStorage', [NUMBER_KEY, before.hash]), '0x' + Buffer.from(new Uint32Array([before.number]).buffer).toString('hex'));

  // the transaction, once, one block higher on the new branch
  const after = (await rpc.call('dev_submitted', [])).filter((s) => s.hash === tx.hash.toHex());
  assert.equal(after.length, 1);
  assert.equal(after[0].includedIn.number, before.number + 1);
  assert.equal(after[0].includedIn.hash, await rpc.call('chain_getBlockHash', [before.number + 1]));
  assert.deepEqual(after[0].retractedFrom, [{ number: before.number, hash: before.hash }]);
  const seen = await rpc.notifications(id, 4);
  assert.deepEqual(seen.slice(1), [{ inBlock: before.hash }, { retracted: before.hash }, { inBlock: after[0].includedIn.hash }]);
  await rpc.call('dev_setFinalityLag', [{ lag: 0 }]);
  await rpc.call('dev_finalize', [{}]);
  await rpc.notifications(id, 5);
});
