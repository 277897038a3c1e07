#include "platform/store_text.h"

#include "base/errors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace nuv::platform::detail {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of one valid UTF-8 sequence at the start of s, or 0.
std::size_t utf8SequenceLength(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

// The bytes each byte adds in JSON text beyond itself: 1 for the escapes of
// two characters, 5 for \u00XX, 0 for a byte written as it is.
constexpr std::array<std::uint8_t, 256> kExtra = [] {
    std::array<std::uint8_t, 256> extra{};
    for (int c = 0; c < 0x20; ++c) extra[std::size_t(c)] = 5;
    for (const char c : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) extra[static_cast<unsigned char>(c)] = 1;
    return extra;
}();

// Eight bytes at a time: a value is mostly text that needs no escape, and
// the journal's text (JSON inside JSON) has a quote every few bytes, so
// both long runs and dense escapes must be cheap. A word's bytes are at
// its bits 8i..8i+7 on a little-endian machine.
constexpr bool kWords = std::endian::native == std::endian::little;
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;

// The high bit of each byte of v that is zero (and of no other byte).
constexpr std::uint64_t zeroBytes(std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); }
// ... of each control byte (below 0x20).
constexpr std::uint64_t controlBytes(std::uint64_t w) { return zeroBytes(w & (0xE0 * kOnes)); }
// ... of each byte that JSON text must escape.
constexpr std::uint64_t bytesToEscape(std::uint64_t w) {
    return controlBytes(w) | zeroBytes(w ^ ('"' * kOnes)) | zeroBytes(w ^ ('\\' * kOnes));
}

std::uint64_t wordAt(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// Bytes of one string in JSON form, quotes included.
std::size_t encodedSize(std::string_view s) {
    std::size_t i = 0;
    std::size_t n = 2 + s.size();
    if constexpr (kWords) {
        // Quotes and backslashes add one byte each: the sum of each word's
        // 0/1 bytes, without a branch. A control byte (rare: a value's own
        // text has them escaped already) sends the whole text to the table.
        std::uint64_t controls = 0;
        for (; i + 8 <= s.size(); i += 8) {
            const std::uint64_t word = wordAt(s.data() + i);
            controls |= controlBytes(word);
            n += std::size_t(((bytesToEscape(word) >> 7) * kOnes) >> 56);
        }
        if (controls != 0) {
            i = 0;
            n = 2 + s.size();
        }
    }
    for (; i < s.size(); ++i) n += kExtra[static_cast<unsigned char>(s[i])];
    return n;
}

std::uint8_t* writeEscaped(std::uint8_t* out, char c) {
    const auto u = static_cast<unsigned char>(c);
    char escape = 0;
    switch (c) {
        case '"': escape = '"'; break;
        case '\\': escape = '\\'; break;
        case '\b': escape = 'b'; break;
        case '\f': escape = 'f'; break;
        case '\n': escape = 'n'; break;
        case '\r': escape = 'r'; break;
        case '\t': escape = 't'; break;
        default: break;
    }
    if (escape) {
        *out++ = '\\';
        *out++ = std::uint8_t(escape);
        return out;
    }
    const char seq[6] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 0xF]};
    std::memcpy(out, seq, sizeof seq);
    return out + sizeof seq;
}

std::uint8_t* writeByte(std::uint8_t* out, char c) {
    if (kExtra[static_cast<unsigned char>(c)] != 0) return writeEscaped(out, c);
    *out = std::uint8_t(c);
    return out + 1;
}

