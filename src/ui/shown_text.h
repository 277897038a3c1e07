#pragma once
// Words from outside the wallet (the node's, the chain's storage, stored
// texts) as a screen shows them: every label is plain text, and these make
// the text itself fit to show, bounded, with its invisible characters
// written out (base/utf_text.h).

#include "base/utf_text.h"

#include <QString>

#include <string_view>

namespace nuv::ui {

// One line: at most `limit` characters of the outside words.
inline QString shownOutside(std::string_view text, std::size_t limit = kShownOutsideChars) {
    const std::string shown = outsideText(text, limit);
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

// A block that keeps its lines and indentation (a JSON text).
inline QString shownOutsideBlock(std::string_view text, std::size_t limit = kShownOutsideBlockChars) {
    const std::string shown = outsideBlock(text, limit);
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

}  // namespace nuv::ui
