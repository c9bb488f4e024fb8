/*
 * Static checks of the console's command line: a help flag anywhere, the first argument that is
 * not a link, and the usage text.
 */
#include "console/app/ConsoleUsage.h"

#include <algorithm>

namespace console {

bool ConsoleUsage::asksForHelp(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument == "--help" || argument == "-h"; });
}

std::optional<std::string> ConsoleUsage::firstUnknown(const std::vector<std::string>& arguments) {
    const auto unknown = std::find_if(arguments.begin(), arguments.end(), [](const std::string& argument) {
        // A link is any text containing "://". The search stops at the first argument without it,
        // and an empty list gives none.
        return argument.find("://") == std::string::npos;
    });
    if (unknown == arguments.end()) return std::nullopt;
    return *unknown;
}

std::string ConsoleUsage::text(std::string_view program) {
    // An empty program name falls back to the console's default name.
    const std::string name(program.empty() ? std::string_view("farlink-console") : program);
    return "Usage: " + name + " [link...]\n"
           "The technician console: signs the technician in, shows the devices and the\n"
           "support-request queue, and starts a viewer for each session. A console\n"
           "already running for this user takes the links and comes to the front.\n"
           "  -h, --help   show this text\n";
}

}  // namespace console
