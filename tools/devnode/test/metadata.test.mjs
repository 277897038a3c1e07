// The node's metadata, decoded by @polkadot/types as a wallet would meet it,
// against the reviewed AI-predictions surface and the runtime's layouts.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TypeRegistry, Metadata } from '@polkadot/types';
import { u8aToHex } from '@polkadot/util';
import { buildMetadata } from '../lib/metadata.mjs';
import { runtimeMeta } from '../lib/runtimes.mjs';
import { encodeEvents } from '../lib/chain.mjs';
import { APPROVED_CALLS, APPROVED_STORAGE } from './approved-surface.mjs';
import { typeNamer } from '../lib/type-names.mjs';

function decode (variant) {
  const registry = new TypeRegistry();
  const metadata = new Metadata(registry, buildMetadata(variant).bytes);
  registry.setMetadata(metadata);
  return { registry, metadata, latest: metadata.asLatest };
}

function aiSurface (variant, strict = true) {
  const { latest } = decode(variant);
  const pallet = latest.pallets.find((p) => p.name.toString() === 'AiPredictions');
  const { resolve, types } = typeNamer(latest);
  const text = (id, typeName, qualify) => `${typeName ? `${typeName} => ` : ''}${resolve(id, qualify)}${strict ? ` (type ${id})` : ''}`;
  const calls = types.get(pallet.calls.unwrap().type.toNumber()).def.asVariant.variants.map((v) => [
    v.index.toNumber(), v.name.toString(),
    v.fields.map((f) => `${f.name.unwrap()}: ${text(f.type.toNumber(), f.typeName.isSome ? f.typeName.unwrap().toString() : null, false)}`)
  ]);
  const storage = pallet.storage.unwrap().items.map((item) => {
    const mod = item.modifier.isOptional ? 'optional' : 'defaultValue';
    if (item.type.isPlain) return `${item.name}|${mod}|plain|-|-|${text(item.type.asPlain.toNumber(), null, true)}`;
    const m = item.type.asMap;
    return `${item.name}|${mod}|map|${m.hashers.map((h) => h.toString()).join(', ')}|${text(m.key.toNumber(), null, true)}|${text(m.value.toNumber(), null, true)}`;
  });
  return { pallet, calls, storage };
}

const dropIds = (s) => s.replace(/ \(type \d+\)/g, '');

test('spec-9 metadata decodes as V14 and carries the reviewed AI-predictions surface with its type ids', () => {
  const { metadata } = decode('spec9');
  assert.equal(metadata.version, 14);
  const { pallet, calls, storage } = aiSurface('spec9');
  assert.equal(pallet.index.toNumber(), 12);
  assert.equal(pallet.storage.unwrap().prefix.toString(), 'AiPredictions');
  assert.equal(calls.length, 40);
  assert.equal(storage.length, 32);
  assert.deepEqual(calls, APPROVED_CALLS);
  assert.deepEqual(storage, APPROVED_STORAGE);
});

test('the spec-8 layout keeps the market surface by name and type but under other ids', () => {
  const { calls, storage } = aiSurface('spec8');
  const market = APPROVED_CALLS.filter(([i]) => i >= 31 && i <= 33);
  assert.deepEqual(calls.filter(([i]) => i >= 31 && i <= 33).map(([i, n, a]) => [i, n, a.map(dropIds)]),
    market.map(([i, n, a]) => [i, n, a.map(dropIds)]));
  assert.notDeepEqual(calls.filter(([i]) => i >= 31 && i <= 33), market, 'spec 8 must not match the spec-9 type ids');
  const names = ['PredictionTokens', 'PredictionTokenByPrediction', 'PredictionTokenSettlements', 'PredictionMarketEconomicsConfig',
    'PredictionTokenSideStakes', 'PredictionTokenSideTotals', 'PredictionTokenSidePayoutClaims', 'PredictionTokenMarketLocked',
    'PredictionTokenMarketAccounting'];
  const pick = (list) => list.filter((s) => names.includes(s.split('|')[0])).map(dropIds);
  assert.deepEqual(pick(storage), pick(APPROVED_STORAGE));
  assert.ok(!calls.some(([i]) => i === 39), 'model governance calls came with spec 9');
});

test('the altered layouts differ from the reviewed one where the gate must notice', () => {
  const docs = aiSurface('spec9-docs');
  assert.deepEqual(docs.calls, APPROVED_CALLS);
  assert.deepEqual(docs.storage, APPROVED_STORAGE);
  assert.notEqual(u8aToHex(buildMetadata('spec9-docs').bytes), u8aToHex(buildMetadata('spec9').bytes));
  const drift = aiSurface('spec9-drift');
  assert.deepEqual(drift.calls.filter((c, i) => JSON.stringify(c) !== JSON.stringify(APPROVED_CALLS[i])).map((c) => c[1]), ['set_model_submitter']);
  assert.deepEqual(drift.storage.filter((s, i) => s !== APPROVED_STORAGE[i]).map((s) => s.split('|')[0]), ['NextDisputeId']);
});

