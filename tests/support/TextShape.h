#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

// Whether a text has the shape of a pattern in which each "D" stands for one
// decimal digit and every other character for itself ("DDDD-DD-DD").
inline bool hasShape(std::string_view text, std::string_view shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == 'D' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

// One or more decimal digits and nothing else.
inline bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}
