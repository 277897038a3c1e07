/*
 * Sorts one text frame into an RpcFrame, whose kind tells the caller which of its fields are
 * filled. Text is parsed first; a non-null id then makes it an answer, and only a frame without
 * one is tried as a notification. What fits neither comes back as ignored with a reason, and text
 * the JSON reader refuses as unreadable. An error's message and data are bounded while the answer
 * is built.
 */
#include "rpc/rpc_frame.h"

#include "base/json_text.h"
#include "base/utf_text.h"

#include <limits>
#include <utility>

namespace nuv::rpc {

namespace {

// The node's words are cut where they enter: a message of any length costs
// no more than the bound from here on.
std::string words(const Json& value) {
    return outsideText(value.is_string() ? value.get_ref<const std::string&>() : dumpRpcJsonLenient(value),
                       kLoggedOutsideChars);
}

RpcErrorObject errorObjectOf(const Json& error) {
    RpcErrorObject out;
    // An error that is not an object still counts as one: "error": "busy" gives code 0 and the
    // message "busy".
    if (!error.is_object()) {
        out.message = words(error);
        return out;
    }
    if (auto code = error.find("code"); code != error.end()) {
        // The unsigned test comes first because is_number_integer() is true for unsigned values as
        // well. A code of 2^63 or more is held at the int64 maximum instead of wrapping negative;
        // a code that is no 64-bit integer leaves 0.
        if (code->is_number_unsigned()) {
            auto value = code->get<std::uint64_t>();
            out.code = value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                           ? std::numeric_limits<std::int64_t>::max()
                           : static_cast<std::int64_t>(value);
        } else if (code->is_number_integer()) {
            out.code = code->get<std::int64_t>();
        }
    }
    if (auto message = error.find("message"); message != error.end()) {
        out.message = words(*message);
    }
    if (auto data = error.find("data"); data != error.end()) {
        if (data->is_string()) {
            // Structured data keeps its JSON type only while its compact text, counted in bytes,
            // is within the bound. Beyond that it becomes a string, so code reading data must
            // accept either form.
            out.data = words(*data);
        } else if (const std::string text = dumpRpcJsonLenient(*data); text.size() <= kLoggedOutsideChars) {
            out.data = *data;
        } else {
            out.data = outsideText(text, kLoggedOutsideChars);
        }
    }
    return out;
}

RpcFrame ignored(std::string because) {
    RpcFrame frame;
    frame.because = std::move(because);
    return frame;
}

RpcFrame unreadable(const JsonTextError& refusal) {
    RpcFrame frame;
    frame.kind = RpcFrame::Kind::unreadable;
    frame.because = refusal.what();
    return frame;
}

}  // namespace

// A string id keeps its quotes, so the id "5" and the number 5 give different keys.
std::string subscriptionKey(const Json& id) { return dumpRpcJsonLenient(id); }

RpcFrame readRpcFrame(std::string_view text) {
    Json object;
    try {
        object = readRpcJson(text);
    } catch (const JsonTextError& e) {
        return unreadable(e);
    }
    if (!object.is_object()) return ignored("not a JSON object");

    // A null id counts as absent, so such a frame can still be a notification.
    if (auto id = object.find("id"); id != object.end() && !id->is_null()) {
        // Negative and string ids are refused here, and so are integers beyond 64 bits, which the
        // reader stores as binary values.
        if (!id->is_number_unsigned()) return ignored("an answer with an id this client never sends");
        RpcFrame frame;
        frame.kind = RpcFrame::Kind::answer;
        frame.id = id->get<std::uint64_t>();
        // A null error does not hide a result. A null result is still a result; response stays
        // empty only when neither member is usable.
        if (auto error = object.find("error"); error != object.end() && !error->is_null()) {
            frame.response = RpcResponse{Json(), errorObjectOf(*error)};
        } else if (auto result = object.find("result"); result != object.end()) {
            frame.response = RpcResponse{std::move(*result), std::nullopt};
        }
        return frame;
    }
    // This check must come before object["method"], which would insert a null member for a missing
    // key.
    if (!object.contains("method")) return ignored("neither id nor method");
    const Json& method = object["method"];
    auto params = object.find("params");
    if (!method.is_string() || params == object.end() || !params->is_object() || !params->contains("subscription")) {
        return ignored("a notification without a subscription");
    }
    RpcFrame frame;
    frame.kind = RpcFrame::Kind::notification;
    frame.method = method.get<std::string>();
    frame.subscriptionKey = subscriptionKey((*params)["subscription"]);
    if (params->contains("result")) frame.result = std::move((*params)["result"]);
    return frame;
}

}  // namespace nuv::rpc
