// Builds the genesis state from a state fixture (JSON). Accounts are named in
// the fixture and referred to by name elsewhere in it; amounts are base-unit
// decimal strings or "<n> NUVT".

import { Keyring } from '@polkadot/keyring';
import { Store, keys, NEW_LOGIC_FLAG } from './store.mjs';
import { makeCode, runtimeMeta, DEFAULT_RUNTIME } from './runtimes.mjs';
import { MARKET_POT, writeLedger } from './pallets.mjs';
import { accountId, u8aToHex, stringToU8a, hexToU8a, toSs58, isHexText } from './util.mjs';
import { HASH69 } from './chain.mjs';

const UNIT = 10n ** 18n;

export function amount (v, what = 'amount') {
  if (typeof v === 'number' && Number.isSafeInteger(v) && v >= 0) return BigInt(v);
  if (typeof v !== 'string') throw new Error(`${what}: expected a decimal string or "<n> NUVT"`);
  const m = /^\s*(\d+)(?:\.(\d{1,18}))?\s*NUVT\s*$/.exec(v);
  if (m) return BigInt(m[1]) * UNIT + BigInt((m[2] || '').padEnd(18, '0') || '0');
  if (/^\d+$/.test(v)) return BigInt(v);
  throw new Error(`${what}: "${v}" is not a base-unit integer or "<n> NUVT"`);
}

const bytesOf = (v) => {
  if (v === null || v === undefined) return '0x';
  if (isHexText(v)) return v;
  return u8aToHex(stringToU8a(String(v)));
};

export function loadFixture (fixture, { keyring } = {}) {
  const kr = keyring || new Keyring({ type: 'sr25519', ss58Format: 42 });
  const named = new Map();
  const accounts = [];
  for (const a of fixture.accounts || []) {
    let id;
    if (a.phrase) id = kr.addFromUri(a.phrase.trim()).publicKey;
    else if (a.address) id = accountId(a.address);
    else throw new Error(`account ${a.name || '?'}: needs "phrase" or "address"`);
    if (a.name) named.set(a.name, id);
    accounts.push({ ...a, id });
  }
  const who = (ref) => {
    if (ref === null || ref === undefined) return null;
    if (named.has(ref)) return named.get(ref);
    return accountId(ref);
  };

  const state = new Map();
  const identity = { ...DEFAULT_RUNTIME, ...(fixture.runtime || {}) };
  state.set(keys.code, u8aToHex(makeCode(identity)));
  const store = new Store(state, runtimeMeta(identity.metadata));
  const t = store.t;

  // balances
  let issuance = 0n;
  const balances = new Map();
  const bal = (id) => {
    const k = u8aToHex(id);
    if (!balances.has(k)) balances.set(k, { id, nonce: 0, consumers: 0, providers: 0, sufficients: 0, free: 0n, reserved: 0n, frozen: 0n, flags: NEW_LOGIC_FLAG });
    return balances.get(k);
  };
  for (const a of accounts) {
    const free = amount(a.free ?? '0', `account ${a.name} free`);
    if (free === 0n && !a.reserved) continue;
    const b = bal(a.id);
    b.free += free;
    b.providers = 1;
    b.nonce = a.nonce ?? 0;
  }
  if (fixture.marketPot !== undefined) {
    const b = bal(MARKET_POT);
    b.free += amount(fixture.marketPot, 'marketPot');
    b.providers = 1;
  }
  const hold = (id, value) => {
    const b = bal(id);
    if (b.reserved === 0n && value > 0n) b.consumers += 1;
    b.reserved += value;
    if (b.providers === 0) b.providers = 1;
  };

  // sudo, session, staking
  if (fixture.sudo) state.set(keys.sudoKey, u8aToHex(who(fixture.sudo)));
  const validators = fixture.validators || [];
  store.put(keys.sessionValidators, t.sessionValidators, validators.map((v) => who(v.account)));
  store.putU32(keys.sessionIndex, 0);
  store.putU32(keys.validatorCount, validators.length);
  store.putU32(keys.counterValidators, validators.length);
  store.putU32(keys.currentEra, 0);
  store.put(keys.activeEra, t.ActiveEraInfo, { index: 0, start: fixture.genesisTimestamp ?? null });
  const bond = (id, value) => {
    hold(id, value);
    state.set(keys.bonded(id), u8aToHex(id));
    store.put(keys.payee(id), t.RewardDestination, { Staked: null });
    writeLedger(store, id, { total: value, active: value, unlocking: [] });
  };
  for (const v of validators) {
    const id = who(v.account);
    bond(id, amount(v.bond ?? '0', 'validator bond'));
    store.put(keys.validators(id), t.ValidatorPrefs, { commission: v.commission ?? 0, blocked: false });
  }
  const nominators = fixture.nominators || [];
  for (const n of nominators) {
    const id = who(n.account);
    bond(id, amount(n.bond, 'nominator bond'));
    store.put(keys.nominators(id), t.Nominations, { targets: n.targets.map(who), submittedIn: 0, suppressed: false });
  }
  store.putU32(keys.counterNominators, nominators.length);

  // AI predictions
  const ai = fixture.aiPredictions;
  if (ai) loadAi(store, ai, who, hold);

  for (const b of balances.values()) {
    issuance += b.free + b.reserved;
    store.setAccount(b.id, b);
  }
  store.putU128(keys.totalIssuance, issuance);
  state.set(keys.feeMultiplier, u8aToHex(store.meta.encode(t.u128, UNIT)));
  // FRAME's genesis records a placeholder for block 0's hash; block 1 writes the real one
  state.set(keys.blockHash(0), HASH69);
  state.set(keys.parentHash, HASH69);
  store.putU64(keys.now, BigInt(fixture.genesisTimestamp ?? 0));

  for (const [k, v] of Object.entries(fixture.rawStorage || {})) {
    if (!isHexText(k) || (v !== null && !isHexText(v))) throw new Error('rawStorage: keys and values must be 0x hex');
    if (v === null) state.delete(k.toLowerCase());
    else state.set(k.toLowerCase(), v.toLowerCase());
  }
  return {
    state,
    named: new Map([...named].map(([n, id]) => [n, toSs58(id)])),
    accounts: accounts.map((a) => ({ name: a.name, address: toSs58(a.id), phrase: a.phrase || null }))
  };
}

