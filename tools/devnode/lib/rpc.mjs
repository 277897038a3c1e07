// JSON-RPC 2.0 methods of the node, its subscriptions and the dev_ controls.

import { randomBytes } from 'node:crypto';
import { blake2AsU8a } from '@polkadot/util-crypto';
import { RpcError, HASH69 } from './chain.mjs';
import { Store, keys } from './store.mjs';
import { makeCode, DEFAULT_RUNTIME, runtimeMeta, sha256Hex } from './runtimes.mjs';
import { accountId, hexToU8a, u8aToHex, isHexText, toSs58, u8aConcat } from './util.mjs';
import { amount } from './fixture.mjs';
import { MethodBehaviours, RequestLog } from './behaviours.mjs';
import { marketControls, shapeChanges } from './market-controls.mjs';
import { WatchLog } from './watches.mjs';
import { fork } from './fork.mjs';
import { hostileFrame, HOSTILE_SHAPES, HOSTILE_SUBSCRIPTION } from './hostile-frames.mjs';

const INVALID_PARAMS = (detail) => new RpcError(-32602, 'Invalid params', detail);

// A value written into the answer's JSON text as it stands (a JSON number
// beyond 2^53, for instance).
export class RawJson {
  constructor (text) { this.text = text; }
}

export function stringify (msg) {
  const raws = [];
  const text = JSON.stringify(msg, (_k, v) => {
    if (typeof v === 'bigint') return v.toString();
    if (v instanceof RawJson) { raws.push(v.text); return `\u0000raw${raws.length - 1}\u0000`; }
    return v;
  });
  return raws.length ? text.replace(/"\\u0000raw(\d+)\\u0000"/g, (_m, i) => raws[Number(i)]) : text;
}

const subId = () => {
  const alphabet = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
  return [...randomBytes(16)].map((b) => alphabet[b % 62]).join('');
};

function hashParam (v, name = 'hash') {
  if (v === undefined || v === null) return undefined;
  if (!isHexText(v) || v.length !== 66) throw INVALID_PARAMS(`${name}: expected a 0x-prefixed 32-byte hex hash`);
  return v.toLowerCase();
}

function bytesParam (v, name) {
  if (!isHexText(v)) throw INVALID_PARAMS(`${name}: expected 0x-prefixed hex`);
  return v.toLowerCase();
}

export class NodeRpc {
  constructor ({ chain, info, production, log = () => {} }) {
    this.chain = chain;
    this.info = info; // { chainName, accounts }
    this.production = production; // { mode: 'submission'|'timer', schedule() }
    this.log = log;
    this.behaviours = new MethodBehaviours();
    this.requestLog = new RequestLog();
    this.feeFormat = 'decimal';
    this.watchScript = null;
    this.subs = new Map(); // id -> { conn, kind, ... }
    this.connections = new Set();
    this.watchLog = new WatchLog();

    chain.on('txStatus', (entry, status) => {
      for (const w of entry.watchers) if (!w.scripted) this.notifyWatch(w, status);
    });
    chain.on('finalized', (block) => {
      for (const sub of this.subs.values()) {
        if (sub.kind === 'watch' && !sub.scripted && sub.inBlock === block.hash) this.notifyWatch(sub, { finalized: block.hash });
        if (sub.kind === 'finalizedHeads') this.sendSub(sub, 'chain_finalizedHead', block.header);
      }
    });
    chain.on('newBlock', (block) => {
      for (const sub of this.subs.values()) {
        if (sub.kind === 'newHeads') this.sendSub(sub, 'chain_newHead', block.header);
        if (sub.kind === 'allHeads') this.sendSub(sub, 'chain_allHead', block.header);
        if (sub.kind === 'runtimeVersion') {
          const v = chain.runtimeVersion(block.hash);
          if (JSON.stringify(v) !== sub.last) { sub.last = JSON.stringify(v); this.sendSub(sub, 'state_runtimeVersion', v); }
        }
        if (sub.kind === 'storage') {
          const changes = [];
          for (const k of sub.keys) {
            const v = block.state.get(k) ?? null;
            if (v !== sub.values.get(k)) { sub.values.set(k, v); changes.push([k, v]); }
          }
          if (changes.length) this.sendSub(sub, 'state_storage', { block: block.hash, changes });
        }
      }
    });
  }

