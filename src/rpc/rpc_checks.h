#pragma once
// Every RPC result must carry no error and have the expected JSON type before
// it is used. These checks throw nuv::StateError
// "<label> returned an invalid RPC response." otherwise. Null is the node's
// "no value": optionalString gives nothing for it, the require... forms
// refuse it like any other wrong type.

#include "base/errors.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_json.h"

#include <optional>
#include <string>
#include <string_view>

namespace nuv::rpc {

// The failure itself, for callers with checks of their own.
StateError invalidRpcResponse(std::string_view label);

const std::string& requireString(const Json& result, std::string_view label);
const Json& requireObject(const Json& result, std::string_view label);
const Json& requireArray(const Json& result, std::string_view label);
bool requireBool(const Json& result, std::string_view label);
// Null gives nothing; a string its text; anything else throws.
std::optional<std::string> optionalString(const Json& result, std::string_view label);

// The same on a whole answer: an answer that carries an error throws first.
const std::string& requireString(const RpcResponse& answer, std::string_view label);
const Json& requireObject(const RpcResponse& answer, std::string_view label);
const Json& requireArray(const RpcResponse& answer, std::string_view label);
bool requireBool(const RpcResponse& answer, std::string_view label);
std::optional<std::string> optionalString(const RpcResponse& answer, std::string_view label);

}  // namespace nuv::rpc
