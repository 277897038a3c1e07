#pragma once
// The extrinsic version and the signed-extension lists of the runtime, handed
// to the signing-payload and extrinsic builder (nuv/chain/extrinsic.h).

#include <cstdint>
#include <string>
#include <vector>

namespace nuv {

class Registry {
public:
    static constexpr std::uint8_t extrinsicVersion = 4;

    // The extensions whose data travels in the extrinsic and in the signing
    // payload: "CheckMortality", "CheckNonce", "ChargeTransactionPayment".
    // A new list on every call.
    std::vector<std::string> getSignedExtensionTypes() const;
    // The extensions whose additional data is signed but not sent:
    // "CheckSpecVersion", "CheckTxVersion", "CheckGenesis", "CheckMortality".
    // A new list on every call.
    std::vector<std::string> getSignedExtensionExtra() const;
};

}  // namespace nuv
