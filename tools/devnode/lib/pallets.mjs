// What the runtime's calls do to the state. Dispatch runs on an overlay of the
// block state; a failure throws a DispatchFailure and the overlay is dropped.

import { PALLET, aiErrorIndex, stakingErrorIndex } from './metadata.mjs';
import { keys, Overlay, Store } from './store.mjs';
import { u8aToHex, stringToU8a } from './util.mjs';

export const EXISTENTIAL_DEPOSIT = 10n ** 14n;
const BONDING_DURATION = 28;
const MAX_UNLOCKING_CHUNKS = 32;
const MAX_NOMINATIONS = 16;

// The market pays rewards from this pallet account ("modl" + pallet id).
export const MARKET_POT = (() => {
  const id = new Uint8Array(32);
  id.set(stringToU8a('modlpy/aipre'));
  return id;
})();

export class DispatchFailure extends Error {
  constructor (dispatchError, text) {
    super(text || JSON.stringify(dispatchError));
    this.dispatchError = dispatchError;
  }
}

const moduleError = (palletIndex, errorIndex) => ({ Module: { index: palletIndex, error: [errorIndex, 0, 0, 0] } });
const aiErr = (name) => new DispatchFailure(moduleError(PALLET.AiPredictions, aiErrorIndex[name]), `AiPredictions.${name}`);
const stakingErr = (name) => new DispatchFailure(moduleError(PALLET.Staking, stakingErrorIndex[name]), `Staking.${name}`);
const balancesErr = (name, index) => new DispatchFailure(moduleError(PALLET.Balances, index), `Balances.${name}`);
const tokenErr = (name) => new DispatchFailure({ Token: name }, `Token.${name}`);
const plain = (name) => new DispatchFailure({ [name]: null }, name);

const eq = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

function lookup (address) {
  // MultiAddress as decoded by @polkadot/types
  if (address.type === 'Id' || address.type === 'Address32') return address.value.toU8a();
  throw plain('CannotLookup');
}

// ctx: { store, origin: { signed: Uint8Array } | { root: true }, blockNumber, deposit(pallet, event, fields) }
export function dispatch (ctx, call) {
  const section = call.section;
  const method = call.method;
  const args = call.args;
  const h = HANDLERS[`${section}.${method}`];
  if (!h) {
    // the calls this node does not carry out fail as a runtime would for a
    // call that is filtered out
    throw new DispatchFailure({ Other: null }, `${section}.${method} is not supported by this node`);
  }
  return h(ctx, args, call);
}

function signer (ctx) {
  if (!ctx.origin.signed) throw plain('BadOrigin');
  return ctx.origin.signed;
}

function ensureRoot (ctx) {
  if (!ctx.origin.root) throw plain('BadOrigin');
}

// --- balances -------------------------------------------------------------

function creditNew (ctx, id, amount) {
  const s = ctx.store;
  const to = s.account(id);
  if (!to.exists || to.providers === 0) {
    if (amount < EXISTENTIAL_DEPOSIT) throw tokenErr('BelowMinimum');
    to.providers = 1;
    to.free += amount;
    s.setAccount(id, to);
    ctx.deposit('System', 'NewAccount', { account: id });
    ctx.deposit('Balances', 'Endowed', { account: id, freeBalance: amount });
  } else {
    to.free += amount;
    s.setAccount(id, to);
  }
}

export function transfer (ctx, from, to, value, keepAlive) {
  const s = ctx.store;
  const src = s.account(from);
  const untouchable = src.frozen > (src.consumers > 0 || keepAlive ? EXISTENTIAL_DEPOSIT : 0n)
    ? src.frozen
    : (src.consumers > 0 || keepAlive ? EXISTENTIAL_DEPOSIT : 0n);
  if (value > src.free || src.free - value < untouchable) throw tokenErr('FundsUnavailable');
  if (eq(from, to)) return;
  const dst = s.account(to);
  if ((!dst.exists || dst.providers === 0) && value < EXISTENTIAL_DEPOSIT) throw tokenErr('BelowMinimum');
  src.free -= value;
  let dust = null;
  if (src.free < EXISTENTIAL_DEPOSIT && src.reserved === 0n && src.consumers === 0) {
    dust = src.free;
    src.free = 0n;
    src.providers = 0;
  }
  s.setAccount(from, src);
  creditNew(ctx, to, value);
  ctx.deposit('Balances', 'Transfer', { from, to, amount: value });
  if (dust !== null) {
    if (dust > 0n) ctx.deposit('Balances', 'DustLost', { account: from, amount: dust });
    s.del(keys.account(from));
    ctx.deposit('System', 'KilledAccount', { account: from });
    s.putU128(keys.totalIssuance, s.u128(keys.totalIssuance) - dust);
  }
}

