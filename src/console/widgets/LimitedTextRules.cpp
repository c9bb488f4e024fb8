/*
 * Corrects a field's text after one edit, according to the field's kind.
 */
#include "console/widgets/LimitedTextRules.h"

#include <algorithm>

namespace console {

std::u32string limitedFieldText(std::u32string text, int type, int maxLength) {
    // A negative limit counts as 0. Digits with limit 4: "12345" becomes "1234", and "12a" becomes
    // "12".
    const std::size_t limit = static_cast<std::size_t>(std::max(0, maxLength));
    if (type == static_cast<int>(LimitedTextType::Digits)) {
        if (text.empty()) return text;
        const char32_t last = text.back();
        if (last >= U'0' && last <= U'9') {
            if (text.size() > limit) text.resize(limit);
        } else {
            text.pop_back();
        }
    } else if (type == static_cast<int>(LimitedTextType::AnyText)) {
        if (text.size() > limit) text.resize(limit);
    }
    return text;
}

}  // namespace console
