#pragma once

#include <cstdint>
#include <string>

#include "noxautils/ui/Color.h"

namespace viewer {

// One colour theme of the command-line output. The name is a language key.
// Two themes are equal when their names are.
struct NoxaShellTheme {
    static constexpr uint64_t kDark = 0;
    static constexpr uint64_t kLight = 1;
    static constexpr uint64_t kGreen = 2;
    static constexpr uint64_t kOrange = 3;

    std::string name;
    uint64_t type = kDark;
    noxa::ui::Color foregroundColor;
    noxa::ui::Color backgroundColor;

    static NoxaShellTheme darkTheme();
    static NoxaShellTheme lightTheme();
    static NoxaShellTheme greenTheme();
    static NoxaShellTheme orangeTheme();
    // 1, 2 and 3 give the light, green and orange themes; every other
    // number (0, the unset -1, anything above 3) the dark one.
    static NoxaShellTheme themeForType(int64_t type);

    bool operator==(const NoxaShellTheme& other) const { return name == other.name; }
};

}  // namespace viewer
