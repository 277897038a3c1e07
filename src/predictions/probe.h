#pragma once
// The runtime probe: identifies the runtime of the connected node at its
// latest finalized block and has the compatibility gate judge it.
//
//   Phase6bRuntimeProbe probe(provider.provider(), provider.api(), config::kNuvWsEndpoint);
//   Phase6bRuntimeDiagnostics d = co_await probe.refresh(activeAddress);   // or std::nullopt
//
// One refresh asks "chain_getFinalizedHead" (H) first, then, all in flight
// together and in this order: "system_chain", "chain_getBlockHash" [0],
// "state_getRuntimeVersion" [H], "state_getMetadata" [H], "state_getStorage"
// [AI-predictions storage-version key, H], "state_getStorage" [":code", H],
// "chain_getHeader" [], "chain_getHeader" [H] and "system_health" []; with an
// account it then reads that account at H. Nothing is cached: every refresh
// reads and hashes the metadata and the code anew.
//
// Failures (nothing is returned, no warning survives):
//   - transport failures of any of the ten requests, unchanged;
//   - StateError "<label> returned an invalid RPC response." for an error
//     answer or a result of the wrong JSON type (labels: chain_getFinalizedHead,
//     system_chain, chain_getBlockHash(0), state_getRuntimeVersion,
//     state_getMetadata, state_getStorage(:code), chain_getHeader,
//     chain_getHeader(finalized), system_health);
//   - StateError "RPC returned malformed hex.";
//   - StateError "Runtime metadata is missing the SCALE metadata prefix.";
//   - StateError "RPC integer is missing or outside the wallet safe range." for a
//     spec or transaction version, block number or peer count that is not an
//     integer from 0 to 2147483647, whether written as a JSON number or as text.
// Contained, each as one warning of the diagnostics: an unreadable AI-predictions
// metadata, a missing or unusable storage version, an unreadable account.
//
// The probe copies what it holds into each refresh, so it may be dropped while
// a refresh runs. Several probes may run on one connection at once.

#include "base/bytes.h"
#include "platform/clock.h"
#include "predictions/compatibility.h"
#include "predictions/diagnostics.h"
#include "predictions/metadata_adapter.h"
#include "rpc/rpc_client.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv {
class Nuv;
}

namespace nuv::predictions {

// Two feature switches of the build, both off in this build; the probe holds
// them and reads neither.
struct Phase6bBuildFlags {
    bool operatorTools = false;
    bool governanceActions = false;
};

// Bytes to the SHA-256 digest as 64 lower-case hex digits, no prefix.
using Sha256Function = std::function<QCoro::Task<std::string>(Bytes)>;
QCoro::Task<std::string> sha256Hex(Bytes bytes);

// "0x" and the 64 hex digits of Twox128("AiPredictions") ++
// Twox128(":__STORAGE_VERSION__:"), the pallet's FRAME storage-version key.
const std::string& aiStorageVersionKey();

class Phase6bRuntimeProbe {
public:
    // A bound on each of the probe's requests, so a stalled node fails a
    // refresh instead of holding it for ever.
    static constexpr std::chrono::milliseconds kRequestTimeout{20000};

    Phase6bRuntimeProbe(std::shared_ptr<rpc::RpcClient> provider, std::shared_ptr<const Nuv> api,
                        std::string endpoint, Phase6bBuildFlags buildFlags = {},
                        Phase6bRuntimeMetadataAdapter metadataAdapter = {}, Sha256Function sha256 = sha256Hex,
                        Phase6bRuntimeCompatibility gate = Phase6bRuntimeCompatibility(),
                        std::shared_ptr<const platform::Clock> clock = nullptr);

    // activeAccount: an SS58 address or none.
    QCoro::Task<Phase6bRuntimeDiagnostics> refresh(std::optional<std::string> activeAccount) const;

    const std::string& endpoint() const { return endpoint_; }
    const Phase6bBuildFlags& buildFlags() const { return buildFlags_; }
    const Phase6bRuntimeCompatibility& gate() const { return gate_; }

private:
    std::shared_ptr<rpc::RpcClient> provider_;
    std::shared_ptr<const Nuv> api_;
    std::string endpoint_;
    Phase6bBuildFlags buildFlags_;
    Phase6bRuntimeMetadataAdapter metadataAdapter_;
    Sha256Function sha256_;
    Phase6bRuntimeCompatibility gate_;
    std::shared_ptr<const platform::Clock> clock_;
};

namespace detail {

// The refresh's readers of node answers (for the fuzz target): hex with one
// leading "0x" dropped (StateError "RPC returned malformed hex."); an RPC
// integer within 0 to 2^31-1 (StateError "RPC integer is missing or outside
// the wallet safe range."); the AI-predictions storage version of a
// "state_getStorage" result, none when it is not 1 to 4 bytes of hex.
Bytes probeRpcHex(std::string_view text);
std::int64_t probeRpcInteger(const rpc::Json& value);
std::optional<std::int64_t> probeStorageVersion(const rpc::Json& result);

}  // namespace detail

}  // namespace nuv::predictions
