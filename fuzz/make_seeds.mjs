// Writes the fuzz targets' seed corpora: real encodings made by @polkadot/types
// over the local test node's runtime metadata (tools/devnode), so the seeds do
// not come from the code under test.
// Usage: node fuzz/make_seeds.mjs   (writes fuzz/corpus/<target>/*.bin)

import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const devnode = path.join(here, '..', 'tools', 'devnode', 'lib');
const { runtimeMeta } = await import(path.join(devnode, 'runtimes.mjs'));
const { encodeEvents } = await import(path.join(devnode, 'chain.mjs'));
const { fixtureBytes } = await import(path.join(devnode, 'metadata-fixtures.mjs'));

const meta = runtimeMeta('spec9');
const ids = meta.typeIds;
const acc = (n) => '0x' + Buffer.from(Array.from({ length: 32 }, (_, i) => (n * 17 + i) & 0xff)).toString('hex');
const NUV = 10n ** 18n;
const info = { weight: { refTime: 149000000, proofSize: 3593 }, class: 'Normal', paysFee: 'Yes' };
const ext = (i) => ({ ApplyExtrinsic: i });

const lists = {
  empty: [],
  transfer: [
    { phase: ext(1), pallet: 'Balances', event: 'Withdraw', fields: { who: acc(1), amount: 11490000000000000n } },
    { phase: ext(1), pallet: 'Balances', event: 'Transfer', fields: { from: acc(1), to: acc(2), amount: NUV } },
    { phase: ext(1), pallet: 'TransactionPayment', event: 'TransactionFeePaid', fields: { who: acc(1), actualFee: 11490000000000000n, tip: 0 } },
    { phase: ext(1), pallet: 'System', event: 'ExtrinsicSuccess', fields: { dispatchInfo: info } }
  ],
  staking: [
    { phase: ext(1), pallet: 'Staking', event: 'Bonded', fields: { stash: acc(3), amount: 5000n * NUV } },
    { phase: ext(2), pallet: 'Staking', event: 'Unbonded', fields: { stash: acc(3), amount: NUV } },
    { phase: ext(3), pallet: 'Staking', event: 'Withdrawn', fields: { stash: acc(3), amount: NUV } },
    { phase: 'Initialization', pallet: 'Staking', event: 'StakersElected' },
    { phase: 'Finalization', pallet: 'Staking', event: 'PayoutStarted', fields: { eraIndex: 4, validatorStash: acc(4), page: 0, next: 1 } },
    { phase: ext(4), pallet: 'Staking', event: 'ValidatorPrefsSet', fields: { stash: acc(4), prefs: { commission: 50000000, blocked: false } } },
    { phase: ext(5), pallet: 'Staking', event: 'Rewarded', fields: { stash: acc(4), dest: { Account: acc(5) }, amount: 7n } },
    { phase: ext(5), pallet: 'Staking', event: 'ForceEra', fields: { mode: 'ForceNone' } }
  ],
  sudo_and_consensus: [
    { phase: ext(1), pallet: 'Sudo', event: 'Sudid', fields: { sudoResult: { Err: { Module: { index: 12, error: '0x05000000' } } } } },
    { phase: ext(1), pallet: 'Sudo', event: 'Sudid', fields: { sudoResult: { Ok: null } } },
    { phase: ext(2), pallet: 'Sudo', event: 'KeyChanged', fields: { old: null, new: acc(6) } },
    { phase: 'Finalization', pallet: 'Grandpa', event: 'NewAuthorities', fields: { authoritySet: [[acc(7), 1], [acc(8), 1]] } },
    { phase: 'Finalization', pallet: 'Session', event: 'NewSession', fields: { sessionIndex: 9 } },
    { phase: 'Finalization', pallet: 'Historical', event: 'RootsPruned', fields: { upTo: 10 } },
    { phase: ext(3), pallet: 'Vesting', event: 'VestingUpdated', fields: { account: acc(9), unvested: NUV } }
  ],
  failures: [
    { phase: ext(1), pallet: 'System', event: 'ExtrinsicFailed', fields: { dispatchError: { Token: 'FundsUnavailable' }, dispatchInfo: info } },
    { phase: ext(2), pallet: 'System', event: 'ExtrinsicFailed', fields: { dispatchError: { Trie: 'DecodeError' }, dispatchInfo: info } },
    { phase: ext(3), pallet: 'System', event: 'ExtrinsicFailed', fields: { dispatchError: 'BadOrigin', dispatchInfo: info } },
    { phase: ext(4), pallet: 'System', event: 'RejectedInvalidAuthorizedUpgrade', fields: { codeHash: acc(10), error: { Arithmetic: 'Overflow' } } },
    { phase: ext(5), pallet: 'Balances', event: 'ReserveRepatriated', fields: { from: acc(1), to: acc(2), amount: 3, destinationStatus: 'Reserved' } }
  ],
  ai_market: [
    { phase: ext(1), pallet: 'AiPredictions', event: 'PredictionOutcomeSideStaked', fields: { tokenId: 7, staker: acc(11), side: 'No', amount: NUV, totalForSide: 2n * NUV } },
    { phase: ext(2), pallet: 'AiPredictions', event: 'PredictionOutcomeSideUnstaked', fields: { tokenId: 7, staker: acc(11), side: 'No', amount: NUV, remainingStake: NUV } },
    { phase: ext(3), pallet: 'AiPredictions', event: 'ModelSubmitterUpdated', fields: { modelId: 2, submitter: acc(12) } }
  ]
};