// The text of s inside a JSON string's quotes.
std::uint8_t* writeBody(std::uint8_t* out, std::string_view s) {
    const char* p = s.data();
    std::size_t i = 0;
    if constexpr (kWords) {
        // Whole words go out as one 8-byte store, even past what they give:
        // at least 24 more input bytes mean at least 25 more output bytes,
        // and one word's stores reach at most 23 bytes past its start.
        for (; i + 24 <= s.size(); i += 8) {
            std::uint64_t word = wordAt(p + i);
            if (controlBytes(word) != 0) {
                for (std::size_t j = i; j < i + 8; ++j) out = writeByte(out, p[j]);
                continue;
            }
            // Quotes and backslashes: the bytes before each go out whole,
            // then a backslash, and the word moves on to start at it.
            std::uint64_t escapes = bytesToEscape(word);
            unsigned left = 8;
            while (escapes != 0) {
                const unsigned k = unsigned(std::countr_zero(escapes)) >> 3;
                std::memcpy(out, &word, 8);
                out[k] = '\\';
                out += k + 1;
                // The escaped byte is the next one out: it leads the rest.
                word >>= 8 * k;
                escapes = (escapes >> (8 * k)) & ~std::uint64_t(0xff);
                left -= k;
                *out = std::uint8_t(word);
                ++out;
                word >>= 8;
                escapes >>= 8;
                --left;
            }
            std::memcpy(out, &word, 8);
            out += left;
        }
    }
    for (; i < s.size(); ++i) out = writeByte(out, p[i]);
    return out;
}

std::uint8_t* writeString(std::uint8_t* out, std::string_view s) {
    *out++ = '"';
    out = writeBody(out, s);
    *out++ = '"';
    return out;
}

