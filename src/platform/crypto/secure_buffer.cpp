/*
 * Keeps secrets in heap memory that is zeroed before it is freed, with the wiping and comparing
 * helpers around it. Each SecretBytes owns one allocation: building from a view copies, a move
 * hands over pointer and size, and release zeroes the block on destruction and before an
 * assignment.
 */
#include "platform/crypto/secure_buffer.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace nuv::crypto {

void wipe(void* data, std::size_t size) {
    if (data != nullptr && size != 0) {
        sodium_memzero(data, size);
    }
}

void wipe(Bytes& bytes) {
    wipe(bytes.data(), bytes.size());
    bytes.clear();
}

void wipe(std::string& text) {
    wipe(text.data(), text.size());
    text.clear();
}

bool constantTimeEqual(ByteView a, ByteView b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Empty views may carry null pointers, so they are settled before the library call.
    if (a.empty()) {
        return true;
    }
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    return constantTimeEqual(asBytes(a), asBytes(b));
}

SecretBytes::SecretBytes(std::size_t size)
    : data_(size == 0 ? nullptr : new std::uint8_t[size]()), size_(size) {}

SecretBytes::SecretBytes(ByteView bytes) : SecretBytes(bytes.size()) {
    if (!bytes.empty()) {
        std::memcpy(data_.get(), bytes.data(), bytes.size());
    }
}

SecretBytes SecretBytes::takeFrom(Bytes& bytes) {
    // The copy comes first: if its allocation throws, the caller's vector is still intact.
    SecretBytes out{ByteView(bytes)};
    wipe(bytes);
    return out;
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes() { release(); }

SecretBytes SecretBytes::first(std::size_t count) const {
    // A count past the end is clamped: first(64) of a 32-byte buffer gives 32 bytes.
    return SecretBytes(view().first(std::min(count, size_)));
}

void SecretBytes::release() noexcept {
    if (data_) {
        sodium_memzero(data_.get(), size_);
        data_.reset();
    }
    size_ = 0;
}

SecretString::SecretString(std::string_view text) : bytes_(asBytes(text)) {}

}  // namespace nuv::crypto
