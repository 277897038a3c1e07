// The command line contract, the pinned identity and the dev_ controls.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { readFileSync } from 'node:fs';
import WebSocket from 'ws';
import { TypeRegistry, Metadata } from '@polkadot/types';
import { hexToU8a } from '@polkadot/util';
import { startDevnode, connect, NODE_DIR, certificates } from './helpers.mjs';

const sha256 = (hex) => createHash('sha256').update(hexToU8a(hex)).digest('hex');
const STORAGE_VERSION_KEY = '0x507d4f0bb08b9e2c877acf6d401c17174e7b9012096b41c4eb3aaf947f6ea429';
const EVENTS_KEY = '0x26aa394eea5630e07c48ae0c9558cef780d41e5e16056765bc8461851072c9d7';

let node, rpc;
before(async () => {
  node = await startDevnode();
  rpc = await connect(node.url);
});
after(() => {
  rpc?.close();
  node?.stop();
});

test('--print-identity is stable and names what the running node serves', async () => {
  const run = () => JSON.parse(execFileSync(process.execPath, [join(NODE_DIR, 'devnode.mjs'), '--print-identity'], { encoding: 'utf8' }));
  const a = run();
  assert.deepEqual(run(), a);
  assert.deepEqual([a.specName, a.specVersion, a.transactionVersion, a.metadataVersion, a.aiStorageVersion], ['nuv', 9, 1, 14, 3]);
  assert.equal(a.aiStorageVersionKey, STORAGE_VERSION_KEY);
  const head = await rpc.call('chain_getFinalizedHead', []);
  assert.equal(await rpc.call('chain_getBlockHash', [0]), a.genesisHash);
  assert.equal(sha256(await rpc.call('state_getMetadata', [head])), a.metadataSha256);
  assert.equal(sha256(await rpc.call('state_getStorage', ['0x3a636f6465', head])), a.runtimeCodeSha256);
  assert.equal(await rpc.call('state_getStorage', [STORAGE_VERSION_KEY, head]), '0x0300');
  assert.deepEqual(await rpc.call('system_health', []), { peers: 3, isSyncing: false, shouldHavePeers: true });
});

test('the node prints one line when ready, serves wss only to clients that trust its CA, and refuses other hosts', async () => {
  assert.match(node.stdout(), /^devnode listening wss:\/\/127\.0\.0\.1:\d+\/\n$/);
  const untrusting = new WebSocket(node.url);
  const err = await new Promise((resolve) => { untrusting.once('error', resolve); untrusting.once('open', () => resolve(null)); });
  assert.ok(err && /self[- ]signed|unable to verify|certificate/i.test(err.message), String(err && err.message));
  const c = certificates();
  const refused = spawnSync(process.execPath, [join(NODE_DIR, 'devnode.mjs'), '--host', '0.0.0.0', '--tls-cert', c.cert, '--tls-key', c.key], { encoding: 'utf8' });
  assert.notEqual(refused.status, 0);
  assert.match(refused.stderr, /127\.0\.0\.1 only/);
  const noCert = spawnSync(process.execPath, [join(NODE_DIR, 'devnode.mjs')], { encoding: 'utf8' });
  assert.notEqual(noCert.status, 0);
  assert.equal(noCert.stdout, '');
});

