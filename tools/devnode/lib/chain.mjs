// Blocks, per-block state, the transaction pool, finality, and the checks a
// runtime makes before it accepts an extrinsic.

import { EventEmitter } from 'node:events';
import { sr25519Verify, ed25519Verify } from '@polkadot/util-crypto';
import { Store, Overlay, keys } from './store.mjs';
import { dispatch, DispatchFailure, callWeight, EXISTENTIAL_DEPOSIT } from './pallets.mjs';
import { PALLET } from './metadata.mjs';
import { runtimeMeta, runtimeVersionJson } from './runtimes.mjs';
import {
  blake2_256, readCompact, compactToU8a, u8aConcat, u8aToHex, hexToU8a, u32le, toSs58
} from './util.mjs';

// Error answers as the node's author RPC gives them.
export class RpcError extends Error {
  constructor (code, message, data) {
    super(message);
    this.code = code;
    this.data = data;
  }
}

const INVALID_TEXT = {
  Call: 'Transaction call is not expected',
  Future: 'Transaction will be valid in the future',
  Stale: 'Transaction is outdated',
  BadProof: 'Transaction has a bad signature',
  AncientBirthBlock: 'Transaction has an ancient birth block',
  ExhaustsResources: 'Transaction would exhaust the block limits',
  Payment: 'Inability to pay some fees (e.g. account balance too low)',
  BadSigner: 'Invalid signing address'
};

export const invalidTx = (kind) => Object.assign(new RpcError(1010, 'Invalid Transaction', INVALID_TEXT[kind]), { kind });
const unknownTx = (kind) => Object.assign(new RpcError(1011, 'Unknown Transaction Validity', kind), { kind });
const badFormat = (detail) => Object.assign(new RpcError(1001, `Extrinsic has invalid format: ${detail}`), { kind: 'BadFormat' });

export const HASH69 = '0x' + '45'.repeat(32);

export class Chain extends EventEmitter {
  constructor ({ genesisState, genesisSalt, chainName, finalityLag = 0, blockHashCount = 2400, stateKeep = 256, fees, clock }) {
    super();
    this.setMaxListeners(0);
    this.chainName = chainName;
    this.finalityLag = finalityLag;
    this.blockHashCount = blockHashCount;
    this.stateKeep = Math.max(stateKeep, 256);
    this.fees = fees;
    this.clock = clock || (() => Date.now());
    this.blocks = new Map();
    this.canonical = [];
    this.pool = [];
    this.holdPool = false;
    this.submissions = [];
    this.reset(genesisState, genesisSalt);
  }

