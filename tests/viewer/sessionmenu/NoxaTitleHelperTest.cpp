/*
 * Pins the exact window title that NoxaTitleHelper::applicationTitle builds from a NoxaTitleState,
 * a version string and a translation function. Each case sets a few state fields and compares the
 * whole string. The cases cover the name part (device name before domain\server), the status word,
 * the [v…] version, an optional [#request] part, a days:hours:minutes duration and a trailing
 * mark. A second test sweeps session types to show which ones end with the [*] mark.
 */
#include "viewer/sessionmenu/NoxaTitleHelper.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

// Replaces translation with three fixed words. Any other key comes back as "?" plus the key, so an
// unexpected lookup shows up in the title instead of passing silently.
std::string words(const std::string& key) {
    if (key == "connecting") return "Connecting...";
    if (key == "disconnected") return "Disconnected";
    if (key == "connected") return "Connected";
    return "?" + key;
}

struct TitleCase {
    const char* name;
    NoxaTitleState state;
    std::string title;
};

// Status 2 is the status that the expected titles render as "Connected".
NoxaTitleState connectedTo(std::string device) {
    NoxaTitleState state;
    state.sessionStatus = 2;
    state.deviceName = std::move(device);
    return state;
}

class NoxaTitleHelperTest : public testing::TestWithParam<TitleCase> {};

TEST_P(NoxaTitleHelperTest, BuildsTheExactTitle) {
    EXPECT_EQ(NoxaTitleHelper::applicationTitle(GetParam().state, "1.2.0", words), GetParam().title);
}

TitleCase with(const char* name, NoxaTitleState state, std::string title) {
    return {name, std::move(state), std::move(title)};
}

// Durations drop seconds and print days:hours:minutes, so 3725 s gives 0:01:02, 90000 s gives
// 1:01:00 and 59 s gives 0:00:00. A request ID of "0" is left out, while "482" becomes [#482].
// Case names become gtest's parameter names, so each must be unique and use only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoxaTitleHelperTest,
    testing::Values(
        [] {
            auto s = connectedTo("PC-7");
            s.requestID = "482";
            s.sessionDuration = 3725;
            // An applet session ends in " [+]" when isAdmin is set and in " [-]" otherwise.
            s.isApplet = true;
            s.isAdmin = true;
            return with("AppletAdmin", s, "PC-7 - Connected[v1.2.0][#482][0:01:02] [+]");
        }(),
        [] {
            auto s = connectedTo("PC-7");
            s.isApplet = true;
            s.hasPrivileges = true;  // no effect
            return with("AppletWithoutAdmin", s, "PC-7 - Connected[v1.2.0][0:00:00] [-]");
        }(),
        [] {
            auto s = connectedTo("");
            s.requestID = "0";
            s.serverName = "SRV";
            s.serverDomain = "CORP";
            s.sessionDuration = 90000;
            // The title starts with the domain: no blank in front of it.
            return with("DomainAndServerWithoutRequest", s, "CORP\\SRV - Connected[v1.2.0][1:01:00]");
        }(),
        [] {
            auto s = connectedTo("");
            s.serverName = "SRV";
            s.sessionDuration = 59;
            return with("ServerAlone", s, "SRV - Connected[v1.2.0][0:00:00]");
        }(),
        [] {
            auto s = connectedTo("PC-7");
            s.serverName = "SRV";
            s.serverDomain = "CORP";
            return with("DeviceNameWins", s, "PC-7 - Connected[v1.2.0][0:00:00]");
        }(),
        [] {
            NoxaTitleState s;
            s.serverDomain = "CORP";
            s.sessionDuration = 86400 * 12 + 3600 * 23 + 60 * 59 + 59;
            return with("NoComputerConnecting", s, "Connecting...[v1.2.0][12:23:59]");
        }(),
        [] {
            NoxaTitleState s;
            s.sessionStatus = 1;
            s.requestID = "7";
            return with("Disconnected", s, "Disconnected[v1.2.0][#7][0:00:00]");
        }(),
        [] {
            NoxaTitleState s;
            s.sessionStatus = 3;
            return with("UnknownStatusHasNoWord", s, "[v1.2.0][0:00:00]");
        }(),
        [] {
            NoxaTitleState s;
            s.sessionStatus = 2;
            s.sessionType = 1;
            return with("StandaloneMarked", s, "Connected[v1.2.0][0:00:00] [*]");
        }(),
        [] {
            NoxaTitleState s;
            s.sessionStatus = 2;
            s.sessionType = -1;
            return with("UnsetTypeMarked", s, "Connected[v1.2.0][0:00:00] [*]");
        }(),
        [] {
            NoxaTitleState s;
            s.sessionStatus = 2;
            s.sessionType = 6;
            return with("MonitoringUnmarked", s, "Connected[v1.2.0][0:00:00]");
        }()),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// Types 0, 3, 5 and 6 end without a mark. Every other type tried, -1 included, ends with " [*]".
TEST(NoxaTitleHelperMarks, FlavoursWithoutMark) {
    for (const int64_t type : {-1, 0, 1, 2, 3, 4, 5, 6, 7}) {
        NoxaTitleState s;
        s.sessionStatus = 2;
        s.sessionType = type;
        const bool marked = type != 0 && type != 3 && type != 5 && type != 6;
        EXPECT_EQ(NoxaTitleHelper::applicationTitle(s, "1", words),
                  std::string("Connected[v1][0:00:00]") + (marked ? " [*]" : ""))
            << type;
    }
}

}  // namespace
}  // namespace viewer
