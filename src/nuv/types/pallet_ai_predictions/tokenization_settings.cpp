/*
 * Expands the record definition for TokenizationSettings and builds its default value.
 */
#include "nuv/types/pallet_ai_predictions/tokenization_settings.h"

#include "nuv/types/support/define.h"

NUV_DEFINE_RECORD(nuv::types::pallet_ai_predictions::TokenizationSettings);

namespace nuv::types::pallet_ai_predictions {

TokenizationSettings TokenizationSettings::defaultValue() {
    // Encodes as two 0 bytes, one for each flag.
    return TokenizationSettings{
        .tokenizationEnabled = false,
        .transfersEnabled = false
    };
}

}  // namespace nuv::types::pallet_ai_predictions
