/*
 * Builds, prints and compares the description of a pallet from the bottom up: types sit inside
 * call arguments and storage entries, and those sit inside the fingerprint. Describing and
 * matching both hand the strict flag down to the type level, the one place where it has an effect,
 * by adding the type id to the text or to the comparison. Constructors reject inconsistent storage
 * entries and duplicate names, and the later code relies on that when it reads a key type or looks
 * up a name.
 */
#include "predictions/signatures.h"

#include "base/errors.h"

#include <array>
#include <unordered_set>
#include <utility>

namespace nuv::predictions {

namespace {

template <typename T>
std::string joined(const std::vector<T>& items, bool strict) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += items[i].describe(strict);
    }
    return out;
}

// The set holds views into the items' own names, so the items must stay unchanged while it is in
// use. The first repeated name throws, and an empty list passes.
template <typename T>
void requireUniqueNames(const std::vector<T>& items, const char* argument, const char* message) {
    std::unordered_set<std::string_view> seen;
    for (const T& item : items) {
        if (!seen.insert(item.name()).second) throw ArgumentError(argument, message);
    }
}

}  // namespace

std::string toText(RuntimeStorageModifier modifier) {
    return modifier == RuntimeStorageModifier::defaultValue ? "RuntimeStorageModifier.defaultValue"
                                                            : "RuntimeStorageModifier.optional";
}

std::string toText(RuntimeStorageShape shape) {
    return shape == RuntimeStorageShape::plain ? "RuntimeStorageShape.plain" : "RuntimeStorageShape.map";
}

std::optional<std::string_view> storageHasherName(unsigned code) {
    // The position in the table is the code, so the order must not change: code 3 gives "Twox128",
    // and code 7 is past the end and gives nothing.
    static constexpr std::array<std::string_view, 7> names{
        "Blake2_128", "Blake2_256", "Blake2_128Concat", "Twox128", "Twox256", "Twox64Concat", "Identity"};
    if (code >= names.size()) return std::nullopt;
    return names[code];
}

RuntimeTypeSignature::RuntimeTypeSignature(std::uint32_t typeId, std::optional<std::string> typeName,
                                           std::string resolved)
    : typeId_(typeId), typeName_(std::move(typeName)), resolved_(std::move(resolved)) {}

std::string RuntimeTypeSignature::describe(bool strict) const {
    std::string out;
    if (typeName_) out += *typeName_ + " => ";
    out += resolved_;
    if (strict) out += " (type " + std::to_string(typeId_) + ")";
    return out;
}

bool RuntimeTypeSignature::matches(const RuntimeTypeSignature& other, bool strict) const {
    // Without strict, a type with id 6 matches one with id 7 if the texts agree. A missing type
    // name equals only another missing one, not an empty name.
    return (!strict || typeId_ == other.typeId_) && typeName_ == other.typeName_ && resolved_ == other.resolved_;
}

RuntimeCallArgumentSignature::RuntimeCallArgumentSignature(std::string name, RuntimeTypeSignature type)
    : name_(std::move(name)), type_(std::move(type)) {}

std::string RuntimeCallArgumentSignature::describe(bool strict) const {
    return name_ + ": " + type_.describe(strict);
}

RuntimeCallSignature::RuntimeCallSignature(std::string name, int index,
                                           std::vector<RuntimeCallArgumentSignature> arguments)
    : name_(std::move(name)), index_(index), arguments_(std::move(arguments)) {}

std::string RuntimeCallSignature::describe(bool strict) const {
    return name_ + "[" + std::to_string(index_) + "](" + joined(arguments_, strict) + ")";
}

// Compares the arguments alone: the calls' own names and indices are left to the caller. Since
// order counts, (a, b) does not match (b, a) even when the types are the same.
bool RuntimeCallSignature::argumentsMatch(const RuntimeCallSignature& other, bool strict) const {
    if (arguments_.size() != other.arguments_.size()) return false;
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        const auto& a = arguments_[i];
        const auto& b = other.arguments_[i];
        if (a.name() != b.name() || !a.type().matches(b.type(), strict)) return false;
    }
    return true;
}

