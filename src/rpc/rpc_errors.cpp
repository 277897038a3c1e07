#include "rpc/rpc_errors.h"

namespace nuv::rpc {

namespace {

std::string describe(const RpcErrorObject& error) {
    std::string text = "RPC error " + std::to_string(error.code) + ": " + error.message;
    if (!error.data.is_null()) {
        text += ": ";
        text += error.data.is_string() ? error.data.get<std::string>() : dumpRpcJsonLenient(error.data);
    }
    return oneLine(text);
}

std::string connectionText(RpcConnectionError::Kind kind, const std::string& method,
                           const std::string& reason) {
    switch (kind) {
    case RpcConnectionError::Kind::notOpen:
        return oneLine("RPC connection is not open (" + reason + "); " + method + " was not sent.");
    case RpcConnectionError::Kind::failed:
        return oneLine("RPC connection failed before " + method + " was answered: " + reason);
    case RpcConnectionError::Kind::closed:
        break;
    }
    return oneLine("RPC connection closed before " + method + " was answered: " + reason);
}

}  // namespace

std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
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
    if (first == std::string::npos) return {};
    auto last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

RpcError::RpcError(RpcErrorObject error) : RpcException(describe(error)), error_(std::move(error)) {}

RpcTransportError::RpcTransportError(std::string method, const std::string& text)
    : RpcException(text), method_(std::move(method)) {}

RpcTimeoutError::RpcTimeoutError(std::string method, std::chrono::milliseconds timeout)
    : RpcTransportError(method, oneLine("RPC request " + method + " timed out after " +
                                        std::to_string(timeout.count()) + " ms.")),
      timeout_(timeout) {}

RpcConnectionError::RpcConnectionError(Kind kind, std::string method, std::string reason)
    : RpcTransportError(method, connectionText(kind, method, reason)), kind_(kind), reason_(std::move(reason)) {}

RpcProtocolError::RpcProtocolError(const std::string& method)
    : RpcException(oneLine("RPC answer to " + method + " carries neither a result nor an error.")) {}

}  // namespace nuv::rpc
