// The storage answers that the runtime probe and the signer both read: the
// AI-predictions storage version, the runtime code (hex) and the runtime
// version's integers, from one "state_getStorage"-like result on arbitrary
// text. Each reader either gives its value or refuses with one of the
// program's own errors, and where both readers give a value it is the same.
// Any other outcome is a fault.

#include "base/errors.h"
#include "fuzz_support.h"
#include "predictions/probe.h"
#include "predictions/signer.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using nuv::fuzz::attempt;
using nuv::fuzz::fault;
using namespace nuv::predictions;
using nuv::rpc::Json;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = nuv::rpc::parseRpcJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result) return 0;

    const std::optional<std::int64_t> probed = detail::probeStorageVersion(*result);
    const auto signerRead = attempt([&] { return detail::storageVersion(nuv::rpc::RpcResponse{*result, {}}); });
    if (probed && (!signerRead || *signerRead != probed)) fault();
    if (signerRead && *signerRead && *signerRead != probed) fault();
    if (probed && (*probed < 0 || *probed > 0xffffffffLL)) fault();

    if (result->is_string()) {
        const std::string& text = result->get_ref<const std::string&>();
        const auto probeBytes = attempt([&] { return detail::probeRpcHex(text); });
        const auto signerBytes = attempt([&] { return detail::rpcHex(text); });
        if (probeBytes != signerBytes) fault();
        if (signerBytes && detail::sha256Hex(*signerBytes).size() != 64) fault();
    }

    const auto probeInteger = attempt([&] { return detail::probeRpcInteger(*result); });
    const auto signerInteger = attempt([&] { return detail::rpcInt(*result); });
    if (probeInteger && (*probeInteger < 0 || *probeInteger > 2147483647)) fault();
    if (probeInteger && signerInteger && *probeInteger != *signerInteger) fault();
    return 0;
}
