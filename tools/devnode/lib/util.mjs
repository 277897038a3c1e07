// Hashing, storage keys and small SCALE helpers.

import { blake2AsU8a, xxhashAsU8a, decodeAddress, encodeAddress } from '@polkadot/util-crypto';
import { u8aConcat, u8aToHex, hexToU8a, stringToU8a, bnToU8a, compactToU8a, compactFromU8a, isHex } from '@polkadot/util';

export { u8aConcat, u8aToHex, hexToU8a, stringToU8a, compactToU8a };

export const blake2_256 = (data) => blake2AsU8a(data, 256);
export const twox128 = (s) => xxhashAsU8a(typeof s === 'string' ? stringToU8a(s) : s, 128);
export const blake2_128Concat = (b) => u8aConcat(blake2AsU8a(b, 128), b);
export const twox64Concat = (b) => u8aConcat(xxhashAsU8a(b, 64), b);

export const le = (value, bits) => bnToU8a(BigInt(value), { bitLength: bits, isLe: true });
export const u32le = (v) => le(v, 32);
export const u64le = (v) => le(v, 64);
export const u128le = (v) => le(v, 128);

export function readLe (u8a) {
  let v = 0n;
  for (let i = u8a.length - 1; i >= 0; i--) v = (v << 8n) | BigInt(u8a[i]);
  return v;
}

// Compact decode: [value (bigint), bytes read]; throws on truncation.
export function readCompact (u8a, offset = 0) {
  if (offset >= u8a.length) throw new Error('Not enough data to fill buffer');
  const mode = u8a[offset] & 3;
  const need = mode === 0 ? 1 : mode === 1 ? 2 : mode === 2 ? 4 : (u8a[offset] >> 2) + 5;
  if (offset + need > u8a.length) throw new Error('Not enough data to fill buffer');
  const [len, bn] = compactFromU8a(u8a.subarray(offset));
  return [BigInt(bn.toString()), len];
}

export function prefix (pallet, item) {
  return u8aConcat(twox128(pallet), twox128(item));
}

export function storageKey (pallet, item, ...keys) {
  // keys: [hasher, bytes] pairs
  return u8aToHex(u8aConcat(prefix(pallet, item), ...keys.map(([h, b]) => hasherFn(h)(b))));
}

function hasherFn (name) {
  if (name === 'Blake2_128Concat') return blake2_128Concat;
  if (name === 'Twox64Concat') return twox64Concat;
  if (name === 'Identity') return (b) => b;
  throw new Error(`hasher ${name}`);
}

export const CODE_KEY = '0x3a636f6465';
export const storageVersionKey = (pallet) => u8aToHex(u8aConcat(twox128(pallet), twox128(':__STORAGE_VERSION__:')));

export const SS58_PREFIX = 42;
export const toSs58 = (id) => encodeAddress(id, SS58_PREFIX);

// Account id from SS58 text (any prefix) or 0x hex of 32 bytes.
export function accountId (text) {
  if (text instanceof Uint8Array) {
    if (text.length !== 32) throw new Error('account id must be 32 bytes');
    return text;
  }
  if (typeof text !== 'string') throw new Error('account must be SS58 text or 0x hex');
  if (isHex(text)) {
    const b = hexToU8a(text);
    if (b.length !== 32) throw new Error('account id must be 32 bytes');
    return b;
  }
  return decodeAddress(text);
}

export function toHex (u8a) { return u8aToHex(u8a); }

export function bigintReplacer (_k, v) { return typeof v === 'bigint' ? v.toString() : v; }

export function hexBytes (text) {
  if (typeof text !== 'string' || !/^0x([0-9a-fA-F]{2})*$/.test(text)) throw new Error('expected 0x-prefixed hex of whole bytes');
  return hexToU8a(text);
}

export const isHexText = (v) => typeof v === 'string' && /^0x([0-9a-fA-F]{2})*$/.test(v);
