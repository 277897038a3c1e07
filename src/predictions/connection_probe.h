#pragma once
// One probe refresh over the wallet's current node connection, as the network
// and release information screen loads it:
//
//   Phase6bRuntimeDiagnostics d = co_await probeWalletConnection(context.connection(), address);
//
// It asks the provider to ensure its connection first. Without one it fails
// with a StateError whose message is the provider's last error (printed
// "Bad state: <error>", the prefix never doubled when the error already
// carries it) or "Nuv node is unavailable."; the probe's own failures pass
// through unchanged.

#include "predictions/diagnostics.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace nuv::wallet {
class NuvWalletProvider;
}

namespace nuv::predictions {

// endpoint: the label the diagnostics carry (the wallet's built-in endpoint
// unless told otherwise).
QCoro::Task<Phase6bRuntimeDiagnostics> probeWalletConnection(wallet::NuvWalletProvider& provider,
                                                             std::optional<std::string> activeAccount,
                                                             std::optional<std::string> endpoint = std::nullopt);

}  // namespace nuv::predictions
