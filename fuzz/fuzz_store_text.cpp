// The secure store's plain text (what its file holds once decrypted) on
// arbitrary bytes. The reader either refuses the text or yields values that
// the writer writes without failing, as a text that reads back to the same
// values and is written again to the same text. The values read also change
// one into another as the store changes a value: each member re-encoded from
// the previous one only where it changed must be the member of the new value
// (first the values as they are, then inside a long value made of one of
// them, so that the change lies between marks). Any other outcome is a fault.

#include "fuzz_support.h"
#include "platform/store_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>

namespace {

using nuv::fuzz::fault;
using nuv::platform::detail::decodeStoreText;
using nuv::platform::detail::encodeStoreText;

std::string textOf(const nuv::crypto::SecretBytes& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

using nuv::platform::detail::encodeStoreMember;
using nuv::platform::detail::MemberEdit;
using nuv::platform::detail::MemberMarks;

struct Encoded {
    std::string value, member;
    MemberMarks marks;
};

Encoded encoded(const std::string& value) {
    Encoded e{value, std::string(encodeStoreMember("k", value).size(), '\0'), {}};
    auto* start = reinterpret_cast<std::uint8_t*>(e.member.data());
    if (nuv::platform::detail::writeStoreMember(start, "k", value, e.marks) != start + e.member.size()) fault();
    return e;
}

// `next` made from `from` as the store makes it; checked against a whole encoding.
Encoded edited(const Encoded& from, const std::string& next) {
    const auto edit = MemberEdit::plan(from.value, from.member, from.marks, next);
    if (!edit) {
        if (!from.value.empty()) fault();  // only an empty value has no marks to use
        return encoded(next);
    }
    Encoded e{next, std::string(edit->bound(), '\0'), {}};
    auto* start = reinterpret_cast<std::uint8_t*>(e.member.data());
    e.member.resize(std::size_t(edit->write(start, e.marks) - start));
    if (e.member != encodeStoreMember("k", next)) fault();
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto values = decodeStoreText(text);
    if (!values) return 0;
    std::string written;
    try {
        written = textOf(encodeStoreText(*values));
    } catch (...) {
        fault();  // what was read as text can be written as text
    }
    auto again = decodeStoreText(written);
    if (!again || again->map() != values->map()) fault();
    if (textOf(encodeStoreText(*again)) != written) fault();

    std::vector<std::string> texts;
    for (const auto& [key, value] : values->map()) {
        texts.push_back(key);
        texts.push_back(value);
    }
    if (texts.size() < 2) return 0;
    Encoded current = encoded(texts[0]);
    for (std::size_t i = 1; i < texts.size(); ++i) current = edited(current, texts[i]);
    // A long value of the first text, then the others put in its middle.
    const std::string& unit = texts[0].empty() ? texts[1] : texts[0];
    if (unit.empty()) return 0;
    std::string longValue;
    while (longValue.size() < 3 * nuv::platform::detail::kMarkSpacing) longValue += unit;
    current = encoded(longValue);
    for (std::size_t i = 1; i < texts.size(); ++i) {
        std::string next = current.value;
        // At a character's start, so that the value stays UTF-8.
        std::size_t at = std::min(next.size(), (i * 7919 % (next.size() / unit.size() + 1)) * unit.size());
        while (at > 0 && at < next.size() && (static_cast<unsigned char>(next[at]) & 0xC0) == 0x80) --at;
        next.insert(at, texts[i]);
        current = edited(current, next);
    }
    return 0;
}
