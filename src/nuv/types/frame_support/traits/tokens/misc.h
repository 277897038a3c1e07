/*
 * Defines a two-value enum for the state of a balance, free or reserved, together with its codec.
 */
#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::frame_support::traits::tokens {

NUV_PLAIN_ENUM(BalanceStatus,
               (free, 0, "Free"),
               (reserved, 1, "Reserved"));
using BalanceStatusCodec = support::PlainEnumCodec<BalanceStatus>;

}  // namespace nuv::types::frame_support::traits::tokens