  attach (conn) {
    this.connections.add(conn);
    conn.onClose = () => {
      this.connections.delete(conn);
      for (const [id, sub] of this.subs) {
        if (sub.conn !== conn) continue;
        if (sub.kind === 'watch') this.watchLog.ended(sub, conn.dropped ? 'connection dropped' : 'connection closed');
        sub.closed = true;
        this.subs.delete(id);
      }
    };
  }

  sendSub (sub, method, result) {
    if (sub.closed) return;
    if (sub.kind === 'watch') this.watchLog.status(sub, result);
    sub.conn.send(stringify({ jsonrpc: '2.0', method, params: { subscription: sub.id, result } }));
  }

  notifyWatch (w, status) {
    if (w.closed || w.ended) return;
    if (status && typeof status === 'object' && status.inBlock) w.inBlock = status.inBlock;
    this.sendSub(w, 'author_extrinsicUpdate', status);
    const kind = typeof status === 'string' ? status : Object.keys(status)[0];
    if (['finalized', 'usurped', 'dropped', 'invalid', 'finalityTimeout'].includes(kind)) w.ended = true;
  }

  // One request object; returns the response object or null (no answer).
  async handle (conn, req) {
    const id = req && Object.prototype.hasOwnProperty.call(req, 'id') ? req.id : null;
    if (!req || req.jsonrpc !== '2.0' || typeof req.method !== 'string') {
      return { jsonrpc: '2.0', id, error: { code: -32600, message: 'Invalid request' } };
    }
    const params = req.params === undefined ? [] : req.params;
    const method = req.method;
    if (!method.startsWith('dev_')) this.requestLog.add(method, params, conn ? 'wss' : 'http');
    const b = method.startsWith('dev_') ? undefined : this.behaviours.take(method, params);
    const answer = await this.#answer(conn, b, id, method, params);
    // Members written into the answer's text as they stand, unread.
    if (answer && b && b.extraRaw) {
      for (const [name, text] of Object.entries(b.extraRaw)) answer[name] = new RawJson(text);
    }
    return answer;
  }

