#pragma once

// Small helpers that the session window controller's source files share.

#include <cstdint>
#include <string>
#include <string_view>

#include "noxautils/strings/TextUtils.h"

namespace viewer::controllerparts {

// The remote platform of a Windows computer.
inline constexpr int64_t kWindowsPlatform = 0;

// Overwrites a secret before it is let go of.
inline void wipeSecret(std::string& text) {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

inline std::string replaced(std::string text, std::string_view placeholder, const std::string& value) {
    noxa::replaceAll(text, placeholder, value);
    return text;
}

}  // namespace viewer::controllerparts
