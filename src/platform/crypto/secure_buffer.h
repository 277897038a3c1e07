#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace nuv::crypto {

// Overwrites memory in a way the compiler may not optimise away.
void wipe(void* data, std::size_t size);
void wipe(Bytes& bytes);        // zeroes the contents, then empties the vector
void wipe(std::string& text);   // zeroes the contents, then empties the string

// Comparison whose time depends only on the lengths, never on the contents.
// Different lengths compare unequal.
bool constantTimeEqual(ByteView a, ByteView b);
bool constantTimeEqual(std::string_view a, std::string_view b);

// Fixed-size heap buffer for secret bytes (keys, seeds, nonces). Move-only;
// the contents are wiped when the buffer is destroyed or assigned over.
class SecretBytes {
public:
    SecretBytes() = default;
    // A zero-filled buffer of `size` bytes.
    explicit SecretBytes(std::size_t size);
    // A copy of `bytes`.
    explicit SecretBytes(ByteView bytes);
    // Takes the vector's contents and wipes the vector.
    static SecretBytes takeFrom(Bytes& bytes);

    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    std::uint8_t* data() { return data_.get(); }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }

    ByteView view() const { return {data_.get(), size_}; }
    std::span<std::uint8_t> span() { return {data_.get(), size_}; }
    operator ByteView() const { return view(); }  // NOLINT: reads pass it where bytes are taken

    // A copy that must be asked for by name.
    SecretBytes clone() const { return SecretBytes(view()); }
    // Copies the first `count` bytes into a new secret buffer.
    SecretBytes first(std::size_t count) const;

private:
    void release() noexcept;

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

// Secret text (a recovery phrase): move-only, wiped on destruction. Moving a
// std::string may leave no copy only when it does not fit the small-string
// buffer, so the text is kept in a heap buffer of its own.
class SecretString {
public:
    SecretString() = default;
    explicit SecretString(std::string_view text);

    SecretString(SecretString&& other) noexcept = default;
    SecretString& operator=(SecretString&& other) noexcept = default;
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    ~SecretString() = default;

    std::string_view view() const {
        return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
    }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    SecretString clone() const { return SecretString(view()); }

private:
    SecretBytes bytes_;
};

}  // namespace nuv::crypto
