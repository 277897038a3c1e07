#pragma once
// The AI-predictions pallet's index in the runtime: the first byte of every
// call the wallet builds for it and the module index of its errors.

#include <cstdint>

namespace nuv::predictions {

inline constexpr std::uint8_t kAiPredictionsPalletIndex = 12;

}  // namespace nuv::predictions
