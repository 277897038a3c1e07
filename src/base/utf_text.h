#pragma once
// UTF-8 text as the wallet stores and shows it: always valid (the JSON writer
// throws on anything else, which would lose a record), measured and cut in
// UTF-16 code units where the screens and stored texts count "characters",
// and never cut inside a character; and words from outside the wallet made
// fit to show and log (outsideText).

#include <cstddef>
#include <string>
#include <string_view>

namespace nuv {

// The text with every ill-formed UTF-8 sequence (stray or missing
// continuation bytes, overlong forms, surrogates, values above U+10FFFF)
// replaced by U+FFFD, one per maximal ill-formed subpart. Valid text comes
// back unchanged.
std::string validUtf8(std::string_view text);

// True when the text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// Length in UTF-16 code units: 1 per character up to U+FFFF, 2 above.
// Expects valid UTF-8 (pass it through validUtf8 first).
std::size_t utf16Length(std::string_view text);

// The longest prefix of at most maxUnits UTF-16 code units that ends on a
// character boundary: a character that needs two units is left out whole
// rather than split. Expects valid UTF-8.
std::string_view utf16Prefix(std::string_view text, std::size_t maxUnits);

// The text as UTF-16 code units. Expects valid UTF-8.
std::u16string toUtf16(std::string_view text);

// Whether a character shows nothing or reorders the text around it: the
// controls (general category Cc: NUL, tab, DEL and the C1 controls among
// them), the format characters (Cf: the zero-width space and joiners, the
// soft hyphen, the bidirectional marks, embeddings, overrides and isolates,
// the byte-order mark, the tag characters) and the line and paragraph
// separators (Zl, Zp), as Unicode 15.1 assigns them.
bool isInvisible(char32_t c);

// The text with every invisible character (isInvisible) written out as an
// escape, so that stored text quoted in a message never reads as something
// it is not. The one escape form: a backslash, "u" and the code
// point in upper-case hex, at least four digits ("\u0000", "\u200B",
// "\u202E", "\uE0001"). Everything else, backslashes included, stays as it
// is, so escaping escaped text changes nothing. Ill-formed UTF-8 is read as
// validUtf8 reads it.
std::string escapeInvisible(std::string_view text);

// The byte length of the white-space character at the start of the text, 0
// when there is none. White space is the set that wallet::trimWhitespace
// trims: ASCII white space, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000 and U+FEFF.
std::size_t leadingWhiteSpace(std::string_view text);

// How many characters (UTF-16 code units) of outside words a screen shows,
// and the diagnostics log keeps.
inline constexpr std::size_t kShownOutsideChars = 200;
inline constexpr std::size_t kLoggedOutsideChars = 2000;

// Words from outside the wallet (the node's error messages and close reasons,
// texts in the chain's storage, stored texts) as they may be shown or logged:
// read as validUtf8 reads them, on one line (each run of CR and LF becomes one
// space, spaces at both ends go), every invisible character written out as
// escapeInvisible writes it, and at most `limit` UTF-16 code units. A longer
// text is cut on a character boundary, never inside an escape, and ends with
// kCutMark and the limit: "... (cut after 200 characters)". Only the part kept
// is read, so any length costs no more than the limit. Making outside text of
// such a text again changes nothing.
inline constexpr std::string_view kCutMark = "\u2026 (cut after ";
std::string outsideText(std::string_view text, std::size_t limit = kShownOutsideChars);

// How many characters of a block of outside text (a JSON text) a screen shows.
inline constexpr std::size_t kShownOutsideBlockChars = 20000;

// A block of outside text that keeps its lines and spaces (a JSON text): as
// outsideText, but every line feed and space stays as it is.
std::string outsideBlock(std::string_view text, std::size_t limit = kShownOutsideBlockChars);

}  // namespace nuv
