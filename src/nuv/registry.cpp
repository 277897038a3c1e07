/*
 * Lists signed-extension names; CheckMortality stands in both lists because it adds to the
 * extrinsic and to the signed-only data.
 */
#include "nuv/registry.h"

namespace nuv {

std::vector<std::string> Registry::getSignedExtensionTypes() const {
    return {"CheckMortality", "CheckNonce", "ChargeTransactionPayment"};
}

std::vector<std::string> Registry::getSignedExtensionExtra() const {
    return {"CheckSpecVersion", "CheckTxVersion", "CheckGenesis", "CheckMortality"};
}

}  // namespace nuv
