#pragma once
// One text frame from the node, read into what the client routes: an answer
// to a request (its id and its result or error), a notification of a
// subscription (its method, the subscription and the result), a frame read
// whole that it ignores (and why), or a frame it cannot read at all (the JSON
// reader's refusal). Reading never fails.

#include "rpc/rpc_client.h"
#include "rpc/rpc_json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::rpc {

struct RpcFrame {
    enum class Kind { answer, notification, ignored, unreadable };
    Kind kind = Kind::ignored;

    // An answer: the request's id, and its result or error; none when it
    // carries neither (a protocol error of the node).
    std::uint64_t id = 0;
    std::optional<RpcResponse> response;

    // A notification.
    std::string method;
    std::string subscriptionKey;  // the subscription id as compact JSON
    Json result;                  // null when the notification has none

    // An ignored frame: what is wrong with it, for the log. An unreadable
    // one: the reader's reason ("the JSON text nests deeper than 512 levels.").
    std::string because;
};

RpcFrame readRpcFrame(std::string_view text);

// The key under which a subscription's notifications are routed: its id as
// compact JSON, whatever its type.
std::string subscriptionKey(const Json& id);

}  // namespace nuv::rpc
