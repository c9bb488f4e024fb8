#pragma once

#include <optional>
#include <string_view>

namespace console {

// What a length-limited field does with a proposed text: take it or not,
// beep when it refuses, and what becomes of the button that the field
// enables once it is full (none leaves the button as it is).
struct FormatterVerdict {
    bool accepted = false;
    bool beep = false;
    std::optional<bool> buttonEnabled;
    bool operator==(const FormatterVerdict&) const = default;
};

// A field of at most `maxDigits` characters that reads as one integer
// (leading blanks and a sign allowed). The button is set only for a text
// the field takes, so a refused full-length text does not enable it.
FormatterVerdict numberFormatterVerdict(std::string_view proposed, int maxDigits);

// A field of at most `maxDigits` characters without blanks.
FormatterVerdict textFormatterVerdict(std::string_view proposed, int maxDigits);

// Whether `text` is one integer with nothing after it: optional leading
// blanks, an optional sign, then at least one decimal digit.
bool readsAsOneInteger(std::string_view text);

}  // namespace console
