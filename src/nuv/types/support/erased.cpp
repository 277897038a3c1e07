/*
 * Runs the field tables in order: each row's accessor finds the member and its FieldOps entry acts
 * on it, so the same loops serve records and variants. Table order is therefore the encoded order.
 * The variant functions add the index byte or the variant name around those loops. Nothing here
 * checks that a pointer belongs to its table; callers must pair them correctly.
 */
#include "nuv/types/support/erased.h"

#include "nuv/types/support/failures.h"

#include <string>

namespace nuv::types::support {

// Calls ops->decode without a null test, so each field's codec must be able to decode.
void decodeFields(void* owner, ErasedFields fields, scale::Input& in) {
    for (const auto& field : fields) field.ops->decode(field.access(owner), in);
}

void encodeFields(const void* owner, ErasedFields fields, scale::Output& out) {
    scale::writeAtomically(out, [&](scale::Output& o) {
        for (const auto& field : fields) field.ops->encodeTo(field.constAccess(owner), o);
    });
}

std::size_t fieldsSizeHint(const void* owner, ErasedFields fields) {
    std::size_t size = 0;
    for (const auto& field : fields) size += field.ops->sizeHint(field.constAccess(owner));
    return size;
}

scale::JsonValue fieldsObject(const void* owner, ErasedFields fields) {
    scale::JsonValue::Object object;
    object.reserve(fields.size());
    for (const auto& field : fields) {
        object.emplace_back(std::string(field.key), field.ops->toJson(field.constAccess(owner)));
    }
    return object;
}

std::size_t fieldsHash(const void* owner, ErasedFields fields) {
    std::size_t seed = 0;
    for (const auto& field : fields) seed = scale::hashCombine(seed, field.ops->hash(field.constAccess(owner)));
    return seed;
}

namespace {

void refusePlaceholder(std::string_view enumClass, const VariantInfo& info) {
    // For enum A and variant class B the message reads: A: Unsupported "A.B" of type "B".
    if (info.placeholder) {
        throwUnsupported(enumClass, std::string(enumClass) + "." + std::string(info.className), info.className);
    }
}

}  // namespace

void encodeVariant(std::string_view enumClass, const VariantInfo& info, const void* variant, scale::Output& out) {
    refusePlaceholder(enumClass, info);
    scale::writeAtomically(out, [&](scale::Output& o) {
        o.pushByte(info.index);
        encodeFields(variant, info.fields, o);
    });
}

std::size_t variantSizeHint(std::string_view enumClass, const VariantInfo& info, const void* variant) {
    refusePlaceholder(enumClass, info);
    // The 1 is the index byte: fields hinting 4 and 1 give 6.
    return 1 + fieldsSizeHint(variant, info.fields);
}

scale::JsonValue variantJson(const VariantInfo& info, const void* variant) {
    std::string key(info.name);
    if (info.fields.empty()) return scale::JsonValue::single(std::move(key), nullptr);
    const ErasedField& first = info.fields.front();
    // An unnamed field is the variant's only one, so its JSON stands directly under the variant
    // name without an inner object.
    if (first.unnamed) return scale::JsonValue::single(std::move(key), first.ops->toJson(first.constAccess(variant)));
    return scale::JsonValue::single(std::move(key), fieldsObject(variant, info.fields));
}

std::size_t variantHash(const VariantInfo& info, const void* variant) {
    // A variant without data hashes as its class, one with a single field as
    // that field.
    if (info.fields.empty()) return scale::hashString(info.className);
    // Applies to a named field too. Neither index nor name is mixed in, so two variants holding
    // equal values through the same codec hash alike.
    if (info.fields.size() == 1) {
        const ErasedField& only = info.fields.front();
        return only.ops->hash(only.constAccess(variant));
    }
    return fieldsHash(variant, info.fields);
}

void throwValueless(std::string_view enumClass) {
    throwUnsupported(enumClass, std::string(enumClass) + ".valueless", enumClass);
}

}  // namespace nuv::types::support
