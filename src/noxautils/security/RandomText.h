#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace noxa {

// `length` characters, each symbols[r mod n] for a fresh 32-bit value r of
// the system's cryptographic random source; letters and digits by default.
std::string randomStringOfLen(size_t length, std::string_view symbols);
std::string randomStringOfLen(size_t length);
// From the 93 printable ASCII characters other than "@".
std::string randomStringWithSymbolsOfLen(size_t length);

}  // namespace noxa
