// A real fork (dev_fork): the newest blocks above the finalized head leave
// the canonical chain but stay known to the node, with header, body and
// state (chain_getBlock, chain_getHeader and state reads at their hashes
// answer as before); their signed extrinsics go back to the pool, their
// watches hear {"retracted": hash}; then a new branch grows from the fork
// point. By default the new branch begins with an empty block, so a
// re-included transaction lands one block higher than before.

import { RpcError } from './chain.mjs';

const INVALID = (detail) => new RpcError(-32602, 'Invalid params', detail);

export function fork (chain, { depth = 1, emptyFirst = 1, length } = {}) {
  if (!Number.isInteger(depth) || depth < 1) throw INVALID('depth: expected a positive integer');
  if (chain.best.number - depth < chain.finalized.number) throw INVALID(`depth: only ${chain.best.number - chain.finalized.number} blocks lie above the finalized head`);
  if (!Number.isInteger(emptyFirst) || emptyFirst < 0) throw INVALID('emptyFirst: expected a non-negative integer');
  const grow = length ?? depth + 1;
  if (!Number.isInteger(grow) || grow < emptyFirst) throw INVALID('length: expected an integer of at least emptyFirst');

  const from = chain.best.number - depth + 1;
  const retracted = [];
  for (let n = from; n <= chain.best.number; n++) retracted.push(chain.block(chain.canonical[n]));
  const back = [];
  for (const block of retracted) {
    block.retracted = true;
    for (const entry of block.includedEntries || []) {
      entry.record.verdict = 'retracted';
      entry.record.retractedFrom = [...(entry.record.retractedFrom || []), { number: block.number, hash: block.hash }];
      delete entry.record.includedIn;
      delete entry.record.dispatch;
      entry.status = 'ready';
      back.push(entry);
      chain.emit('txStatus', entry, { retracted: block.hash });
    }
  }
  chain.canonical.length = from;
  chain.best = chain.block(chain.canonical[from - 1]);
  chain.pool = [...back, ...chain.pool];

  const hashes = [];
  for (let i = 0; i < grow; i++) hashes.push(chain.produceBlock({ includePool: i >= emptyFirst }).hash);
  return {
    retracted: retracted.map((b) => ({ number: b.number, hash: b.hash })),
    canonical: hashes,
    best: chain.best.number
  };
}