// writeBody in pieces of about kMarkSpacing bytes, each ending at the start
// of a character, with a mark after each piece but the last: `base` is where
// s starts in the value, `member` where the member starts.
std::uint8_t* writeBodyMarked(std::uint8_t* out, std::string_view s, std::size_t base, const std::uint8_t* member,
                              MemberMarks& marks) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t end = std::min(s.size(), i + kMarkSpacing);
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
        out = writeBody(out, s.substr(i, end - i));
        i = end;
        if (i < s.size()) marks.push_back({base + i, std::size_t(out - member)});
    }
    return out;
}

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
            ++pos_;
        }
    }
    bool take(char c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        skipSpace();
        return pos_ == s_.size();
    }

    // A JSON string into out (reserved up front, so it never reallocates).
    bool readString(std::string& out) {
        if (!take('"')) return false;
        std::size_t end = pos_;
        while (end < s_.size() && s_[end] != '"') end += s_[end] == '\\' ? 2 : 1;
        if (end >= s_.size()) return false;
        out.reserve(end - pos_);  // escapes only ever shrink
        while (pos_ < end) {
            const char c = s_[pos_];
            if (c == '\\') {
                if (!readEscape(out)) return false;
                continue;
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            const std::size_t n = utf8SequenceLength(s_.substr(pos_, end - pos_));
            if (n == 0) return false;
            out.append(s_.data() + pos_, n);
            pos_ += n;
        }
        ++pos_;  // the closing quote
        return true;
    }

private:
    bool readHex4(std::uint32_t& value) {
        if (pos_ + 4 > s_.size()) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_++];
            std::uint32_t d;
            if (c >= '0' && c <= '9') d = std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') d = std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = std::uint32_t(c - 'A' + 10);
            else return false;
            value = value * 16 + d;
        }
        return true;
    }

    bool readEscape(std::string& out) {
        ++pos_;  // the backslash
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_++];
        switch (c) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t cp;
        if (!readHex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low;
            if (pos_ + 2 > s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u') return false;
            pos_ += 2;
            if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

StoreValues& StoreValues::operator=(StoreValues&& other) noexcept {
    if (this != &other) {
        wipeAll();
        values_ = std::move(other.values_);
    }
    return *this;
}

StoreValues::~StoreValues() { wipeAll(); }

void StoreValues::wipeAll() {
    for (auto& [key, value] : values_) crypto::wipe(value);
    values_.clear();
}

void StoreValues::set(const std::string& key, std::optional<std::string>& value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        crypto::wipe(it->second);
        if (!value) {
            values_.erase(it);
            return;
        }
    }
    if (!value) return;
    // Long texts move by pointer; only short ones (no phrase) are copied.
    std::string& slot = values_[key];
    slot = std::move(*value);
    crypto::wipe(*value);
}

namespace {

struct TextScan {
    bool valid = true;     // valid UTF-8
    bool controls = false;  // holds a byte below 0x20
};

TextScan scanText(std::string_view text) {
    TextScan scan;
    std::uint64_t controls = 0;
    for (std::size_t i = 0; i < text.size();) {
        // ASCII eight bytes at a time.
        if (i + 8 <= text.size()) {
            const std::uint64_t word = wordAt(text.data() + i);
            if ((word & 0x8080808080808080u) == 0) {
                controls |= controlBytes(word);
                i += 8;
                continue;
            }
        }
        const std::size_t n = utf8SequenceLength(text.substr(i));
        if (n == 0) return {false, false};
        if (static_cast<unsigned char>(text[i]) < 0x20) scan.controls = true;
        i += n;
    }
    scan.controls = scan.controls || controls != 0;
    return scan;
}

TextScan checkedScan(std::string_view text) {
    const TextScan scan = scanText(text);
    if (!scan.valid) throw ArgumentError("A secure-store key or value is not valid UTF-8 text.");
    return scan;
}

// At least the bytes of the text inside its quotes, checked as above:
// without control bytes only quotes and backslashes are escaped, each in
// two bytes, so twice the text bounds it without counting them.
std::size_t checkedBodyBound(std::string_view text) {
    return checkedScan(text).controls ? encodedSize(text) - 2 : 2 * text.size();
}

}  // namespace

bool isValidUtf8(std::string_view text) { return scanText(text).valid; }

std::size_t storeMemberSizeBound(std::string_view key, std::string_view value) {
    return 2 + checkedBodyBound(key) + 1 + 2 + checkedBodyBound(value);
}

std::uint8_t* writeStoreMember(std::uint8_t* out, std::string_view key, std::string_view value, MemberMarks& marks) {
    const std::uint8_t* const member = out;
    out = writeString(out, key);
    *out++ = ':';
    *out++ = '"';
    marks.clear();
    marks.push_back({0, std::size_t(out - member)});
    out = writeBodyMarked(out, value, 0, member, marks);
    marks.push_back({value.size(), std::size_t(out - member)});
    *out++ = '"';
    return out;
}

namespace {

constexpr std::size_t kCompareBlock = 256;

std::size_t commonPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i + kCompareBlock <= n && std::memcmp(a.data() + i, b.data() + i, kCompareBlock) == 0) i += kCompareBlock;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Bytes equal at the ends of a and b, at most `limit`.
std::size_t commonSuffix(std::string_view a, std::string_view b, std::size_t limit) {
    std::size_t i = 0;
    while (i + kCompareBlock <= limit &&
           std::memcmp(a.data() + a.size() - i - kCompareBlock, b.data() + b.size() - i - kCompareBlock,
                       kCompareBlock) == 0) {
        i += kCompareBlock;
    }
    while (i < limit && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
    return i;
}

}  // namespace

std::optional<MemberEdit> MemberEdit::plan(std::string_view oldValue, std::string_view oldMember,
                                           const MemberMarks& oldMarks, std::string_view newValue) {
    // An empty value's two marks are one place; a member without its end
    // marks is not one that writeStoreMember gave.
    if (oldValue.empty() || oldMarks.size() < 2 || oldMarks.front().value != 0 ||
        oldMarks.back().value != oldValue.size() || oldMarks.back().member + 1 != oldMember.size()) {
        return std::nullopt;
    }
    const std::size_t prefix = commonPrefix(oldValue, newValue);
    const std::size_t suffix =
        commonSuffix(oldValue, newValue, std::min(oldValue.size(), newValue.size()) - prefix);
    // The last mark at or before the change's start (the first mark is at
    // 0), the first at or after its end (the last is at the value's end).
    const auto front = std::prev(std::upper_bound(oldMarks.begin(), oldMarks.end(), prefix,
                                                  [](std::size_t v, const MemberMark& m) { return v < m.value; }));
    const auto back = std::lower_bound(oldMarks.begin(), oldMarks.end(), oldValue.size() - suffix,
                                       [](const MemberMark& m, std::size_t v) { return m.value < v; });
    MemberEdit edit;
    edit.oldMember_ = oldMember;
    edit.newValue_ = newValue;
    edit.oldMarks_ = &oldMarks;
    edit.oldSize_ = oldValue.size();
    edit.front_ = std::size_t(front - oldMarks.begin());
    edit.back_ = std::size_t(back - oldMarks.begin());
    edit.from_ = front->value;
    edit.to_ = newValue.size() - (oldValue.size() - back->value);
    return edit;
}

std::size_t MemberEdit::bound() const {
    return (*oldMarks_)[front_].member + checkedBodyBound(newValue_.substr(from_, to_ - from_)) +
           (oldMember_.size() - (*oldMarks_)[back_].member);
}

std::uint8_t* MemberEdit::write(std::uint8_t* out, MemberMarks& marks) const {
    const MemberMarks& old = *oldMarks_;
    const std::uint8_t* const member = out;
    marks.assign(old.begin(), old.begin() + std::ptrdiff_t(front_) + 1);
    std::memcpy(out, oldMember_.data(), old[front_].member);
    out += old[front_].member;
    out = writeBodyMarked(out, newValue_.substr(from_, to_ - from_), from_, member, marks);
    const std::size_t backAt = std::size_t(out - member);
    const std::size_t tail = oldMember_.size() - old[back_].member;
    std::memcpy(out, oldMember_.data() + old[back_].member, tail);
    out += tail;
    // The marks after the change move with it (the first is the last one
    // made so far when nothing lies between).
    for (std::size_t i = back_; i < old.size(); ++i) {
        const MemberMark moved{newValue_.size() - (oldSize_ - old[i].value),
                               old[i].member - old[back_].member + backAt};
        if (moved.value != marks.back().value) marks.push_back(moved);
    }
    return out;
}

std::string encodeStoreMember(std::string_view key, std::string_view value) {
    checkedScan(key);
    checkedScan(value);
    std::string member(encodedSize(key) + 1 + encodedSize(value), '\0');
    std::uint8_t* out = writeString(reinterpret_cast<std::uint8_t*>(member.data()), key);
    *out++ = ':';
    writeString(out, value);
    return member;
}

crypto::SecretBytes encodeStoreText(const StoreValues& values) {
    StoreValues members;
    std::size_t size = 2;
    for (const auto& [key, value] : values.map()) {
        std::optional<std::string> member = encodeStoreMember(key, value);
        size += member->size() + 1;
        members.set(key, member);
    }
    if (!members.map().empty()) --size;  // no comma after the last member
    crypto::SecretBytes out(size);
    std::uint8_t* p = out.data();
    *p++ = '{';
    for (const auto& [key, member] : members.map()) {
        if (p != out.data() + 1) *p++ = ',';
        std::memcpy(p, member.data(), member.size());
        p += member.size();
    }
    *p = '}';
    return out;
}

std::optional<StoreValues> decodeStoreText(std::string_view text) {
    StoreValues values;
    Reader r(text);
    if (!r.take('{')) return std::nullopt;
    if (!r.take('}')) {
        do {
            std::string key;
            if (!r.readString(key) || !r.take(':')) return std::nullopt;
            // Straight into its place: no temporary copy of the value.
            std::string& slot = values.map()[key];
            crypto::wipe(slot);
            if (!r.readString(slot)) return std::nullopt;
        } while (r.take(','));
        if (!r.take('}')) return std::nullopt;
    }
    if (!r.atEnd()) return std::nullopt;
    return values;
}

}  // namespace nuv::platform::detail