function reserve (ctx, who, amount) {
  const s = ctx.store;
  const a = s.account(who);
  const keep = a.frozen > EXISTENTIAL_DEPOSIT ? a.frozen : EXISTENTIAL_DEPOSIT;
  if (amount > a.free || a.free - amount < keep) throw balancesErr('InsufficientBalance', 2);
  a.free -= amount;
  if (a.reserved === 0n && amount > 0n) a.consumers += 1;
  a.reserved += amount;
  s.setAccount(who, a);
}

function unreserve (ctx, who, amount) {
  const s = ctx.store;
  const a = s.account(who);
  const take = amount > a.reserved ? a.reserved : amount;
  a.reserved -= take;
  a.free += take;
  if (a.reserved === 0n && take > 0n && a.consumers > 0) a.consumers -= 1;
  s.setAccount(who, a);
  return take;
}

const HANDLERS = {
  'balances.transferAllowDeath': (ctx, [dest, value]) => transfer(ctx, signer(ctx), lookup(dest), value.toBigInt(), false),
  'balances.transferKeepAlive': (ctx, [dest, value]) => transfer(ctx, signer(ctx), lookup(dest), value.toBigInt(), true),
  'balances.forceSetBalance': (ctx, [who, newFree]) => {
    ensureRoot(ctx);
    const id = lookup(who);
    const s = ctx.store;
    const a = s.account(id);
    const free = newFree.toBigInt();
    s.putU128(keys.totalIssuance, s.u128(keys.totalIssuance) - a.free + free);
    a.free = free;
    if (!a.exists && free > 0n) a.providers = 1;
    s.setAccount(id, a);
    ctx.deposit('Balances', 'BalanceSet', { who: id, free });
  },

  // --- sudo ---------------------------------------------------------------
  'sudo.sudo': (ctx, [inner]) => {
    const who = signer(ctx);
    const key = ctx.store.rawBytes(keys.sudoKey);
    if (!key || !eq(key, who)) throw new DispatchFailure(moduleError(PALLET.Sudo, 0), 'Sudo.RequireSudo');
    const overlay = new Overlay(ctx.store.s);
    const innerCtx = { ...ctx, store: new Store(overlay, ctx.store.meta), origin: { root: true } };
    const pending = [];
    innerCtx.deposit = (p, e, f) => pending.push([p, e, f]);
    try {
      dispatch(innerCtx, inner);
      overlay.commit();
      for (const ev of pending) ctx.deposit(...ev);
      ctx.deposit('Sudo', 'Sudid', { sudoResult: { Ok: null } });
    } catch (err) {
      if (!(err instanceof DispatchFailure)) throw err;
      ctx.deposit('Sudo', 'Sudid', { sudoResult: { Err: err.dispatchError } });
    }
  },

  // --- staking ------------------------------------------------------------
  'staking.bond': (ctx, [value, payee]) => {
    const stash = signer(ctx);
    const s = ctx.store;
    if (s.raw(keys.bonded(stash))) throw stakingErr('AlreadyBonded');
    if (s.raw(keys.ledger(stash))) throw stakingErr('AlreadyPaired');
    let amount = value.toBigInt();
    if (amount < EXISTENTIAL_DEPOSIT) throw stakingErr('InsufficientBond');
    const a = s.account(stash);
    const stakeable = a.free > EXISTENTIAL_DEPOSIT ? a.free - EXISTENTIAL_DEPOSIT : 0n;
    if (amount > stakeable) amount = stakeable;
    if (amount < EXISTENTIAL_DEPOSIT) throw stakingErr('InsufficientBond');
    holdForStaking(ctx, stash, amount);
    s.setRaw(keys.bonded(stash), u8aToHex(stash));
    s.put(keys.payee(stash), s.t.RewardDestination, payee.toU8a());
    writeLedger(s, stash, { total: amount, active: amount, unlocking: [] });
    ctx.deposit('Staking', 'Bonded', { stash, amount });
  },
  'staking.bondExtra': (ctx, [maxAdditional]) => {
    const stash = signer(ctx);
    const s = ctx.store;
    if (!s.raw(keys.bonded(stash))) throw stakingErr('NotStash');
    const ledger = readLedger(s, stash);
    if (!ledger) throw stakingErr('NotController');
    const a = s.account(stash);
    const stakeable = a.free > EXISTENTIAL_DEPOSIT ? a.free - EXISTENTIAL_DEPOSIT : 0n;
    let extra = maxAdditional.toBigInt();
    if (extra > stakeable) extra = stakeable;
    holdForStaking(ctx, stash, extra);
    ledger.total += extra;
    ledger.active += extra;
    writeLedger(s, stash, ledger);
    ctx.deposit('Staking', 'Bonded', { stash, amount: extra });
  },
  'staking.unbond': (ctx, [value]) => {
    const stash = signer(ctx);
    const s = ctx.store;
    const ledger = readLedger(s, stash);
    if (!ledger) throw stakingErr('NotController');
    if (ledger.unlocking.length >= MAX_UNLOCKING_CHUNKS) throw stakingErr('NoMoreChunks');
    let amount = value.toBigInt();
    if (amount > ledger.active) amount = ledger.active;
    ledger.active -= amount;
    if (ledger.active < EXISTENTIAL_DEPOSIT) {
      amount += ledger.active;
      ledger.active = 0n;
    }
    if (amount > 0n) {
      const era = currentEra(s) + BONDING_DURATION;
      const chunk = ledger.unlocking.find((c) => c.era === era);
      if (chunk) chunk.value += amount;
      else ledger.unlocking.push({ value: amount, era });
      writeLedger(s, stash, ledger);
      ctx.deposit('Staking', 'Unbonded', { stash, amount });
    }
  },
  'staking.nominate': (ctx, [targets]) => {
    const stash = signer(ctx);
    const s = ctx.store;
    const ledger = readLedger(s, stash);
    if (!ledger) throw stakingErr('NotController');
    if (targets.length === 0) throw stakingErr('EmptyTargets');
    if (targets.length > MAX_NOMINATIONS) throw stakingErr('TooManyTargets');
    const ids = [];
    for (const t of targets) {
      const id = lookup(t);
      if (!s.raw(keys.validators(id))) throw stakingErr('BadTarget');
      if (!ids.some((x) => eq(x, id))) ids.push(id);
    }
    if (!s.raw(keys.nominators(stash))) s.putU32(keys.counterNominators, s.u32(keys.counterNominators) + 1);
    if (s.raw(keys.validators(stash))) {
      s.del(keys.validators(stash));
      s.putU32(keys.counterValidators, Math.max(0, s.u32(keys.counterValidators) - 1));
    }
    s.put(keys.nominators(stash), s.t.Nominations, { targets: ids, submittedIn: currentEra(s), suppressed: false });
  },

  // --- AI predictions market ------------------------------------------------
  'aiPredictions.stakeOnPredictionOutcomeSide': (ctx, [tokenId, side, amount]) => {
    const staker = signer(ctx);
    const s = ctx.store;
    const id = tokenId.toBigInt();
    const value = amount.toBigInt();
    const sideName = side.toString();
    const token = marketToken(s, id);
    if (token.burned.isTrue) throw aiErr('TokenBurned');
    if (token.frozen.isTrue) throw aiErr('TokenFrozen');
    if (value === 0n) throw aiErr('MarketStakeAmountZero');
    if (s.bool(keys.ai.marketLocked(id))) throw aiErr('MarketAlreadyLocked');
    ensureNotSettling(s, id);
    const cfg = s.get(keys.ai.staking, s.t.ai.StakingSettings);
    const minStake = cfg ? cfg.minStake.toBigInt() : 0n;
    const existing = s.get(keys.ai.sideStakes(id, staker), s.t.ai.PredictionSideStake);
    if (existing && existing.side.toString() !== sideName) throw aiErr('MarketStakeSideMismatch');
    const total = (existing ? existing.amount.toBigInt() : 0n) + value;
    if (total < minStake) throw aiErr('StakeBelowMinimum');
    reserve(ctx, staker, value);
    s.put(keys.ai.sideStakes(id, staker), s.t.ai.PredictionSideStake, {
      side: sideName,
      amount: total,
      stakedAt: existing ? existing.stakedAt.toNumber() : ctx.blockNumber,
      updatedAt: existing ? ctx.blockNumber : null
    });
    const sideTotal = s.u128(keys.ai.sideTotals(id, sideName)) + value;
    s.putU128(keys.ai.sideTotals(id, sideName), sideTotal);
    ctx.deposit('Balances', 'Reserved', { who: staker, amount: value });
    ctx.deposit('AiPredictions', 'PredictionOutcomeSideStaked', { tokenId: id, staker, side: sideName, amount: value, totalForSide: sideTotal });
  },
  'aiPredictions.unstakeFromPredictionOutcomeSide': (ctx, [tokenId, side, amount]) => {
    const staker = signer(ctx);
    const s = ctx.store;
    const id = tokenId.toBigInt();
    const value = amount.toBigInt();
    const sideName = side.toString();
    marketToken(s, id);
    if (value === 0n) throw aiErr('MarketStakeAmountZero');
    const existing = s.get(keys.ai.sideStakes(id, staker), s.t.ai.PredictionSideStake);
    if (!existing) throw aiErr('MarketStakeNotFound');
    if (existing.side.toString() !== sideName) throw aiErr('MarketStakeSideMismatch');
    const econ = s.get(keys.ai.marketEconomics, s.t.ai.PredictionMarketEconomicsSettings);
    if (econ && econ.allowUnstakeBeforeSettlement.isFalse) throw aiErr('MarketUnstakeDisabled');
    if (s.bool(keys.ai.marketLocked(id))) throw aiErr('MarketAlreadyLocked');
    ensureNotSettling(s, id);
    const held = existing.amount.toBigInt();
    if (value > held) throw aiErr('InsufficientStake');
    const remaining = held - value;
    if (remaining === 0n) s.del(keys.ai.sideStakes(id, staker));
    else {
      s.put(keys.ai.sideStakes(id, staker), s.t.ai.PredictionSideStake, {
        side: sideName, amount: remaining, stakedAt: existing.stakedAt.toNumber(), updatedAt: ctx.blockNumber
      });
    }
    const sideTotal = s.u128(keys.ai.sideTotals(id, sideName)) - value;
    if (sideTotal === 0n) s.del(keys.ai.sideTotals(id, sideName));
    else s.putU128(keys.ai.sideTotals(id, sideName), sideTotal);
    unreserve(ctx, staker, value);
    ctx.deposit('Balances', 'Unreserved', { who: staker, amount: value });
    ctx.deposit('AiPredictions', 'PredictionOutcomeSideUnstaked', { tokenId: id, staker, side: sideName, amount: value, remainingStake: remaining });
  },
  'aiPredictions.claimPredictionMarketPayout': (ctx, [tokenId]) => {
    const staker = signer(ctx);
    const s = ctx.store;
    const id = tokenId.toBigInt();
    marketToken(s, id);
    const settlement = s.get(keys.ai.settlements(id), s.t.ai.PredictionTokenSettlement);
    if (!settlement || settlement.status.toString() !== 'Finalized' || settlement.finalOutcome.isNone) throw aiErr('SettlementNotFinalized');
    if (s.raw(keys.ai.payoutClaims(id, staker))) throw aiErr('MarketPayoutAlreadyClaimed');
    const stake = s.get(keys.ai.sideStakes(id, staker), s.t.ai.PredictionSideStake);
    if (!stake) throw aiErr('MarketStakeNotFound');
    const side = stake.side.toString();
    const amount = stake.amount.toBigInt();
    const outcome = settlement.finalOutcome.unwrap().toString();
    const winning = outcome === 'Correct' ? 'Yes' : outcome === 'Incorrect' ? 'No' : null;
    const accounting = readAccounting(s, id);
    let reward = 0n;
    let fee = 0n;
    if (winning) {
      if (side !== winning) throw aiErr('MarketLosingSideCannotClaim');
      const winTotal = s.u128(keys.ai.sideTotals(id, winning));
      if (winTotal === 0n) throw aiErr('MarketNoWinningStake');
      const loseTotal = s.u128(keys.ai.sideTotals(id, winning === 'Yes' ? 'No' : 'Yes'));
      reward = amount * loseTotal / winTotal;
      const econ = s.get(keys.ai.marketEconomics, s.t.ai.PredictionMarketEconomicsSettings);
      if (econ && econ.feesEnabled.isTrue) {
        fee = reward * BigInt(econ.feeBps.toNumber()) / 10000n;
        reward -= fee;
      }
    }
    unreserve(ctx, staker, amount);
    ctx.deposit('Balances', 'Unreserved', { who: staker, amount });
    if (reward > 0n) transfer(ctx, MARKET_POT, staker, reward, true);
    s.put(keys.ai.payoutClaims(id, staker), s.t.ai.PredictionSidePayoutClaim, {
      claimedAt: ctx.blockNumber, stakeReturned: amount, rewardPaid: reward, slashed: 0n
    });
    accounting.feesCollected += fee;
    if (winning) accounting.totalPaid += amount + reward;
    else accounting.totalRefunded += amount;
    s.put(keys.ai.accounting(id), s.t.ai.PredictionMarketAccounting, accounting);
    ctx.deposit('AiPredictions', 'PredictionMarketPayoutClaimed', { tokenId: id, staker, side, stakeReturned: amount, rewardPaid: reward, slashed: 0n });
    ctx.deposit('AiPredictions', 'PredictionMarketAccountingUpdated', { tokenId: id, ...accounting });
  },
  'aiPredictions.proposePredictionOutcome': (ctx, [tokenId, proposed, evidence]) => {
    const who = signer(ctx);
    const s = ctx.store;
    const id = tokenId.toBigInt();
    if (!s.bool(keys.ai.authorizedValidators(who))) throw aiErr('NotAuthorizedSettlementProposer');
    const cfg = s.get(keys.ai.settlement, s.t.ai.SettlementSettings);
    if (!cfg || cfg.settlementEnabled.isFalse) throw aiErr('SettlementDisabled');
    marketToken(s, id);
    const existing = s.get(keys.ai.settlements(id), s.t.ai.PredictionTokenSettlement);
    if (existing && existing.status.toString() !== 'NotStarted') throw aiErr('SettlementAlreadyStarted');
    if (evidence.length === 0) throw aiErr('InvalidSettlementEvidence');
    const disputeUntil = ctx.blockNumber + cfg.disputeWindowBlocks.toNumber();
    s.put(keys.ai.settlements(id), s.t.ai.PredictionTokenSettlement, {
      tokenId: id,
      status: 'DisputeWindowOpen',
      proposedOutcome: proposed.toString(),
      finalOutcome: null,
      proposedBy: who,
      finalizedBy: null,
      proposedAt: ctx.blockNumber,
      disputeUntil,
      finalizedAt: null,
      evidenceUri: u8aToHex(evidence.toU8a(true)),
      totalStakeAtFinalization: 0n,
      disputeCount: 0
    });
    s.putBool(keys.ai.marketLocked(id), true);
    ctx.deposit('AiPredictions', 'PredictionOutcomeProposed', { tokenId: id, proposedOutcome: proposed.toString(), proposedBy: who, disputeUntil });
    ctx.deposit('AiPredictions', 'PredictionTokenMarketLocked', { tokenId: id });
  },
  'aiPredictions.adminFinalizePredictionOutcome': (ctx, [tokenId, finalOutcome, evidence]) => {
    ensureRoot(ctx);
    const s = ctx.store;
    const id = tokenId.toBigInt();
    marketToken(s, id);
    const existing = s.get(keys.ai.settlements(id), s.t.ai.PredictionTokenSettlement);
    if (existing && existing.status.toString() === 'Finalized') throw aiErr('SettlementAlreadyFinalized');
    const total = s.u128(keys.ai.sideTotals(id, 'Yes')) + s.u128(keys.ai.sideTotals(id, 'No'));
    s.put(keys.ai.settlements(id), s.t.ai.PredictionTokenSettlement, {
      tokenId: id,
      status: 'Finalized',
      proposedOutcome: existing && existing.proposedOutcome.isSome ? existing.proposedOutcome.unwrap().toString() : null,
      finalOutcome: finalOutcome.toString(),
      proposedBy: existing && existing.proposedBy.isSome ? existing.proposedBy.unwrap().toU8a() : null,
      finalizedBy: null,
      proposedAt: existing && existing.proposedAt.isSome ? existing.proposedAt.unwrap().toNumber() : null,
      disputeUntil: existing && existing.disputeUntil.isSome ? existing.disputeUntil.unwrap().toNumber() : null,
      finalizedAt: ctx.blockNumber,
      evidenceUri: evidence.length ? u8aToHex(evidence.toU8a(true)) : (existing && existing.evidenceUri.isSome ? u8aToHex(existing.evidenceUri.unwrap().toU8a(true)) : null),
      totalStakeAtFinalization: total,
      disputeCount: existing ? existing.disputeCount.toNumber() : 0
    });
    s.putBool(keys.ai.marketLocked(id), true);
    ctx.deposit('AiPredictions', 'PredictionOutcomeFinalized', { tokenId: id, finalOutcome: finalOutcome.toString(), finalizedBy: null });
  }
};

