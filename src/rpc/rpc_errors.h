#pragma once
// Failures of the JSON-RPC client. Every what() is one line.
//
//   RpcError             the node answered with an error object:
//                        "RPC error <code>: <message>" and, when the error
//                        carries data, ": <data>" (a string as it stands,
//                        anything else as compact JSON). The node's words are
//                        outside text (base/utf_text.h): at most 200
//                        characters of them in what(), 2000 in the log's.
//   RpcTimeoutError      "RPC request <method> timed out after <n> ms."; printed
//                        for the user as what the node left unanswered and for
//                        how long (silence() below).
//   RpcConnectionError   the request could not be sent or the socket closed
//                        before the answer came: what() names the method and
//                        the client's reason (texts below); printed for the
//                        user as what the wallet was doing and what happened
//                        to the connection, in one sentence.
//   RpcProtocolError     an answer with the request's id but neither a
//                        result nor an error.
//
// RpcTimeoutError and RpcConnectionError are RpcTransportError: no answer was
// received, as opposed to an error answer.

#include "base/errors.h"
#include "rpc/rpc_json.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace nuv::rpc {

// The error member of a JSON-RPC answer, as the frame reader keeps it: the
// message as outside text of at most 2000 characters, and the data as it came
// unless its text is longer, when it is that text cut the same way.
struct RpcErrorObject {
    std::int64_t code = 0;
    std::string message;
    Json data;  // null when the answer carried no data
};

class RpcException : public Error {
public:
    using Error::Error;
};

// How a connection ended, or why none was open, in two texts: the log's
// (technical, in the socket layer's own words where it had them) and the
// user's, a clause without a full stop that says who ended it and why and
// reads after a colon ("the node closed the connection", "the wallet closed
// the connection because the node sent a text frame that is not valid
// UTF-8"). Empty words: no connection was ever open.
struct ConnectionEnd {
    std::string technical;
    std::string words;
};

class RpcError : public RpcException {
public:
    explicit RpcError(RpcErrorObject error);
    std::int64_t code() const { return error_.code; }
    const std::string& message() const { return error_.message; }
    const Json& data() const { return error_.data; }
    const RpcErrorObject& error() const { return error_; }
    // The node's words up to the log's bound.
    std::string logged() const override { return logged_; }

private:
    std::string logged_;
    RpcErrorObject error_;
};

class RpcTransportError : public RpcException {
public:
    RpcTransportError(std::string method, const std::string& text);
    const std::string& method() const { return method_; }
    // The diagnostics log keeps the technical text: the method and the
    // client's reason.
    std::string logged() const override { return what(); }

private:
    std::string method_;
};

class RpcTimeoutError : public RpcTransportError {
public:
    RpcTimeoutError(std::string method, std::chrono::milliseconds timeout);
    std::chrono::milliseconds timeout() const { return timeout_; }

    // In words a user understands, without a full stop, so that a caller can
    // say which step it was: "The node did not answer for 20 seconds while
    // the wallet read the finalized head".
    std::string silence() const;
    // silence() and a full stop.
    std::string printed() const override;

private:
    std::chrono::milliseconds timeout_;
};

class RpcConnectionError : public RpcTransportError {
public:
    // what(), and printed() for the user:
    enum class Kind {
        // "RPC connection is not open (<reason>); <method> was not sent."
        // "The wallet could not read the chain's storage because the
        // connection to the node had ended: <words>." (or "... because no
        // connection to the node was open.")
        notOpen,
        // "RPC connection failed before <method> was answered: <reason>"
        // "The wallet could not connect to the node to check the node's
        // health: <words>."
        failed,
        // "RPC connection closed before <method> was answered: <reason>"
        // "While the wallet read the finalized head, <words>."
        closed,
    };
    RpcConnectionError(Kind kind, std::string method, ConnectionEnd end);
    // The reason as both texts (a clause of the caller's own).
    RpcConnectionError(Kind kind, std::string method, std::string reason);
    Kind kind() const { return kind_; }
    // The technical reason.
    const std::string& reason() const { return end_.technical; }
    const ConnectionEnd& end() const { return end_; }

    std::string printed() const override;

private:
    Kind kind_;
    ConnectionEnd end_;
};

class RpcProtocolError : public RpcException {
public:
    explicit RpcProtocolError(const std::string& method);
};

// Text made one line: each run of CR/LF becomes one space, ends trimmed.
std::string oneLine(std::string_view text);

using nuv::capitalized;
using nuv::withoutFullStop;

}  // namespace nuv::rpc