function loadAi (store, ai, who, hold) {
  const t = store.t.ai;
  const s = store;
  const cfg = ai.config || {};
  if (ai.storageVersion !== null) s.setRaw(keys.aiStorageVersion, u8aToHex(new Uint8Array([(ai.storageVersion ?? 3) & 0xff, ((ai.storageVersion ?? 3) >> 8) & 0xff])));
  if (cfg.modelOnboarding) s.put(keys.ai.onboarding, t.ModelOnboardingSettings, cfg.modelOnboarding);
  if (cfg.tokenization) s.put(keys.ai.tokenization, t.TokenizationSettings, cfg.tokenization);
  if (cfg.staking) s.put(keys.ai.staking, t.StakingSettings, { ...cfg.staking, minStake: amount(cfg.staking.minStake ?? '0') });
  if (cfg.settlement) s.put(keys.ai.settlement, t.SettlementSettings, { ...cfg.settlement, minDisputeBond: amount(cfg.settlement.minDisputeBond ?? '0') });
  if (cfg.settlementEconomics) s.put(keys.ai.settlementEconomics, t.SettlementEconomicsSettings, cfg.settlementEconomics);
  if (cfg.marketEconomics) s.put(keys.ai.marketEconomics, t.PredictionMarketEconomicsSettings, cfg.marketEconomics);
  for (const v of ai.authorizedValidators || []) s.putBool(keys.ai.authorizedValidators(who(v)), true);

  const models = ai.models || [];
  const predictions = ai.predictions || [];
  const tokens = ai.tokens || [];
  const byOwner = new Map();
  for (const m of models) {
    s.put(keys.ai.models(m.id), t.AiModel, {
      owner: who(m.owner), modelHash: bytesOf(m.modelHash), metadataUri: bytesOf(m.metadataUri),
      registeredAt: m.registeredAt ?? 0, updatedAt: m.updatedAt ?? null, active: m.active ?? true
    });
    if (m.governance) {
      s.put(keys.ai.modelGovernance(m.id), t.ModelGovernance, {
        status: m.governance.status, authorizedSubmitter: who(m.governance.authorizedSubmitter ?? null), updatedAt: m.governance.updatedAt ?? 0
      });
    }
    const ownerKey = u8aToHex(who(m.owner));
    byOwner.set(ownerKey, [...(byOwner.get(ownerKey) || []), m.id]);
    const mine = predictions.filter((p) => p.modelId === m.id);
    const count = (pred) => BigInt(mine.filter(pred).length);
    s.put(keys.ai.modelStats(m.id), t.ModelStats, m.stats || {
      totalPredictions: count(() => true),
      validatedPredictions: count((p) => p.status === 'Validated'),
      successfulPredictions: count((p) => p.outcome === 'Successful'),
      failedPredictions: count((p) => p.outcome === 'Failed'),
      inconclusivePredictions: count((p) => p.outcome === 'Inconclusive')
    });
    if (mine.length) s.put(keys.ai.predictionIdsByModel(m.id), t.idsByModel, mine.map((p) => p.id));
    const open = mine.filter((p) => p.status === 'Open').length;
    if (open) s.putU32(keys.ai.activeCount(m.id), open);
  }
  for (const [owner, ids] of byOwner) s.put(keys.ai.modelIdsByOwner(hexToU8a(owner)), t.idsByOwner, ids);
  for (const p of predictions) {
    s.put(keys.ai.predictions(p.id), t.Prediction, {
      modelId: p.modelId, submitter: who(p.submitter), domain: p.domain, categoryCode: bytesOf(p.categoryCode),
      predictionHash: bytesOf(p.predictionHash), metadataUri: bytesOf(p.metadataUri), confidence: p.confidence ?? 0,
      createdAt: p.createdAt ?? 0, expiresAt: p.expiresAt ?? 0, status: p.status ?? 'Open', outcome: p.outcome ?? null,
      validator: who(p.validator ?? null), validatedAt: p.validatedAt ?? null
    });
  }
  for (const k of tokens) {
    s.put(keys.ai.tokens(k.id), t.PredictionToken, {
      predictionId: k.predictionId, owner: who(k.owner), metadataUri: bytesOf(k.metadataUri), createdAt: k.createdAt ?? 0,
      updatedAt: k.updatedAt ?? null, transferable: k.transferable ?? false, frozen: k.frozen ?? false, burned: k.burned ?? false
    });
    s.setRaw(keys.ai.tokenByPrediction(k.predictionId), u8aToHex(s.meta.encode(s.t.u64, k.id)));
    if (k.locked) s.putBool(keys.ai.marketLocked(k.id), true);
    if (k.settlement) {
      const st = k.settlement;
      s.put(keys.ai.settlements(k.id), t.PredictionTokenSettlement, {
        tokenId: k.id, status: st.status, proposedOutcome: st.proposedOutcome ?? null, finalOutcome: st.finalOutcome ?? null,
        proposedBy: who(st.proposedBy ?? null), finalizedBy: who(st.finalizedBy ?? null), proposedAt: st.proposedAt ?? null,
        disputeUntil: st.disputeUntil ?? null, finalizedAt: st.finalizedAt ?? null,
        evidenceUri: st.evidenceUri === undefined || st.evidenceUri === null ? null : bytesOf(st.evidenceUri),
        totalStakeAtFinalization: amount(st.totalStakeAtFinalization ?? '0'), disputeCount: st.disputeCount ?? 0
      });
    }
    if (k.accounting) {
      const a = k.accounting;
      s.put(keys.ai.accounting(k.id), t.PredictionMarketAccounting, {
        feesCollected: amount(a.feesCollected ?? '0'), remaindersCollected: amount(a.remaindersCollected ?? '0'),
        totalPaid: amount(a.totalPaid ?? '0'), totalRefunded: amount(a.totalRefunded ?? '0'), totalSlashed: amount(a.totalSlashed ?? '0')
      });
    }
  }
  const totals = new Map();
  const claimed = new Set((ai.payoutClaims || []).map((c) => `${c.token}:${u8aToHex(who(c.staker))}`));
  for (const st of ai.sideStakes || []) {
    const id = who(st.staker);
    const value = amount(st.amount, 'side stake');
    s.put(keys.ai.sideStakes(st.token, id), t.PredictionSideStake, {
      side: st.side, amount: value, stakedAt: st.stakedAt ?? 0, updatedAt: st.updatedAt ?? null
    });
    const tk = `${st.token}:${st.side}`;
    totals.set(tk, (totals.get(tk) || 0n) + value);
    if (!claimed.has(`${st.token}:${u8aToHex(id)}`)) hold(id, value);
  }
  for (const [tk, v] of totals) {
    const [token, side] = tk.split(':');
    s.putU128(keys.ai.sideTotals(Number(token), side), v);
  }
  for (const c of ai.payoutClaims || []) {
    s.put(keys.ai.payoutClaims(c.token, who(c.staker)), t.PredictionSidePayoutClaim, {
      claimedAt: c.claimedAt ?? 0, stakeReturned: amount(c.stakeReturned ?? '0'), rewardPaid: amount(c.rewardPaid ?? '0'), slashed: amount(c.slashed ?? '0')
    });
  }
  const nextOf = (list, given) => BigInt(given ?? (list.length ? Math.max(...list.map((x) => x.id)) + 1 : 0));
  s.putU64(keys.ai.nextModelId, nextOf(models, ai.nextModelId));
  s.putU64(keys.ai.nextPredictionId, nextOf(predictions, ai.nextPredictionId));
  s.putU64(keys.ai.nextTokenId, nextOf(tokens, ai.nextPredictionTokenId));
}
