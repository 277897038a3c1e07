#pragma once
// The program's one maintenance command: removing the stored controlled test
// session (its checkpoint entry in the secure store) and nothing else. A
// controlled session is an operator's deliberate set-up, and this build can
// neither export nor restart one; a finished session, one whose prerequisite
// failed or one waiting at a read-only stage blocks every live action until
// its checkpoint is removed this way.
//
//   nuv-wallet --remove-session-checkpoint
//
// It takes the profile lock first (never while a wallet window is open on the
// profile), never makes a store or a key that does not exist yet, and leaves
// every other entry (accounts, phrases, the transaction journal) as it is.

#include "platform/encrypted_file_store.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace nuv::app {

struct CheckpointRemoval {
    int exitCode = 0;  // 0 removed or nothing to remove, 1 refused or failed
    QString message;   // one line for the terminal
};

QCoro::Task<CheckpointRemoval> removeStoredSessionCheckpoint(QString storePath, platform::StoreKeyProvider& keys);

}  // namespace nuv::app