test('payment_queryInfo writes partialFee in the chosen form', async () => {
  const { u8aConcat, u8aToHex, compactToU8a } = await import('@polkadot/util');
  // a fee-estimate extrinsic: right layout, dummy signature
  const body = u8aConcat(new Uint8Array([0x84, 0]), new Uint8Array(32).fill(0x11), new Uint8Array([1]), new Uint8Array(64),
    new Uint8Array([0, 0, 0]), new Uint8Array([2, 0, 0]), new Uint8Array(32).fill(0x22), compactToU8a(1));
  const tx = u8aToHex(u8aConcat(compactToU8a(body.length), body));
  const raw = () => new Promise((resolve) => {
    rpc.ws.once('message', (d) => resolve(d.toString()));
    rpc.ws.send(JSON.stringify({ jsonrpc: '2.0', id: 999, method: 'payment_queryInfo', params: [tx] }));
  });
  const decimal = JSON.parse(await raw()).result.partialFee;
  assert.match(decimal, /^\d+$/);
  assert.ok(BigInt(decimal) > 2n ** 53n);
  await rpc.call('dev_setFeeFormat', [{ format: 'hex' }]);
  assert.equal(BigInt(JSON.parse(await raw()).result.partialFee), BigInt(decimal));
  assert.match(JSON.parse(await raw()).result.partialFee, /^0x[0-9a-f]+$/);
  await rpc.call('dev_setFeeFormat', [{ format: 'number' }]);
  assert.ok((await raw()).includes(`"partialFee":${decimal}}`), 'an exact JSON number beyond 2^53');
  await rpc.call('dev_setFeeFormat', [{ format: 'absent' }]);
  assert.ok(!('partialFee' in JSON.parse(await raw()).result));
  await rpc.call('dev_setFeeFormat', [{ format: 'decimal' }]);
});


test('method behaviours: an error, a wrong JSON type, a delay, no answer, for a number of calls', async () => {
  await rpc.call('dev_setMethodBehaviour', [{ method: 'system_chain', error: { code: -32000, message: 'boom' }, times: 1 }]);
  assert.deepEqual((await rpc.raw('system_chain', [])).error, { code: -32000, message: 'boom' });
  assert.equal(await rpc.call('system_chain', []), 'Nuv Development', 'the behaviour ran out');
  await rpc.call('dev_setMethodBehaviour', [{ method: 'chain_getFinalizedHead', result: 42 }]);
  assert.equal(await rpc.call('chain_getFinalizedHead', []), 42);
  await rpc.call('dev_setMethodBehaviour', [{ method: 'chain_getFinalizedHead', clear: true }]);
  await rpc.call('dev_setMethodBehaviour', [{ method: 'system_health', delayMs: 300 }]);
  const t0 = Date.now();
  await rpc.call('system_health', []);
  assert.ok(Date.now() - t0 >= 290);
  await rpc.call('dev_setMethodBehaviour', [{ method: 'system_health', never: true }]);
  const silent = await Promise.race([rpc.raw('system_health', []), new Promise((r) => setTimeout(() => r('no answer'), 500))]);
  assert.equal(silent, 'no answer');
  await rpc.call('dev_clearMethodBehaviours', []);
});

test('extraRaw adds members written as they stand to the method\'s own answer', async () => {
  const deep = '['.repeat(513) + ']'.repeat(513);
  await rpc.call('dev_setMethodBehaviour', [{ method: 'system_chain', extraRaw: { deep, odd: '1e999' }, times: 1 }]);
  const text = await new Promise((resolve) => {
    rpc.ws.once('message', (d) => resolve(d.toString()));
    rpc.ws.send(JSON.stringify({ jsonrpc: '2.0', id: 998, method: 'system_chain', params: [] }));
  });
  assert.ok(text.includes(`"deep":${deep}`), text.slice(0, 200));
  assert.ok(text.includes('"odd":1e999'));
  assert.equal(JSON.parse(text).result, 'Nuv Development', 'the method still answers as itself');
  assert.deepEqual(Object.keys(await rpc.raw('system_chain', [])).sort(), ['id', 'jsonrpc', 'result'], 'once only');
  const refused = await rpc.raw('dev_setMethodBehaviour', [{ method: 'system_chain', extraRaw: { deep: [] } }]);
  assert.match(refused.error.data, /^extraRaw:/);
});

