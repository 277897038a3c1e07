// Readable texts of portable types by the naming rules the wallet's metadata
// adapter uses, over metadata that @polkadot/types decoded: an independent
// statement of those rules, for the node's tests and the wallet's benchmark.
//   const { resolve } = typeNamer(metadata.asLatest);
//   resolve(id, qualifyRootPalletType)

export function typeNamer (latest) {
  const types = new Map(latest.lookup.types.map((t) => [t.id.toNumber(), t.type]));
  const resolve = (id, qualify = false, resolving = []) => {
    if (resolving.includes(id)) throw new Error(`Recursive anonymous SCALE type ${id}.`);
    const ty = types.get(id);
    const path = ty.path.map((s) => s.toString());
    const inner = [...resolving, id];
    const r = (x) => resolve(x.toNumber(), false, inner);
    if (path.length) {
      const last = path[path.length - 1];
      const params = ty.params.filter((p) => p.type.isSome).map((p) => p.type.unwrap());
      if (qualify && path[0] === 'pallet_ai_predictions') return `pallet_ai_predictions::${last}`;
      if (params.length && path[0] !== 'pallet_ai_predictions') return `${last}<${params.map(r).join(', ')}>`;
      return last;
    }
    const def = ty.def;
    if (def.isPrimitive) return def.asPrimitive.type.toLowerCase();
    if (def.isTuple) return `(${def.asTuple.map(r).join(', ')})`;
    if (def.isCompact) return `Compact<${r(def.asCompact.type)}>`;
    if (def.isArray) return `[${r(def.asArray.type)}; ${def.asArray.len.toNumber()}]`;
    if (def.isSequence) return `Vec<${r(def.asSequence.type)}>`;
    if (def.isBitSequence) return `BitVec<${r(def.asBitSequence.bitStoreType)}, ${r(def.asBitSequence.bitOrderType)}>`;
    if (def.isVariant) return `Variant<${def.asVariant.variants.map((v) => v.name.toString()).join('|')}>`;
    const f = def.asComposite.fields;
    if (f.length === 0) return '()';
    if (f.length === 1 && f[0].name.isNone) return r(f[0].type);
    return `(${f.map((x) => r(x.type)).join(', ')})`;
  };
  return { resolve, types };
}