function marketToken (s, id) {
  const econ = s.get(keys.ai.marketEconomics, s.t.ai.PredictionMarketEconomicsSettings);
  if (!econ || econ.marketEnabled.isFalse) throw aiErr('MarketEconomicsDisabled');
  const token = s.get(keys.ai.tokens(id), s.t.ai.PredictionToken);
  if (!token) throw aiErr('PredictionTokenNotFound');
  return token;
}

function ensureNotSettling (s, id) {
  const st = s.get(keys.ai.settlements(id), s.t.ai.PredictionTokenSettlement);
  if (st && st.status.toString() !== 'NotStarted') throw aiErr('SettlementAlreadyStarted');
}

function readAccounting (s, id) {
  const a = s.get(keys.ai.accounting(id), s.t.ai.PredictionMarketAccounting);
  const f = (n) => (a ? a[n].toBigInt() : 0n);
  return {
    feesCollected: f('feesCollected'),
    remaindersCollected: f('remaindersCollected'),
    totalPaid: f('totalPaid'),
    totalRefunded: f('totalRefunded'),
    totalSlashed: f('totalSlashed')
  };
}

function currentEra (s) { return s.u32(keys.currentEra); }

function holdForStaking (ctx, stash, amount) {
  const s = ctx.store;
  const a = s.account(stash);
  if (amount > a.free) throw stakingErr('NotEnoughFunds');
  a.free -= amount;
  if (a.reserved === 0n && amount > 0n) a.consumers += 1;
  a.reserved += amount;
  s.setAccount(stash, a);
}

