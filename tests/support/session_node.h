#pragma once
// The local test node as the controlled-session fixtures need it: the default
// state, except that the YES stake user-2 (the sessions' Account B) holds in
// market 0 belongs to the admin account instead. The node refuses a stake on
// the other side of one's own position, so without this Account B could not
// stake NO in the stage-8 session's market. Totals, ids and every other
// account stay as the default state has them.
//
//   QTemporaryDir dir;
//   Devnode node(Devnode::Options{sessionNodeArgs(dir.path())});

#include <QString>
#include <QStringList>

namespace nuv::test {

// Writes the state into `dir` and gives the node's arguments for it.
QStringList sessionNodeArgs(const QString& dir);

}  // namespace nuv::test
