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
#include <vector>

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

// Where a member's text stands against its value: the offset of a byte of
// the value and the offset of its encoding in the member. A member's marks
// are at its value's start and end and, between them, at the start of a
// character about every kMarkSpacing bytes, in increasing order.
struct MemberMark {
    std::size_t value, member;
};
using MemberMarks = std::vector<MemberMark>;
inline constexpr std::size_t kMarkSpacing = 4096;

// The same member for a caller that places members in a buffer of its own:
// at least its size (checked as encodeStoreMember checks), without counting
// its escapes where that can be avoided, then the member written at `out`
// with its marks; returns where it ends.
std::size_t storeMemberSizeBound(std::string_view key, std::string_view value);
std::uint8_t* writeStoreMember(std::uint8_t* out, std::string_view key, std::string_view value, MemberMarks& marks);

// The member of a changed value made from the member of the value before
// it: what lies before the first mark at or after the change's start and
// after the last mark at or before its end is copied from the old member,
// and only the new bytes between are encoded. The result is the bytes that
// writeStoreMember writes for the new value. Made with `plan` (none when
// the old member has no marks to use), sized with `bound` (which checks the
// new bytes as storeMemberSize does), written with `write`.
class MemberEdit {
public:
    static std::optional<MemberEdit> plan(std::string_view oldValue, std::string_view oldMember,
                                          const MemberMarks& oldMarks, std::string_view newValue);
    std::size_t bound() const;
    std::uint8_t* write(std::uint8_t* out, MemberMarks& newMarks) const;

private:
    MemberEdit() = default;
    std::string_view oldMember_, newValue_;
    const MemberMarks* oldMarks_ = nullptr;
    std::size_t oldSize_ = 0;           // of the old value
    std::size_t front_ = 0, back_ = 0;  // the marks the change lies between
    std::size_t from_ = 0, to_ = 0;     // the new value's bytes encoded between them
};

// The JSON text of the values: their members in key order, with commas
// between, in braces. Throws as encodeStoreMember does.
crypto::SecretBytes encodeStoreText(const StoreValues& values);

// The values of such a text; nothing when it is not a JSON object of string
// values in valid UTF-8. A key given twice keeps its last value.
std::optional<StoreValues> decodeStoreText(std::string_view text);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

}  // namespace nuv::platform::detail
