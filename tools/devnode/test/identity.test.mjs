// The runtime-identity aids: the committed metadata fixtures, the wallet's
// pinned defaults, behaviours aimed at single requests and the request log.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { TypeRegistry, Metadata } from '@polkadot/types';
import { hexToU8a, u8aToHex } from '@polkadot/util';
import { METADATA_FIXTURES, fixtureBytes } from '../lib/metadata-fixtures.mjs';
import { makeCode, DEFAULT_RUNTIME } from '../lib/runtimes.mjs';
import { startDevnode, connect, NODE_DIR } from './helpers.mjs';

const ROOT = join(NODE_DIR, '..', '..');
const FIXTURE_DIR = join(ROOT, 'tests', 'vectors', 'runtime-metadata');
const committed = (name) => readFileSync(join(FIXTURE_DIR, `${name}.hex`), 'utf8');

function decoded (name) {
  const metadata = new Metadata(new TypeRegistry(), hexToU8a(committed(name)));
  return { metadata, v14: metadata.version === 14 ? metadata.asV14 : null };
}

let printed = null;
const printIdentity = () => (printed ??= JSON.parse(execFileSync(process.execPath, [join(NODE_DIR, 'devnode.mjs'), '--print-identity'], { encoding: 'utf8' })));

const aiPallets = (v14) => v14.pallets.filter((p) => p.name.toString().toLowerCase() === 'aipredictions');
const callVariants = (v14, pallet) => v14.lookup.types.find((t) => t.id.eq(pallet.calls.unwrap().type)).type.def.asVariant.variants;

test('the committed metadata fixtures are what the script makes, with the manifest\'s digests', () => {
  const manifest = JSON.parse(readFileSync(join(FIXTURE_DIR, 'fixtures.json'), 'utf8'));
  assert.deepEqual(manifest.fixtures.map((f) => f.name), Object.keys(METADATA_FIXTURES));
  for (const f of manifest.fixtures) {
    const bytes = fixtureBytes(f.name);
    assert.equal(committed(f.name), u8aToHex(bytes), `${f.name} drifted; run make-metadata-fixtures.mjs`);
    assert.equal(f.bytesLength, bytes.length);
  }
  const identity = printIdentity();
  assert.equal(manifest.fixtures.find((f) => f.name === 'spec9').sha256, identity.metadataSha256);
  assert.equal(manifest.runtimeCode.sha256, identity.runtimeCodeSha256);
  assert.equal(readFileSync(join(FIXTURE_DIR, 'runtime-code.hex'), 'utf8'), u8aToHex(makeCode(DEFAULT_RUNTIME)));
});

test('each altered fixture differs from the reviewed runtime exactly where its name says', () => {
  assert.equal(decoded('v15-container').metadata.version, 15);
  assert.equal(aiPallets(decoded('no-ai-pallet').v14).length, 0);
  assert.deepEqual(aiPallets(decoded('ai-pallet-other-case').v14).map((p) => p.name.toString()), ['aiPredictions']);
  assert.deepEqual(aiPallets(decoded('duplicate-ai-pallet').v14).map((p) => p.index.toNumber()), [12, 13]);
  const ids = decoded('duplicate-type-id').v14.lookup.types.map((t) => t.id.toNumber());
  assert.deepEqual(ids.filter((id) => id === 12), [12, 12]);

  const unnamed = decoded('unnamed-call-field').v14;
  const claim = callVariants(unnamed, aiPallets(unnamed)[0]).find((v) => v.name.toString() === 'claim_prediction_market_payout');
  assert.ok(claim.fields[0].name.isNone);

  for (const [name, call] of [['recursive-anonymous-type', 'recursive_argument'], ['recursive-named-type', 'looped_argument']]) {
    const v14 = decoded(name).v14;
    const variant = callVariants(v14, aiPallets(v14)[0]).find((v) => v.name.toString() === call);
    const id = variant.fields[0].type;
    const type = v14.lookup.types.find((t) => t.id.eq(id)).type;
    const inner = type.def.isTuple ? type.def.asTuple[0] : type.params[0].type.unwrap();
    assert.ok(inner.eq(id), `${name}: the argument's type contains itself`);
  }

  const reviewed = decoded('spec9').v14;
  const shifted = decoded('shifted-type-ids').v14;
  const surface = (v14) => callVariants(v14, aiPallets(v14)[0]).map((v) => [v.index.toNumber(), v.name.toString(), v.fields.map((f) => f.name.toString())]);
  assert.deepEqual(surface(shifted), surface(reviewed));
  assert.notEqual(aiPallets(shifted)[0].calls.unwrap().type.toNumber(), aiPallets(reviewed)[0].calls.unwrap().type.toNumber());
});

