/*
 * Reads the colon-separated prediction references of the activity history and brings chain names
 * into one form for display. Both work on UTF-8 text without keeping state, and malformed input
 * gives no value or a fallback instead of an error.
 */
#include "wallet/prediction_refs.h"

#include "wallet/integer_text.h"

#include <QString>

#include <vector>

namespace nuv::wallet {

namespace {

// Empty pieces are kept, so positions stay fixed: "a::b" gives "a", "" and "b", and empty text
// gives one empty piece.
std::vector<std::string_view> splitColons(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const auto colon = text.find(':', start);
        pieces.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return pieces;
}

}  // namespace

std::optional<PredictionHistoryRef> parsePredictionHistoryRef(std::string_view text) {
    const auto pieces = splitColons(text);
    if (pieces.size() < 3 || pieces[0] != "prediction") return std::nullopt;
    const auto id = parseIntegerText(pieces[1]);
    if (!id) return std::nullopt;
    PredictionHistoryRef ref{*id, std::nullopt};
    const QString side = QString::fromUtf8(pieces[2].data(), qsizetype(pieces[2].size())).toLower();
    // An unknown side still gives a reference, only without a side: "prediction:42:YES:x" gives 42
    // and yes, "prediction:42:maybe" gives 42 alone.
    if (side == QLatin1String("yes")) ref.side = PredictionOutcomeSide::yes;
    else if (side == QLatin1String("no")) ref.side = PredictionOutcomeSide::no;
    return ref;
}

std::string normalizeMetadataName(std::string_view name) {
    const QString lower = QString::fromUtf8(name.data(), qsizetype(name.size())).toLower();
    std::string out;
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) out.push_back(char(u));
    }
    return out;
}

std::string nuvWalletChainDisplayName(std::string_view chainName) {
    const std::string trimmed =
        QString::fromUtf8(chainName.data(), qsizetype(chainName.size())).trimmed().toStdString();
    // Used for the comparison only: "Nuv Mainnet" becomes "nuvmainnet" and matches, while an
    // unknown name is returned as written, merely trimmed.
    const std::string normalized = normalizeMetadataName(trimmed);
    if (normalized == "nuvmainnet") return "NUV-MAINNET";
    if (normalized == "nuv") return "NUV";
    return trimmed.empty() ? "NUV-MAINNET" : trimmed;
}

}  // namespace nuv::wallet