function write (target, name, bytes) {
  const dir = path.join(here, 'corpus', target);
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, name + '.bin'), bytes);
}
const cat = (...parts) => Buffer.concat(parts.map((p) => Buffer.from(p)));

for (const [name, events] of Object.entries(lists)) {
  const bytes = encodeEvents(meta, events);
  write('fuzz_event_records', name, bytes);
  write('fuzz_chain_types', 'list_' + name, cat([2], bytes));
}
// One record alone, one event alone (the selector byte picks the decoder).
const transferList = encodeEvents(meta, lists.transfer.slice(1, 2));
write('fuzz_chain_types', 'record_transfer', cat([1], transferList.subarray(1)));
write('fuzz_chain_types', 'event_transfer', cat([0], transferList.subarray(6, transferList.length - 1)));
write('fuzz_chain_types', 'dispatch_error_module', cat([3], meta.encode(ids.DispatchError, { Module: { index: 12, error: '0x05000000' } })));
write('fuzz_chain_types', 'account_info', cat([4], meta.encode(ids.AccountInfo, {
  nonce: 5, consumers: 1, providers: 1, sufficients: 0, data: { free: NUV, reserved: 0, frozen: 0, flags: 1n << 127n }
})));
write('fuzz_chain_types', 'staking_ledger', cat([5], meta.encode(ids.StakingLedger, {
  stash: acc(3), total: 5000n * NUV, active: 4000n * NUV, unlocking: [{ value: 1000n * NUV, era: 12 }], legacyClaimedRewards: [1, 2]
})));
write('fuzz_chain_types', 'nominations', cat([6], meta.encode(ids.Nominations, { targets: [acc(4), acc(5)], submittedIn: 3, suppressed: false })));
write('fuzz_chain_types', 'multiaddress_id', cat([7, 0], Buffer.from(acc(1).slice(2), 'hex')));
// Call-builder inputs: a transfer, a nomination of three, a market stake.
write('fuzz_chain_types', 'call_transfer', Buffer.from([8, 0, 0, 2, 0x0d, 0xe0, 0xb6, 0xb3, 0xa7, 0x64]));
write('fuzz_chain_types', 'call_nominate', Buffer.from([8, 4, 3, 0, 2, 0, 2, 0, 2]));
write('fuzz_chain_types', 'call_stake', Buffer.from([8, 6, 1, 7, 1, 8, 0x0d, 0xe0, 0xb6, 0xb3, 0xa7, 0x64, 0, 0]));
// Runtime metadata: the reviewed and legacy layouts and three refused containers.
for (const name of ['spec9', 'spec8', 'v15-container', 'recursive-named-type', 'unnamed-call-field']) {
  write('fuzz_runtime_metadata', name, fixtureBytes(name));
}
console.log('seeds written to', path.join(here, 'corpus'));