test('the wallet\'s pinned identity defaults are the node\'s identity', () => {
  const cmake = readFileSync(join(ROOT, 'src', 'predictions', 'CMakeLists.txt'), 'utf8');
  const setting = (name) => new RegExp(`set\\(${name} "([^"]*)"`).exec(cmake)[1];
  const identity = printIdentity();
  assert.equal(setting('NUV_PINNED_GENESIS_HASH'), identity.genesisHash);
  assert.equal(setting('NUV_PINNED_METADATA_SHA256'), identity.metadataSha256);
  assert.equal(setting('NUV_PINNED_RUNTIME_CODE_SHA256'), identity.runtimeCodeSha256);
});

let node, rpc;
before(async () => {
  node = await startDevnode();
  rpc = await connect(node.url);
});
after(() => {
  rpc?.close();
  node?.stop();
});

test('a behaviour aimed by leading parameters or by position answers only that request', async () => {
  const head = await rpc.call('chain_getFinalizedHead', []);
  const boom = { code: -32000, message: 'boom' };
  await rpc.call('dev_setMethodBehaviour', [{ method: 'state_getStorage', params: ['0x3a636f6465'], error: boom }]);
  await rpc.call('dev_setMethodBehaviour', [{ method: 'chain_getBlockHash', params: [0], result: 7, times: 1 }]);
  await rpc.call('dev_setMethodBehaviour', [{ method: 'chain_getHeader', nth: 2, error: boom, times: 1 }]);

  const versionKey = '0x507d4f0bb08b9e2c877acf6d401c17174e7b9012096b41c4eb3aaf947f6ea429';
  assert.equal(await rpc.call('state_getStorage', [versionKey, head]), '0x0300');
  assert.deepEqual((await rpc.raw('state_getStorage', ['0x3a636f6465', head])).error, boom);
  assert.deepEqual((await rpc.raw('state_getStorage', ['0x3a636f6465'])).error, boom, 'leading parameters suffice');
  assert.match(await rpc.call('chain_getBlockHash', [1]), /^0x[0-9a-f]{64}$/, 'other parameters pass');
  assert.equal(await rpc.call('chain_getBlockHash', [0]), 7);
  assert.match(await rpc.call('chain_getBlockHash', [0]), /^0x[0-9a-f]{64}$/, 'times ran out');

  await rpc.call('dev_setMethodBehaviour', [{ method: 'chain_getHeader', nth: 2, error: boom, times: 1 }]);
  assert.ok((await rpc.raw('chain_getHeader', [])).result, 'the first call passes');
  assert.deepEqual((await rpc.raw('chain_getHeader', [head])).error, boom, 'the second is answered');
  assert.ok((await rpc.raw('chain_getHeader', [head])).result, 'and only the second');

  // a plain behaviour replaces the aimed ones; clear removes them all
  await rpc.call('dev_setMethodBehaviour', [{ method: 'state_getStorage', result: '0x01' }]);
  assert.equal(await rpc.call('state_getStorage', [versionKey]), '0x01');
  await rpc.call('dev_setMethodBehaviour', [{ method: 'state_getStorage', clear: true }]);
  assert.notEqual(await rpc.call('state_getStorage', ['0x3a636f6465']), '0x01');
  await assert.rejects(rpc.call('dev_setMethodBehaviour', [{ method: 'x', nth: 0 }]), (e) => /nth/.test(e.rpc.data));
  await rpc.call('dev_clearMethodBehaviours', []);
});

test('the request log lists every request but the controls, in arrival order', async () => {
  await rpc.call('dev_requestLog', [{ clear: true }]);
  await Promise.all([rpc.call('system_chain', []), rpc.call('chain_getBlockHash', [0]), rpc.call('system_health', [])]);
  const log = await rpc.call('dev_requestLog', [{}]);
  assert.deepEqual(log.map((e) => [e.method, e.params, e.via]),
    [['system_chain', [], 'wss'], ['chain_getBlockHash', [0], 'wss'], ['system_health', [], 'wss']]);
  assert.deepEqual((await rpc.call('dev_requestLog', [{ since: log[1].index }])).map((e) => e.method), ['chain_getBlockHash', 'system_health']);
});
