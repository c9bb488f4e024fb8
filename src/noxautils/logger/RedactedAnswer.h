#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace noxa {

// The most characters of a back-end answer that one log line shows.
inline constexpr size_t kRedactedAnswerLimit = 4096;

// A back-end answer made fit for a log: the text of every element named in
// `secretElements` (its open tag "<name>" found in any letter case, up to
// its close tag) becomes "***", an element left open hides the rest, and
// text hidden by any element stays hidden where elements overlap. Beyond
// `limit` characters the text is cut and the answer's full length noted.
// One pass over the answer, however many secret elements it holds.
std::string redactedAnswer(std::string_view answer, std::span<const std::string_view> secretElements,
                           size_t limit = kRedactedAnswerLimit);

}  // namespace noxa
