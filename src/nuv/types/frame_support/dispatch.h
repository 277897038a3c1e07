/*
 * Defines two plain enums, giving each value a number and a text name, with a codec for each.
 */
#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::frame_support {

NUV_PLAIN_ENUM(DispatchClass,
               (normal, 0, "Normal"),
               (operational, 1, "Operational"),
               (mandatory, 2, "Mandatory"));
using DispatchClassCodec = support::PlainEnumCodec<DispatchClass>;

// The numbers run against a boolean: yes is 0 and no is 1.
NUV_PLAIN_ENUM(Pays,
               (yes, 0, "Yes"),
               (no, 1, "No"));
using PaysCodec = support::PlainEnumCodec<Pays>;

}  // namespace nuv::types::frame_support
