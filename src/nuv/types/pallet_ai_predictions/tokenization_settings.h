#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// Whether predictions can be tokenized and their tokens transferred.
struct TokenizationSettings {
    bool tokenizationEnabled;
    bool transfersEnabled;
    NUV_RECORD(TokenizationSettings,
               NUV_FIELD(tokenizationEnabled, scale::BoolCodec),
               NUV_FIELD(transfersEnabled, scale::BoolCodec));

    // Never written: tokenization and transfers off.
    static TokenizationSettings defaultValue();
};
using TokenizationSettingsCodec = support::RecordCodec<TokenizationSettings>;

}  // namespace nuv::types::pallet_ai_predictions