test('pallet, call and event indices and the signed extensions are those the wallet encodes', () => {
  const { latest, registry, metadata } = decode('spec9');
  const idx = Object.fromEntries(latest.pallets.map((p) => [p.name.toString(), p.index.toNumber()]));
  assert.deepEqual(idx, { System: 0, Timestamp: 1, Balances: 2, TransactionPayment: 3, Sudo: 4, Session: 5, Historical: 6, Babe: 7, Grandpa: 8, Staking: 10, Vesting: 11, AiPredictions: 12 });
  const withEvents = latest.pallets.filter((p) => p.events.isSome).map((p) => p.index.toNumber());
  const withCalls = latest.pallets.filter((p) => p.calls.isSome).map((p) => p.index.toNumber());
  assert.deepEqual(withEvents, [0, 2, 3, 4, 5, 6, 8, 10, 11, 12]);
  assert.deepEqual(withCalls, [0, 1, 2, 4, 5, 7, 8, 10, 11, 12]);
  const calls = (name) => new Map(registry.lookup.getSiType(latest.pallets.find((p) => p.name.toString() === name).calls.unwrap().type)
    .def.asVariant.variants.map((v) => [v.name.toString(), v.index.toNumber()]));
  assert.equal(calls('Balances').get('transfer_allow_death'), 0);
  assert.deepEqual(['bond', 'bond_extra', 'unbond', 'nominate'].map((n) => calls('Staking').get(n)), [0, 1, 2, 5]);
  assert.equal(calls('Staking').get('manual_slash'), 33);
  assert.equal(metadata.asV14.extrinsic.version.toNumber(), 4);
  assert.deepEqual(registry.signedExtensions, ['CheckNonZeroSender', 'CheckSpecVersion', 'CheckTxVersion', 'CheckGenesis',
    'CheckMortality', 'CheckNonce', 'CheckWeight', 'ChargeTransactionPayment']);
  // what travels in the extrinsic, and what is signed on top of it, in order
  assert.deepEqual(Object.keys(registry.getSignedExtensionTypes()), ['era', 'nonce', 'tip']);
  assert.deepEqual(Object.keys(registry.getSignedExtensionExtra()), ['specVersion', 'transactionVersion', 'genesisHash', 'blockHash']);
});

test('storage records and events encode with the byte layouts the bindings decode', () => {
  const meta = runtimeMeta('spec9');
  const t = meta.typeIds;
  const A = new Uint8Array(32).fill(0xaa);
  const B = new Uint8Array(32).fill(0xbb);
  const enc = (id, v) => meta.encode(id, v).length;
  assert.equal(enc(t.AccountInfo, { nonce: 5, consumers: 1, providers: 0, sufficients: 0, data: { free: 10n ** 18n, reserved: 0, frozen: 0, flags: 1n << 127n } }), 80);
  assert.equal(enc(t.ai.ModelStats, {}), 40);
  assert.equal(enc(t.ai.PredictionMarketAccounting, {}), 80);
  assert.equal(enc(t.ai.PredictionSidePayoutClaim, {}), 52);
  assert.equal(enc(t.ai.ModelOnboardingSettings, {}), 9);
  assert.equal(enc(t.ai.StakingSettings, {}), 17);
  assert.equal(enc(t.ai.SettlementSettings, {}), 21);
  assert.equal(enc(t.ai.PredictionMarketEconomicsSettings, {}), 6);
  assert.equal(enc(t.ai.PredictionSideStake, { side: 'No', amount: 1, stakedAt: 3, updatedAt: null }), 22);
  assert.equal(enc(t.ai.PredictionSideStake, { side: 'No', amount: 1, stakedAt: 3, updatedAt: 4 }), 26);
  assert.equal(enc(t.ai.ModelGovernance, { status: 'Approved', authorizedSubmitter: null, updatedAt: 1 }), 6);
  assert.equal(enc(t.ai.PredictionTokenSettlement, { tokenId: 1, status: 'NotStarted' }), 37);
  assert.equal(u8aToHex(meta.encode(t.ai.PredictionMarketEconomicsSettings,
    { marketEnabled: true, allowUnstakeBeforeSettlement: true, feesEnabled: true, feeBps: 250, treasuryEnabled: false })), '0x010101fa0000');

  const amount = (1n << 128n) - 1n;
  const bytes = encodeEvents(meta, [
    { phase: { ApplyExtrinsic: 2 }, pallet: 'Balances', event: 'Transfer', fields: { from: A, to: B, amount } },
    { phase: 'Finalization', pallet: 'Staking', event: 'Bonded', fields: { stash: A, amount: 7n } },
    { phase: { ApplyExtrinsic: 1 }, pallet: 'AiPredictions', event: 'PredictionOutcomeSideStaked', fields: { tokenId: 7n, staker: A, side: 'No', amount: 5n, totalForSide: 9n } },
    { phase: { ApplyExtrinsic: 1 }, pallet: 'System', event: 'ExtrinsicFailed', fields: { dispatchError: { Module: { index: 12, error: [27, 0, 0, 0] } }, dispatchInfo: { weight: { refTime: 1, proofSize: 2 }, class: 'Normal', paysFee: 'Yes' } } }
  ]);
  const hex = u8aToHex(bytes).slice(2);
  const transfer = '0002000000' + '0202' + 'aa'.repeat(32) + 'bb'.repeat(32) + 'ff'.repeat(16) + '00';
  const bonded = '01' + '0a06' + 'aa'.repeat(32) + '07' + '00'.repeat(15) + '00';
  const staked = '0001000000' + '0c24' + '0700000000000000' + 'aa'.repeat(32) + '01' + '05' + '00'.repeat(15) + '09' + '00'.repeat(15) + '00';
  const failed = '0001000000' + '0001' + '030c1b000000' + '0408' + '00' + '00' + '00';
  assert.equal(hex, '10' + transfer + bonded + staked + failed);
});