test('a scripted watch delivers the given statuses; a held-back transaction never reaches the pool', async () => {
  const tx = await signedTransfer();
  await rpc.call('dev_scriptWatch', [{ include: false, statuses: ['future', { status: 'broadcast' }, { status: 'inBlock', block: 'best' }, { status: 'retracted', block: 'best' }, 'dropped'] }]);
  const id = await rpc.call('author_submitAndWatchExtrinsic', [tx]);
  const seen = await rpc.notifications(id, 5);
  const best = await rpc.call('chain_getBlockHash', []);
  assert.deepEqual(seen.map((s) => (typeof s === 'string' ? s : Object.keys(s)[0])), ['future', 'broadcast', 'inBlock', 'retracted', 'dropped']);
  assert.equal(seen[2].inBlock, best);
  assert.deepEqual(await rpc.call('author_pendingExtrinsics', []), []);
  const listed = (await rpc.call('dev_submitted', [])).at(-1);
  assert.equal(listed.verdict, 'held back (scripted watch)');

  // included for real, with the statuses of the including block
  await rpc.call('dev_scriptWatch', [{ statuses: ['ready', 'inBlock', { status: 'finalityTimeout' }] }]);
  const id2 = await rpc.call('author_submitAndWatchExtrinsic', [tx]);
  const seen2 = await rpc.notifications(id2, 3);
  const included = (await rpc.call('dev_submitted', [])).at(-1).includedIn;
  assert.deepEqual(seen2, ['ready', { inBlock: included.hash }, { finalityTimeout: included.hash }]);
});

async function signedTransfer () {
  const { Keyring } = await import('@polkadot/keyring');
  const { u8aConcat, u8aToHex, compactToU8a, bnToU8a } = await import('@polkadot/util');
  const kr = new Keyring({ type: 'sr25519' });
  const from = kr.addFromUri('twelve mail actor couch manage return warfare ship age stadium old mango');
  const to = kr.addFromUri('great issue force blade army liquid life alert cloud burger radar main');
  const genesis = await rpc.call('chain_getBlockHash', [0]);
  const v = await rpc.call('state_getRuntimeVersion', []);
  const call = u8aConcat(new Uint8Array([2, 0, 0]), to.publicKey, compactToU8a(10n ** 18n));
  const extra = u8aConcat(new Uint8Array([0]), compactToU8a(await rpc.call('system_accountNextIndex', [from.address])), new Uint8Array([0]));
  const le32 = (x) => bnToU8a(x, { bitLength: 32, isLe: true });
  const sig = from.sign(u8aConcat(call, extra, le32(v.specVersion), le32(v.transactionVersion), hexToU8a(genesis), hexToU8a(genesis)));
  const body = u8aConcat(new Uint8Array([0x84, 0]), from.publicKey, new Uint8Array([1]), sig, extra, call);
  return u8aToHex(u8aConcat(compactToU8a(body.length), body));
}

test('runtime identity swaps show in the version, metadata, code, storage version and genesis', async () => {
  const at = async () => {
    const head = await rpc.call('chain_getFinalizedHead', []);
    return {
      spec: (await rpc.call('state_getRuntimeVersion', [head])).specVersion,
      metadata: sha256(await rpc.call('state_getMetadata', [head])),
      code: sha256(await rpc.call('state_getStorage', ['0x3a636f6465', head])),
      storageVersion: await rpc.call('state_getStorage', [STORAGE_VERSION_KEY, head]),
      genesis: await rpc.call('chain_getBlockHash', [0])
    };
  };
  const base = await at();
  const cases = [
    [{ specVersion: 8 }, (s) => s.spec === 8 && s.metadata !== base.metadata && s.code !== base.code],
    [{ specVersion: 10, metadata: 'spec9' }, (s) => s.spec === 10 && s.metadata === base.metadata],
    [{ specVersion: 9, metadata: 'spec9-docs' }, (s) => s.spec === 9 && s.metadata !== base.metadata],
    [{ reset: true, code: 'rebuilt' }, (s) => s.metadata === base.metadata && s.code !== base.code],
    [{ reset: true, storageVersion: null }, (s) => s.storageVersion === null],
    [{ reset: true }, (s) => JSON.stringify(s) === JSON.stringify(base)],
    [{ genesis: 'other' }, (s) => s.genesis !== base.genesis && s.metadata === base.metadata]
  ];
  for (const [change, ok] of cases) {
    await rpc.call('dev_setRuntime', [change]);
    const now = await at();
    assert.ok(ok(now), `${JSON.stringify(change)} -> ${JSON.stringify(now)}`);
  }
  // the spec-8 runtime still decodes its own metadata
  await rpc.call('dev_setRuntime', [{ specVersion: 8 }]);
  const reg = new TypeRegistry();
  assert.equal(new Metadata(reg, await rpc.call('state_getMetadata', [])).version, 14);
  await rpc.call('dev_setRuntime', [{ reset: true }]);
});

