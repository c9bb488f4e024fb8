#pragma once

#include <string>
#include <string_view>

#include "platform/URLOpener.h"

namespace console {

// True for an absolute http or https address with a host and without
// blanks or control characters: the only addresses sign-in hands to a
// browser or loads in a web form.
bool isBrowsableAddress(std::string_view url);

// Opens a web address in the desktop's browser through the process's URL
// opener; anything else is refused and logged without the address, which
// may hold a token. Answers whether it was handed over; `notOpened` runs
// when no browser takes it.
bool openInBrowser(const std::string& url, platform::URLOpener::NotOpened notOpened = nullptr);

// Replaces every `placeholder` in `format` with `value`, as plain text: a
// language text used as a format never reaches printf.
std::string substitute(std::string format, std::string_view placeholder, std::string_view value);

// `value` percent-encoded as one query value: only letters, digits and
// "-._~" stay, so "+", "&" and "=" keep their meaning inside it.
std::string encodeQueryValue(std::string_view value);

}  // namespace console
