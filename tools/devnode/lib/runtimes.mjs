// Runtime identities. The state's ":code" value names the runtime that governs
// a block: its spec name and versions and the metadata it carries. Swapping the
// identity is writing another ":code", as a runtime upgrade does.

import { TypeRegistry, Metadata } from '@polkadot/types';
import { sha256AsU8a } from '@polkadot/util-crypto';
import { u8aConcat, u8aToHex, stringToU8a, u8aToString } from '@polkadot/util';
import { buildMetadata } from './metadata.mjs';

const MAGIC = stringToU8a('nuv-devnode-runtime:');

export const DEFAULT_RUNTIME = Object.freeze({
  specName: 'nuv', implName: 'nuv-devnode', authoringVersion: 1, specVersion: 9, implVersion: 0,
  transactionVersion: 1, stateVersion: 1, metadata: 'spec9', build: 'reviewed'
});

// Runtime APIs reported by state_getRuntimeVersion (name hash, version).
const APIS = [
  ['0xdf6acb689907609b', 5], // Core
  ['0x37e397fc7c91f5e4', 1], // Metadata
  ['0x40fe3ad401f8959a', 6], // BlockBuilder
  ['0xd2bc9897eed08f15', 3], // TaggedTransactionQueue
  ['0xf78b278be53f454c', 2], // OffchainWorkerApi
  ['0xbc9d89904f5b923f', 1], // AccountNonceApi
  ['0xab3c0572291feb8b', 1], // SessionKeys
  ['0xed99c5acb25eedf5', 3], // GrandpaApi
  ['0xcbca25e39f142387', 2] // BabeApi
];

// A stand-in for the runtime's WebAssembly: a module header and a custom
// section that names the identity. Its SHA-256 is the "runtime code digest".
export function makeCode (identity) {
  const body = u8aConcat(MAGIC, stringToU8a(JSON.stringify(identity)));
  const name = stringToU8a('nuv-devnode');
  const section = u8aConcat(new Uint8Array([name.length]), name, body);
  return u8aConcat(new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x00]), leb128(section.length), section);
}

export function parseCode (code) {
  for (let i = 0; i + MAGIC.length <= code.length; i++) {
    let hit = true;
    for (let j = 0; j < MAGIC.length; j++) if (code[i + j] !== MAGIC[j]) { hit = false; break; }
    if (hit) return JSON.parse(u8aToString(code.subarray(i + MAGIC.length)));
  }
  throw new Error('code does not name a devnode runtime');
}

function leb128 (n) {
  const out = [];
  do {
    let b = n & 0x7f;
    n >>>= 7;
    if (n) b |= 0x80;
    out.push(b);
  } while (n);
  return new Uint8Array(out);
}

const metaCache = new Map();

// The metadata of one variant, decoded into a registry. Built once.
export function runtimeMeta (variant) {
  if (!metaCache.has(variant)) {
    const built = buildMetadata(variant);
    const registry = new TypeRegistry();
    const metadata = new Metadata(registry, built.bytes);
    registry.setMetadata(metadata);
    metaCache.set(variant, {
      variant,
      bytes: built.bytes,
      hex: u8aToHex(built.bytes),
      sha256: u8aToHex(sha256AsU8a(built.bytes), -1, false),
      typeIds: built.typeIds,
      registry,
      metadata,
      encode (typeId, value) { return registry.createType(registry.createLookupType(typeId), prepare(value, true)).toU8a(); },
      decode (typeId, bytes) { return registry.createType(registry.createLookupType(typeId), bytes); }
    });
  }
  return metaCache.get(variant);
}

export function runtimeVersionJson (identity) {
  return {
    specName: identity.specName,
    implName: identity.implName,
    authoringVersion: identity.authoringVersion,
    specVersion: identity.specVersion,
    implVersion: identity.implVersion,
    apis: APIS,
    transactionVersion: identity.transactionVersion,
    stateVersion: identity.stateVersion
  };
}

export function sha256Hex (u8a) {
  return u8aToHex(sha256AsU8a(u8a), -1, false).replace(/^0x/, '');
}

// Byte values inside a structure go to @polkadot/types as hex: a Uint8Array
// there would be read as an encoding, not as the bytes themselves. A
// Uint8Array given as the whole value is an encoding.
function prepare (value, top) {
  if (value instanceof Uint8Array) return top ? value : u8aToHex(value);
  if (Array.isArray(value)) return value.map((v) => prepare(v, false));
  if (value && typeof value === 'object' && value.constructor === Object) {
    const out = {};
    for (const [k, v] of Object.entries(value)) out[k] = prepare(v, false);
    return out;
  }
  return value;
}
