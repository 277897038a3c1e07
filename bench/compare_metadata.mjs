// Decodes the pinned runtime metadata (tests/vectors/runtime-metadata/spec9.hex)
// with @polkadot/types and writes the AI-predictions pallet's call and storage
// texts by the wallet's naming rules, checks that they equal the texts
// bench_metadata writes, and prints the speed-ups, the rounds alternating
// with bench_metadata's runs.
// Usage: node compare_metadata.mjs <bench_metadata program>

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', 'tools', 'devnode', 'package.json'));
const { TypeRegistry, Metadata } = require('@polkadot/types');
const { hexToU8a } = require('@polkadot/util');
const { typeNamer } = await import(path.join(here, '..', 'tools', 'devnode', 'lib', 'type-names.mjs'));
const { alternate, report, runBench, runDump, secondsPerRound, time } = await import(path.join(here, 'timing.mjs'));

const [benchProgram] = process.argv.slice(2);
const bytes = hexToU8a(readFileSync(path.join(here, '..', 'tests', 'vectors', 'runtime-metadata', 'spec9.hex'), 'utf8'));
// The texts bench_metadata makes, as it writes them.
const dumpDir = mkdtempSync(path.join(os.tmpdir(), 'nuv-metadata-'));
runDump(benchProgram, { NUV_BENCH_METADATA_DUMP: dumpDir });
const ours = readFileSync(path.join(dumpDir, 'texts.txt'), 'utf8');
rmSync(dumpDir, { recursive: true, force: true });

function decode () {
  return new Metadata(new TypeRegistry(), bytes).asV14;
}

// The same texts from the decoded metadata.
function describe (v14) {
  const { resolve, types } = typeNamer(v14);
  const text = (id, typeName, qualify) => `${typeName ? `${typeName} => ` : ''}${resolve(id, qualify)} (type ${id})`;
  const pallet = v14.pallets.find((p) => p.name.toString() === 'AiPredictions');
  let out = '';
  for (const v of types.get(pallet.calls.unwrap().type.toNumber()).def.asVariant.variants) {
    const args = v.fields.map((f) => `${f.name.unwrap()}: ${text(f.type.toNumber(), f.typeName.isSome ? f.typeName.unwrap().toString() : null, false)}`);
    out += `${v.name}[${v.index.toNumber()}](${args.join(', ')})\n`;
  }
  for (const item of pallet.storage.unwrap().items) {
    const mod = item.modifier.isOptional ? 'Optional' : 'Default';
    if (item.type.isPlain) {
      out += `${item.name} (${mod} plain -> ${text(item.type.asPlain.toNumber(), null, true)})\n`;
    } else {
      const m = item.type.asMap;
      out += `${item.name} (${mod} map ${text(m.key.toNumber(), null, true)} [${m.hashers.map((h) => h.toString()).join(', ')}] -> ${text(m.value.toNumber(), null, true)})\n`;
    }
  }
  return out;
}

const theirs = describe(decode());
if (theirs !== ours) throw new Error('@polkadot/types gives other texts than bench_metadata:\n' + theirs);
const lines = ours.trim().split('\n').length;
if (lines !== 72) throw new Error(`${lines} texts, not 40 calls and 32 storage entries`);

console.log('@polkadot/types gives the same 72 texts (40 calls, 32 storage entries).');
const ms = secondsPerRound * 1000;
const peer = () => ({ both: time(() => describe(decode()), ms), decode: time(() => decode(), ms) });
const samples = await alternate(() => runBench(benchProgram), peer);
const ok = report(samples, [
  { label: 'parse metadata + describe the pallet', ours: 'BM_ParseAndDescribePinnedMetadata', theirs: 'both', target: 10 },
  { label: 'decode metadata alone', ours: 'BM_ReadPinnedMetadata', theirs: 'decode', target: null }
]);
process.exitCode = ok ? 0 : 1;
