// Chain recovery's reader of an inclusion block ("chain_getBlock" result) on
// arbitrary text. It is asked for the transaction of the block's first
// extrinsic (by hash) and for the bytes of its last one. It either refuses
// the block with one of the program's own errors or names the block's number
// as its header gives it and the first extrinsic that is the one asked for.
// Any other outcome is a fault.

#include "base/errors.h"
#include "fuzz_support.h"
#include "platform/crypto/hex.h"
#include "predictions/runner.h"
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

std::optional<nuv::Bytes> bytesOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return attempt([&] { return detail::rpcHex(value.get_ref<const std::string&>()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = nuv::rpc::parseRpcJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result) return 0;
    const std::string blockHash = "0x" + std::string(64, 'a');
    // The extrinsics, when the shape holds them, to ask for.
    const Json* extrinsics = nullptr;
    if (result->is_object() && result->contains("block") && result->at("block").is_object() &&
        result->at("block").contains("extrinsics") && result->at("block").at("extrinsics").is_array()) {
        extrinsics = &result->at("block").at("extrinsics");
    }
    std::string txHash = "0x" + std::string(64, '0');
    std::optional<nuv::Bytes> encoded;
    if (extrinsics && !extrinsics->empty()) {
        if (auto first = bytesOf(extrinsics->front())) txHash = detail::extrinsicHash(*first);
        encoded = bytesOf(extrinsics->back());
    }

    InclusionBlock read;
    try {
        read = detail::readInclusionBlock(*result, blockHash, txHash, encoded);
    } catch (const nuv::Error&) {
        return 0;
    }
    if (!extrinsics || read.block.hash != blockHash || read.block.number < 0) fault();
    if (read.block.number != detail::rpcInteger(result->at("block").at("header").at("number"))) fault();
    if (!read.index) return 0;
    if (*read.index >= extrinsics->size()) fault();
    for (std::size_t i = 0; i <= *read.index; ++i) {
        const auto bytes = bytesOf((*extrinsics)[i]);
        if (!bytes) fault();  // every extrinsic before the one found was read
        const bool wanted = (encoded && *bytes == *encoded) || detail::extrinsicHash(*bytes) == txHash;
        if (wanted != (i == *read.index)) fault();
    }
    return 0;
}
