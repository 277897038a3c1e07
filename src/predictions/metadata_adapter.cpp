/*
 * Turns version 14 runtime metadata into a fingerprint of the AiPredictions pallet: its calls and
 * storage entries, with the types they use written out as text. The byte overload parses and hands
 * over to the one that takes parsed metadata, which checks the type ids and finds the pallet
 * before it decodes calls and then storage. Both decoders share one resolver, which walks the type
 * registry recursively and appends to a single string. That resolver also carries a visit count
 * across the whole pallet, so its limit covers all the descriptions together. Malformed metadata
 * ends in a FormatError, while a missing pallet is an ordinary empty result.
 */
#include "predictions/metadata_adapter.h"

#include "base/errors.h"

#include <algorithm>
#include <unordered_set>

namespace nuv::predictions {

namespace {

using metadata::TypeId;

// Compared with the first path segment of a type to tell the pallet's own types, and also written
// as the prefix of their qualified names.
constexpr std::string_view kPalletCrate = "pallet_ai_predictions";

std::string id(TypeId typeId) { return std::to_string(typeId); }

// Reads the calls from the variants of the pallet's call type, keeping their metadata order. A
// pallet with no call type yields an empty list, but a call type that is absent from the registry
// or is not a variant throws.
std::vector<RuntimeCallSignature> decodeCalls(std::optional<TypeId> callType, const metadata::RuntimeMetadata& m,
                                              const detail::PortableTypeResolver& resolver) {
    std::vector<RuntimeCallSignature> calls;
    if (!callType) return calls;
    const metadata::PortableType* type = m.type(*callType);
    if (!type) throw FormatError("Runtime metadata has no portable type " + id(*callType) + ".");
    const auto* variants = std::get_if<metadata::VariantDef>(&type->def);
    if (!variants) throw FormatError("AiPredictions call type " + id(*callType) + " is not a SCALE variant.");
    // The set holds views into the variant names, so the metadata must stay alive and unchanged
    // while the loop runs.
    std::unordered_set<std::string_view> names;
    calls.reserve(variants->variants.size());
    for (const auto& variant : variants->variants) {
        std::vector<RuntimeCallArgumentSignature> arguments;
        arguments.reserve(variant.fields.size());
        for (std::size_t j = 0; j < variant.fields.size(); ++j) {
            const auto& field = variant.fields[j];
            // An argument is identified by its name here, so a missing or empty one is refused.
            // The position in the message counts from 0.
            if (!field.name || field.name->empty()) {
                throw FormatError("AiPredictions call `" + variant.name + "` field " + std::to_string(j) +
                                  " has no metadata name.");
            }
            arguments.emplace_back(*field.name,
                                   RuntimeTypeSignature(field.type, field.typeName, resolver.resolve(field.type)));
        }
        if (!names.insert(variant.name).second) {
            throw FormatError("AiPredictions contains duplicate call `" + variant.name + "`.");
        }
        calls.emplace_back(variant.name, variant.index, std::move(arguments));
    }
    return calls;
}

// Storage descriptions ask for the qualified form of a pallet type at the root, for keys and
// values alike.
std::vector<RuntimeStorageSignature> decodeStorage(const std::vector<metadata::StorageEntry>& entries,
                                                   const detail::PortableTypeResolver& resolver) {
    std::vector<RuntimeStorageSignature> storage;
    std::unordered_set<std::string_view> names;
    storage.reserve(entries.size());
    for (const auto& entry : entries) {
        if (!names.insert(entry.name).second) {
            throw FormatError("AiPredictions contains duplicate storage `" + entry.name + "`.");
        }
        std::optional<RuntimeTypeSignature> key;
        if (entry.keyType) key.emplace(*entry.keyType, std::nullopt, resolver.resolve(*entry.keyType, true));
        std::vector<std::string> hashers;
        hashers.reserve(entry.hashers.size());
        for (std::uint8_t code : entry.hashers) hashers.emplace_back(*storageHasherName(code));
        RuntimeTypeSignature value(entry.valueType, std::nullopt, resolver.resolve(entry.valueType, true));
        // The presence of a key type alone decides between map and plain. This has to be read
        // before the key is moved into the new entry below.
        const auto shape = key ? RuntimeStorageShape::map : RuntimeStorageShape::plain;
        // Any modifier other than the default-value one is recorded as optional.
        const auto modifier = entry.modifier == metadata::StorageModifier::defaultValue
                                  ? RuntimeStorageModifier::defaultValue
                                  : RuntimeStorageModifier::optional;
        storage.emplace_back(entry.name, modifier, shape, std::move(value), std::move(hashers), std::move(key));
    }
    return storage;
}

}  // namespace

std::optional<RuntimePalletFingerprint> Phase6bRuntimeMetadataAdapter::decodeAiPredictionsPallet(
    ByteView bytes) const {
    const metadata::RuntimeMetadata m = metadata::readPrefixedMetadata(bytes);
    return decodeAiPredictionsPallet(m);
}

std::optional<RuntimePalletFingerprint> Phase6bRuntimeMetadataAdapter::decodeAiPredictionsPallet(
    const metadata::RuntimeMetadata& m) const {
    if (m.version != 14) {
        throw FormatError("Expected V14 runtime metadata, got V" + std::to_string(m.version) + ".");
    }
    // Types refer to each other by id, so an id that occurs twice would make every lookup of it
    // ambiguous. The whole registry is checked before the first lookup, including types the pallet
    // never uses.
    std::unordered_set<TypeId> ids;
    ids.reserve(m.types.size());
    for (const auto& type : m.types) {
        if (!ids.insert(type.id).second) {
            throw FormatError("Runtime metadata contains duplicate portable type " + id(type.id) + ".");
        }
    }
    // The scan goes on after a match, because stopping there would let a second pallet of the same
    // name pass unnoticed.
    const metadata::Pallet* pallet = nullptr;
    for (const auto& p : m.pallets) {
        if (p.name != "AiPredictions") continue;
        if (pallet) throw FormatError("Runtime metadata contains duplicate AiPredictions pallets.");
        pallet = &p;
    }
    if (!pallet) return std::nullopt;

    const detail::PortableTypeResolver resolver(m);
    auto calls = decodeCalls(pallet->callType, m, resolver);
    auto storage = pallet->storage ? decodeStorage(pallet->storage->entries, resolver)
                                   : std::vector<RuntimeStorageSignature>{};
    // A pallet without storage gets an empty prefix and an empty storage list.
    return RuntimePalletFingerprint(pallet->name, pallet->index, pallet->storage ? pallet->storage->prefix : "",
                                    std::move(calls), std::move(storage));
}

namespace detail {

// Each call starts with a fresh text and an empty chain, but the visit count is not reset.
std::string PortableTypeResolver::resolve(TypeId typeId, bool qualifyRootPalletType) const {
    std::string out;
    std::vector<TypeId> resolving;
    resolveInto(out, typeId, qualifyRootPalletType, resolving);
    return out;
}

// Appends the description of one type to the text built so far. The qualify flag reaches only the
// root, since nested types are resolved with false.
void PortableTypeResolver::resolveInto(std::string& out, TypeId typeId, bool qualify,
                                       std::vector<TypeId>& resolving) const {
    // The chain holds only the enclosing types, so a type may appear twice side by side, as in a
    // pair of equal members, and only a type inside itself is refused.
    if (std::find(resolving.begin(), resolving.end(), typeId) != resolving.end()) {
        throw FormatError("Recursive anonymous SCALE type " + id(typeId) + ".");
    }
    // The depth limit alone would not bound the work, because a shared type is described again at
    // each mention: ten nested pairs, each naming the next one twice, already lead to 1024 leaves.
    if (++visits_ > kMaxVisits) throw FormatError("Runtime metadata types are too many to describe.");
    if (resolving.size() >= kMaxDepth) {
        throw FormatError("SCALE type " + id(typeId) + " nests more than " + std::to_string(kMaxDepth) +
                          " types deep.");
    }
    const metadata::PortableType* type = metadata_.type(typeId);
    if (!type) throw FormatError("Runtime metadata has no portable type " + id(typeId) + ".");

    // Everything below runs with this type on the chain of types under
    // resolution, named ones included: a named type whose parameter leads
    // back to it is a loop like any other.
    resolving.push_back(typeId);
    // Measures the whole text so far, not just this type's share, and checks after adding, so the
    // text can exceed the limit by one piece before the throw.
    const auto append = [&](std::string_view text) {
        out += text;
        if (out.size() > kMaxTextLength) throw FormatError("SCALE type " + id(typeId) + " is too long to describe.");
    };
    const auto inner = [&](TypeId innerId) { resolveInto(out, innerId, false, resolving); };

    // A named type is described by its name, and its definition is not expanded. Only the last
    // path segment is kept, so modules in between do not show.
    if (!type->path.empty()) {
        const std::string& last = type->path.back();
        const bool palletType = type->path.front() == kPalletCrate;
        std::vector<TypeId> params;
        for (const auto& p : type->params) {
            if (p.type) params.push_back(*p.type);
        }
        // A pallet type never lists its parameters, qualified or not. Other types do: a path
        // ending in Option with one parameter described as u32 gives "Option<u32>".
        if (qualify && palletType) {
            append(kPalletCrate);
            append("::");
            append(last);
        } else if (!params.empty() && !palletType) {
            append(last);
            append("<");
            for (std::size_t i = 0; i < params.size(); ++i) {
                if (i) append(", ");
                inner(params[i]);
            }
            append(">");
        } else {
            append(last);
        }
        // Balances the push above, so that siblings resolved next do not see this type as an
        // ancestor.
        resolving.pop_back();
        return;
    }

    std::visit(
        [&](const auto& def) {
            using D = std::decay_t<decltype(def)>;
            if constexpr (std::is_same_v<D, metadata::BitSequenceDef>) {
                append("BitVec<");
                inner(def.storeType);
                append(", ");
                inner(def.orderType);
                append(">");
            } else if constexpr (std::is_same_v<D, metadata::PrimitiveDef>) {
                append(metadata::primitiveName(def.primitive));
            } else if constexpr (std::is_same_v<D, metadata::TupleDef>) {
                append("(");
                for (std::size_t i = 0; i < def.types.size(); ++i) {
                    if (i) append(", ");
                    inner(def.types[i]);
                }
                append(")");
            } else if constexpr (std::is_same_v<D, metadata::CompactDef>) {
                append("Compact<");
                inner(def.type);
                append(">");
            } else if constexpr (std::is_same_v<D, metadata::ArrayDef>) {
                append("[");
                inner(def.type);
                append("; " + std::to_string(def.length) + "]");
            } else if constexpr (std::is_same_v<D, metadata::SequenceDef>) {
                append("Vec<");
                inner(def.type);
                append(">");
            } else if constexpr (std::is_same_v<D, metadata::VariantDef>) {
                // Only the variant names go in, as in "Variant<A|B>"; their indexes and fields
                // leave no trace in the text.
                append("Variant<");
                for (std::size_t i = 0; i < def.variants.size(); ++i) {
                    if (i) append("|");
                    append(def.variants[i].name);
                }
                append(">");
            } else if constexpr (std::is_same_v<D, metadata::CompositeDef>) {
                // The composite writer adds its punctuation without a length check, so the limit
                // is applied once it returns.
                compositeInto(out, def.fields, resolving);
                if (out.size() > kMaxTextLength) {
                    throw FormatError("SCALE type " + id(typeId) + " is too long to describe.");
                }
            }
        },
        type->def);
    resolving.pop_back();
}

// Field names are dropped: fields x and y described as u32 and u8 give "(u32, u8)", the same text
// as a tuple of those types.
void PortableTypeResolver::compositeInto(std::string& out, const std::vector<metadata::Field>& fields,
                                         std::vector<TypeId>& resolving) const {
    if (fields.empty()) {
        out += "()";
        return;
    }
    // A single unnamed field is a plain wrapper and reads as the type inside it. A single named
    // field keeps its parentheses, as in "(u32)".
    if (fields.size() == 1 && !fields.front().name) {
        resolveInto(out, fields.front().type, false, resolving);
        return;
    }
    out += "(";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ", ";
        resolveInto(out, fields[i].type, false, resolving);
    }
    out += ")";
}

}  // namespace detail

}  // namespace nuv::predictions
