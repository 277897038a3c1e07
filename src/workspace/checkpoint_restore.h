#pragma once
// Persisted session evidence turned back into the workspace's own values when
// a stored checkpoint is restored. Each one fails (format or argument error)
// rather than repair or default anything.

#include "predictions/views.h"
#include "workspace/checkpoint.h"
#include "workspace/test_report.h"

namespace nuv::workspace {

// The report rebuilt from its redacted JSON; its constructor applies its own
// rules again (the endpoint is sanitised again, the stages sorted again).
Phase6bTestReport reportFromCheckpoint(const Phase6bCompletedReportSnapshot& snapshot);

// Field-for-field copies with provenance canonicalStorage.
predictions::Phase6bMarket marketFromCheckpoint(const Phase6bPersistedMarketEvidence& evidence);
predictions::Phase6bPosition positionFromCheckpoint(const Phase6bPersistedPositionEvidence& evidence);

// The same four amounts, token symbol "NUVT".
Phase6bMarketTotalsObservation totalsFromCheckpoint(const Phase6bPersistedMarketTotals& totals);

}  // namespace nuv::workspace
