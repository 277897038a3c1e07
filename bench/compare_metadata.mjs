// Decodes the pinned runtime metadata (tests/vectors/runtime-metadata/spec9.hex)
// with @polkadot/types and writes the AI-predictions pallet's call and storage
// texts by the wallet's naming rules, checks that they equal the texts
// bench_metadata wrote, and prints the ratio against bench_metadata's figure.
// Usage: node compare_metadata.mjs <dump dir with texts.txt> <bench_metadata JSON file>

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', 'tools', 'devnode', 'package.json'));
const { TypeRegistry, Metadata } = require('@polkadot/types');
const { hexToU8a } = require('@polkadot/util');
const { typeNamer } = await import(path.join(here, '..', 'tools', 'devnode', 'lib', 'type-names.mjs'));
const { time } = await import(path.join(here, 'timing.mjs'));

const [dumpDir, benchJson] = process.argv.slice(2);
const bytes = hexToU8a(readFileSync(path.join(here, '..', 'tests', 'vectors', 'runtime-metadata', 'spec9.hex'), 'utf8'));
const ours = readFileSync(path.join(dumpDir, 'texts.txt'), 'utf8');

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

const js = { both: time(() => describe(decode())), decode: time(() => decode()) };
const toMicros = (b) => b.real_time * { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[b.time_unit];
const bench = {};
for (const b of JSON.parse(readFileSync(benchJson, 'utf8')).benchmarks) bench[b.name] = toMicros(b);

const TARGET = 10;
const o = bench.BM_ParseAndDescribePinnedMetadata;
const ratio = js.both / o;
const fmt = (v) => v.toFixed(1).padStart(14);
console.log('@polkadot/types gives the same 72 texts (40 calls, 32 storage entries).');
console.log('operation'.padEnd(40) + 'ours µs'.padStart(14) + 'polkadot µs'.padStart(14) + 'speed-up'.padStart(10) + '  target');
console.log('parse metadata + describe the pallet'.padEnd(40) + fmt(o) + fmt(js.both) + (ratio.toFixed(1) + 'x').padStart(10) +
  `  >= ${TARGET}x ${ratio >= TARGET ? 'met' : 'MISSED'}`);
console.log('decode metadata alone'.padEnd(40) + fmt(bench.BM_ReadPinnedMetadata) + fmt(js.decode) +
  ((js.decode / bench.BM_ReadPinnedMetadata).toFixed(1) + 'x').padStart(10));
process.exitCode = ratio >= TARGET ? 0 : 1;
