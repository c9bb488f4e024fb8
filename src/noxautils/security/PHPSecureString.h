#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace noxa {

// Reads texts that the web back end protects: base64 of RC4 (keyed with the
// key text's ASCII bytes, standard keystream from its start) over
//   [8 characters not read][Adler-32 of the payload: 8 hex digits][payload]
// The back end's layout; it offers no integrity beyond that checksum.
//
// Thread safety: one thread at a time per object; `adler32` is stateless.
class PHPSecureString {
public:
    explicit PHPSecureString(std::string key) : FKey(std::move(key)) {}
    ~PHPSecureString();
    PHPSecureString(const PHPSecureString&) = delete;
    PHPSecureString& operator=(const PHPSecureString&) = delete;

    // The payload as text; the empty text when the input is not base64 (in
    // either padding form), the key is not 1 to 256 ASCII characters, the
    // plain text is shorter than its 16-byte head, the checksum field is not
    // hexadecimal or does not match, or the payload is not UTF-8.
    std::string DecryptString(std::string_view base64) const;

    // Adler-32 (RFC 1950); 1 for no bytes.
    static uint32_t adler32(ByteView data);

private:
    std::string FKey;
};

}  // namespace noxa
