/*
 * Answers questions about one refresh's readings and writes them out as JSON. The two discovered
 * lists stay empty unless the gate's verdict is compatible, and toJson takes its call and storage
 * names from them, so the export follows the same rule. exportJson prints what toJson builds. The
 * methods are const and work from the struct's own fields and what the caller passes in.
 */
#include "predictions/diagnostics.h"

#include "platform/iso_time.h"

#include <algorithm>

namespace nuv::predictions {

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
Json orNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

wallet::KnownAmount Phase6bRuntimeDiagnostics::freeBalanceOf(const std::optional<std::string>& address) const {
    using wallet::KnownAmount;
    if (!address) return KnownAmount::unknown("no active account");
    // The address holds a value by now, so a refresh made with no account differs as well and ends
    // here. Without this check another account's balance would pass for this one's.
    if (activeAccount != address) {
        return KnownAmount::unknown("the last refresh read another account; refresh the workspace");
    }
    if (freeBalanceBaseUnits) return *freeBalanceBaseUnits;
    for (const auto& warning : warnings) {
        // The whole warning is handed on as the reason, prefix included; the first match wins.
        if (warning.starts_with(kAccountStateUnavailable)) return KnownAmount::unknown(warning);
    }
    return KnownAmount::unknown("the last refresh read no balance");
}

std::vector<std::string> Phase6bRuntimeDiagnostics::discoveredCalls() const {
    std::vector<std::string> out;
    if (!compatibility.compatible || !aiPallet) return out;
    std::vector<const RuntimeCallSignature*> calls;
    for (const auto& call : aiPallet->calls()) calls.push_back(&call);
    std::stable_sort(calls.begin(), calls.end(), [](const auto* a, const auto* b) {
        // Indexes compare as numbers, so call 2 comes before call 10, which sorting the finished
        // texts would reverse.
        return a->index() != b->index() ? a->index() < b->index() : a->name() < b->name();
    });
    for (const auto* call : calls) out.push_back(std::to_string(call->index()) + ": " + call->name());
    return out;
}

std::vector<std::string> Phase6bRuntimeDiagnostics::discoveredStorage() const {
    std::vector<std::string> out;
    if (!compatibility.compatible || !aiPallet) return out;
    for (const auto& entry : aiPallet->storage()) out.push_back(entry.name());
    return out;
}

nlohmann::ordered_json Phase6bRuntimeDiagnostics::toJson(std::int64_t pendingTransactions,
                                                         std::int64_t unresolvedTransactions) const {
    Json warningList = Json::array();
    for (const auto& w : warnings) warningList.push_back(w);
    for (const auto& w : compatibility.warnings) warningList.push_back(w);
    // The issues have no key of their own in the export, so this list is where a rejected
    // runtime's reasons show.
    for (const auto& issue : compatibility.issues) warningList.push_back(issue.explanation());

    Json j;
    // The ordered JSON type keeps keys as inserted, so moving an assignment below changes the
    // exported text.
    j["rpcEndpoint"] = rpcEndpoint;
    j["chainName"] = chainName;
    j["genesisHash"] = genesisHash;
    // Each inner pair starts with a string, which makes the library build an object here and not
    // an array.
    j["runtime"] = {{"specName", specName}, {"specVersion", specVersion}, {"transactionVersion", transactionVersion}};
    j["metadata"] = {{"version", metadataVersion},
                     {"sha256", metadataSha256},
                     {"compatible", compatibility.compatible},
                     {"driftDetected", compatibility.driftDetected}};
    j["runtimeWasmSha256"] = runtimeWasmSha256;
    Json ai;
    // A decoded pallet is named even when the verdict is incompatible; only calls and storage then
    // come out as empty arrays.
    ai["palletName"] = aiPallet ? Json(aiPallet->name()) : Json(nullptr);
    ai["palletIndex"] = aiPallet ? Json(aiPallet->index()) : Json(nullptr);
    ai["storagePrefix"] = aiPallet ? Json(aiPallet->storagePrefix()) : Json(nullptr);
    ai["storageVersion"] = orNull(aiStorageVersion);
    ai["calls"] = discoveredCalls();
    ai["storage"] = discoveredStorage();
    j["aiPredictions"] = std::move(ai);
    j["latestBestBlock"] = latestBestBlock;
    j["latestFinalizedBlock"] = latestFinalizedBlock;
    j["peerCount"] = peerCount;
    j["syncing"] = syncing;
    j["activeAccount"] = orNull(activeAccount);
    j["accountNonce"] = orNull(accountNonce);
    // Written as text because the integer can outgrow 64 bits, where a JSON number would no longer
    // hold it exactly.
    j["freeBalanceBaseUnits"] = freeBalanceBaseUnits ? Json(freeBalanceBaseUnits->str()) : Json(nullptr);
    j["compatibilityMode"] = label(compatibility.capability);
    j["participantSigningEnabled"] = compatibility.participantSigningEnabled;
    j["operatorToolsEnabled"] = compatibility.operatorToolsEnabled;
    j["governanceActionsEnabled"] = compatibility.governanceActionsEnabled;
    j["lastMetadataRefresh"] = platform::formatUtcIso(lastMetadataRefresh);
    j["pendingTransactionCount"] = pendingTransactions;
    j["unresolvedTransactionCount"] = unresolvedTransactions;
    j["warnings"] = std::move(warningList);
    return j;
}

std::string Phase6bRuntimeDiagnostics::exportJson(std::int64_t pendingTransactions,
                                                  std::int64_t unresolvedTransactions) const {
    // Texts from the metadata (a pallet's storage prefix) need not be UTF-8.
    return toJson(pendingTransactions, unresolvedTransactions).dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace nuv::predictions
