/*
 * Turns failed RPC calls into text for two readers. The technical sentence is made once, in the
 * constructor, and handed to the base exception; for timeouts and connection failures the user's
 * sentence is put together on each call of printed() from the stored method and what else the
 * error keeps. Both look the method up in one table of wallet steps. A node's error words pass
 * through outsideText, and a connection's reason through oneLine, before they enter a sentence.
 */
#include "rpc/rpc_errors.h"

#include "base/utf_text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace nuv::rpc {

namespace {

// "RPC error <code>: " and the node's words, at most `limit` characters of them.
std::string describe(const RpcErrorObject& error, std::size_t limit) {
    std::string words = error.message;
    if (!error.data.is_null()) {
        words += ": ";
        words += error.data.is_string() ? error.data.get<std::string>() : dumpRpcJsonLenient(error.data);
    }
    // The limit covers message and data joined, not the prefix, so a long message can push the
    // data out entirely. Code -32000 with message "Bad" and data "x" gives "RPC error -32000: Bad:
    // x".
    return "RPC error " + std::to_string(error.code) + ": " + outsideText(words, limit);
}

std::string technicalText(RpcConnectionError::Kind kind, const std::string& method,
                          const std::string& reason) {
    switch (kind) {
    case RpcConnectionError::Kind::notOpen:
        return oneLine("RPC connection is not open (" + reason + "); " + method + " was not sent.");
    case RpcConnectionError::Kind::failed:
        return oneLine("RPC connection failed before " + method + " was answered: " + reason);
    // Leaves the switch for the return below it, so the function ends in a return whatever the
    // kind.
    case RpcConnectionError::Kind::closed:
        break;
    }
    return oneLine("RPC connection closed before " + method + " was answered: " + reason);
}

// What the wallet was doing when it asked the node, by method: the words
// after "while the wallet" (past) and after "could not" (infinitive).
struct Step {
    std::string past;
    std::string infinitive;
};

// Both forms are needed because "while the wallet" takes "read a block" and "could not" takes the
// infinitive. The table is searched in order by exact name, and a method without a row still gets
// a readable phrase that names it.
Step stepOf(const std::string& method) {
    static const struct {
        std::string_view method, past, infinitive;
    } kSteps[] = {
        {"author_extrinsicUpdate", "waited for the transaction's next status", "wait for the transaction's next status"},
        {"author_pendingExtrinsics", "read the node's pending transactions", "read the node's pending transactions"},
        {"author_submitAndWatchExtrinsic", "handed the signed transaction to the node",
         "hand the signed transaction to the node"},
        {"author_submitExtrinsic", "handed the signed transaction to the node", "hand the signed transaction to the node"},
        {"author_unwatchExtrinsic", "stopped watching the transaction", "stop watching the transaction"},
        {"chain_getBlock", "read a block", "read a block"},
        {"chain_getBlockHash", "read a block hash", "read a block hash"},
        {"chain_getFinalizedHead", "read the finalized head", "read the finalized head"},
        {"chain_getHeader", "read a block header", "read a block header"},
        {"payment_queryInfo", "asked for the fee", "ask for the fee"},
        {"state_getMetadata", "read the runtime metadata", "read the runtime metadata"},
        {"state_getRuntimeVersion", "read the runtime version", "read the runtime version"},
        {"state_getStorage", "read the chain's storage", "read the chain's storage"},
        {"state_queryStorageAt", "read the chain's storage", "read the chain's storage"},
        {"system_accountNextIndex", "read the account's next nonce", "read the account's next nonce"},
        {"system_chain", "read the chain's name", "read the chain's name"},
        {"system_health", "checked the node's health", "check the node's health"},
    };
    for (const auto& step : kSteps) {
        if (step.method == method) return {std::string(step.past), std::string(step.infinitive)};
    }
    return {"waited for its answer to " + method, "get an answer to " + method};
}

// "20 seconds", "1 second", "3 minutes", "2 minutes 59 seconds": whole
// seconds, rounded up.
std::string spanText(std::chrono::milliseconds span) {
    // Rounding comes before the split into minutes, so 59001 ms becomes 60 seconds and reads "1
    // minute", never "60 seconds". A negative span counts as 0 and reads "0 seconds".
    const auto seconds = std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::seconds>(span).count());
    const auto count = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (seconds < 60) return count(seconds, "second");
    std::string text = count(seconds / 60, "minute");
    if (seconds % 60 != 0) text += " " + count(seconds % 60, "second");
    return text;
}

}  // namespace

