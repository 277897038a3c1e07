#pragma once
// A reader of runtime metadata as "state_getMetadata" returns it: the magic
// "meta", the version byte, then (for version 14) the portable type registry,
// the pallets, the extrinsic format and the runtime type.
//
//   metadata::RuntimeMetadata m = metadata::readPrefixedMetadata(bytes);
//   if (m.version != 14) ...                 // other versions: header only
//   const metadata::PortableType* t = m.type(42);
//
// Only version 14 is decoded beyond its header; for any other version the
// result holds the version and nothing else. Documentation texts and constant
// values are checked and skipped, not kept.
//
// Failures are FormatErrors (InputExhaustedError for truncated input). Every
// count read from the input is checked against the bytes that remain before
// anything is reserved, so a hostile length cannot make the reader allocate
// more than the input's size.

#include "base/bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace nuv::predictions::metadata {

using TypeId = std::uint32_t;

struct TypeParameter {
    std::string name;
    std::optional<TypeId> type;
};

struct Field {
    std::optional<std::string> name;
    TypeId type = 0;
    std::optional<std::string> typeName;
};

struct Variant {
    std::string name;
    std::vector<Field> fields;
    std::uint8_t index = 0;
};

enum class Primitive { boolean, character, str, u8, u16, u32, u64, u128, u256, i8, i16, i32, i64, i128, i256 };

// "bool", "char", "str", "u8" .. "i256".
const char* primitiveName(Primitive primitive);

struct CompositeDef {
    std::vector<Field> fields;
};
struct VariantDef {
    std::vector<Variant> variants;
};
struct SequenceDef {
    TypeId type = 0;
};
struct ArrayDef {
    std::uint32_t length = 0;
    TypeId type = 0;
};
struct TupleDef {
    std::vector<TypeId> types;
};
struct PrimitiveDef {
    Primitive primitive = Primitive::boolean;
};
struct CompactDef {
    TypeId type = 0;
};
struct BitSequenceDef {
    TypeId storeType = 0;
    TypeId orderType = 0;
};

using TypeDef =
    std::variant<CompositeDef, VariantDef, SequenceDef, ArrayDef, TupleDef, PrimitiveDef, CompactDef, BitSequenceDef>;

struct PortableType {
    TypeId id = 0;
    std::vector<std::string> path;
    std::vector<TypeParameter> params;
    TypeDef def;
};

enum class StorageModifier { optional, defaultValue };

struct StorageEntry {
    std::string name;
    StorageModifier modifier = StorageModifier::optional;
    std::vector<std::uint8_t> hashers;  // metadata hasher codes, 0..6
    std::optional<TypeId> keyType;      // set exactly for map entries
    TypeId valueType = 0;
};

struct PalletStorage {
    std::string prefix;
    std::vector<StorageEntry> entries;
};

struct Pallet {
    std::string name;
    std::optional<PalletStorage> storage;
    std::optional<TypeId> callType;
    std::optional<TypeId> eventType;
    std::optional<TypeId> errorType;
    std::uint8_t index = 0;
};

struct SignedExtension {
    std::string identifier;
    TypeId type = 0;
    TypeId additionalSigned = 0;
};

struct Extrinsic {
    TypeId type = 0;
    std::uint8_t version = 0;
    std::vector<SignedExtension> signedExtensions;
};

struct RuntimeMetadata {
    std::uint8_t version = 0;
    std::vector<PortableType> types;  // in registry order
    std::vector<Pallet> pallets;
    Extrinsic extrinsic;
    TypeId runtimeType = 0;

    // The type of a portable id; null when the registry has none. Types
    // listed densely by id need no index; others are found through the index
    // that reading builds (call reindex() after filling `types` by hand).
    const PortableType* type(TypeId id) const;
    void reindex();

private:
    std::unordered_map<TypeId, std::size_t> byId_;
};

// The whole "state_getMetadata" payload after hex decoding.
RuntimeMetadata readPrefixedMetadata(ByteView bytes);

}  // namespace nuv::predictions::metadata
