#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// What the console program says about its own command line. It takes links
// (texts with "://", handed to the running console) and nothing else; the
// toolkit's own options are taken out before the rest is checked.
struct ConsoleUsage {
    // Exit status of a start with an argument the console does not take.
    static constexpr int kBadArgumentsStatus = 2;

    // "--help" or "-h" anywhere among the arguments.
    static bool asksForHelp(const std::vector<std::string>& arguments);
    // The first argument that is not a link; none when all are.
    static std::optional<std::string> firstUnknown(const std::vector<std::string>& arguments);
    // The usage text, ending with a line break.
    static std::string text(std::string_view program);
};

}  // namespace console
