/*
 * Serves bounds-checked reads; both readers call require before moving the position, which
 * therefore never passes the end.
 */
#include "scale/input.h"

#include "base/errors.h"

#include <string>

namespace nuv::scale {

void Input::require(std::size_t n) const {
    // Comparing with what is left, not position_ + n, keeps a huge n from overflowing.
    if (n > remaining()) {
        throw InputExhaustedError("Not enough input: " + std::to_string(n) + " bytes needed, " +
                                  std::to_string(remaining()) + " left");
    }
}

std::uint8_t Input::readByte() {
    require(1);
    return data_[position_++];
}

ByteView Input::read(std::size_t n) {
    require(n);
    ByteView out = data_.subspan(position_, n);
    position_ += n;
    return out;
}

}  // namespace nuv::scale
