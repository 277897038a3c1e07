/*
 * Waits for the provider's connection, takes its client and api for one probe, and returns that
 * probe's refresh result. A missing connection ends in a StateError before any probe is built.
 */
#include "predictions/connection_probe.h"

#include "base/errors.h"
#include "predictions/probe.h"
#include "wallet/config.h"
#include "wallet/node_connection.h"

#include <string_view>

namespace nuv::predictions {

namespace {

// The provider keeps a failure's printed text, which for a state error already
// begins with the prefix that the StateError thrown here prints again.
std::string withoutStatePrefix(std::string text) {
    constexpr std::string_view prefix = "Bad state: ";
    // Matches only at position 0 and drops one prefix: "Bad state: closed" becomes "closed", while
    // the same words later in the text stay.
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

}  // namespace

QCoro::Task<Phase6bRuntimeDiagnostics> probeWalletConnection(wallet::NuvWalletProvider& provider,
                                                             std::optional<std::string> activeAccount,
                                                             std::optional<std::string> endpoint) {
    auto ensuring = provider.ensureConnected();
    const bool connected = co_await std::move(ensuring);
    auto client = provider.provider();
    auto api = provider.api();
    if (!connected || !client || !api) {
        throw StateError(provider.lastError() ? withoutStatePrefix(*provider.lastError()) : "Nuv node is unavailable.");
    }
    const Phase6bRuntimeProbe probe(std::move(client), std::move(api),
                                    endpoint.value_or(wallet::config::kNuvWsEndpoint));
    auto refreshing = probe.refresh(std::move(activeAccount));
    // Awaited here rather than handed back as a task, because the probe is a local that lives only
    // as long as this coroutine.
    co_return co_await std::move(refreshing);
}

}  // namespace nuv::predictions
