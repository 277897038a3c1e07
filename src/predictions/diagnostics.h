#pragma once
// The connected node's runtime identity as one refresh of the runtime probe
// read it, with the gate's verdict. A value: the probe fills it once and
// nothing changes it afterwards.
//
//   Phase6bRuntimeDiagnostics d = co_await probe.refresh(address);
//   d.compatibility.participantSigningEnabled;     // may we sign?
//   clipboard.setText(d.exportJson(pending, unresolved));
//
// toJson writes the keys in this fixed order: rpcEndpoint, chainName,
// genesisHash, runtime {specName, specVersion, transactionVersion},
// metadata {version, sha256, compatible, driftDetected}, runtimeWasmSha256,
// aiPredictions {palletName, palletIndex, storagePrefix, storageVersion,
// calls, storage}, latestBestBlock, latestFinalizedBlock, peerCount, syncing,
// activeAccount, accountNonce, freeBalanceBaseUnits (decimal text),
// compatibilityMode, participantSigningEnabled, operatorToolsEnabled,
// governanceActionsEnabled, lastMetadataRefresh (UTC ISO-8601),
// pendingTransactionCount, unresolvedTransactionCount, warnings (the probe's,
// the gate's, then each gate issue's explanation).

#include "platform/clock.h"
#include "predictions/compatibility.h"
#include "predictions/signatures.h"
#include "wallet/known_amount.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::predictions {

struct Phase6bRuntimeDiagnostics {
    std::string rpcEndpoint;
    std::string chainName;
    std::string genesisHash;  // as the node wrote it
    std::string specName;     // "" when the runtime version has none
    std::int64_t specVersion = 0;
    std::int64_t transactionVersion = 0;
    int metadataVersion = 0;
    std::string metadataSha256;     // 64 lower-case hex digits
    std::string runtimeWasmSha256;  // 64 lower-case hex digits
    std::optional<std::int64_t> aiStorageVersion;
    std::int64_t latestBestBlock = 0;
    std::int64_t latestFinalizedBlock = 0;
    std::int64_t peerCount = 0;
    bool syncing = false;
    std::optional<std::string> activeAccount;  // as given to refresh
    std::optional<std::int64_t> accountNonce;
    std::optional<boost::multiprecision::cpp_int> freeBalanceBaseUnits;
    platform::WallTime lastMetadataRefresh{};
    std::optional<RuntimePalletFingerprint> aiPallet;
    RuntimeCompatibilityResult compatibility;
    std::vector<std::string> warnings;  // the probe's own, in the order they arose

    // The free balance of `address` as this refresh read it; not known when
    // it read no balance, or read another account's (the active account
    // changed since), with the reason as a clause: the read's own failure, no
    // active account, or a refresh made for another account.
    wallet::KnownAmount freeBalanceOf(const std::optional<std::string>& address) const;
    static constexpr std::string_view kAccountStateUnavailable = "Active-account state unavailable: ";

    // The AI-predictions storage version under the name the wallet's screens use.
    const std::optional<std::int64_t>& storageVersion() const { return aiStorageVersion; }

    // "<index>: <name>" per call of aiPallet, by index and then name; empty
    // unless the verdict is compatible and the pallet was decoded.
    std::vector<std::string> discoveredCalls() const;
    // The pallet's storage entry names in metadata order; empty on the same
    // two conditions.
    std::vector<std::string> discoveredStorage() const;

    nlohmann::ordered_json toJson(std::int64_t pendingTransactions = 0, std::int64_t unresolvedTransactions = 0) const;
    // toJson as text indented by two spaces per level.
    std::string exportJson(std::int64_t pendingTransactions, std::int64_t unresolvedTransactions) const;
};

}  // namespace nuv::predictions
