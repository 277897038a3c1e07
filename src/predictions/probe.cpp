/*
 * Takes a snapshot of a node's runtime over RPC and has the compatibility gate judge it. A refresh
 * fixes the finalized block first, asks for the runtime's version, metadata, code and storage
 * version at that block, hashes and decodes the answers, and passes the resulting fingerprint to
 * the gate. Failures fall into two groups: a missing or malformed basic answer throws and ends the
 * refresh, while trouble with pallet decoding, the storage version or the account becomes a
 * warning in an otherwise complete result. The small readers at the top turn untrusted JSON into
 * bounded integers, bytes and display text.
 */
#include "predictions/probe.h"

#include "base/decimal.h"
#include "base/errors.h"
#include "base/utf_text.h"
#include "nuv/nuv.h"
#include "nuv/storage/storage_key.h"
#include "platform/crypto/hash.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/ss58.h"
#include "predictions/safe_map.h"
#include "rpc/rpc_big_integer.h"
#include "rpc/rpc_checks.h"
#include "wallet/text.h"

#include <limits>
#include <utility>

namespace nuv::predictions {

namespace {

using rpc::Json;
using rpc::RpcResponse;

constexpr std::int64_t kMaxRpcInteger = 2147483647;
// The storage key of the runtime code itself, which Substrate keeps under a plain well-known key
// rather than a hashed one.
constexpr const char* kCodeKey = "0x3a636f6465";

StateError rpcIntegerOutOfRange() {
    return StateError("RPC integer is missing or outside the wallet safe range.");
}

// Text of decimal digits or "0x" (or "0X") and hex digits, within 0..2^31-1.
std::int64_t rpcIntegerFromText(std::string_view text) {
    const auto value = parseUnsignedInteger(text);
    // The range is checked on the parsed big integer, before the conversion, so no large value can
    // wrap. "0x7fffffff" passes and "0x80000000" is refused.
    if (!value || *value > kMaxRpcInteger) throw rpcIntegerOutOfRange();
    return value->convert_to<std::int64_t>();
}

// An RPC integer: a JSON integer or its text, decimal or "0x" hex, from 0 to
// 2^31-1 in every form. A negative count or a block number beyond 32-bit
// signed range is refused, never wrapped.
std::int64_t integerOfAnswer(const Json& value) {
    // Unsigned numbers are handled first because is_number_integer() is true for them too, and
    // reading one above 2^63-1 as signed would turn it negative.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(kMaxRpcInteger)) throw rpcIntegerOutOfRange();
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < 0 || v > kMaxRpcInteger) throw rpcIntegerOutOfRange();
        return v;
    }
    if (rpc::isBigIntegerLiteral(value)) throw rpcIntegerOutOfRange();
    if (value.is_string()) return rpcIntegerFromText(value.get_ref<const std::string&>());
    // Also the path for an absent field, since member() returns null for those.
    if (value.is_null()) throw rpcIntegerOutOfRange();
    // Any other value read as its text, which is never an integer's.
    return rpcIntegerFromText(rpc::dumpRpcJsonLenient(value));
}