test('an injected event the bindings lack spoils only its block\'s event list; set balances land in a block', async () => {
  const reg = new TypeRegistry();
  reg.setMetadata(new Metadata(reg, await rpc.call('state_getMetadata', [])));
  const decode = async (hash) => reg.createType('Vec<EventRecord>', await rpc.call('state_getStorage', [EVENTS_KEY, hash]));
  const { block } = await rpc.call('dev_injectEventBlock', [{ pallet: 7 }]);
  await assert.rejects(decode(block));
  const set = await rpc.call('dev_setBalance', [{ account: '5H5pRv9RQGqagsvf1XYTfqvGzuApVoLWjyRuhPGUDPCdg5ee', free: '12 NUVT' }]);
  const events = await decode(set.block);
  assert.deepEqual(events.map((e) => [e.phase.type, `${e.event.section}.${e.event.method}`]),
    [['Initialization', 'balances.BalanceSet'], ['ApplyExtrinsic', 'system.ExtrinsicSuccess']]);
  assert.equal(events[0].event.data[1].toBigInt(), 12n * 10n ** 18n);
});

test('with a finality lag the watch reports inBlock at once and finalized only K blocks later', async () => {
  await rpc.call('dev_setFinalityLag', [{ lag: 2 }]);
  try {
    await rpc.call('dev_produceBlocks', [{ count: 2 }]);
    const id = await rpc.call('author_submitAndWatchExtrinsic', [await signedTransfer()]);
    const [ready, inBlock] = await rpc.notifications(id, 2);
    assert.equal(ready, 'ready');
    await new Promise((r) => setTimeout(r, 100));
    assert.equal((rpc.subs.get(id) || []).length, 2, 'not final yet');
    const best = await rpc.call('chain_getHeader', []);
    const fin = await rpc.call('chain_getHeader', [await rpc.call('chain_getFinalizedHead', [])]);
    assert.equal(parseInt(best.number, 16) - parseInt(fin.number, 16), 2);
    await rpc.call('dev_produceBlocks', [{ count: 2 }]);
    const seen = await rpc.notifications(id, 3);
    assert.deepEqual(seen[2], { finalized: inBlock.inBlock });
  } finally {
    await rpc.call('dev_setFinalityLag', [{ lag: 0 }]);
    await rpc.call('dev_finalize', [{}]);
  }
});

test('hostile frames: each of 100,000 keys twice, or 511 objects grown around 100,000 strings, to every connection or the asker', async () => {
  const other = await connect(node.url);
  const raw = [];
  const keep = (data) => { const text = data.toString(); if (text.includes('"hostile-frame"')) raw.push(text); };
  other.ws.on('message', keep);
  try {
    const all = await rpc.call('dev_sendHostileFrame', [{}]);
    assert.ok(all.sent >= 2, JSON.stringify(all));
    assert.ok(all.bytes > 2_000_000 && all.bytes < 2_500_000, `${all.bytes} bytes`);
    const [repeated] = await other.notifications(all.subscription, 1);
    assert.equal(Object.keys(repeated).length, 100_000);
    assert.equal(repeated.k99999, 1, 'a reader that keeps the last value sees the second round');
    assert.equal(raw[0].length, all.bytes);
    assert.ok(raw[0].includes('"k0":0,') && raw[0].includes('"k0":1,'), 'each key given twice');
    assert.equal((await rpc.notifications(all.subscription, 1)).length, 1, 'the asker gets it too');

    const asker = await rpc.call('dev_sendHostileFrame', [{ shape: 'grownUnderNesting', to: 'asker' }]);
    assert.equal(asker.sent, 1);
    const [, grown] = await rpc.notifications(all.subscription, 2);
    let level = grown;
    for (let depth = 0; depth < 511; depth++) {
      assert.equal(Object.keys(level).length, 33, `level ${depth}`);
      level = level.next;
    }
    assert.equal(level.length, 100_000);
    assert.equal(raw.length, 1, 'only the asker got the second frame');
    const others = await rpc.call('dev_sendHostileFrame', [{ to: 'others' }]);
    assert.equal(others.sent, all.sent - 1);
    await other.notifications(all.subscription, 2);
    assert.equal((rpc.subs.get(all.subscription) || []).length, 2, 'the asker got no third frame');
    await assert.rejects(rpc.call('dev_sendHostileFrame', [{ shape: 'other' }]),
      (e) => e.rpc.code === -32602 && /repeatedKeys, grownUnderNesting/.test(JSON.stringify(e.rpc)));
  } finally {
    other.close();
  }
});