  async #answer (conn, b, id, method, params) {
    if (b) {
      if (b.delayMs) await new Promise((r) => setTimeout(r, b.delayMs));
      if (b.never) return null;
      if (b.error) return { jsonrpc: '2.0', id, error: b.error };
      if (Object.prototype.hasOwnProperty.call(b, 'result')) return { jsonrpc: '2.0', id, result: b.result };
    }
    const fn = METHODS[method];
    if (!fn) return { jsonrpc: '2.0', id, error: { code: -32601, message: 'Method not found' } };
    if (!conn && /subscribe|AndWatch/.test(method)) return { jsonrpc: '2.0', id, error: { code: -32603, message: 'Subscriptions are not supported over HTTP' } };
    try {
      const result = await fn.call(this, Array.isArray(params) ? params : paramsFromObject(method, params), conn);
      return { jsonrpc: '2.0', id, result: result === undefined ? null : result };
    } catch (err) {
      if (err instanceof RpcError) {
        const error = { code: err.code, message: err.message };
        if (err.data !== undefined) error.data = err.data;
        return { jsonrpc: '2.0', id, error };
      }
      this.log(`internal error in ${method}: ${err.stack || err}`);
      return { jsonrpc: '2.0', id, error: { code: -32603, message: 'Internal error', data: String(err.message || err) } };
    }
  }

  subscribe (conn, kind, extra = {}) {
    const sub = { id: subId(), conn, kind, ...extra };
    this.subs.set(sub.id, sub);
    return sub;
  }

  unsubscribe (id, kind) {
    const sub = this.subs.get(id);
    if (!sub || sub.kind !== kind) return false;
    sub.closed = true;
    this.subs.delete(id);
    return true;
  }

  header (hash) {
    const b = hash === undefined ? this.chain.best : this.chain.block(hash);
    return b ? b.header : null;
  }

  async runScript (w, entry, script) {
    for (const item of script.statuses) {
      if (w.closed) return;
      const it = typeof item === 'string' ? { status: item } : item;
      if (it.delayMs) await new Promise((r) => setTimeout(r, it.delayMs));
      if (Object.prototype.hasOwnProperty.call(it, 'raw')) { this.sendSub(w, 'author_extrinsicUpdate', it.raw); continue; }
      if (it.drop) { w.conn.dropped = true; w.conn.drop(); return; }
      const status = it.status;
      let value;
      if (['inBlock', 'finalized', 'retracted', 'finalityTimeout'].includes(status)) {
        value = it.block && it.block !== 'included' ? (it.block === 'best' ? this.chain.best.hash : it.block) : await this.#includedBlock(entry, status === 'finalized');
      } else if (status === 'usurped') value = it.by || u8aToHex(randomBytes(32));
      else if (status === 'broadcast') value = it.peers || ['12D3KooWNuvDevnodePeer00000000000000000000000000001'];
      const msg = value === undefined ? status : { [status]: value };
      this.sendSub(w, 'author_extrinsicUpdate', msg);
    }
  }

  #includedBlock (entry, finalized) {
    const done = () => {
      const inc = entry.record.includedIn;
      if (!inc) return null;
      if (finalized && this.chain.finalized.number < inc.number) return null;
      return inc.hash;
    };
    const now = done();
    if (now) return Promise.resolve(now);
    return new Promise((resolve) => {
      const check = () => {
        const h = done();
        if (h) { this.chain.off('newBlock', check); this.chain.off('finalized', check); resolve(h); }
      };
      this.chain.on('newBlock', check);
      this.chain.on('finalized', check);
    });
  }

  identity () {
    const chain = this.chain;
    const state = chain.finalized.state;
    const id = Store.identityOf(state);
    const meta = runtimeMeta(id.metadata);
    const code = state.get(keys.code);
    const sv = state.get(keys.aiStorageVersion);
    return {
      chain: this.info.chainName,
      genesisHash: chain.genesisHash,
      specName: id.specName,
      specVersion: id.specVersion,
      transactionVersion: id.transactionVersion,
      metadataVersion: 14,
      metadataSha256: meta.sha256,
      runtimeCodeSha256: sha256Hex(hexToU8a(code)),
      aiStorageVersion: sv && sv.length > 2 && sv.length <= 10 ? Number(BigInt('0x' + sv.slice(2).match(/../g).reverse().join(''))) : null,
      aiStorageVersionKey: keys.aiStorageVersion,
      ss58Prefix: 42,
      tokenDecimals: 18,
      tokenSymbol: 'NUVT'
    };
  }
}

function paramsFromObject (method, obj) {
  if (obj && typeof obj === 'object') return [obj];
  throw INVALID_PARAMS(`${method}: params must be a list`);
}

function blockNumberParam (v) {
  if (typeof v === 'number' && Number.isInteger(v) && v >= 0) return v;
  if (typeof v === 'string' && /^0x[0-9a-fA-F]+$/.test(v)) return parseInt(v, 16);
  if (typeof v === 'string' && /^\d+$/.test(v)) return Number(v);
  throw INVALID_PARAMS('block number: expected an unsigned integer');
}

