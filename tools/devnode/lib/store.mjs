// Typed access to one block's state. A state is a Map of "0x" key hex to
// "0x" value hex; an Overlay stacks changes on a base so a failed dispatch can
// be dropped whole.

import { storageKey, storageVersionKey, u32le, u64le, hexToU8a, u8aToHex, readLe, CODE_KEY } from './util.mjs';
import { parseCode, runtimeMeta } from './runtimes.mjs';

export class Overlay {
  constructor (base) {
    this.base = base;
    this.changes = new Map();
  }

  get (k) {
    if (this.changes.has(k)) return this.changes.get(k) ?? undefined;
    return this.base.get(k);
  }

  has (k) { return this.get(k) !== undefined; }
  set (k, v) { this.changes.set(k, v); }
  delete (k) { this.changes.set(k, null); }

  // writes the changes into the base (a Map or another Overlay)
  commit () {
    for (const [k, v] of this.changes) {
      if (v === null) this.base.delete(k);
      else this.base.set(k, v);
    }
    this.changes.clear();
  }
}

const B2 = 'Blake2_128Concat';
const T64 = 'Twox64Concat';
const u64k = (id) => u64le(id);
const sideByte = (side) => new Uint8Array([side === 'No' || side === 1 ? 1 : 0]);

export const keys = {
  account: (id) => storageKey('System', 'Account', [B2, id]),
  blockHash: (n) => storageKey('System', 'BlockHash', [T64, u32le(n)]),
  number: storageKey('System', 'Number'),
  parentHash: storageKey('System', 'ParentHash'),
  events: storageKey('System', 'Events'),
  eventCount: storageKey('System', 'EventCount'),
  extrinsicCount: storageKey('System', 'ExtrinsicCount'),
  now: storageKey('Timestamp', 'Now'),
  totalIssuance: storageKey('Balances', 'TotalIssuance'),
  sudoKey: storageKey('Sudo', 'Key'),
  sessionValidators: storageKey('Session', 'Validators'),
  sessionIndex: storageKey('Session', 'CurrentIndex'),
  bonded: (id) => storageKey('Staking', 'Bonded', [T64, id]),
  ledger: (id) => storageKey('Staking', 'Ledger', [B2, id]),
  payee: (id) => storageKey('Staking', 'Payee', [T64, id]),
  validators: (id) => storageKey('Staking', 'Validators', [T64, id]),
  counterValidators: storageKey('Staking', 'CounterForValidators'),
  nominators: (id) => storageKey('Staking', 'Nominators', [T64, id]),
  counterNominators: storageKey('Staking', 'CounterForNominators'),
  validatorCount: storageKey('Staking', 'ValidatorCount'),
  currentEra: storageKey('Staking', 'CurrentEra'),
  activeEra: storageKey('Staking', 'ActiveEra'),
  feeMultiplier: storageKey('TransactionPayment', 'NextFeeMultiplier'),
  code: CODE_KEY,
  aiStorageVersion: storageVersionKey('AiPredictions'),
  ai: {
    nextModelId: storageKey('AiPredictions', 'NextModelId'),
    nextPredictionId: storageKey('AiPredictions', 'NextPredictionId'),
    nextTokenId: storageKey('AiPredictions', 'NextPredictionTokenId'),
    models: (id) => storageKey('AiPredictions', 'Models', [B2, u64k(id)]),
    predictions: (id) => storageKey('AiPredictions', 'Predictions', [B2, u64k(id)]),
    modelStats: (id) => storageKey('AiPredictions', 'ModelStatsById', [B2, u64k(id)]),
    modelGovernance: (id) => storageKey('AiPredictions', 'ModelGovernanceById', [B2, u64k(id)]),
    onboarding: storageKey('AiPredictions', 'ModelOnboardingConfig'),
    modelIdsByOwner: (acc) => storageKey('AiPredictions', 'ModelIdsByOwner', [B2, acc]),
    predictionIdsByModel: (id) => storageKey('AiPredictions', 'PredictionIdsByModel', [B2, u64k(id)]),
    activeCount: (id) => storageKey('AiPredictions', 'ActivePredictionCountByModel', [B2, u64k(id)]),
    authorizedValidators: (acc) => storageKey('AiPredictions', 'AuthorizedValidators', [B2, acc]),
    tokens: (id) => storageKey('AiPredictions', 'PredictionTokens', [B2, u64k(id)]),
    tokenByPrediction: (id) => storageKey('AiPredictions', 'PredictionTokenByPrediction', [B2, u64k(id)]),
    tokenization: storageKey('AiPredictions', 'TokenizationConfig'),
    staking: storageKey('AiPredictions', 'StakingConfig'),
    settlement: storageKey('AiPredictions', 'SettlementConfig'),
    settlements: (id) => storageKey('AiPredictions', 'PredictionTokenSettlements', [B2, u64k(id)]),
    settlementEconomics: storageKey('AiPredictions', 'SettlementEconomicsConfig'),
    marketEconomics: storageKey('AiPredictions', 'PredictionMarketEconomicsConfig'),
    sideStakes: (id, acc) => storageKey('AiPredictions', 'PredictionTokenSideStakes', [B2, u64k(id)], [B2, acc]),
    sideTotals: (id, side) => storageKey('AiPredictions', 'PredictionTokenSideTotals', [B2, u64k(id)], [B2, sideByte(side)]),
    payoutClaims: (id, acc) => storageKey('AiPredictions', 'PredictionTokenSidePayoutClaims', [B2, u64k(id)], [B2, acc]),
    marketLocked: (id) => storageKey('AiPredictions', 'PredictionTokenMarketLocked', [B2, u64k(id)]),
    accounting: (id) => storageKey('AiPredictions', 'PredictionTokenMarketAccounting', [B2, u64k(id)])
  }
};

