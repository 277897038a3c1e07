// Starts the node as its own process, as the wallet's tests do, and talks to
// it over wss with only the throwaway CA trusted.

import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';

export const NODE_DIR = join(dirname(fileURLToPath(import.meta.url)), '..');
let certs = null;

export function certificates () {
  if (!certs) {
    const dir = mkdtempSync(join(tmpdir(), 'devnode-certs-'));
    execFileSync(join(NODE_DIR, 'make-certs.sh'), [dir], { stdio: 'ignore' });
    certs = { dir, ca: join(dir, 'ca.pem'), cert: join(dir, 'server.pem'), key: join(dir, 'server.key') };
  }
  return certs;
}

export function writeFixture (obj) {
  const dir = mkdtempSync(join(tmpdir(), 'devnode-fixture-'));
  const file = join(dir, 'state.json');
  writeFileSync(file, JSON.stringify(obj));
  return file;
}

export const defaultFixture = () => JSON.parse(readFileSync(join(NODE_DIR, 'fixtures', 'default-state.json'), 'utf8'));

export function startDevnode (args = []) {
  const c = certificates();
  const child = spawn(process.execPath, [join(NODE_DIR, 'devnode.mjs'), '--port', '0', '--tls-cert', c.cert, '--tls-key', c.key, ...args],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = /^devnode listening (wss:\/\/127\.0\.0\.1:(\d+)\/)\n/.exec(out);
      if (m) resolve({ url: m[1], port: Number(m[2]), stdout: () => out, stop: () => child.kill('SIGTERM'), child });
    });
    child.on('exit', (code) => reject(new Error(`devnode exited with ${code}: ${err}`)));
  });
}

// A minimal JSON-RPC client over wss that trusts the throwaway CA only.
export async function connect (url) {
  const ws = new WebSocket(url, { ca: readFileSync(certificates().ca) });
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  let next = 1;
  const pending = new Map();
  const subs = new Map();
  ws.on('message', (data) => {
    const msg = JSON.parse(data.toString());
    if (msg.id !== undefined && pending.has(msg.id)) {
      pending.get(msg.id)(msg);
      pending.delete(msg.id);
    } else if (msg.params && msg.params.subscription) {
      const list = subs.get(msg.params.subscription) || [];
      list.push(msg.params.result);
      subs.set(msg.params.subscription, list);
      for (const w of waiters) w();
    }
  });
  const waiters = new Set();
  const raw = (method, params = []) => new Promise((resolve) => {
    const id = next++;
    pending.set(id, resolve);
    ws.send(JSON.stringify({ jsonrpc: '2.0', id, method, params }));
  });
  const call = async (method, params) => {
    const r = await raw(method, params);
    if (r.error) throw Object.assign(new Error(`${method}: ${r.error.message}`), { rpc: r.error });
    return r.result;
  };
  // resolves once the subscription has delivered n notifications
  const notifications = (id, n, timeoutMs = 5000) => new Promise((resolve, reject) => {
    const t = setTimeout(() => { waiters.delete(check); reject(new Error(`subscription ${id}: ${JSON.stringify(subs.get(id) || [])}`)); }, timeoutMs);
    const check = () => {
      const l = subs.get(id) || [];
      if (l.length >= n) { clearTimeout(t); waiters.delete(check); resolve(l.slice()); }
    };
    waiters.add(check);
    check();
  });
  return { ws, raw, call, notifications, subs, close: () => ws.close() };
}

// @polkadot/api reads the global WebSocket when there is one; this one trusts
// the throwaway CA.
export function installTrustingWebSocket () {
  const ca = readFileSync(certificates().ca);
  globalThis.WebSocket = class extends WebSocket {
    constructor (url, protocols) { super(url, protocols, { ca }); }
  };
}
