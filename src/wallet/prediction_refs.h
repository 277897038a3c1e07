#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::wallet {

// The wallet's own side of a prediction reference in the activity history
// (distinct from the chain's enum of the same name).
enum class PredictionOutcomeSide { yes, no };

struct PredictionHistoryRef {
    std::int64_t predictionId = 0;
    std::optional<PredictionOutcomeSide> side;
    bool operator==(const PredictionHistoryRef&) const = default;
};

// "prediction:<id>:<side>[:...]" -> reference; anything else gives no value.
std::optional<PredictionHistoryRef> parsePredictionHistoryRef(std::string_view text);

// The chain's name as the wallet shows it.
std::string nuvWalletChainDisplayName(std::string_view chainName);

// Lower-cases by the Unicode rules and keeps only ASCII letters and digits, so
// differently written names compare equal. Input is UTF-8.
std::string normalizeMetadataName(std::string_view name);

}  // namespace nuv::wallet
