#pragma once

#include <string>

namespace platform {

// A keyboard layout's names as the X server and setxkbmap know them:
// rules, model, layouts ("us,de"), variants and options. An empty name
// stands for the default.
struct KeyboardLayoutNames {
    std::string rules;
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;
};

}  // namespace platform
