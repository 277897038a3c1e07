// The JSON-RPC client's frame reader and the readers of answers' results
// (the expected JSON types, exact integers, hex hashes) on arbitrary text.
// The frame reader never fails: a frame is an answer, a notification or one
// it ignores. A parsed frame prints back to text that parses to the same
// value; every result reader gives its value or refuses with one of the
// program's own errors, and an integer it reads is written and read back
// exactly. Any other outcome is a fault.

#include "base/errors.h"
#include "fuzz_support.h"
#include "platform/crypto/hex.h"
#include "rpc/rpc_big_integer.h"
#include "rpc/rpc_checks.h"
#include "rpc/rpc_errors.h"
#include "rpc/rpc_frame.h"
#include "rpc/rpc_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using nuv::fuzz::fault;
using namespace nuv::rpc;

template <class F>
void refusesOwnErrorsOnly(F&& f) {
    try {
        f();
    } catch (const nuv::Error&) {
    } catch (...) {
        fault();
    }
}

// Every reader a caller may apply to a result (or to one member of it).
void readAll(const RpcResponse& answer, const Json& value) {
    refusesOwnErrorsOnly([&] { requireString(answer, "fuzz"); });
    refusesOwnErrorsOnly([&] { requireObject(answer, "fuzz"); });
    refusesOwnErrorsOnly([&] { requireArray(answer, "fuzz"); });
    refusesOwnErrorsOnly([&] { requireBool(answer, "fuzz"); });
    refusesOwnErrorsOnly([&] { optionalString(answer, "fuzz"); });
    if (const auto integer = tryReadUnsignedBigInt(value)) {
        if (*integer < 0 || tryReadUnsignedBigInt(bigIntegerJson(*integer)) != integer) fault();
    }
    if (value.is_string()) {
        refusesOwnErrorsOnly([&] { nuv::crypto::fromHex(value.get_ref<const std::string&>(), nuv::crypto::HexPrefix::Required); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RpcFrame frame;
    try {
        frame = readRpcFrame(text);
    } catch (...) {
        fault();
    }
    const auto parsed = parseRpcJson(text);
    // Unreadable exactly when the reader refuses the text, with its reason.
    if (parsed.has_value() == (frame.kind == RpcFrame::Kind::unreadable)) fault();
    if (!parsed && frame.because.empty()) fault();
    if (parsed) {
        const auto again = parseRpcJson(dumpRpcJson(*parsed));
        if (!again || dumpRpcJson(*again) != dumpRpcJson(*parsed)) fault();
    }
    switch (frame.kind) {
    case RpcFrame::Kind::answer:
        if (!frame.response) break;
        if (frame.response->error) {
            const std::string what = RpcError(*frame.response->error).what();
            if (what.find_first_of("\r\n") != std::string::npos) fault();
            break;
        }
        readAll(*frame.response, frame.response->result);
        if (frame.response->result.is_object()) {
            for (const auto& [key, member] : frame.response->result.items()) readAll(RpcResponse{member, {}}, member);
        }
        break;
    case RpcFrame::Kind::notification:
        readAll(RpcResponse{frame.result, {}}, frame.result);
        break;
    case RpcFrame::Kind::ignored:
    case RpcFrame::Kind::unreadable:
        break;
    }
    return 0;
}
