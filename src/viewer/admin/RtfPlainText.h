#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// The plain text of a rich-text document: the characters of its body with
// paragraphs and line breaks as line feeds and tabs as tabs; formatting,
// font and colour tables, pictures and other destinations are skipped.
// Hexadecimal characters are read as Windows-1252, Unicode escapes as
// their characters; the result is UTF-8.
//
// Nothing for a text that does not start (after white space) with "{\rtf",
// or whose groups nest deeper than `kMaxDepth`.
std::optional<std::string> rtfPlainText(std::string_view rtf);

inline constexpr size_t kRtfMaxDepth = 256;

}  // namespace viewer
