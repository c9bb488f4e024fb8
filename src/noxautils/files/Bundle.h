#pragma once

#include <string>

namespace noxa {

// The version texts of the running program, fixed at build time: the
// project's version and the build number of the CMake setting
// FARLINK_BUILD_NUMBER.
class Bundle {
public:
    static std::string appVersion();
    static std::string appBuildNumber();
    // "<version> (<build>)", for example "2.1 (57)".
    static std::string appFullVersion();
};

}  // namespace noxa
