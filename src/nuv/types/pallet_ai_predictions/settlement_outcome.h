#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// A proposed or final settlement outcome.
NUV_PLAIN_ENUM(SettlementOutcome,
               (correct, 0, "Correct"),
               (incorrect, 1, "Incorrect"),
               (inconclusive, 2, "Inconclusive"),
               (cancelled, 3, "Cancelled"),
               (fraudulent, 4, "Fraudulent"));
using SettlementOutcomeCodec = support::PlainEnumCodec<SettlementOutcome>;

}  // namespace nuv::types::pallet_ai_predictions
