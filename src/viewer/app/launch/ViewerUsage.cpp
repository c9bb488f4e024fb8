/*
 * Answers the command line's help requests: it finds "--help" or "-h" among the arguments and
 * builds the usage text naming the program.
 */
#include "viewer/app/launch/ViewerUsage.h"

#include <algorithm>

namespace viewer {

bool ViewerUsage::asksForHelp(const std::vector<std::string>& arguments) {
    // Only whole arguments match, so "--help=x" or "-hv" do not ask for help; where the argument
    // stands does not matter.
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument == "--help" || argument == "-h"; });
}

std::string ViewerUsage::text(std::string_view program) {
    // An empty program name, as when argv has no entries, falls back to the product name in the
    // first line.
    const std::string name(program.empty() ? std::string_view("farlink-viewer") : program);
    return "Usage: " + name + " <launch>\n"
           "Runs one remote-support session with a remote computer's agent. The console\n"
           "or a management product starts it with one of these launches:\n"
           "  -is_noxa -cd <connection data> [-enc <key file>]   a session the console started\n"
           "  -is_jessa -cd <connection data> [-enc <key file>]  the same, second brand\n"
           "  -is_enduser <link>                                 an end user's session link\n"
           "  -is_hubfold <link>                                 a device-management product's link\n"
           "  -is_steerwell <link>                               a monitoring product's link\n"
           "  noxasvp://<link>                                   a link of the viewer's own scheme\n"
           "Further options:\n"
           "  -p2p <address> <port>   reach the agent directly at this address\n"
           "  -uninstall              remove a management product's viewer (with its flag)\n"
           "  -h, --help              show this text\n";
}

}  // namespace viewer