const METHODS = {
  rpc_methods () { return { methods: Object.keys(METHODS).filter((m) => !m.startsWith('dev_')).sort() }; },
  system_health () { return { peers: 3, isSyncing: false, shouldHavePeers: true }; },
  system_chain () { return this.info.chainName; },
  system_name () { return 'nuv-devnode'; },
  system_version () { return '1.0.0-devnode'; },
  system_chainType () { return 'Development'; },
  system_properties () { return { ss58Format: 42, tokenDecimals: 18, tokenSymbol: 'NUVT' }; },
  system_accountNextIndex ([address]) {
    let id;
    try { id = accountId(address); } catch (e) { throw INVALID_PARAMS(`Invalid params: ${e.message}`); }
    return this.chain.nextIndex(id);
  },
  chain_getBlockHash ([n]) {
    if (n === undefined || n === null) return this.chain.best.hash;
    if (Array.isArray(n)) return n.map((x) => this.chain.canonical[blockNumberParam(x)] ?? null);
    return this.chain.canonical[blockNumberParam(n)] ?? null;
  },
  chain_getHeader ([hash]) { return this.header(hashParam(hash)); },
  chain_getBlock ([hash]) {
    const b = hash === undefined || hash === null ? this.chain.best : this.chain.block(hashParam(hash));
    if (!b) return null;
    return { block: { header: b.header, extrinsics: b.extrinsics }, justifications: null };
  },
  chain_getFinalizedHead () { return this.chain.finalized.hash; },
  chain_subscribeNewHeads (_p, conn) { const s = this.subscribe(conn, 'newHeads'); queueMicrotask(() => this.sendSub(s, 'chain_newHead', this.chain.best.header)); return s.id; },
  chain_unsubscribeNewHeads ([id]) { return this.unsubscribe(id, 'newHeads'); },
  chain_subscribeFinalizedHeads (_p, conn) { const s = this.subscribe(conn, 'finalizedHeads'); queueMicrotask(() => this.sendSub(s, 'chain_finalizedHead', this.chain.finalized.header)); return s.id; },
  chain_unsubscribeFinalizedHeads ([id]) { return this.unsubscribe(id, 'finalizedHeads'); },
  chain_subscribeAllHeads (_p, conn) { const s = this.subscribe(conn, 'allHeads'); queueMicrotask(() => this.sendSub(s, 'chain_allHead', this.chain.best.header)); return s.id; },
  chain_unsubscribeAllHeads ([id]) { return this.unsubscribe(id, 'allHeads'); },
  state_getMetadata ([at]) { return this.chain.metaAt(hashParam(at)).hex; },
  state_getRuntimeVersion ([at]) { return this.chain.runtimeVersion(hashParam(at)); },
  state_subscribeRuntimeVersion (_p, conn) {
    const v = this.chain.runtimeVersion();
    const s = this.subscribe(conn, 'runtimeVersion', { last: JSON.stringify(v) });
    queueMicrotask(() => this.sendSub(s, 'state_runtimeVersion', v));
    return s.id;
  },
  state_unsubscribeRuntimeVersion ([id]) { return this.unsubscribe(id, 'runtimeVersion'); },
  state_getStorage ([key, at]) {
    const state = this.chain.stateAt(hashParam(at));
    return state.get(bytesParam(key, 'key')) ?? null;
  },
  state_getStorageHash ([key, at]) {
    const v = this.chain.stateAt(hashParam(at)).get(bytesParam(key, 'key'));
    return v === undefined ? null : u8aToHex(blake2(hexToU8a(v)));
  },
  state_getStorageSize ([key, at]) {
    const v = this.chain.stateAt(hashParam(at)).get(bytesParam(key, 'key'));
    return v === undefined ? null : (v.length - 2) / 2;
  },
  state_queryStorageAt ([list, at]) {
    if (!Array.isArray(list)) throw INVALID_PARAMS('keys: expected a list');
    const hash = hashParam(at) ?? this.chain.best.hash;
    const state = this.chain.stateAt(hash);
    const changes = list.map((k) => [bytesParam(k, 'key'), state.get(k.toLowerCase()) ?? null]);
    return [{ block: hash, changes: shapeChanges(this, changes) }];
  },
  state_subscribeStorage ([list], conn) {
    const ks = (list || []).map((k) => bytesParam(k, 'key'));
    const values = new Map(ks.map((k) => [k, this.chain.best.state.get(k) ?? null]));
    const s = this.subscribe(conn, 'storage', { keys: ks, values });
    queueMicrotask(() => this.sendSub(s, 'state_storage', { block: this.chain.best.hash, changes: ks.map((k) => [k, values.get(k)]) }));
    return s.id;
  },
  state_unsubscribeStorage ([id]) { return this.unsubscribe(id, 'storage'); },
  payment_queryInfo ([ext, at]) {
    const info = this.chain.queryInfo(bytesParam(ext, 'extrinsic'), hashParam(at));
    const out = { weight: { refTime: new RawJson(info.weight.refTime.toString()), proofSize: new RawJson(info.weight.proofSize.toString()) }, class: info.class };
    if (this.feeFormat === 'decimal') out.partialFee = info.partialFee.toString();
    else if (this.feeFormat === 'hex') out.partialFee = '0x' + info.partialFee.toString(16);
    else if (this.feeFormat === 'number') out.partialFee = new RawJson(info.partialFee.toString());
    return out;
  },
  author_submitExtrinsic ([ext]) {
    const entry = this.chain.submit(bytesParam(ext, 'extrinsic'), { via: 'author_submitExtrinsic' });
    this.production.afterSubmit();
    return entry.x.hash;
  },
  author_submitAndWatchExtrinsic ([ext], conn) {
    const script = this.watchScript;
    const w = { id: subId(), conn, kind: 'watch', scripted: script };
    const entry = this.chain.submit(bytesParam(ext, 'extrinsic'), { via: 'author_submitAndWatchExtrinsic', watcher: w, include: script ? script.include !== false : true });
    this.watchScript = null;
    this.subs.set(w.id, w);
    w.hash = entry.x.hash;
    this.watchLog.opened(w);
    if (script) {
      entry.record.watchScript = script.statuses;
      setImmediate(() => this.runScript(w, entry, script).catch((e) => this.log(`watch script: ${e.stack}`)));
    } else {
      setImmediate(() => this.notifyWatch(w, entry.status));
    }
    if (!script || script.include !== false) this.production.afterSubmit();
    return w.id;
  },
  author_unwatchExtrinsic ([id]) {
    const known = this.unsubscribe(id, 'watch');
    this.watchLog.unwatched(id, known);
    return known;
  },
  author_pendingExtrinsics () { return this.chain.pool.map((e) => e.hex); },

  // --- controls for tests ---------------------------------------------------
  dev_produceBlocks ([opts = {}]) {
    const count = opts.count ?? 1;
    const out = [];
    for (let i = 0; i < count; i++) out.push(this.chain.produceBlock({ includePool: opts.includePool !== false }).hash);
    return { best: this.chain.best.number, hashes: out };
  },
  dev_finalize ([opts = {}]) {
    let target = this.chain.best.number;
    if (opts.number !== undefined) target = blockNumberParam(opts.number);
    if (opts.hash) { const b = this.chain.block(hashParam(opts.hash)); if (!b) throw INVALID_PARAMS('unknown block hash'); target = b.number; }
    this.chain.finalizeUpTo(target);
    return { finalized: this.chain.finalized.number, hash: this.chain.finalized.hash };
  },
  dev_setFinalityLag ([opts = {}]) {
    if (!Number.isInteger(opts.lag) || opts.lag < 0) throw INVALID_PARAMS('lag: expected a non-negative integer');
    this.chain.finalityLag = opts.lag;
    return { lag: opts.lag };
  },
  dev_setBalance ([opts = {}]) {
    const id = accountId(opts.account);
    const apply = ({ store, deposit }) => {
      const a = store.account(id);
      const before = a.free + a.reserved;
      if (opts.free !== undefined) a.free = amount(opts.free, 'free');
      if (opts.reserved !== undefined) a.reserved = amount(opts.reserved, 'reserved');
      if (opts.frozen !== undefined) a.frozen = amount(opts.frozen, 'frozen');
      if (opts.nonce !== undefined) a.nonce = opts.nonce;
      if (a.free + a.reserved > 0n && a.providers === 0) a.providers = 1;
      if (a.free + a.reserved === 0n) a.providers = 0;
      store.setAccount(id, a);
      store.putU128(keys.totalIssuance, store.u128(keys.totalIssuance) - before + a.free + a.reserved);
      deposit('Balances', 'BalanceSet', { who: id, free: a.free });
    };
    const block = this.chain.produceBlock({ includePool: false, initOps: [apply] });
    return { block: block.hash, number: block.number };
  },
  dev_setStorage ([opts = {}]) {
    const entries = Object.entries(opts.entries || {});
    for (const [k, v] of entries) { bytesParam(k, 'key'); if (v !== null) bytesParam(v, 'value'); }
    const apply = ({ store }) => { for (const [k, v] of entries) { if (v === null) store.del(k.toLowerCase()); else store.setRaw(k.toLowerCase(), v.toLowerCase()); } };
    const block = this.chain.produceBlock({ includePool: false, initOps: [apply] });
    return { block: block.hash, number: block.number };
  },
  dev_holdPool ([opts = {}]) {
    this.chain.holdPool = opts.hold !== false;
    if (!this.chain.holdPool) this.production.afterSubmit();
    return { hold: this.chain.holdPool, pool: this.chain.pool.length };
  },
  dev_scriptWatch ([opts = {}]) {
    if (!Array.isArray(opts.statuses)) throw INVALID_PARAMS('statuses: expected a list');
    this.watchScript = { statuses: opts.statuses, include: opts.include !== false };
    return true;
  },
  dev_setMethodBehaviour ([opts = {}]) {
    if (typeof opts.method !== 'string') throw INVALID_PARAMS('method: expected a method name');
    if (opts.clear) { this.behaviours.clear(opts.method); return true; }
    const b = {};
    if (opts.params !== undefined) {
      if (!Array.isArray(opts.params)) throw INVALID_PARAMS('params: expected a list of leading parameters');
      b.params = opts.params;
    }
    if (opts.nth !== undefined) {
      if (!Number.isInteger(opts.nth) || opts.nth < 1) throw INVALID_PARAMS('nth: expected a positive integer');
      b.nth = opts.nth;
    }
    if (opts.delayMs) b.delayMs = opts.delayMs;
    if (opts.never) b.never = true;
    if (opts.error) b.error = opts.error;
    if (Object.prototype.hasOwnProperty.call(opts, 'result')) b.result = opts.result;
    if (opts.times !== undefined) b.times = opts.times;
    if (opts.extraRaw !== undefined) {
      const texts = opts.extraRaw;
      if (!texts || typeof texts !== 'object' || Array.isArray(texts) || !Object.values(texts).every((t) => typeof t === 'string')) {
        throw INVALID_PARAMS('extraRaw: expected an object of JSON texts');
      }
      b.extraRaw = texts;
    }
    this.behaviours.set(opts.method, b);
    return true;
  },
  dev_clearMethodBehaviours () { this.behaviours.clearAll(); return true; },
  dev_requestLog ([opts = {}]) {
    const entries = this.requestLog.since(opts.since ?? 0);
    if (opts.clear) this.requestLog.clear();
    return entries;
  },
  dev_setFeeFormat ([opts = {}]) {
    if (!['decimal', 'hex', 'number', 'absent'].includes(opts.format)) throw INVALID_PARAMS('format: decimal, hex, number or absent');
    this.feeFormat = opts.format;
    return true;
  },
  dev_setRuntime ([opts = {}]) {
    const chain = this.chain;
    if (opts.genesis !== undefined) {
      const salt = opts.genesis === 'other' ? `${chain.genesisSalt}/other` : String(opts.genesis);
      // the new chain keeps the accounts and the runtime, not the old chain's block records
      const state = new Map(chain.best.state);
      const blockHashPrefix = keys.blockHash(0).slice(0, 66);
      for (const k of [...state.keys()]) if (k.startsWith(blockHashPrefix)) state.delete(k);
      state.delete(keys.events);
      state.set(keys.blockHash(0), HASH69);
      chain.reset(state, salt);
      chain.produceBlock({ includePool: false });
      chain.finalizeUpTo(chain.best.number);
      return this.identity();
    }
    const next = opts.reset ? { ...DEFAULT_RUNTIME } : { ...Store.identityOf(chain.best.state) };
    if (opts.specVersion !== undefined) {
      next.specVersion = opts.specVersion;
      if (opts.metadata === undefined) next.metadata = opts.specVersion === 8 ? 'spec8' : 'spec9';
    }
    for (const f of ['specName', 'transactionVersion', 'metadata', 'implVersion']) if (opts[f] !== undefined) next[f] = opts[f];
    if (opts.code !== undefined) next.build = opts.code === 'default' ? DEFAULT_RUNTIME.build : String(opts.code);
    runtimeMeta(next.metadata); // fails early for an unknown layout
    const apply = ({ store, deposit }) => {
      store.setRaw(keys.code, u8aToHex(makeCode(next)));
      if (opts.storageVersion === null) store.del(keys.aiStorageVersion);
      else if (opts.storageVersion !== undefined) store.setRaw(keys.aiStorageVersion, u8aToHex(new Uint8Array([opts.storageVersion & 0xff, (opts.storageVersion >> 8) & 0xff])));
      else if (opts.reset) store.setRaw(keys.aiStorageVersion, '0x0300');
      deposit('System', 'CodeUpdated', null);
    };
    chain.produceBlock({ includePool: false, initOps: [apply] });
    if (opts.finalize !== false) chain.finalizeUpTo(chain.best.number);
    return this.identity();
  },
  dev_injectEventBlock ([opts = {}]) {
    const pallet = opts.pallet ?? 7;
    const event = opts.event ?? 0;
    const bytes = u8aConcat(new Uint8Array([0x00]), new Uint8Array([0, 0, 0, 0].map((_, i) => i === 0 ? 1 : 0)),
      new Uint8Array([pallet, event]), hexToU8a(opts.payload ?? '0x'), new Uint8Array([0]));
    const block = this.chain.produceBlock({
      includePool: false,
      rawEventsSuffix: { count: 1, bytes, description: { pallet, event } }
    });
    return { block: block.hash, number: block.number };
  },
  dev_submitted ([opts = {}]) {
    const list = this.chain.submissions;
    return opts.since ? list.slice(opts.since) : list;
  },
  dev_watches ([opts = {}]) {
    return { watches: this.watchLog.since(opts.since ?? 0), unwatches: this.watchLog.unwatches };
  },
  dev_fork ([opts = {}]) { return fork(this.chain, opts); },
  dev_sendHostileFrame ([opts = {}], conn) {
    if (opts.shape !== undefined && !HOSTILE_SHAPES.includes(opts.shape)) {
      throw INVALID_PARAMS(`shape: one of ${HOSTILE_SHAPES.join(', ')}`);
    }
    const text = hostileFrame(opts);
    const everyone = [...this.connections];
    const to = opts.to === 'asker' ? (conn ? [conn] : [])
      : opts.to === 'others' ? everyone.filter((c) => c !== conn) : everyone;
    // Bytes go out as a text frame as they are.
    for (const c of to) c.send(text, { binary: false });
    return { sent: to.length, bytes: text.length, subscription: HOSTILE_SUBSCRIPTION };
  },
  // Close frames with the node's own words: a test of how a client shows a
  // reason it did not write.
  dev_closeConnections ([opts = {}], conn) {
    const code = opts.code ?? 1000;
    const reason = opts.reason ?? '';
    if (!Number.isInteger(code) || !(code === 1000 || (code >= 1001 && code <= 1014 && ![1004, 1005, 1006].includes(code)) ||
        (code >= 3000 && code <= 4999))) {
      throw INVALID_PARAMS('code: a close code a close frame may carry');
    }
    if (typeof reason !== 'string' || Buffer.byteLength(reason) > 123) throw INVALID_PARAMS('reason: text of at most 123 bytes');
    const everyone = [...this.connections];
    const to = opts.to === 'asker' ? (conn ? [conn] : [])
      : opts.to === 'all' ? everyone : everyone.filter((c) => c !== conn);
    for (const c of to) c.close(code, reason);
    return { closed: to.length };
  },
  dev_identity () { return this.identity(); },
  dev_status () {
    const c = this.chain;
    return {
      best: { number: c.best.number, hash: c.best.hash },
      finalized: { number: c.finalized.number, hash: c.finalized.hash },
      finalityLag: c.finalityLag,
      pool: c.pool.map((e) => ({ hash: e.x.hash, status: e.status, signer: toSs58(e.x.signer), nonce: e.x.nonce })),
      holdPool: c.holdPool,
      production: this.production.mode,
      feeFormat: this.feeFormat,
      accounts: this.info.accounts
    };
  }
};

Object.assign(METHODS, marketControls);

function blake2 (u8a) { return blake2AsU8a(u8a, 256); }
