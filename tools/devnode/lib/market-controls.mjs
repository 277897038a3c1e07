// dev_ controls for the prediction engine's tests: many AI-prediction events
// in one block, a timestamp chosen for the next block, a state_queryStorageAt
// that omits or reorders its changes, and call bytes as polkadot.js encodes
// them.

import { PALLET } from './metadata.mjs';
import { Store } from './store.mjs';
import { RpcError } from './chain.mjs';
import { accountId } from './util.mjs';

const INVALID_PARAMS = (detail) => new RpcError(-32602, 'Invalid params', detail);

// The changes of one state_queryStorageAt answer as the current mode shapes
// them: "normal" (every key in the order asked), "reorder" (reversed),
// "omit" (the last key left out). A mode set with `times` lasts that many
// answers.
export function shapeChanges (rpc, changes) {
  const mode = rpc.queryStorageMode;
  if (!mode || mode.name === 'normal') return changes;
  if (mode.times !== undefined && --mode.times <= 0) rpc.queryStorageMode = null;
  if (mode.name === 'reorder') return changes.slice().reverse();
  if (mode.name === 'omit') return changes.slice(0, -1);
  return changes;
}

const unsigned = (v, name) => {
  if (typeof v === 'number' && Number.isSafeInteger(v) && v >= 0) return BigInt(v);
  if (typeof v === 'string' && /^\d+$/.test(v)) return BigInt(v);
  throw INVALID_PARAMS(`${name}: expected an unsigned integer (a number or decimal text)`);
};

// Event fields as the fixture writes them: accounts by SS58 text or 0x hex,
// big integers as decimal text.
function eventFields (fields) {
  const out = {};
  for (const [k, v] of Object.entries(fields)) {
    if (['staker', 'owner', 'submitter', 'validator', 'account', 'who'].includes(k) && typeof v === 'string') out[k] = accountId(v);
    else if (typeof v === 'string' && /^\d+$/.test(v)) out[k] = BigInt(v);
    else out[k] = v;
  }
  return out;
}

const DEFAULT_EVENT = {
  event: 'PredictionOutcomeSideStaked',
  fields: {
    staker: '5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV',
    side: 'Yes',
    amount: '1000000000000000000',
    totalForSide: '1000000000000000000'
  }
};

export const marketControls = {
  // A block whose Initialization phase holds AI-prediction events: `events`
  // (a list of { event, fields }) or `count` copies of `event` with `fields`
  // (default: PredictionOutcomeSideStaked of 1 NUVT by the dev account, token
  // id = the copy's index unless fields name one). `before`: that many
  // Balances.BalanceSet events of other pallets first.
  dev_emitAiEvents ([opts = {}]) {
    let list = opts.events;
    if (list === undefined) {
      const count = opts.count ?? 1;
      if (!Number.isInteger(count) || count < 0 || count > 10000) throw INVALID_PARAMS('count: 0 to 10000');
      const event = opts.event ?? DEFAULT_EVENT.event;
      const fields = (i) => opts.fields ?? (event === DEFAULT_EVENT.event ? { tokenId: String(i), ...DEFAULT_EVENT.fields } : {});
      list = Array.from({ length: count }, (_, i) => ({ event, fields: fields(i) }));
    }
    if (!Array.isArray(list)) throw INVALID_PARAMS('events: expected a list');
    const before = opts.before ?? 0;
    const apply = ({ store, deposit }) => {
      for (let i = 0; i < before; i++) {
        const who = accountId(DEFAULT_EVENT.fields.staker);
        deposit('Balances', 'BalanceSet', { who, free: store.account(who).free });
      }
      for (const e of list) deposit('AiPredictions', e.event, eventFields(e.fields ?? {}));
    };
    let block;
    try {
      block = this.chain.produceBlock({ includePool: false, initOps: [apply] });
    } catch (err) {
      throw INVALID_PARAMS(`events: ${err.message.split('\n')[0]}`);
    }
    return { block: block.hash, number: block.number, events: list.length };
  },

  // The Timestamp Now of the next block produced, exactly as given (even
  // backwards in time or beyond any sensible date); later blocks go back to
  // the clock.
  dev_setNextTimestamp ([opts = {}]) {
    this.chain.nextTimestamp = unsigned(opts.now, 'now');
    if (this.chain.nextTimestamp >= 2n ** 64n) throw INVALID_PARAMS('now: above u64');
    return { now: this.chain.nextTimestamp.toString() };
  },

  // How state_queryStorageAt lists its changes: `mode` "normal", "reorder"
  // or "omit"; `times`: for that many answers (default: until changed).
  dev_setQueryStorageMode ([opts = {}]) {
    if (!['normal', 'reorder', 'omit'].includes(opts.mode)) throw INVALID_PARAMS('mode: normal, reorder or omit');
    if (opts.times !== undefined && (!Number.isInteger(opts.times) || opts.times < 1)) throw INVALID_PARAMS('times: a positive integer');
    this.queryStorageMode = opts.mode === 'normal' ? null : { name: opts.mode, times: opts.times };
    return true;
  },

  // The SCALE bytes of a call as polkadot.js builds them from the runtime's
  // metadata: `pallet` (name), `call` (snake_case name), `args` (positional;
  // numbers as decimal text, enum values by name, bytes as 0x hex).
  dev_encodeCall ([opts = {}]) {
    const palletIndex = PALLET[opts.pallet];
    if (palletIndex === undefined) throw INVALID_PARAMS('pallet: unknown pallet name');
    const { registry } = Store.metaOf(this.chain.best.state);
    for (let index = 0; index < 256; index++) {
      let fn;
      try {
        fn = registry.findMetaCall(new Uint8Array([palletIndex, index]));
      } catch {
        continue;
      }
      if (fn.meta.name.toString() !== opts.call) continue;
      try {
        return fn(...(opts.args ?? [])).toHex();
      } catch (err) {
        throw INVALID_PARAMS(`args: ${err.message.split('\n')[0]}`);
      }
    }
    throw INVALID_PARAMS(`call: ${opts.pallet} has no call ${opts.call}`);
  }
};