RuntimeStorageSignature::RuntimeStorageSignature(std::string name, RuntimeStorageModifier modifier,
                                                 RuntimeStorageShape shape, RuntimeTypeSignature valueType,
                                                 std::vector<std::string> hashers,
                                                 std::optional<RuntimeTypeSignature> keyType)
    : name_(std::move(name)),
      modifier_(modifier),
      shape_(shape),
      keyType_(std::move(keyType)),
      hashers_(std::move(hashers)),
      valueType_(std::move(valueType)) {
    // Tests the members, because the parameters have already been moved from. After both checks a
    // map entry has a key type and a hasher, and a plain entry has neither.
    if (shape_ == RuntimeStorageShape::plain && (keyType_ || !hashers_.empty())) {
        throw ArgumentError("Plain storage cannot have a key or hashers.");
    }
    if (shape_ == RuntimeStorageShape::map && (!keyType_ || hashers_.empty())) {
        throw ArgumentError("Map storage requires a key and at least one hasher.");
    }
}

std::string RuntimeStorageSignature::describe(bool strict) const {
    const std::string modifier = modifier_ == RuntimeStorageModifier::defaultValue ? "Default" : "Optional";
    if (shape_ == RuntimeStorageShape::plain) {
        return name_ + " (" + modifier + " plain -> " + valueType_.describe(strict) + ")";
    }
    std::string hashers;
    for (std::size_t i = 0; i < hashers_.size(); ++i) {
        if (i) hashers += ", ";
        hashers += hashers_[i];
    }
    // Reading keyType_ without a test relies on the constructor, which refuses a map entry that
    // has none.
    return name_ + " (" + modifier + " map " + keyType_->describe(strict) + " [" + hashers + "] -> " +
           valueType_.describe(strict) + ")";
}

bool RuntimeStorageSignature::matches(const RuntimeStorageSignature& other, bool strict) const {
    // The entry's name is not compared, so the caller must pair entries by name first. Hashers are
    // compared in order, which matters for maps with several of them.
    if (modifier_ != other.modifier_ || shape_ != other.shape_ || hashers_ != other.hashers_) return false;
    if (!valueType_.matches(other.valueType_, strict)) return false;
    // Once both sides are known to have a key type or both to lack one, the last line can read the
    // other side's after testing only its own.
    if (keyType_.has_value() != other.keyType_.has_value()) return false;
    return !keyType_ || keyType_->matches(*other.keyType_, strict);
}

RuntimePalletFingerprint::RuntimePalletFingerprint(std::string name, int index, std::string storagePrefix,
                                                   std::vector<RuntimeCallSignature> calls,
                                                   std::vector<RuntimeStorageSignature> storage)
    : name_(std::move(name)),
      index_(index),
      storagePrefix_(std::move(storagePrefix)),
      calls_(std::move(calls)),
      storage_(std::move(storage)) {
    // Calls and storage entries are checked separately, so a call and a storage entry may share a
    // name.
    requireUniqueNames(calls_, "calls", "Call names must be unique.");
    requireUniqueNames(storage_, "storage", "Storage entry names must be unique.");
}

const RuntimeCallSignature* RuntimePalletFingerprint::call(std::string_view name) const {
    // A linear search; the constructor's uniqueness check means that the first hit is the only
    // one. The pointer refers into calls_, so it must not outlive this fingerprint or an
    // assignment to it.
    for (const auto& c : calls_) {
        if (c.name() == name) return &c;
    }
    return nullptr;
}

const RuntimeStorageSignature* RuntimePalletFingerprint::storageEntry(std::string_view name) const {
    for (const auto& s : storage_) {
        if (s.name() == name) return &s;
    }
    return nullptr;
}

}  // namespace nuv::predictions
