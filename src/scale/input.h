#pragma once

#include "base/bytes.h"

#include <cstddef>
#include <cstdint>

namespace nuv::scale {

// Reads SCALE bytes from a byte list it does not own. Every read past the end
// throws InputExhaustedError and leaves the position where it was.
class Input {
public:
    explicit Input(ByteView data) : data_(data) {}
    // The bytes must outlive the input.
    explicit Input(Bytes&&) = delete;

    std::uint8_t readByte();
    // A view of the next n bytes; the position moves behind them.
    ByteView read(std::size_t n);

    // Throws InputExhaustedError unless n more bytes are left. Decoders call
    // this with a count read from the input before they allocate anything.
    void require(std::size_t n) const;

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return data_.size() - position_; }
    bool atEnd() const { return position_ == data_.size(); }

private:
    ByteView data_;
    std::size_t position_ = 0;
};

}  // namespace nuv::scale
