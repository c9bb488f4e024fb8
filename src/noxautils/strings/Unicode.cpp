#include "noxautils/strings/Unicode.h"

#include <unicode/uchar.h>

namespace noxa::unicode {

bool isDecimalDigit(char32_t codePoint) { return u_charType(static_cast<UChar32>(codePoint)) == U_DECIMAL_DIGIT_NUMBER; }

bool isBlank(char32_t codePoint) {
    return codePoint == '\t' || (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_ZS_MASK) != 0;
}

bool isAlphanumeric(char32_t codePoint) {
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace noxa::unicode