std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // True while inside a run of CR and LF, so "a\r\n\r\nb" becomes "a b". Blanks next to a break
    // are kept: "a \n b" ends up with three spaces.
    bool inBreak = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!inBreak) out += ' ';
            inBreak = true;
        } else {
            out += c;
            inBreak = false;
        }
    }
    auto first = out.find_first_not_of(" \t");
    // Text of nothing but blanks and breaks gives an empty string, which printed() relies on to
    // pick its wording without a reason. Past this point a non-blank character exists, so the
    // search for the last one cannot fail.
    if (first == std::string::npos) return {};
    auto last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

// Both texts are built from the parameter before it is moved from. Members are initialised in the
// order of their declaration, so logged_ must stay declared ahead of error_; the other way round
// it would describe an emptied object.
RpcError::RpcError(RpcErrorObject error)
    : RpcException(describe(error, kShownOutsideChars)),
      logged_(describe(error, kLoggedOutsideChars)),
      error_(std::move(error)) {}

RpcTransportError::RpcTransportError(std::string method, const std::string& text)
    : RpcException(text), method_(std::move(method)) {}

// The method is copied to the base, not moved, because the other argument reads it too and the
// order in which arguments are evaluated is not fixed.
RpcTimeoutError::RpcTimeoutError(std::string method, std::chrono::milliseconds timeout)
    : RpcTransportError(method, oneLine("RPC request " + method + " timed out after " +
                                        std::to_string(timeout.count()) + " ms.")),
      timeout_(timeout) {}

std::string RpcTimeoutError::silence() const {
    return "The node did not answer for " + spanText(timeout_) + " while the wallet " + stepOf(method()).past;
}

std::string RpcTimeoutError::printed() const { return silence() + "."; }

// The base is initialised first, so end.technical is still whole when the technical text is built,
// and end is moved only afterwards.
RpcConnectionError::RpcConnectionError(Kind kind, std::string method, ConnectionEnd end)
    : RpcTransportError(method, technicalText(kind, method, end.technical)), kind_(kind), end_(std::move(end)) {}

RpcConnectionError::RpcConnectionError(Kind kind, std::string method, std::string reason)
    : RpcConnectionError(kind, std::move(method), ConnectionEnd{reason, reason}) {}

std::string RpcConnectionError::printed() const {
    const Step step = stepOf(method());
    // oneLine goes first, so no trailing break or blank hides a closing full stop from
    // withoutFullStop; each sentence below then adds its own. Empty words select the variants that
    // give no reason.
    const std::string words = withoutFullStop(oneLine(end_.words));
    switch (kind_) {
    case Kind::notOpen:
        if (words.empty()) return "The wallet could not " + step.infinitive + " because no connection to the node was open.";
        return "The wallet could not " + step.infinitive + " because the connection to the node had ended: " + words + ".";
    case Kind::failed:
        if (words.empty()) return "The wallet could not connect to the node to " + step.infinitive + ".";
        return "The wallet could not connect to the node to " + step.infinitive + ": " + words + ".";
    case Kind::closed: break;
    }
    // Only this kind uses the past form, since the request was already under way. With
    // chain_getHeader and the words "the node closed the connection" it reads "While the wallet
    // read a block header, the node closed the connection."
    if (words.empty()) return "While the wallet " + step.past + ", the connection to the node closed.";
    return "While the wallet " + step.past + ", " + words + ".";
}

RpcProtocolError::RpcProtocolError(const std::string& method)
    : RpcException(oneLine("RPC answer to " + method + " carries neither a result nor an error.")) {}

}  // namespace nuv::rpc
