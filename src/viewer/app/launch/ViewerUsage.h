#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// What the viewer program says about its own command line: the usage text,
// whether the arguments ask for it, and the exit status of a start whose
// arguments name no launch.
struct ViewerUsage {
    // Exit status of a start with arguments that name no launch.
    static constexpr int kBadArgumentsStatus = 2;

    // "--help" or "-h" anywhere among the arguments.
    static bool asksForHelp(const std::vector<std::string>& arguments);
    // The usage text, ending with a line break.
    static std::string text(std::string_view program);
};

}  // namespace viewer
