#!/usr/bin/env node
// Local Substrate-like test node for Nuv Wallet: JSON-RPC over wss on
// 127.0.0.1, a Nuv runtime built with the polkadot.js libraries.

import { readFileSync } from 'node:fs';
import { createServer as createHttps } from 'node:https';
import { createServer as createHttp } from 'node:http';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';
import { WebSocketServer } from 'ws';
import { cryptoWaitReady } from '@polkadot/util-crypto';
import { Chain } from './lib/chain.mjs';
import { NodeRpc, stringify } from './lib/rpc.mjs';
import { loadFixture, amount } from './lib/fixture.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const USAGE = `usage: node devnode.mjs [--host 127.0.0.1] [--port N] [--tls-cert FILE --tls-key FILE]
                      [--state FIXTURE.json] [--finality-lag K] [--block-time MS]
                      [--block-hash-count N] [--insecure-ws] [--verbose] [--print-identity]`;

function parseArgs (argv) {
  const o = { host: '127.0.0.1', port: 0, finalityLag: 0, blockTime: 0, verbose: false, printIdentity: false, insecure: false };
  const need = (i) => {
    if (i + 1 >= argv.length) fail(`${argv[i]} needs a value`);
    return argv[i + 1];
  };
  const int = (name, v) => {
    if (!/^\d+$/.test(v)) fail(`${name}: expected a non-negative integer, got "${v}"`);
    return Number(v);
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    switch (a) {
      case '--host': o.host = need(i); i++; break;
      case '--port': o.port = int(a, need(i)); i++; break;
      case '--tls-cert': o.cert = need(i); i++; break;
      case '--tls-key': o.key = need(i); i++; break;
      case '--state': o.state = need(i); i++; break;
      case '--finality-lag': o.finalityLag = int(a, need(i)); i++; break;
      case '--block-time': o.blockTime = int(a, need(i)); i++; break;
      case '--block-hash-count': o.blockHashCount = int(a, need(i)); i++; break;
      case '--insecure-ws': o.insecure = true; break;
      case '--verbose': o.verbose = true; break;
      case '--print-identity': o.printIdentity = true; break;
      case '--help': case '-h': process.stdout.write(USAGE + '\n'); process.exit(0); break;
      default: fail(`unknown argument ${a}\n${USAGE}`);
    }
  }
  if (o.host !== '127.0.0.1' && o.host !== 'localhost') fail('the node listens on 127.0.0.1 only');
  if (o.port > 65535) fail('--port: out of range');
  if (!o.printIdentity && !o.insecure && (!o.cert || !o.key)) fail('--tls-cert and --tls-key are required (make them with make-certs.sh); --insecure-ws serves plain ws for low-level tests');
  if ((o.cert && !o.key) || (!o.cert && o.key)) fail('--tls-cert and --tls-key go together');
  return o;
}

function fail (msg) {
  process.stderr.write(`devnode: ${msg}\n`);
  process.exit(2);
}

export async function startNode (opts) {
  await cryptoWaitReady();
  const fixturePath = opts.state || join(here, 'fixtures', 'default-state.json');
  let fixture;
  try {
    fixture = JSON.parse(readFileSync(fixturePath, 'utf8'));
  } catch (e) {
    throw new Error(`cannot read state fixture ${fixturePath}: ${e.message}`);
  }
  const loaded = loadFixture(fixture);
  const fees = {
    base: amount(fixture.fees?.base ?? '10000000000000000', 'fees.base'),
    perByte: amount(fixture.fees?.perByte ?? '10000000000000', 'fees.perByte')
  };
  const chain = new Chain({
    genesisState: loaded.state,
    genesisSalt: fixture.genesisSalt ?? 'nuv-devnode/genesis/1',
    chainName: fixture.chainName ?? 'Nuv Development',
    finalityLag: opts.finalityLag ?? 0,
    blockHashCount: opts.blockHashCount ?? fixture.blockHashCount ?? 2400,
    fees
  });
  // a chain at height 0 has no birth block for a mortal era; start at 1
  chain.produceBlock({ includePool: false });

  const log = opts.verbose ? (m) => process.stderr.write(`devnode: ${m}\n`) : () => {};
  let timer = null;
  const production = {
    mode: opts.blockTime ? 'timer' : 'submission',
    afterSubmit () {
      if (this.mode !== 'submission' || chain.holdPool) return;
      setImmediate(() => {
        if (!chain.holdPool && chain.poolReady() > 0) chain.produceBlock();
      });
    }
  };
  if (opts.blockTime) timer = setInterval(() => chain.produceBlock(), opts.blockTime);
  const rpc = new NodeRpc({ chain, info: { chainName: chain.chainName, accounts: loaded.accounts }, production, log });
  return { chain, rpc, stop: () => timer && clearInterval(timer) };
}

export function serve ({ rpc }, { host, port, cert, key, insecure, log = () => {} }) {
  const onHttp = (req, res) => {
    if (req.method !== 'POST') { res.writeHead(405).end(); return; }
    let body = '';
    req.on('data', (c) => { body += c; if (body.length > 16 << 20) req.destroy(); });
    req.on('end', async () => {
      const out = await answer(rpc, null, body);
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(out ?? '');
    });
  };
  const server = insecure ? createHttp(onHttp) : createHttps({ cert: readFileSync(cert), key: readFileSync(key) }, onHttp);
  const wss = new WebSocketServer({ server, maxPayload: 16 << 20 });
  wss.on('connection', (ws) => {
    const conn = {
      send: (data, options) => { if (ws.readyState === ws.OPEN) ws.send(data, options); },
      drop: () => ws.terminate(),
      close: (code, reason) => ws.close(code, reason)
    };
    rpc.attach(conn);
    ws.on('message', async (data) => {
      const out = await answer(rpc, conn, data.toString());
      if (out) conn.send(out);
    });
    ws.on('close', () => conn.onClose && conn.onClose());
    ws.on('error', (e) => log(`socket error: ${e.message}`));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host === 'localhost' ? '127.0.0.1' : host, () => resolve({ server, wss, port: server.address().port }));
  });
}

async function answer (rpc, conn, text) {
  let req;
  try {
    req = JSON.parse(text);
  } catch {
    return stringify({ jsonrpc: '2.0', id: null, error: { code: -32700, message: 'Parse error' } });
  }
  if (Array.isArray(req)) {
    if (req.length === 0) return stringify({ jsonrpc: '2.0', id: null, error: { code: -32600, message: 'Invalid request' } });
    const outs = (await Promise.all(req.map((r) => rpc.handle(conn, r)))).filter((x) => x);
    return outs.length ? stringify(outs) : null;
  }
  const out = await rpc.handle(conn, req);
  return out ? stringify(out) : null;
}

async function main () {
  const opts = parseArgs(process.argv.slice(2));
  let node;
  try {
    node = await startNode(opts);
  } catch (e) {
    fail(e.message);
  }
  if (opts.printIdentity) {
    process.stdout.write(JSON.stringify(node.rpc.identity(), null, 2) + '\n');
    process.exit(0);
  }
  const log = opts.verbose ? (m) => process.stderr.write(`devnode: ${m}\n`) : () => {};
  let served;
  try {
    served = await serve(node, { ...opts, log });
  } catch (e) {
    fail(`cannot listen: ${e.message}`);
  }
  process.stdout.write(`devnode listening ${opts.insecure ? 'ws' : 'wss'}://127.0.0.1:${served.port}/\n`);
  const stop = () => { node.stop(); served.server.close(); process.exit(0); };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
