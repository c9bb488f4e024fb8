#pragma once

#include <string>
#include <vector>

namespace console {

// Orders dotted version texts such as "7.1.3": the devices list sorts by
// agent version with it.
//
// Only the first three parts count; a missing part is 0, and each part is
// read by its leading decimal digits ("3-beta" is 3, "x" is 0). So "6.2"
// equals "6.2.0", "1.2.3.9" equals "1.2.3.1", and "" equals "0.0.0".
//
// Threads: stateless; any thread.
class VersionComparator {
public:
    struct OrEqualTag {};
    static constexpr OrEqualTag OrEqual{};

    // Whether `a` is greater than `b`.
    static bool isVersion(const std::string& a, const std::string& b);
    // Whether `a` is greater than or equal to `b`.
    static bool isVersion(const std::string& a, const std::string& b, OrEqualTag);

    // The parts padded with "0" parts to three; longer lists unchanged.
    static std::vector<std::string> normaliseValuesFromArray(std::vector<std::string> parts);
};

}  // namespace console
