#pragma once
// The Verify tiles' action: the journal-record verification run over the
// workspace's own busy flag, pending session evidence, checkpoint gate,
// refresh and messages, on the connection as the workspace finds it.
//
//   state.setVerifyAction(journalVerificationAction(recording.evidenceRecorder()));

#include "workspace/journal_verification.h"
#include "workspace/workspace_state.h"

namespace nuv::workspace {

Phase6bVerifyAction journalVerificationAction(Phase6bEvidenceRecorder recordEvidence = recordNoEvidence(),
                                              Phase6bRecordVerifierFactory postState = {});

}  // namespace nuv::workspace
