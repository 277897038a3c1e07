/*
 * Represents a Balances call as a variant index followed by that variant's arguments.
 * TransferAllowDeath alone declares arguments here; the other variants are placeholders.
 * NUV_ENCODE_ONLY_DATA_ENUM gathers them into the Call that CallCodec handles.
 */
#pragma once

#include "nuv/types/sp_runtime/multiaddress.h"
#include "nuv/types/support/templates.h"

namespace nuv::types::pallet_balances::pallet {

// The Balances pallet's calls (pallet index 2). Encode only; the wallet builds
// transfer_allow_death, the others exist by index and name.
struct Call {
    struct TransferAllowDeath {
        sp_runtime::MultiAddress dest;
        // Compact, unlike the fixed 16-byte amounts in Event: 5 encodes as the single byte 0x14,
        // which is 5 * 4.
        scale::BigInt value;
        NUV_VARIANT_AS(TransferAllowDeath, 0, "transfer_allow_death",
                       NUV_FIELD(dest, sp_runtime::MultiAddressCodec),
                       NUV_FIELD(value, scale::CompactU128Codec));
    };
    // The index is the chain's number for the call, not a position in this list. 1 and 7 are
    // skipped, so closing the gaps would select different calls.
    struct ForceTransfer {
        NUV_PLACEHOLDER_VARIANT(ForceTransfer, 2, "force_transfer");
    };
    struct TransferKeepAlive {
        NUV_PLACEHOLDER_VARIANT(TransferKeepAlive, 3, "transfer_keep_alive");
    };
    struct TransferAll {
        NUV_PLACEHOLDER_VARIANT(TransferAll, 4, "transfer_all");
    };
    struct ForceUnreserve {
        NUV_PLACEHOLDER_VARIANT(ForceUnreserve, 5, "force_unreserve");
    };
    struct UpgradeAccounts {
        NUV_PLACEHOLDER_VARIANT(UpgradeAccounts, 6, "upgrade_accounts");
    };
    struct ForceSetBalance {
        NUV_PLACEHOLDER_VARIANT(ForceSetBalance, 8, "force_set_balance");
    };
    struct ForceAdjustTotalIssuance {
        NUV_PLACEHOLDER_VARIANT(ForceAdjustTotalIssuance, 9, "force_adjust_total_issuance");
    };
    struct Burn {
        NUV_PLACEHOLDER_VARIANT(Burn, 10, "burn");
    };
    // A new variant has to be named here as well as declared above.
    NUV_ENCODE_ONLY_DATA_ENUM(Call, TransferAllowDeath, ForceTransfer, TransferKeepAlive, TransferAll, ForceUnreserve,
                              UpgradeAccounts, ForceSetBalance, ForceAdjustTotalIssuance, Burn);
};
using CallCodec = support::DataEnumCodec<Call>;

}  // namespace nuv::types::pallet_balances::pallet
