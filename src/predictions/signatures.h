#pragma once
// The AI-predictions pallet's surface as the wallet compares it: every call
// and storage entry with each of its types written as one readable text (and
// the portable type id it has in the metadata's registry).
//
//   RuntimeTypeSignature t(6, "BalanceOf<T>", "u128");
//   t.describe(true);    // "BalanceOf<T> => u128 (type 6)"
//   t.describe(false);   // "BalanceOf<T> => u128"
//
//   RuntimeStorageSignature models("Models", RuntimeStorageModifier::optional, RuntimeStorageShape::map,
//                                  RuntimeTypeSignature(213, std::nullopt, "pallet_ai_predictions::AiModel"),
//                                  {"Blake2_128Concat"}, RuntimeTypeSignature(12, std::nullopt, "u64"));
//   models.describe(true);
//   // Models (Optional map u64 (type 12) [Blake2_128Concat] -> pallet_ai_predictions::AiModel (type 213))
//
// All of these are immutable values. The metadata adapter builds them from the
// node's metadata, the approved tables from the reviewed runtime, and the
// gate compares the two.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::predictions {

enum class RuntimeStorageModifier { defaultValue, optional };
enum class RuntimeStorageShape { plain, map };

// "RuntimeStorageModifier.defaultValue", "RuntimeStorageShape.map".
std::string toText(RuntimeStorageModifier modifier);
std::string toText(RuntimeStorageShape shape);

// A hasher's standard name by its metadata code 0..6 ("Blake2_128" ..
// "Identity"); nothing for any other code.
std::optional<std::string_view> storageHasherName(unsigned code);

class RuntimeTypeSignature {
public:
    RuntimeTypeSignature(std::uint32_t typeId, std::optional<std::string> typeName, std::string resolved);

    std::uint32_t typeId() const { return typeId_; }
    // The type name a call field declares ("BalanceOf<T>"); none for storage.
    const std::optional<std::string>& typeName() const { return typeName_; }
    const std::string& resolved() const { return resolved_; }

    // "<typeName> => " when named, the resolved text, " (type <id>)" when strict.
    std::string describe(bool strict) const;
    // The gate's equality: type ids (strict only), type names and resolved texts.
    bool matches(const RuntimeTypeSignature& other, bool strict) const;

    bool operator==(const RuntimeTypeSignature&) const = default;

private:
    std::uint32_t typeId_;
    std::optional<std::string> typeName_;
    std::string resolved_;
};

class RuntimeCallArgumentSignature {
public:
    RuntimeCallArgumentSignature(std::string name, RuntimeTypeSignature type);

    const std::string& name() const { return name_; }
    const RuntimeTypeSignature& type() const { return type_; }

    // "<name>: " and the type's text.
    std::string describe(bool strict) const;

    bool operator==(const RuntimeCallArgumentSignature&) const = default;

private:
    std::string name_;
    RuntimeTypeSignature type_;
};

class RuntimeCallSignature {
public:
    RuntimeCallSignature(std::string name, int index, std::vector<RuntimeCallArgumentSignature> arguments);

    const std::string& name() const { return name_; }
    int index() const { return index_; }
    const std::vector<RuntimeCallArgumentSignature>& arguments() const { return arguments_; }

    // "<name>[<index>](<argument texts joined by ', '>)".
    std::string describe(bool strict) const;
    // Same length and, position by position, equal names and matching types.
    bool argumentsMatch(const RuntimeCallSignature& other, bool strict) const;

    bool operator==(const RuntimeCallSignature&) const = default;

private:
    std::string name_;
    int index_;
    std::vector<RuntimeCallArgumentSignature> arguments_;
};

class RuntimeStorageSignature {
public:
    // Refuses, with an ArgumentError, a plain entry with a key type or a
    // hasher ("Plain storage cannot have a key or hashers.") and a map entry
    // without a key type or without a hasher ("Map storage requires a key and
    // at least one hasher."), checked in that order.
    RuntimeStorageSignature(std::string name, RuntimeStorageModifier modifier, RuntimeStorageShape shape,
                            RuntimeTypeSignature valueType, std::vector<std::string> hashers = {},
                            std::optional<RuntimeTypeSignature> keyType = std::nullopt);

    const std::string& name() const { return name_; }
    RuntimeStorageModifier modifier() const { return modifier_; }
    RuntimeStorageShape shape() const { return shape_; }
    const std::optional<RuntimeTypeSignature>& keyType() const { return keyType_; }
    const std::vector<std::string>& hashers() const { return hashers_; }
    const RuntimeTypeSignature& valueType() const { return valueType_; }

    // "<name> (<Default|Optional> plain -> <value>)" or
    // "<name> (<Default|Optional> map <key> [<hashers joined by ', '>] -> <value>)".
    std::string describe(bool strict) const;
    // Modifier, shape, hashers in order, value type and key type (both or neither).
    bool matches(const RuntimeStorageSignature& other, bool strict) const;

    bool operator==(const RuntimeStorageSignature&) const = default;

private:
    std::string name_;
    RuntimeStorageModifier modifier_;
    RuntimeStorageShape shape_;
    std::optional<RuntimeTypeSignature> keyType_;
    std::vector<std::string> hashers_;
    RuntimeTypeSignature valueType_;
};

// The decoded AI-predictions pallet: name, index, storage prefix ("" without
// storage), its calls in the metadata's variant order and its storage entries
// in the metadata's order, each keyed by its (unique) name.
class RuntimePalletFingerprint {
public:
    // ArgumentError when two calls or two storage entries share a name.
    RuntimePalletFingerprint(std::string name, int index, std::string storagePrefix,
                             std::vector<RuntimeCallSignature> calls, std::vector<RuntimeStorageSignature> storage);

    const std::string& name() const { return name_; }
    int index() const { return index_; }
    const std::string& storagePrefix() const { return storagePrefix_; }
    const std::vector<RuntimeCallSignature>& calls() const { return calls_; }
    const std::vector<RuntimeStorageSignature>& storage() const { return storage_; }

    // By name; null when absent.
    const RuntimeCallSignature* call(std::string_view name) const;
    const RuntimeStorageSignature* storageEntry(std::string_view name) const;

    bool operator==(const RuntimePalletFingerprint&) const = default;

private:
    std::string name_;
    int index_;
    std::string storagePrefix_;
    std::vector<RuntimeCallSignature> calls_;
    std::vector<RuntimeStorageSignature> storage_;
};

}  // namespace nuv::predictions
