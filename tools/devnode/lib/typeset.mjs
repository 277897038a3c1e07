// A portable type registry under construction. Types are declared by symbolic
// key and only get their numeric ids at the end, so that a handful of them can
// sit at fixed ids (the wallet pins call and storage signatures by id) while the
// rest fill the remaining slots without gaps.

export class TypeSet {
  constructor () {
    this.entries = new Map(); // key -> { key, path, params, def }
    this.order = [];
    this.pins = new Map(); // key -> id
  }

  has (key) { return this.entries.has(key); }

  _add (key, entry) {
    if (this.entries.has(key)) return key;
    this.entries.set(key, { key, ...entry });
    this.order.push(key);
    return key;
  }

  pin (key, id) {
    for (const [k, v] of this.pins) {
      if (v === id && k !== key) throw new Error(`type id ${id} pinned twice (${k}, ${key})`);
    }
    this.pins.set(key, id);
  }

  prim (name) {
    return this._add(name, { path: [], params: [], def: { Primitive: name.charAt(0).toUpperCase() + name.slice(1) } });
  }

  array (len, elem) {
    return this._add(`[${elem}; ${len}]`, { path: [], params: [], def: { Array: { len, type: elem } } });
  }

  seq (elem) {
    return this._add(`Vec<${elem}>`, { path: [], params: [], def: { Sequence: { type: elem } } });
  }

  tuple (...elems) {
    return this._add(`(${elems.join(', ')})`, { path: [], params: [], def: { Tuple: elems } });
  }

  compact (inner) {
    return this._add(`Compact<${inner}>`, { path: [], params: [], def: { Compact: { type: inner } } });
  }

  // fields: [name|null, typeKey, typeName|null]
  composite (key, path, fields, params = []) {
    return this._add(key, { path, params, def: { Composite: { fields: fields.map(field) } } });
  }

  // variants: [name, index, fields]
  variant (key, path, variants, params = []) {
    return this._add(key, {
      path,
      params,
      def: { Variant: { variants: variants.map(([name, index, fields = []]) => ({ name, index, fields: fields.map(field), docs: [] })) } }
    });
  }

  // a fieldless enum with variants in index order
  plainEnum (key, path, names) {
    return this.variant(key, path, names.map((n, i) => [n, i, []]));
  }

  option (inner) {
    return this.variant(`Option<${inner}>`, ['Option'], [['None', 0], ['Some', 1, [[null, inner]]]], [{ name: 'T', type: inner }]);
  }

  result (ok, err) {
    return this.variant(`Result<${ok}, ${err}>`, ['Result'], [['Ok', 0, [[null, ok]]], ['Err', 1, [[null, err]]]],
      [{ name: 'T', type: ok }, { name: 'E', type: err }]);
  }

  boundedVec (elem, tag = '') {
    const vec = this.seq(elem);
    return this.composite(`BoundedVec<${elem}>${tag}`, ['bounded_collections', 'bounded_vec', 'BoundedVec'],
      [[null, vec]], [{ name: 'T', type: elem }, { name: 'S', type: null }]);
  }

  weakBoundedVec (elem, tag = '') {
    const vec = this.seq(elem);
    return this.composite(`WeakBoundedVec<${elem}>${tag}`, ['bounded_collections', 'weak_bounded_vec', 'WeakBoundedVec'],
      [[null, vec]], [{ name: 'T', type: elem }, { name: 'S', type: null }]);
  }

  // Assigns ids: pinned keys at their ids, the others in declaration order into
  // the lowest free slots. Fails when pins leave a gap.
  finish () {
    const ids = new Map();
    const taken = new Set();
    for (const [key, id] of this.pins) {
      if (!this.entries.has(key)) throw new Error(`pinned type ${key} was never declared`);
      ids.set(key, id);
      taken.add(id);
    }
    let next = 0;
    for (const key of this.order) {
      if (ids.has(key)) continue;
      while (taken.has(next)) next++;
      ids.set(key, next);
      taken.add(next);
    }
    const count = this.order.length;
    for (let i = 0; i < count; i++) {
      if (!taken.has(i)) throw new Error(`type registry has a gap at id ${i} (${count} types)`);
    }
    const ref = (k) => {
      if (k === null || k === undefined) return null;
      if (!ids.has(k)) throw new Error(`unknown type key ${k}`);
      return ids.get(k);
    };
    const types = [];
    for (const key of this.order) {
      const e = this.entries.get(key);
      types.push({
        id: ids.get(key),
        type: {
          path: e.path,
          params: e.params.map((p) => ({ name: p.name, type: ref(p.type) })),
          def: mapDef(e.def, ref),
          docs: []
        }
      });
    }
    types.sort((a, b) => a.id - b.id);
    return { types, id: ref };
  }
}

function field ([name, type, typeName = null]) {
  return { name, type, typeName, docs: [] };
}

function mapDef (def, ref) {
  if (def.Primitive) return def;
  if (def.Array) return { Array: { len: def.Array.len, type: ref(def.Array.type) } };
  if (def.Sequence) return { Sequence: { type: ref(def.Sequence.type) } };
  if (def.Tuple) return { Tuple: def.Tuple.map(ref) };
  if (def.Compact) return { Compact: { type: ref(def.Compact.type) } };
  if (def.Composite) return { Composite: { fields: def.Composite.fields.map((f) => ({ ...f, type: ref(f.type) })) } };
  if (def.Variant) {
    return {
      Variant: {
        variants: def.Variant.variants.map((v) => ({ ...v, fields: v.fields.map((f) => ({ ...f, type: ref(f.type) })) }))
      }
    };
  }
  throw new Error('unknown type definition');
}
