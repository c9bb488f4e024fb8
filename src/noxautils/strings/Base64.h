#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace noxa {

// The padding forms of base64 that the products write and read. Every form
// uses the RFC 4648 standard alphabet ("+" and "/") and never holds line
// breaks; a reader refuses any character outside the alphabet and its
// padding, white space included.
enum class Base64Padding {
    // RFC 4648 section 4: "=" written, and "=" the only padding read.
    Equals,
    // The products' own form: each trailing "=" is written as "-" (one byte
    // 0xFF gives "/w--"). The reader takes a "-" in either of the last two
    // places of a text longer than two characters as "=", so "=" padding is
    // read as well.
    Dash,
    // The local IPC hello: written as `Dash`; the reader takes a "-" in any
    // of the last three places as "=".
    HelloDash,
};

std::string base64Encode(ByteView bytes, Base64Padding padding);

// The decoded bytes, or nullopt when the text is not base64 in the given
// form. The empty text decodes to no bytes.
std::optional<Bytes> base64Decode(std::string_view text, Base64Padding padding);

}  // namespace noxa
