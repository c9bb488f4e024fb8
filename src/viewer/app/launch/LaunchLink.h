#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// What the launch links of the end-user, device-management and monitoring
// flavours have in common: the link is the argument after the flavour's
// flag, a fixed-length scheme prefix is followed by base64 of Windows-1252
// text, and that text is a list of names and values separated by single
// blanks. The link carries request keys and signatures, so it reaches a log
// only in its redacted form.
//
// Threads: pure functions, any thread.
class LaunchLink {
public:
    // The element after the first occurrence of `flag` that has one; ""
    // when there is none.
    static std::string argumentAfterFlag(const std::vector<std::string>& arguments, std::string_view flag);

    // The text after the first `prefixLength` characters, decoded from base64
    // as Windows-1252 and split at every single blank (two blanks in a row
    // give an empty piece). None when the text is not base64 or the link is
    // shorter than its prefix.
    static std::optional<std::vector<std::string>> argumentsOfLink(std::string_view link, size_t prefixLength);

    // The link for a log: the scheme of the prefix when the prefix is one
    // ("name://"), and the link's length; never the payload.
    static std::string redacted(std::string_view link, size_t prefixLength);
};

}  // namespace viewer
