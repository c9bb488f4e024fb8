/*
 * Character classes and lower-casing looked up in ICU's Unicode database; each code point is cast
 * to ICU's UChar32 for the query.
 */
#include "noxautils/strings/Unicode.h"

#include <unicode/uchar.h>

#include "noxautils/strings/Utf8.h"

namespace noxa::unicode {

bool isDecimalDigit(char32_t codePoint) { return u_charType(static_cast<UChar32>(codePoint)) == U_DECIMAL_DIGIT_NUMBER; }

bool isBlank(char32_t codePoint) {
    // Tab is added by hand because it is a control (Cc), not Zs; line feed and the other controls
    // stay out.
    return codePoint == '\t' || (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_ZS_MASK) != 0;
}

bool isAlphanumeric(char32_t codePoint) {
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::string toLower(std::string_view utf8) {
    std::string lowered;
    lowered.reserve(utf8.size());
    for (const char32_t codePoint : utf8::decodeDroppingInvalid(utf8)) {
        // u_tolower maps one code point to one, so lower-case forms that take several characters
        // are not applied.
        utf8::append(lowered, static_cast<char32_t>(u_tolower(static_cast<UChar32>(codePoint))));
    }
    return lowered;
}

}  // namespace noxa::unicode