// Returns a reference to a static null for a missing key, so the result never dangles on that
// path. Otherwise it points into the object, which has to outlive it.
const Json& member(const Json& object, const char* key) {
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One leading "0x" dropped; an odd count or a non-hex character is refused.
Bytes hexOfAnswer(std::string_view text) {
    // Only one lower-case prefix goes. "0x" alone yields no bytes, and in "0x0x12" the second x is
    // then refused as a non-hex character.
    if (text.substr(0, 2) == "0x") text.remove_prefix(2);
    if (text.size() % 2 != 0) throw StateError("RPC returned malformed hex.");
    for (char c : text) {
        if (!isHexDigit(c)) throw StateError("RPC returned malformed hex.");
    }
    return crypto::fromHex(text, crypto::HexPrefix::Forbidden);
}

// Gives none for an absent, empty, malformed or overlong value instead of throwing, so the caller
// can report the version as unavailable and go on.
std::optional<std::int64_t> storageVersionOfAnswer(const Json& result) {
    if (!result.is_string()) return std::nullopt;
    const auto& text = result.get_ref<const std::string&>();
    if (text == "0x") return std::nullopt;
    Bytes bytes;
    try {
        bytes = hexOfAnswer(text);
    } catch (const StateError&) {
        return std::nullopt;
    }
    if (bytes.empty() || bytes.size() > 4) return std::nullopt;
    std::int64_t value = 0;
    // SCALE integers are little-endian, so the loop runs from the last byte down: "0x0300" gives 0
    // and then 3, a version of 3. At most four bytes are let through, so the result is never
    // negative.
    for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

// The node's words, as every screen and the log may take them.
std::string textOf(const Json& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return outsideText(value.get_ref<const std::string&>());
    return outsideText(rpc::dumpRpcJsonLenient(value));
}

// One line of at most 200 characters and "…".
std::string safeText(const std::exception& error) { return safeErrorText(error, kWarningCut); }

// Everything a refresh needs, held by value or by shared pointer. The coroutine keeps this in its
// own frame and so doesn't depend on the probe that started it.
struct Held {
    std::shared_ptr<rpc::RpcClient> provider;
    std::shared_ptr<const Nuv> api;
    std::string endpoint;
    Phase6bRuntimeMetadataAdapter adapter;
    Sha256Function sha256;
    Phase6bRuntimeCompatibility gate;
    std::shared_ptr<const platform::Clock> clock;
};

// Performs one refresh. Both parameters are taken by value because a reference could dangle once
// the coroutine has suspended.
QCoro::Task<Phase6bRuntimeDiagnostics> runRefresh(Held held, std::optional<std::string> activeAccount) {
    rpc::RpcClient& rpc = *held.provider;
    const auto timeout = Phase6bRuntimeProbe::kRequestTimeout;
    std::vector<std::string> warnings;

    // Every task goes into a local before it is awaited: g++ 12 may destroy a
    // temporary of a co_await expression twice.
    auto headTask = rpc.call("chain_getFinalizedHead", Json::array(), timeout);
    // This has to finish before the rest: its hash is an argument of the requests below, so that
    // version, metadata, code and storage version all describe one block even if the chain moves
    // on meanwhile.
    const RpcResponse head = co_await std::move(headTask);
    const std::string finalized = rpc::requireString(head, "chain_getFinalizedHead");

    // These nine tasks are all created before the first is awaited, so no request has to wait for
    // another's answer before it is made.
    auto chainTask = rpc.call("system_chain", Json::array(), timeout);
    // The hash of block 0 identifies the chain.
    auto genesisTask = rpc.call("chain_getBlockHash", Json::array({0}), timeout);
    auto versionTask = rpc.call("state_getRuntimeVersion", Json::array({finalized}), timeout);
    auto metadataTask = rpc.call("state_getMetadata", Json::array({finalized}), timeout);
    auto storageVersionTask =
        rpc.call("state_getStorage", Json::array({aiStorageVersionKey(), finalized}), timeout);
    auto codeTask = rpc.call("state_getStorage", Json::array({kCodeKey, finalized}), timeout);
    // Without a block hash the node answers for its best block, which may be ahead of the
    // finalized one.
    auto bestHeaderTask = rpc.call("chain_getHeader", Json::array(), timeout);
    auto finalizedHeaderTask = rpc.call("chain_getHeader", Json::array({finalized}), timeout);
    auto healthTask = rpc.call("system_health", Json::array(), timeout);

    const RpcResponse chainAnswer = co_await std::move(chainTask);
    const RpcResponse genesisAnswer = co_await std::move(genesisTask);
    const RpcResponse versionAnswer = co_await std::move(versionTask);
    const RpcResponse metadataAnswer = co_await std::move(metadataTask);
    const RpcResponse storageVersionAnswer = co_await std::move(storageVersionTask);
    const RpcResponse codeAnswer = co_await std::move(codeTask);
    const RpcResponse bestHeaderAnswer = co_await std::move(bestHeaderTask);
    const RpcResponse finalizedHeaderAnswer = co_await std::move(finalizedHeaderTask);
    const RpcResponse healthAnswer = co_await std::move(healthTask);

    Phase6bRuntimeDiagnostics d;
    d.rpcEndpoint = held.endpoint;
    d.chainName = outsideText(rpc::requireString(chainAnswer, "system_chain"));
    d.genesisHash = outsideText(rpc::requireString(genesisAnswer, "chain_getBlockHash(0)"));
    const Json& version = rpc::requireObject(versionAnswer, "state_getRuntimeVersion");
    Bytes metadataBytes = hexOfAnswer(rpc::requireString(metadataAnswer, "state_getMetadata"));
    // The metadata is passed without a move because it is decoded again below; the code isn't
    // needed afterwards and is moved.
    auto metadataDigest = held.sha256(metadataBytes);
    d.metadataSha256 = co_await std::move(metadataDigest);
    Bytes code = hexOfAnswer(rpc::requireString(codeAnswer, "state_getStorage(:code)"));
    auto codeDigest = held.sha256(std::move(code));
    d.runtimeWasmSha256 = co_await std::move(codeDigest);

    // Five bytes are required because the version byte at index 4 is read right after. A payload
    // that isn't metadata at all ends the refresh here, whereas one that merely fails to decode
    // becomes a warning below.
    if (metadataBytes.size() < 5 || metadataBytes[0] != 'm' || metadataBytes[1] != 'e' || metadataBytes[2] != 't' ||
        metadataBytes[3] != 'a') {
        throw StateError("Runtime metadata is missing the SCALE metadata prefix.");
    }
    d.metadataVersion = metadataBytes[4];
    // On failure the pallet stays empty and the gate still gives its verdict on the rest. A
    // runtime that simply lacks the pallet also leaves it empty, but without a warning.
    try {
        d.aiPallet = held.adapter.decodeAiPredictionsPallet(metadataBytes);
    } catch (const std::exception& e) {
        d.aiPallet.reset();
        warnings.push_back("AI Predictions metadata observation failed: " + safeText(e));
    }

    d.aiStorageVersion = storageVersionOfAnswer(storageVersionAnswer.result);
    if (!d.aiStorageVersion) warnings.push_back("AI Predictions pallet storage version was unavailable.");

    const Json& bestHeader = rpc::requireObject(bestHeaderAnswer, "chain_getHeader");
    const Json& finalizedHeader = rpc::requireObject(finalizedHeaderAnswer, "chain_getHeader(finalized)");
    const Json& health = rpc::requireObject(healthAnswer, "system_health");

    d.specName = textOf(member(version, "specName"));
    // A missing version number throws here, while a missing specName above just reads as empty
    // text.
    d.specVersion = integerOfAnswer(member(version, "specVersion"));
    d.transactionVersion = integerOfAnswer(member(version, "transactionVersion"));

    // This adds only a warning; the verdict comes from assess(). Both hashes go through the same
    // normalisation, so neither side is compared raw.
    if (normalizedHash(d.metadataSha256) != normalizedHash(held.gate.pinned().metadataSha256) ||
        d.metadataVersion != kSupportedMetadataVersion) {
        warnings.push_back(
            "Live metadata does not match the pinned spec-9 capture. The decoded metadata surface will be evaluated "
            "fail-closed.");
    }

    // Filled from the diagnostics themselves, so the gate judges the same values the caller is
    // shown. Each field has to be set before assess() is called.
    NuvRuntimeFingerprint fingerprint;
    fingerprint.genesisHash = d.genesisHash;
    fingerprint.specName = d.specName;
    fingerprint.specVersion = d.specVersion;
    fingerprint.transactionVersion = d.transactionVersion;
    fingerprint.metadataVersion = d.metadataVersion;
    fingerprint.metadataSha256 = d.metadataSha256;
    fingerprint.runtimeWasmSha256 = d.runtimeWasmSha256;
    fingerprint.aiStorageVersion = d.aiStorageVersion;
    fingerprint.aiPallet = d.aiPallet;
    d.compatibility = held.gate.assess(fingerprint);

    d.activeAccount = activeAccount;
    // A blank account is kept in the result as given, but no account state is read for it and no
    // warning is added.
    if (activeAccount && !wallet::trimWhitespace(*activeAccount).empty()) {
        // Covers both an address that doesn't decode and a failed query; neither should cost the
        // caller the runtime findings above.
        try {
            const crypto::Ss58Address address = crypto::ss58Decode(std::string(wallet::trimWhitespace(*activeAccount)));
            // Reading at the finalized hash ties the nonce and balance to the same block as the
            // metadata.
            Bytes at = hexOfAnswer(finalized);
            Bytes accountId(address.accountId.begin(), address.accountId.end());
            auto read = held.api->queries.system.account(std::move(accountId), std::move(at));
            const auto info = co_await std::move(read);
            d.accountNonce = info.nonce;
            d.freeBalanceBaseUnits = info.data.free;
        } catch (const std::exception& e) {
            // Both values are cleared together, so a failure never leaves a nonce without its
            // balance.
            d.accountNonce.reset();
            d.freeBalanceBaseUnits.reset();
            warnings.push_back(std::string(Phase6bRuntimeDiagnostics::kAccountStateUnavailable) + safeText(e));
        }
    }

    // Accepts numbers in hex text, so "0x1a" is block 26. A bad value here still throws and
    // discards the whole result, account data included.
    d.latestBestBlock = integerOfAnswer(member(bestHeader, "number"));
    d.latestFinalizedBlock = integerOfAnswer(member(finalizedHeader, "number"));
    d.peerCount = integerOfAnswer(member(health, "peers"));
    // True only for the JSON value true; a missing field or the text "true" counts as not syncing.
    d.syncing = member(health, "isSyncing") == Json(true);
    d.warnings = std::move(warnings);
    // Taken at the very end, so it marks when the refresh completed, not when it was requested.
    d.lastMetadataRefresh = held.clock->now();
    co_return d;
}

}  // namespace

QCoro::Task<std::string> sha256Hex(Bytes bytes) {
    co_return crypto::toHex(crypto::sha256(bytes), false);
}

// Built on first use and then shared; the reference stays valid for the rest of the program.
const std::string& aiStorageVersionKey() {
    static const std::string key = crypto::toHex(storage::itemPrefix("AiPredictions", ":__STORAGE_VERSION__:"));
    return key;
}

Phase6bRuntimeProbe::Phase6bRuntimeProbe(std::shared_ptr<rpc::RpcClient> provider, std::shared_ptr<const Nuv> api,
                                         std::string endpoint, Phase6bBuildFlags buildFlags,
                                         Phase6bRuntimeMetadataAdapter metadataAdapter, Sha256Function sha256,
                                         Phase6bRuntimeCompatibility gate,
                                         std::shared_ptr<const platform::Clock> clock)
    : provider_(std::move(provider)),
      api_(std::move(api)),
      endpoint_(std::move(endpoint)),
      buildFlags_(buildFlags),
      metadataAdapter_(metadataAdapter),
      sha256_(std::move(sha256)),
      gate_(std::move(gate)),
      clock_(std::move(clock)) {
    // The checks look at the members, since the parameters have already been moved from.
    if (!provider_) throw ArgumentError("provider", "Must not be null");
    if (!api_) throw ArgumentError("api", "Must not be null");
    if (!sha256_) throw ArgumentError("sha256", "Must not be null");
    if (!clock_) {
        // The aliasing constructor with an empty owner gives a pointer that owns nothing, so the
        // clock singleton is never deleted through it. A null clock thus means the system clock,
        // unlike the other arguments, which are refused.
        clock_ = std::shared_ptr<const platform::Clock>(std::shared_ptr<void>(), &platform::SystemClock::instance());
    }
}

// Not a coroutine itself: it copies the members before returning, so the task can safely outlast
// this probe, and refreshes running side by side share no mutable state of the probe.
QCoro::Task<Phase6bRuntimeDiagnostics> Phase6bRuntimeProbe::refresh(std::optional<std::string> activeAccount) const {
    return runRefresh(Held{provider_, api_, endpoint_, metadataAdapter_, sha256_, gate_, clock_},
                      std::move(activeAccount));
}

namespace detail {

// These forwarders make the file-local answer readers callable from outside without exposing the
// rest of the refresh.
Bytes probeRpcHex(std::string_view text) { return hexOfAnswer(text); }
std::int64_t probeRpcInteger(const rpc::Json& value) { return integerOfAnswer(value); }
std::optional<std::int64_t> probeStorageVersion(const rpc::Json& result) { return storageVersionOfAnswer(result); }

}  // namespace detail

}  // namespace nuv::predictions
