#pragma once
// The plain text inside the secure store's file: one JSON object whose values
// are all strings, e.g. {"accounts_list":"[...]","pin_salt":"..."}, keys in
// byte order, written as a standard JSON library writes it. Written and read
// here rather than through a JSON library so that every copy of a value
// (recovery phrases among them) lives in a buffer that is wiped: no growing
// output string, no parser token buffer is left behind in freed memory.

#include "platform/crypto/secure_buffer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::platform::detail {

// Keys and values of the store; the values are wiped when it goes.
class StoreValues {
public:
    StoreValues() = default;
    StoreValues(StoreValues&&) = default;
    StoreValues& operator=(StoreValues&& other) noexcept;
    StoreValues(const StoreValues&) = delete;
    StoreValues& operator=(const StoreValues&) = delete;
    ~StoreValues();

    std::map<std::string, std::string>& map() { return values_; }
    const std::map<std::string, std::string>& map() const { return values_; }
    // Sets or (no value) erases; the old value is wiped, the given one moved
    // in and wiped at its source.
    void set(const std::string& key, std::optional<std::string>& value);

private:
    void wipeAll();
    std::map<std::string, std::string> values_;
};

// One member of that text: the key and the value as JSON strings with a
// colon between, e.g. "pin_salt":"c2FsdA==". Made in a string of its exact
// size. Throws nuv::ArgumentError when the key or the value is not valid
// UTF-8 (JSON text cannot hold it).
std::string encodeStoreMember(std::string_view key, std::string_view value);

// The same in two steps, for a caller that places members in a buffer of
// its own: the member's size in bytes (the check is made here), then the
// member written at `out`, exactly that many bytes; returns where it ends.
std::size_t storeMemberSize(std::string_view key, std::string_view value);
std::uint8_t* writeStoreMember(std::uint8_t* out, std::string_view key, std::string_view value);
// At least the member's size (checked as above), without counting its
// escapes where that can be avoided: for a buffer that writeStoreMember
// fills and whose end it then tells.
std::size_t storeMemberSizeBound(std::string_view key, std::string_view value);

// The JSON text of the values: their members in key order, with commas
// between, in braces. Throws as encodeStoreMember does.
crypto::SecretBytes encodeStoreText(const StoreValues& values);

// The values of such a text; nothing when it is not a JSON object of string
// values in valid UTF-8. A key given twice keeps its last value.
std::optional<StoreValues> decodeStoreText(std::string_view text);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

}  // namespace nuv::platform::detail
