// Metadata fixtures for the wallet's metadata reader, adapter, gate and probe
// tests: the node's own runtime layouts and altered containers that no runtime
// of the node serves (another metadata version, a missing or doubled pallet, a
// doubled type id, an unnamed call field, type loops, the reviewed surface
// under other type ids). Each is encoded by @polkadot/types from the node's
// metadata JSON, so the bytes come from an implementation independent of the
// wallet's reader.

import { TypeRegistry } from '@polkadot/types';
import { u8aConcat } from '@polkadot/util';
import { buildMetadata, describeMetadata, encodeMetadataV14 } from './metadata.mjs';

const clone = (v) => JSON.parse(JSON.stringify(v));

function reviewed () { return clone(describeMetadata('spec9').metaJson); }
function aiPallet (json) { return json.pallets.find((p) => p.name === 'AiPredictions'); }
function aiCallType (json) {
  const id = aiPallet(json).calls.type;
  return json.lookup.types.find((t) => t.id === id).type.def.Variant;
}

// A new type at the next free id.
function addType (json, type) {
  const id = json.lookup.types.length;
  json.lookup.types.push({ id, type: { path: [], params: [], docs: [], ...type } });
  return id;
}

// One more AI-predictions call taking one argument of the given type.
function addCall (json, name, typeId) {
  const variants = aiCallType(json).variants;
  variants.push({ name, index: variants.length, fields: [{ name: 'value', type: typeId, typeName: null, docs: [] }], docs: [] });
}

function encodeV15 (json) {
  const registry = new TypeRegistry();
  const extrinsic = json.extrinsic;
  const v15 = registry.createType('MetadataV15', {
    lookup: json.lookup,
    pallets: json.pallets.map((p) => ({ ...p, docs: [] })),
    extrinsic: {
      version: extrinsic.version,
      addressType: 0,
      callType: 0,
      signatureType: 0,
      extraType: 0,
      signedExtensions: extrinsic.signedExtensions
    },
    type: json.type,
    apis: [],
    outerEnums: { callType: 0, eventType: 0, errorType: 0 },
    custom: { map: {} }
  });
  return u8aConcat(new Uint8Array([0x6d, 0x65, 0x74, 0x61, 15]), v15.toU8a());
}

const v14 = (edit) => () => {
  const json = reviewed();
  edit(json);
  return encodeMetadataV14(json);
};

// name -> [description, () => bytes]
export const METADATA_FIXTURES = {
  spec9: ['the reviewed spec-9 runtime the node serves', () => buildMetadata('spec9').bytes],
  spec8: ['the legacy spec-8 layout', () => buildMetadata('spec8').bytes],
  'spec9-drift': ['spec 9 with set_model_submitter\'s second argument renamed and NextDisputeId made a map',
    () => buildMetadata('spec9-drift').bytes],
  'v15-container': ['the reviewed types and pallets in a metadata V15 container', () => encodeV15(reviewed())],
  'no-ai-pallet': ['the reviewed runtime without the AiPredictions pallet', v14((json) => {
    json.pallets = json.pallets.filter((p) => p.name !== 'AiPredictions');
  })],
  'ai-pallet-other-case': ['the AI-predictions pallet named "aiPredictions"', v14((json) => { aiPallet(json).name = 'aiPredictions'; })],
  'duplicate-ai-pallet': ['a second pallet named AiPredictions at index 13', v14((json) => {
    json.pallets.push({ ...clone(aiPallet(json)), index: 13 });
  })],
  'duplicate-type-id': ['a second registry entry with portable id 12', v14((json) => {
    json.lookup.types.push(clone(json.lookup.types.find((t) => t.id === 12)));
  })],
  'unnamed-call-field': ['claim_prediction_market_payout\'s field without a name', v14((json) => {
    aiCallType(json).variants.find((v) => v.name === 'claim_prediction_market_payout').fields[0].name = null;
  })],
  'recursive-anonymous-type': ['an extra call whose argument is a tuple that contains itself', v14((json) => {
    const id = json.lookup.types.length;
    addType(json, { def: { Tuple: [id] } });
    addCall(json, 'recursive_argument', id);
  })],
  'recursive-named-type': ['an extra call whose argument is a generic type whose parameter is itself', v14((json) => {
    const id = json.lookup.types.length;
    addType(json, { path: ['nuv_fixture', 'Looped'], params: [{ name: 'T', type: id }], def: { Composite: { fields: [] } } });
    addCall(json, 'looped_argument', id);
  })],
  'shifted-type-ids': ['the reviewed spec-9 surface with every type at the id of its declaration order',
    () => encodeMetadataV14(describeMetadata('spec9', { pinned: false }).metaJson)]
};

export function fixtureBytes (name) {
  const entry = METADATA_FIXTURES[name];
  if (!entry) throw new Error(`unknown metadata fixture ${name}`);
  return entry[1]();
}
