/*
 * Builds the session window's title as a single string, in a fixed order: the status word, the
 * version tag, and the request tag. Then it prepends the computer name and appends the session age
 * and the applet or flavour mark.
 */
#include "viewer/sessionmenu/NoxaTitleHelper.h"

#include <fmt/format.h>

namespace viewer {

std::string NoxaTitleHelper::applicationTitle(const NoxaTitleState& state, const std::string& appVersion,
                                              const LanguageLookup& lookup) {
    static const char* const kStatusKeys[] = {"connecting", "disconnected", "connected"};
    std::string title;
    // Status values of 3 or more would index past the three keys, so they add no word. The word is
    // also skipped when the lookup is empty.
    if (state.sessionStatus < 3 && lookup) title = lookup(kStatusKeys[state.sessionStatus]);
    title += fmt::format("[v{}]", appVersion);
    if (!state.requestID.empty() && state.requestID != "0") title += fmt::format("[#{}]", state.requestID);

    std::string computer;
    if (!state.deviceName.empty()) {
        computer = state.deviceName;
    } else if (!state.serverName.empty()) {
        computer = state.serverDomain.empty() ? state.serverName
                                              : fmt::format("{}\\{}", state.serverDomain, state.serverName);
    }
    // The computer name goes in front of the status word.
    if (!computer.empty()) title = fmt::format("{} - ", computer) + title;

    const uint64_t seconds = state.sessionDuration;
    // Integer division splits the age into days, hours and minutes. For example, 90061 seconds
    // gives 1 day, 25 % 24 = 1 hour and 1501 % 60 = 1 minute, shown as "[1:01:01]".
    title += fmt::format("[{}:{:02}:{:02}]", seconds / 86400, (seconds / 3600) % 24, (seconds / 60) % 60);

    if (state.isApplet) {
        title += state.isAdmin ? " [+]" : " [-]";
    } else if (state.sessionType != 0 && state.sessionType != 3 && state.sessionType != 5 && state.sessionType != 6) {
        title += " [*]";
    }
    return title;
}

}  // namespace viewer
