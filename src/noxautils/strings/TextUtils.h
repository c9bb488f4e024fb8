#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"
#include "noxautils/strings/TextEncoding.h"

namespace noxa {

// True when a character other than blanks (tab and the Unicode space
// separators; line ends count as content) remains after trimming both ends.
bool hasContent(std::string_view text);

// Every occurrence of `from` (exact, left to right, not overlapping) replaced.
void replaceAll(std::string& text, std::string_view from, std::string_view to);

// The products' base64 (either padding form) read as text in `encoding`.
std::optional<std::string> base64DecodedStringUsingEncoding(std::string_view base64, TextEncoding encoding);

// A text read as a boolean the way the platform reads one: after leading
// blanks, an optional sign and leading zeros, true when it begins with "Y",
// "y", "T", "t" or a digit 1 to 9.
bool boolValue(std::string_view text);

// The whole text matches [A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,64}.
bool isValidEmail(std::string_view text);

// The ASCII bytes of a text followed by one zero byte (just the zero byte
// when the text holds anything else); nullopt, with an info line, for a
// text without content.
std::optional<Bytes> convertToUnsignedCharBuffer(std::string_view text);

// "&" "\"" "'" ">" "<" as entities, in that order.
std::string xmlSimpleEscape(std::string_view text);
// Each entity read once, in a single scan, so that it undoes
// `xmlSimpleEscape` exactly ("&amp;lt;" gives "&lt;"); "&#x39;", "&#x92;"
// and "&#x96;" are read as apostrophes too.
std::string xmlSimpleUnescape(std::string_view text);

// Percent-encodes, as UTF-8 bytes, every character but letters, marks and
// digits of any script and "-._~".
std::string stringByAddingPercentEncodingForRFC3986(std::string_view text);

// A form value for a back-end page: what the code page cannot hold dropped,
// then every byte outside RFC 2396's unescaped set ("&", "=" and "+" among
// them) written as "%XX". With `formField`, "&", "=" and "+" are escaped as
// well, so that a value can neither end its field nor add another. nullopt
// for an encoding the filter refuses.
std::optional<std::string> stringByEscapingForEncoding(std::string_view text, TextEncoding encoding,
                                                       bool formField = false);

// "0x%08x".
std::string intToHexString(int32_t value);

// The words of a command-line text as a shell would split them, quotes and
// backslashes included, but nothing in it is expanded or run: "$HOME",
// "$(cmd)", "`cmd`", "~" and "*" stay as they are. An empty list for an
// unterminated quote or a trailing backslash.
std::vector<std::string> splitCommandLineArguments(std::string_view text);

// The parts of the text between occurrences of the separator, empty parts
// kept: "a  b" gives "a", "" and "b"; the empty text gives one empty part.
std::vector<std::string> componentsSeparatedBy(std::string_view text, char separator);

// Appends the value and ", " when the value has content.
void safeAppendCSVString(std::string& text, std::string_view value);
void appendNewline(std::string& text);

}  // namespace noxa