  reset (genesisState, genesisSalt) {
    this.lastClockNow = undefined;
    this.blocks.clear();
    this.canonical = [];
    this.pool = [];
    const stateRoot = u8aToHex(blake2_256(u8aConcat(new TextEncoder().encode('nuv-devnode:genesis:'), new TextEncoder().encode(genesisSalt))));
    const genesis = this.#makeBlock({
      parentHash: '0x' + '00'.repeat(32),
      number: 0,
      stateRoot,
      extrinsicsRoot: u8aToHex(blake2_256(new Uint8Array([0]))),
      extrinsics: [],
      state: genesisState,
      events: []
    });
    this.genesisSalt = genesisSalt;
    this.best = genesis;
    this.finalized = genesis;
  }

  get genesisHash () { return this.canonical[0]; }

  #makeBlock ({ parentHash, number, stateRoot, extrinsicsRoot, extrinsics, state, events }) {
    const headerBytes = u8aConcat(hexToU8a(parentHash), compactToU8a(number), hexToU8a(stateRoot), hexToU8a(extrinsicsRoot), new Uint8Array([0]));
    const hash = u8aToHex(blake2_256(headerBytes));
    const block = {
      hash,
      number,
      header: { parentHash, number: '0x' + number.toString(16), stateRoot, extrinsicsRoot, digest: { logs: [] } },
      headerBytes,
      extrinsics,
      state,
      events
    };
    this.blocks.set(hash, block);
    this.canonical[number] = hash;
    return block;
  }

  block (hash) { return this.blocks.get(String(hash).toLowerCase()); }

  stateAt (hash) {
    const b = hash === undefined || hash === null ? this.best : this.block(hash);
    if (!b) throw new RpcError(4003, `Client error: UnknownBlock: Header was not found in the database: ${hash}`);
    if (!b.state) throw new RpcError(4003, `Client error: UnknownBlock: State already discarded for ${hash}`);
    return b.state;
  }

  storeAt (hash) { return new Store(this.stateAt(hash)); }

  identityAt (hash) { return Store.identityOf(this.stateAt(hash)); }

  runtimeVersion (hash) { return runtimeVersionJson(this.identityAt(hash)); }

  metaAt (hash) { return runtimeMeta(this.identityAt(hash).metadata); }

  fee (len) { return this.fees.base + this.fees.perByte * BigInt(len); }

  // The state in which the pool judges a transaction: the best block's state as
  // the next block begins, so the best block's own hash is already recorded.
  validationView () {
    const o = new Overlay(this.best.state);
    o.set(keys.blockHash(this.best.number), this.best.hash);
    o.set(keys.number, u8aToHex(u32le(this.best.number + 1)));
    return { state: o, number: this.best.number + 1 };
  }

  // Decodes an extrinsic; throws RpcError for undecodable bytes.
  decode (bytes, meta) {
    let len, off;
    try { [len, off] = readCompact(bytes, 0); } catch (e) { throw badFormat(`Could not decode \`UncheckedExtrinsic\`:\n\t${e.message}\n`); }
    const body = bytes.subarray(off);
    if (body.length < Number(len)) throw badFormat('Could not decode `UncheckedExtrinsic`:\n\tNot enough data to fill buffer\n');
    if (body.length !== Number(len)) throw badFormat('Invalid length prefix');
    if (body.length === 0) throw badFormat('Could not decode `UncheckedExtrinsic`:\n\tNot enough data to fill buffer\n');
    const version = body[0];
    const signed = (version & 0x80) !== 0;
    if ((version & 0x7f) !== 4) throw badFormat('Invalid transaction version');
    let p = 1;
    const need = (n) => { if (p + n > body.length) throw badFormat('Could not decode `UncheckedExtrinsic`:\n\tNot enough data to fill buffer\n'); };
    const out = { len: bytes.length, hash: u8aToHex(blake2_256(bytes)), signed };
    if (signed) {
      need(1);
      const addrKind = body[p++];
      if (addrKind === 0 || addrKind === 3) { need(32); out.signer = body.slice(p, p + 32); p += 32; } else if (addrKind === 1) {
        out.lookupFails = true;
        const [, l] = readCompactSafe(body, p); p += l;
      } else if (addrKind === 2) {
        const [n, l] = readCompactSafe(body, p); p += l; need(Number(n)); p += Number(n); out.lookupFails = true;
      } else if (addrKind === 4) { need(20); p += 20; out.lookupFails = true; } else throw badFormat('Could not decode `MultiAddress`, variant doesn\'t exist');
      need(1);
      out.sigKind = body[p++];
      const sigLen = out.sigKind === 2 ? 65 : 64;
      if (out.sigKind > 2) throw badFormat('Could not decode `MultiSignature`, variant doesn\'t exist');
      need(sigLen);
      out.signature = body.slice(p, p + sigLen); p += sigLen;
      need(1);
      const eraStart = p;
      if (body[p] === 0) { out.era = { immortal: true }; p += 1; } else {
        need(2);
        const enc = body[p] | (body[p + 1] << 8);
        const period = 2 ** ((enc % 16) + 1);
        const quantize = Math.max(period >> 12, 1);
        const phase = (enc >> 4) * quantize;
        if (period < 4 || phase >= period) throw badFormat('Invalid period and phase');
        out.era = { immortal: false, period, phase };
        p += 2;
      }
      out.eraBytes = body.slice(eraStart, p);
      const [nonce, nl] = readCompactSafe(body, p); p += nl;
      const [tip, tl] = readCompactSafe(body, p); p += tl;
      if (nonce > 0xffffffffn) throw badFormat('Could not decode `CheckNonce`: out of range');
      out.nonce = Number(nonce);
      out.tip = tip;
      out.extraBytes = body.slice(eraStart, p);
    }
    out.callBytes = body.slice(p);
    try {
      out.call = meta.registry.createType('Call', out.callBytes);
    } catch (e) {
      throw badFormat(`Could not decode \`RuntimeCall\`: ${e.message.split('\n')[0]}`);
    }
    if (out.call.encodedLength !== out.callBytes.length) throw badFormat('Could not decode `UncheckedExtrinsic`: input too long');
    out.callHex = u8aToHex(out.callBytes);
    out.pallet = out.call.section;
    out.method = out.call.method;
    return out;
  }

  // Checks a decoded extrinsic as the runtime would against `view`. Returns
  // { ready } (false when its nonce lies ahead) or throws RpcError.
  check (x, view, { poolNonce } = {}) {
    const store = new Store(view.state);
    const identity = Store.identityOf(view.state);
    if (!x.signed) throw unknownTx('NoUnsignedValidator');
    if (x.lookupFails) throw unknownTx('CannotLookup');
    const current = view.number;
    let birth = 0;
    if (!x.era.immortal) {
      const { period, phase } = x.era;
      birth = Math.floor((Math.max(current, phase) - phase) / period) * period + phase;
    }
    const birthHash = store.blockHash(birth);
    if (!birthHash) throw invalidTx('AncientBirthBlock');
    const genesis = store.blockHash(0) || HASH69;
    const payload = u8aConcat(x.callBytes, x.extraBytes, u32le(identity.specVersion), u32le(identity.transactionVersion),
      hexToU8a(genesis), hexToU8a(birthHash));
    const message = payload.length > 256 ? blake2_256(payload) : payload;
    let ok = false;
    try {
      if (x.sigKind === 1) ok = sr25519Verify(message, x.signature, x.signer);
      else if (x.sigKind === 0) ok = ed25519Verify(message, x.signature, x.signer);
    } catch { ok = false; }
    if (!ok) throw invalidTx('BadProof');
    if (x.signer.every((b) => b === 0)) throw invalidTx('BadSigner');
    const acct = store.account(x.signer);
    if (acct.providers === 0 && acct.sufficients === 0) throw invalidTx('Payment');
    if (x.nonce < acct.nonce) throw invalidTx('Stale');
    const expected = poolNonce ?? acct.nonce;
    const fee = this.fee(x.len) + x.tip;
    const keep = acct.frozen > EXISTENTIAL_DEPOSIT ? acct.frozen : EXISTENTIAL_DEPOSIT;
    if (fee > acct.free || acct.free - fee < keep) throw invalidTx('Payment');
    x.birth = birth;
    x.fee = fee;
    return { ready: x.nonce <= expected, stale: x.nonce < expected };
  }

  // Next nonce for an account: the state's nonce plus the pool's ready run.
  nextIndex (id) {
    const store = new Store(this.best.state);
    let n = store.account(id).nonce;
    const mine = this.pool.filter((e) => eqBytes(e.x.signer, id)).map((e) => e.x.nonce);
    while (mine.includes(n)) n++;
    return n;
  }

  // Admits an extrinsic to the pool. Returns the pool entry; throws RpcError.
  submit (hex, { via, watcher, include = true } = {}) {
    const bytes = hexToU8a(hex);
    const record = { hash: u8aToHex(blake2_256(bytes)), via, receivedAt: new Date(this.clock()).toISOString(), verdict: null };
    this.submissions.push(record);
    try {
      const meta = runtimeMeta(Store.identityOf(this.best.state).metadata);
      const x = this.decode(bytes, meta);
      Object.assign(record, describe(x));
      if (this.pool.some((e) => e.x.hash === x.hash)) throw new RpcError(1013, 'Transaction Already Imported', `${x.hash}`);
      const view = this.validationView();
      const poolNonce = x.signer ? this.nextIndex(x.signer) : undefined;
      const { ready } = this.check(x, view, { poolNonce });
      const clash = this.pool.find((e) => eqBytes(e.x.signer, x.signer) && e.x.nonce === x.nonce);
      if (clash) {
        if (x.tip <= clash.x.tip) {
          throw new RpcError(1014, `Priority is too low: (${clash.x.tip} vs ${x.tip})`,
            'The transaction has too low priority to replace another transaction already in the pool.');
        }
        this.#dropEntry(clash, { usurped: x.hash });
      }
      const entry = { x, hex: u8aToHex(bytes), record, watchers: watcher ? [watcher] : [], status: ready ? 'ready' : 'future' };
      record.verdict = entry.status;
      if (include) {
        this.pool.push(entry);
        this.#promoteFuture();
      } else record.verdict = 'held back (scripted watch)';
      this.emit('submitted', entry);
      return entry;
    } catch (err) {
      if (err instanceof RpcError) {
        record.verdict = 'rejected';
        record.error = { code: err.code, message: err.message, data: err.data };
      }
      throw err;
    }
  }

  #dropEntry (entry, status) {
    this.pool = this.pool.filter((e) => e !== entry);
    entry.record.verdict = typeof status === 'string' ? status : Object.keys(status)[0];
    this.emit('txStatus', entry, status);
  }

  poolReady () { return this.pool.filter((e) => e.status === 'ready').length; }

  // Produces one block holding the timestamp inherent and whatever the pool
  // can include.
  produceBlock ({ includePool = true, initOps = [], rawEventsSuffix = null } = {}) {
    const parent = this.best;
    const n = parent.number + 1;
    const state = new Map(parent.state);
    const store = new Store(state);
    const meta = store.meta;
    const events = [];
    const deposit = (phase) => (pallet, event, fields) => events.push({ phase, pallet, event, fields });

    state.set(keys.number, u8aToHex(u32le(n)));
    state.set(keys.parentHash, parent.hash);
    state.set(keys.blockHash(n - 1), parent.hash);
    for (const op of initOps) op({ store, deposit: deposit('Initialization'), blockNumber: n });

    const extrinsics = [];
    // timestamp inherent
    // monotonic against the last time the clock gave, so that a value set for
    // one block only (dev_setNextTimestamp, taken as it is) does not carry on
    const prevNow = this.lastClockNow ?? store.u64(keys.now);
    let now = BigInt(this.clock());
    if (now <= prevNow) now = prevNow + 1n;
    this.lastClockNow = now;
    if (this.nextTimestamp !== undefined) { now = this.nextTimestamp; this.nextTimestamp = undefined; }
    store.putU64(keys.now, now);
    const tsCall = u8aConcat(new Uint8Array([PALLET.Timestamp, 0]), compactToU8a(now));
    const tsBody = u8aConcat(new Uint8Array([0x04]), tsCall);
    extrinsics.push(u8aToHex(u8aConcat(compactToU8a(tsBody.length), tsBody)));
    deposit({ ApplyExtrinsic: 0 })('System', 'ExtrinsicSuccess', {
      dispatchInfo: { weight: { refTime: 10_296_000n, proofSize: 1_493n }, class: 'Mandatory', paysFee: 'Yes' }
    });

    const included = [];
    const dropped = [];
    if (includePool && !this.holdPool) {
      let progress = true;
      const done = new Set();
      while (progress) {
        progress = false;
        for (const entry of this.pool) {
          if (done.has(entry)) continue;
          const view = { state, number: n };
          let res;
          try {
            res = this.check(entry.x, view);
          } catch (err) {
            done.add(entry);
            dropped.push([entry, err]);
            continue;
          }
          if (!res.ready) continue;
          done.add(entry);
          progress = true;
          const index = extrinsics.length;
          extrinsics.push(entry.hex);
          this.#apply(entry.x, store, meta, deposit({ ApplyExtrinsic: index }), n);
          included.push([entry, index]);
        }
      }
    }

    // events and the header
    let eventsBytes = encodeEvents(meta, events);
    if (rawEventsSuffix) {
      const [count, l] = readCompact(eventsBytes, 0);
      eventsBytes = u8aConcat(compactToU8a(count + BigInt(rawEventsSuffix.count)), eventsBytes.subarray(l), rawEventsSuffix.bytes);
    }
    state.set(keys.events, u8aToHex(eventsBytes));
    state.set(keys.eventCount, u8aToHex(u32le(events.length + (rawEventsSuffix ? rawEventsSuffix.count : 0))));
    const toRemove = n - this.blockHashCount - 1;
    if (toRemove > 0) state.delete(keys.blockHash(toRemove));

    const changed = [];
    for (const [k, v] of state) if (parent.state.get(k) !== v) changed.push(k + v);
    for (const k of parent.state.keys()) if (!state.has(k)) changed.push(k);
    changed.sort();
    const stateRoot = u8aToHex(blake2_256(u8aConcat(hexToU8a(parent.header.stateRoot), new TextEncoder().encode(changed.join('|')))));
    const extrinsicsRoot = u8aToHex(blake2_256(u8aConcat(...extrinsics.map(hexToU8a))));
    const block = this.#makeBlock({ parentHash: parent.hash, number: n, stateRoot, extrinsicsRoot, extrinsics, state, events });
    if (rawEventsSuffix) block.injectedEvents = rawEventsSuffix.description;
    block.includedEntries = included.map(([e]) => e); // what a fork puts back into the pool
    this.best = block;

    // pool upkeep and notifications
    const gone = new Set([...included.map(([e]) => e), ...dropped.map(([e]) => e)]);
    this.pool = this.pool.filter((e) => !gone.has(e));
    for (const [entry, err] of dropped) {
      entry.record.verdict = `dropped at block ${n}: ${err.data || err.message}`;
      this.emit('txStatus', entry, 'invalid');
    }
    for (const [entry, index] of included) {
      entry.record.verdict = 'included';
      entry.record.includedIn = { number: n, hash: block.hash, index };
      entry.record.dispatch = entry.x.dispatchResult;
      this.emit('txStatus', entry, { inBlock: block.hash });
    }
    this.#promoteFuture();
    this.#pruneStates();
    this.emit('newBlock', block);
    this.finalizeUpTo(this.best.number - this.finalityLag);
    return block;
  }

  #promoteFuture () {
    for (const entry of this.pool) {
      if (entry.status !== 'future') continue;
      if (entry.x.nonce < this.nextIndex(entry.x.signer)) {
        entry.status = 'ready';
        entry.record.verdict = 'ready';
        this.emit('txStatus', entry, 'ready');
      }
    }
  }

  #pruneStates () {
    const keepFrom = this.best.number - this.stateKeep + 1;
    for (let i = Math.max(1, keepFrom - 64); i < keepFrom; i++) {
      const b = this.blocks.get(this.canonical[i]);
      if (b && b.state) b.state = null;
    }
  }

  finalizeUpTo (number) {
    const target = Math.min(number, this.best.number);
    if (target <= this.finalized.number) return;
    for (let i = this.finalized.number + 1; i <= target; i++) {
      const b = this.blocks.get(this.canonical[i]);
      this.finalized = b;
      this.emit('finalized', b);
    }
  }

  #apply (x, store, meta, deposit, n) {
    const signer = x.signer;
    const acct = store.account(signer);
    const fee = x.fee;
    acct.free -= fee;
    acct.nonce += 1;
    store.setAccount(signer, acct);
    store.putU128(keys.totalIssuance, store.u128(keys.totalIssuance) - fee);
    deposit('Balances', 'Withdraw', { who: signer, amount: fee });
    const overlay = new Overlay(store.s);
    const inner = new Store(overlay, meta);
    const pending = [];
    const ctx = { store: inner, origin: { signed: signer }, blockNumber: n, deposit: (p, e, f) => pending.push([p, e, f]) };
    const weight = callWeight(x.call);
    const info = { weight, class: 'Normal', paysFee: 'Yes' };
    let failure = null;
    try {
      dispatch(ctx, x.call);
      overlay.commit();
    } catch (err) {
      if (!(err instanceof DispatchFailure)) throw err;
      failure = err;
    }
    if (!failure) for (const ev of pending) deposit(...ev);
    deposit('TransactionPayment', 'TransactionFeePaid', { who: signer, actualFee: fee, tip: x.tip });
    if (failure) {
      deposit('System', 'ExtrinsicFailed', { dispatchError: failure.dispatchError, dispatchInfo: info });
      x.dispatchResult = { ok: false, error: failure.dispatchError, text: failure.message };
    } else {
      deposit('System', 'ExtrinsicSuccess', { dispatchInfo: info });
      x.dispatchResult = { ok: true };
    }
  }

  // payment_queryInfo: decodes (never verifies the signature) and prices.
  queryInfo (hex, at) {
    const state = this.stateAt(at);
    const meta = runtimeMeta(Store.identityOf(state).metadata);
    const bytes = hexToU8a(hex);
    let x;
    try {
      x = this.decode(bytes, meta);
    } catch (err) {
      throw new RpcError(2, 'Unable to query dispatch info.', err.message);
    }
    const weight = callWeight(x.call);
    return { weight, class: 'normal', partialFee: x.signed ? this.fee(bytes.length) : 0n };
  }
}

function readCompactSafe (u8a, p) {
  try {
    return readCompact(u8a, p);
  } catch (e) {
    throw badFormat(`Could not decode \`UncheckedExtrinsic\`:\n\t${e.message}\n`);
  }
}

export function eqBytes (a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function describe (x) {
  const d = { pallet: x.pallet, call: x.method, args: x.call.toHuman().args ?? null };
  if (x.signed && x.signer) {
    d.signer = toSs58(x.signer);
    d.nonce = x.nonce;
    d.tip = x.tip.toString();
    d.era = x.era.immortal ? 'immortal' : { period: x.era.period, phase: x.era.phase };
  }
  d.length = x.len;
  return d;
}

// Vec<EventRecord> through the runtime's own types.
export function encodeEvents (meta, events) {
  const parts = [compactToU8a(events.length)];
  for (const ev of events) {
    const phase = meta.encode(meta.typeIds.Phase, ev.phase);
    const inner = meta.encode(meta.typeIds.events[ev.pallet], { [ev.event]: ev.fields ?? null });
    parts.push(phase, new Uint8Array([PALLET[ev.pallet]]), inner, new Uint8Array([0]));
  }
  return u8aConcat(...parts);
}
