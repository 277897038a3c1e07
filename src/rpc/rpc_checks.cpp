/*
 * Gates RPC results by JSON type before callers use them. The checks on a bare value throw the one
 * failure that invalidRpcResponse builds; those on a whole answer first pass through
 * resultWithoutError, then hand the result to their bare-value twin. Strings, objects and arrays
 * come back from the require checks as references into the value passed in, so that value must
 * outlive them.
 */
#include "rpc/rpc_checks.h"

namespace nuv::rpc {

namespace {

const Json& resultWithoutError(const RpcResponse& answer, std::string_view label) {
    // The error's own content is dropped here; the caller sees only the label.
    if (answer.error) throw invalidRpcResponse(label);
    return answer.result;
}

}  // namespace

StateError invalidRpcResponse(std::string_view label) {
    return StateError(std::string(label) + " returned an invalid RPC response.");
}

const std::string& requireString(const Json& result, std::string_view label) {
    if (!result.is_string()) throw invalidRpcResponse(label);
    return result.get_ref<const std::string&>();
}

const Json& requireObject(const Json& result, std::string_view label) {
    if (!result.is_object()) throw invalidRpcResponse(label);
    return result;
}

const Json& requireArray(const Json& result, std::string_view label) {
    if (!result.is_array()) throw invalidRpcResponse(label);
    return result;
}

bool requireBool(const Json& result, std::string_view label) {
    if (!result.is_boolean()) throw invalidRpcResponse(label);
    return result.get<bool>();
}

std::optional<std::string> optionalString(const Json& result, std::string_view label) {
    // Null is caught before requireString, which would throw for it. An empty string still counts
    // as a value.
    if (result.is_null()) return std::nullopt;
    return requireString(result, label);
}

const std::string& requireString(const RpcResponse& answer, std::string_view label) {
    return requireString(resultWithoutError(answer, label), label);
}

const Json& requireObject(const RpcResponse& answer, std::string_view label) {
    return requireObject(resultWithoutError(answer, label), label);
}

const Json& requireArray(const RpcResponse& answer, std::string_view label) {
    return requireArray(resultWithoutError(answer, label), label);
}

bool requireBool(const RpcResponse& answer, std::string_view label) {
    return requireBool(resultWithoutError(answer, label), label);
}

std::optional<std::string> optionalString(const RpcResponse& answer, std::string_view label) {
    return optionalString(resultWithoutError(answer, label), label);
}

}  // namespace nuv::rpc