export function readLedger (s, stash) {
  const l = s.get(keys.ledger(stash), s.t.StakingLedger);
  if (!l) return null;
  return {
    total: l.total.toBigInt(),
    active: l.active.toBigInt(),
    unlocking: l.unlocking.map((c) => ({ value: c.value.toBigInt(), era: c.era.toNumber() }))
  };
}

export function writeLedger (s, stash, l) {
  s.put(keys.ledger(stash), s.t.StakingLedger, {
    stash, total: l.total, active: l.active, unlocking: l.unlocking, legacyClaimedRewards: []
  });
}

// Call weights reported in dispatch info (ref time, proof size).
export function callWeight (call) {
  const w = {
    'balances.transferAllowDeath': [145_318_000n, 3_593n],
    'balances.transferKeepAlive': [142_000_000n, 3_593n],
    'staking.bond': [248_000_000n, 4_764n],
    'staking.bondExtra': [420_000_000n, 8_877n],
    'staking.unbond': [520_000_000n, 8_877n],
    'staking.nominate': [380_000_000n, 6_248n],
    'aiPredictions.stakeOnPredictionOutcomeSide': [210_000_000n, 7_410n],
    'aiPredictions.unstakeFromPredictionOutcomeSide': [205_000_000n, 7_410n],
    'aiPredictions.claimPredictionMarketPayout': [260_000_000n, 9_120n]
  }[`${call.section}.${call.method}`];
  return w ? { refTime: w[0], proofSize: w[1] } : { refTime: 200_000_000n, proofSize: 4_000n };
}

