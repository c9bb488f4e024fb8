#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "noxautils/Bytes.h"

namespace noxa {

// Bytes of a key, a password or a plain text that must not outlive their
// use in memory: the buffer is overwritten before it is emptied, replaced,
// moved to a larger allocation or freed. Move-only, so that no stray copy
// escapes the wiping; a moved-from value is empty.
//
// Threads: one thread at a time, like a plain vector.
class SecretBytes {
public:
    SecretBytes() = default;
    // `size` zero bytes.
    explicit SecretBytes(size_t size);
    // Takes the buffer over as it is, without a copy.
    explicit SecretBytes(Bytes bytes) noexcept;
    // A copy of the bytes.
    explicit SecretBytes(ByteView bytes);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    // Wipes the bytes, then empties the value.
    void clear() noexcept;
    // Wipes the present bytes, then holds a copy of `bytes` (which must not
    // view this value).
    void assign(ByteView bytes);
    // New bytes are zero; bytes cut off and a buffer left for a larger one
    // are wiped first.
    void resize(size_t size);

    size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }
    uint8_t* data() noexcept { return bytes_.data(); }
    const uint8_t* data() const noexcept { return bytes_.data(); }
    ByteView view() const noexcept { return bytes_; }
    operator ByteView() const noexcept { return bytes_; }
    std::span<uint8_t> span() noexcept { return bytes_; }
    Bytes::const_iterator begin() const noexcept { return bytes_.begin(); }
    Bytes::const_iterator end() const noexcept { return bytes_.end(); }

private:
    Bytes bytes_;
};

}  // namespace noxa
