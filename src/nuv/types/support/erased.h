#pragma once

// The field-by-field work of records and variants, done once by plain
// functions over tables instead of being stamped out per type: each codec's
// operations exist once (FieldOps), each field is a table row (ErasedField).
// This keeps the many runtime types cheap to compile.

#include "scale/codec.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace nuv::types::support {

struct FieldOps {
    void (*decode)(void* member, scale::Input& in);  // null for encode-only codecs
    void (*encodeTo)(const void* member, scale::Output& out);
    std::size_t (*sizeHint)(const void* member);
    scale::JsonValue (*toJson)(const void* member);
    std::size_t (*hash)(const void* member);
};

struct ErasedField {
    std::string_view key;
    bool unnamed;
    void* (*access)(void* owner);
    const void* (*constAccess)(const void* owner);
    const FieldOps* ops;
};

using ErasedFields = std::span<const ErasedField>;

void decodeFields(void* owner, ErasedFields fields, scale::Input& in);
void encodeFields(const void* owner, ErasedFields fields, scale::Output& out);
std::size_t fieldsSizeHint(const void* owner, ErasedFields fields);
scale::JsonValue fieldsObject(const void* owner, ErasedFields fields);
std::size_t fieldsHash(const void* owner, ErasedFields fields);

struct VariantInfo {
    std::uint8_t index;
    std::string_view name;       // JSON key
    std::string_view className;  // C++ class name
    bool placeholder;
    ErasedFields fields;
};

// One variant value (held at `variant`) of the enum named enumClass.
void encodeVariant(std::string_view enumClass, const VariantInfo& info, const void* variant, scale::Output& out);
std::size_t variantSizeHint(std::string_view enumClass, const VariantInfo& info, const void* variant);
scale::JsonValue variantJson(const VariantInfo& info, const void* variant);
std::size_t variantHash(const VariantInfo& info, const void* variant);
[[noreturn]] void throwValueless(std::string_view enumClass);

}  // namespace nuv::types::support
