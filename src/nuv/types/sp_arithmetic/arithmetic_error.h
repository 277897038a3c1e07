/*
 * Names arithmetic failures as a one-byte enum nested in DispatchError, where an overflow reads 08
 * 01.
 */
#pragma once

#include "nuv/types/support/templates.h"

namespace nuv::types::sp_arithmetic {

NUV_PLAIN_ENUM(ArithmeticError,
               (underflow, 0, "Underflow"),
               (overflow, 1, "Overflow"),
               (divisionByZero, 2, "DivisionByZero"));
using ArithmeticErrorCodec = support::PlainEnumCodec<ArithmeticError>;

}  // namespace nuv::types::sp_arithmetic
