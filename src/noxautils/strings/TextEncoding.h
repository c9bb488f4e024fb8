#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace noxa {

// The text encodings that wire formats, back-end bodies and log lines name,
// with the numbers by which they name them ("CHAT MESSAGE ENCODING: 12").
// Inside the process every text is UTF-8; these are the forms texts take at
// the boundary.
enum class TextEncoding : unsigned long {
    ASCII = 1,
    UTF8 = 4,
    ISOLatin1 = 5,
    ISOLatin2 = 9,
    WindowsCP1251 = 11,
    WindowsCP1252 = 12,
    WindowsCP1253 = 13,
    WindowsCP1254 = 14,
    WindowsCP1250 = 15,
};

// The bytes of a UTF-8 text in `encoding`; nullopt when the text is not
// valid UTF-8 or holds a character that the encoding cannot represent.
std::optional<Bytes> encodeText(std::string_view text, TextEncoding encoding);

// The UTF-8 text of bytes in `encoding`; nullopt when the bytes are not
// valid in it. Windows-1252 and ISO-8859-1 give every byte a character
// (Windows-1252's five unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand
// for U+0081 and so on), so those two never fail and every byte string
// survives a round trip through text.
std::optional<std::string> decodeText(ByteView bytes, TextEncoding encoding);

// The text without the characters that `encoding`'s code page cannot hold
// (ill-formed UTF-8 is dropped too): what a form value sent in that code
// page may carry. UTF-8 texts come back unchanged. Answers nullopt, with an
// error line, for an encoding other than UTF-8, ISO-8859-1, ISO-8859-2 and
// Windows-1250 to 1254.
std::optional<std::string> filterSymbolsForEncoding(std::string_view text, TextEncoding encoding);

}  // namespace noxa
