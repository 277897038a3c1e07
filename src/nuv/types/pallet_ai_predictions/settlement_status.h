#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_ai_predictions {

// A token settlement's stage.
NUV_PLAIN_ENUM(SettlementStatus,
               (notStarted, 0, "NotStarted"),
               (outcomeProposed, 1, "OutcomeProposed"),
               (disputeWindowOpen, 2, "DisputeWindowOpen"),
               (disputed, 3, "Disputed"),
               (finalized, 4, "Finalized"),
               (cancelled, 5, "Cancelled"));
using SettlementStatusCodec = support::PlainEnumCodec<SettlementStatus>;

}  // namespace nuv::types::pallet_ai_predictions