export const NEW_LOGIC_FLAG = 1n << 127n;

// Typed view of a state under the runtime named by its ":code".
export class Store {
  constructor (state, meta) {
    this.s = state;
    this.meta = meta || Store.metaOf(state);
    this.t = this.meta.typeIds;
  }

  static identityOf (state) {
    const code = state.get(CODE_KEY);
    if (!code) throw new Error('state has no :code');
    return parseCode(hexToU8a(code));
  }

  static metaOf (state) { return runtimeMeta(Store.identityOf(state).metadata); }

  raw (key) { return this.s.get(key); }
  rawBytes (key) { const v = this.s.get(key); return v === undefined ? null : hexToU8a(v); }
  setRaw (key, hex) { this.s.set(key, hex); }
  del (key) { this.s.delete(key); }

  get (key, typeId) {
    const v = this.s.get(key);
    return v === undefined ? null : this.meta.decode(typeId, hexToU8a(v));
  }

  put (key, typeId, value) { this.s.set(key, u8aToHex(this.meta.encode(typeId, value))); }

  u32 (key) { const b = this.rawBytes(key); return b ? Number(readLe(b.subarray(0, 4))) : 0; }
  u64 (key) { const b = this.rawBytes(key); return b ? readLe(b.subarray(0, 8)) : 0n; }
  u128 (key) { const b = this.rawBytes(key); return b ? readLe(b.subarray(0, 16)) : 0n; }
  bool (key) { const b = this.rawBytes(key); return b ? b[0] !== 0 : false; }
  putU32 (key, v) { this.put(key, this.t.u32, v); }
  putU64 (key, v) { this.put(key, this.t.u64, v); }
  putU128 (key, v) { this.put(key, this.t.u128, v); }
  putBool (key, v) { this.put(key, this.t.bool, v); }

  account (id) {
    const c = this.get(keys.account(id), this.t.AccountInfo);
    if (!c) return { exists: false, nonce: 0, consumers: 0, providers: 0, sufficients: 0, free: 0n, reserved: 0n, frozen: 0n, flags: NEW_LOGIC_FLAG };
    return {
      exists: true,
      nonce: c.nonce.toNumber(),
      consumers: c.consumers.toNumber(),
      providers: c.providers.toNumber(),
      sufficients: c.sufficients.toNumber(),
      free: c.data.free.toBigInt(),
      reserved: c.data.reserved.toBigInt(),
      frozen: c.data.frozen.toBigInt(),
      flags: c.data.flags.toBigInt()
    };
  }

  setAccount (id, a) {
    if (a.providers === 0 && a.sufficients === 0 && a.free === 0n && a.reserved === 0n && a.nonce === 0) {
      this.del(keys.account(id));
      return;
    }
    this.put(keys.account(id), this.t.AccountInfo, {
      nonce: a.nonce,
      consumers: a.consumers,
      providers: a.providers,
      sufficients: a.sufficients,
      data: { free: a.free, reserved: a.reserved, frozen: a.frozen, flags: a.flags ?? NEW_LOGIC_FLAG }
    });
  }

  blockNumber () { return this.u32(keys.number); }
  blockHash (n) { return this.raw(keys.blockHash(n)); }
}
