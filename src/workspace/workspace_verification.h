#pragma once
// The Verify tiles' action: the journal-record verification run over the
// workspace's own busy flag, pending session evidence, checkpoint gate,
// refresh and messages, on the connection as the workspace finds it.
//
//   state.setVerifyAction(journalVerificationAction());

#include "workspace/journal_verification.h"
#include "workspace/workspace_state.h"

namespace nuv::workspace {

Phase6bVerifyAction journalVerificationAction(Phase6bEvidenceRecorder recordEvidence = recordNoEvidence());

}  // namespace nuv::workspace