test('frames a reader cannot read: a result nested 513 deep, and a text frame that is not UTF-8', async () => {
  // A client that takes text frames as bytes, as they are.
  const ws = new WebSocket(node.url, { ca: readFileSync(certificates().ca), skipUTF8Validation: true });
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  const frames = [];
  ws.on('message', (data, isBinary) => frames.push({ data: Buffer.from(data), isBinary }));
  const ask = (id, shape) => ws.send(JSON.stringify({ jsonrpc: '2.0', id, method: 'dev_sendHostileFrame', params: [{ shape, to: 'asker' }] }));
  try {
    ask(1, 'tooDeep');
    ask(2, 'notUtf8');
    const until = Date.now() + 5000;
    while (frames.length < 4 && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
    const hostile = frames.filter((f) => f.data.includes('"params":{"subscription":"hostile-frame"'));
    assert.equal(hostile.length, 2);
    assert.ok(hostile.every((f) => !f.isBinary), 'text frames');
    let deep = JSON.parse(hostile[0].data.toString()).params.result;
    let levels = 0;
    while (Array.isArray(deep)) { levels++; deep = deep[0]; }
    assert.equal(levels, 513);
    assert.ok(hostile[1].data.includes(Buffer.from([0x22, 0xc3, 0x28, 0x22])), 'the string holds 0xC3 0x28');
    assert.throws(() => new TextDecoder('utf-8', { fatal: true }).decode(hostile[1].data), 'not UTF-8');
  } finally {
    ws.close();
  }
});

test('close frames with the node\'s own words: code and reason as given, to the asker', async () => {
  // (The suite's own connection stays open: "others" and "all" would close it too.)
  const open = async () => {
    const ws = new WebSocket(node.url, { ca: readFileSync(certificates().ca) });
    await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
    const closed = new Promise((resolve) => ws.once('close', (code, reason) => resolve({ code, reason: reason.toString() })));
    const answers = new Map();
    ws.on('message', (data) => { const m = JSON.parse(data.toString()); answers.get(m.id)?.(m); });
    const call = (id, params) => new Promise((resolve) => {
      answers.set(id, resolve);
      ws.send(JSON.stringify({ jsonrpc: '2.0', id, method: 'dev_closeConnections', params: [params] }));
    });
    return { ws, closed, call };
  };
  const a = await open();
  const b = await open();
  try {
    assert.equal((await a.call(1, { code: 1005 })).error.code, -32602);
    assert.equal((await a.call(2, { reason: 'x'.repeat(124) })).error.code, -32602);
    const reason = '<b>bold</b>\n\u202Eevil';
    a.call(3, { code: 4000, reason, to: 'asker' });
    assert.deepEqual(await a.closed, { code: 4000, reason });
    b.call(4, { code: 1001, to: 'asker' });
    assert.deepEqual(await b.closed, { code: 1001, reason: '' });
  } finally {
    a.ws.terminate();
    b.ws.terminate();
  }
});
