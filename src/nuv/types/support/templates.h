#pragma once

// Everything a type header needs to declare records, plain enums and data enums.

#include "base/bytes.h"
#include "nuv/types/support/data_enum.h"
#include "nuv/types/support/plain_enum.h"
#include "nuv/types/support/record.h"
#include "scale/codec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace nuv::types {

// Hash functor for unordered containers of records and data enums.
struct Hasher {
    template <class T>
    std::size_t operator()(const T& value) const {
        return value.hash();
    }
};

}  // namespace nuv::types
