// Writes the metadata fixtures (lib/metadata-fixtures.mjs) as hex text files,
// "0x" and lower-case hex without a trailing newline, with a manifest:
//   node make-metadata-fixtures.mjs [OUTDIR]     (default ../../tests/vectors/runtime-metadata)
// Running it again gives the same bytes; the node's tests check that the
// committed files are what it makes.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { u8aToHex } from '@polkadot/util';
import { sha256AsU8a } from '@polkadot/util-crypto';
import { METADATA_FIXTURES, fixtureBytes } from './lib/metadata-fixtures.mjs';
import { makeCode, DEFAULT_RUNTIME } from './lib/runtimes.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] || join(here, '..', '..', 'tests', 'vectors', 'runtime-metadata'));
mkdirSync(out, { recursive: true });

const manifest = {
  producedWith: 'tools/devnode/make-metadata-fixtures.mjs (@polkadot/types 16.5.6)',
  description: 'Runtime metadata fixtures: "meta", the version byte and the metadata, as state_getMetadata returns them.',
  fixtures: []
};
for (const [name, [description]] of Object.entries(METADATA_FIXTURES)) {
  const bytes = fixtureBytes(name);
  writeFileSync(join(out, `${name}.hex`), u8aToHex(bytes));
  manifest.fixtures.push({ name, file: `${name}.hex`, description, bytesLength: bytes.length, version: bytes[4],
    sha256: u8aToHex(sha256AsU8a(bytes)).slice(2) });
}
// The reviewed runtime's ":code" value, for tests that serve the whole identity.
const code = makeCode(DEFAULT_RUNTIME);
writeFileSync(join(out, 'runtime-code.hex'), u8aToHex(code));
manifest.runtimeCode = { file: 'runtime-code.hex', description: 'the reviewed runtime\'s :code value', bytesLength: code.length,
  sha256: u8aToHex(sha256AsU8a(code)).slice(2) };
writeFileSync(join(out, 'fixtures.json'), JSON.stringify(manifest, null, 2) + '\n');
console.log(`wrote ${manifest.fixtures.length} fixtures to ${out}`);
