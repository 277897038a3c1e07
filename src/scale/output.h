#pragma once

#include "base/bytes.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace nuv::scale {

// Growable byte sink that encoders append to.
class Output {
public:
    Output() = default;
    explicit Output(std::size_t capacity) { bytes_.reserve(capacity); }

    void pushByte(std::uint8_t byte) { bytes_.push_back(byte); }
    void write(ByteView bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    Bytes take() && { return std::move(bytes_); }

    // Drops everything written after `size`; used to undo a failed encode.
    void truncate(std::size_t size) {
        if (size < bytes_.size()) bytes_.resize(size);
    }

private:
    Bytes bytes_;
};

// Runs `write(out)`; if it throws, the output is put back to where it was, so a
// failed encode never leaves half a value behind.
template <class Write>
void writeAtomically(Output& out, Write&& write) {
    const std::size_t mark = out.size();
    try {
        write(out);
    } catch (...) {
        out.truncate(mark);
        throw;
    }
}

}  // namespace nuv::scale
