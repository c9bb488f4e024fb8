/*
 * Fills a Crash record's text fields with the report's identifiers and a snapshot of the system:
 * OS, app version, local time, screen size, free disk and RAM, CPU load and device model. The
 * seven-argument InitializeCrash stores the caller's values, clears the measured fields, then
 * calls each get* method, each of which writes one field. The session-type overload then replaces
 * appType. Measurements come from /proc, /sys, statvfs and sysconf; a failed reading leaves its
 * field empty or at a fallback. The screen size comes from a provider registered process-wide with
 * setScreenSizeProvider.
 */
#include "noxautils/faultsweep/Crash.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "noxautils/dates/DateFormatter.h"
#include "noxautils/faultsweep/Faultsweep.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/files/FileIO.h"
#include "noxautils/log/Log.h"
#include "noxautils/utils/NoxaVersionUtils.h"

namespace noxa {

using namespace std::string_view_literals;

namespace {

// Guards gScreenSizeProvider, which setScreenSizeProvider may replace while a report is reading
// it.
std::mutex gScreenMutex;
Crash::ScreenSizeProvider gScreenSizeProvider;

// A file that cannot be read gives an empty text; the error is ignored.
std::string readText(const char* path) {
    std::error_code error;
    return readFileContent(path, error).value_or(std::string());
}

std::string_view trimmed(std::string_view text) {
    // Trims spaces, tabs, line ends and NUL bytes, since firmware files may end in "\n" or "\0".
    const auto first = text.find_first_not_of(" \t\r\n\0"sv);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\0"sv) - first + 1);
}

// Free bytes of the root file system and of every file system mounted from
// a device, each counted once; the product reports them scaled by 1.024².
int64_t freeDiskMeasure() {
    // The root comes first, followed by the mount point of each /proc/self/mounts line whose
    // device starts with "/dev/"; virtual file systems such as proc are left out.
    std::vector<std::string> mountPoints{"/"};
    std::istringstream mounts(readText("/proc/self/mounts"));
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (fields >> device >> mountPoint && device.starts_with("/dev/")) mountPoints.push_back(mountPoint);
    }
    std::set<unsigned long> seen;
    int64_t total = 0;
    for (const auto& mountPoint : mountPoints) {
        struct statvfs info {};
        // f_fsid counts a file system mounted at several points only once, including "/" when it
        // is listed again. A mount whose statvfs fails is skipped.
        if (statvfs(mountPoint.c_str(), &info) != 0 || !seen.insert(info.f_fsid).second) continue;
        // For example, 1,000,000 available blocks of 4096 bytes are 4,096,000,000 bytes, which are
        // added as 4,294,967,296.
        const uint64_t freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
        total += static_cast<int64_t>(static_cast<double>(freeBytes) * 1.024 * 1.024);
    }
    return total;
}

}  // namespace

void Crash::InitializeCrash() {
    // Clears every text field except appType, which keeps its last value.
    for (std::string* text : {&crash_id, &os_name, &app_version, &tech_id, &tech_name, &server_id, &session_id,
                              &error_description, &error_reason, &error_line, &screen_resolution_w,
                              &screen_resolution_h, &local_date, &free_ram, &free_disk, &cpu_used, &model}) {
        text->clear();
    }
}

void Crash::InitializeCrash(std::string_view techId, std::string_view techName, std::string_view serverId,
                            std::string_view sessionId, std::string_view errorDesc, std::string_view errorReason,
                            std::string_view errorLine) {
    os_name = NoxaVersionUtils::OSVersion();
    getAppVersion();
    tech_id = techId;
    tech_name = techName;
    server_id = serverId;
    session_id = sessionId;
    error_description = errorDesc;
    error_reason = errorReason;
    error_line = errorLine;
    // Cleared first so that a getter returning early, as getFreeRam does on failure, leaves its
    // field empty rather than holding a value from an earlier report.
    for (std::string* text : {&screen_resolution_w, &screen_resolution_h, &free_ram, &free_disk, &cpu_used, &model}) {
        text->clear();
    }
    local_date = DateFormatter::nowHumanReadableTimeString();
    getScreenResolution();
    getFreeDiskSpace();
    getCPuUsage();
    getFreeRam();
    getDeviceModel();
    const auto reporter = Faultsweep::sharedInstance();
    // Without a reporter instance, the app type is "0".
    appType = std::to_string(reporter != nullptr ? reporter->appType() : 0);
}

void Crash::InitializeCrash(std::string_view techId, std::string_view techName, std::string_view serverId,
                            std::string_view sessionId, std::string_view errorDesc, std::string_view errorReason,
                            std::string_view errorLine, int64_t sessionType) {
    InitializeCrash(techId, techName, serverId, sessionId, errorDesc, errorReason, errorLine);
    // Replaces the reporter's app type with one derived from the session type.
    appType = appTypeForSessionType(sessionType);
}

// Session types 0, 3 and 6 give "19", type 2 gives "21", and any other value, negatives included,
// gives "20".
std::string Crash::appTypeForSessionType(int64_t sessionType) {
    switch (sessionType) {
        case 0:
        case 3:
        case 6:
            return "19";
        case 2:
            return "21";
        default:
            return "20";
    }
}

void Crash::getAppVersion() { app_version = Bundle::appVersion(); }

void Crash::getScreenResolution() {
    std::optional<std::pair<double, double>> size;
    {
        std::lock_guard lock(gScreenMutex);
        if (gScreenSizeProvider) size = gScreenSizeProvider();
    }
    // With no provider, or when the provider returns nothing, both sides are "0.000000", since
    // {:f} prints six decimals.
    const auto [width, height] = size.value_or(std::pair{0.0, 0.0});
    screen_resolution_w = fmt::format("{:f}", width);
    screen_resolution_h = fmt::format("{:f}", height);
}

void Crash::getFreeDiskSpace() { free_disk = std::to_string(freeDiskMeasure()); }

void Crash::getFreeRam() {
    // Free RAM is available physical pages times page size. For example, 250,000 pages of 4096
    // bytes print as "1024000000".
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) {
        std::fputs("getting page size\n", stderr);
        return;
    }
    const long freePages = sysconf(_SC_AVPHYS_PAGES);
    if (freePages < 0) {
        std::fputs("Failed to get VM statistics.\n", stderr);
        return;
    }
    free_ram = fmt::format("{:.0f}", static_cast<double>(freePages) * static_cast<double>(pageSize));
}

// For each per-processor line, adds busy/(busy+idle) as a percentage, then divides the sum by
// processors. Because /proc/stat counters are cumulative, the result is an average since boot; for
// example, two processors at 30 and 50 give "40%". Columns after idle are not counted, and a line
// whose counters are all zero adds nothing.
std::optional<std::string> Crash::cpuUsageFromStat(std::string_view procStat, long processors) {
    float shares = 0;
    bool anyProcessor = false;
    std::istringstream lines{std::string(procStat)};
    for (std::string line; std::getline(lines, line);) {
        // "cpuN user nice system idle ..."; the plain "cpu" line sums them all.
        if (!line.starts_with("cpu") || line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3]))) {
            continue;
        }
        // Parsing starts at the first space, skipping the "cpuN" name.
        std::istringstream fields(line.substr(line.find(' ')));
        uint64_t user = 0, nice = 0, system = 0, idle = 0;
        if (!(fields >> user >> nice >> system >> idle)) continue;
        anyProcessor = true;
        const uint64_t busy = user + system + nice;
        if (busy + idle > 0) shares += static_cast<float>(busy) / static_cast<float>(busy + idle) * 100.0f;
    }
    // When no per-processor line parses, as with empty text, there is no value.
    if (!anyProcessor) return std::nullopt;
    return fmt::format("{:.0f}%", shares / static_cast<float>(processors > 0 ? processors : 1));
}

void Crash::getCPuUsage() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    auto usage = cpuUsageFromStat(readText("/proc/stat"), processors > 0 ? processors : 1);
    if (!usage) {
        WriteToLog("UpdateSystemInfo_Dashboard Error!");
        usage = "0%";
    }
    cpu_used = *usage;
}

void Crash::getDeviceModel() {
    // The DMI product name is tried first; when it is empty, the device-tree model is used
    // instead.
    std::string name(trimmed(readText("/sys/devices/virtual/dmi/id/product_name")));
    if (name.empty()) name = trimmed(readText("/sys/firmware/devicetree/base/model"));
    model = name;
    WriteToLog(fmt::format("getDeviceModel - Model: {}", model));
}

void Crash::WriteToLog(std::string_view text) const {
    // Logs only when LOGS_ENABLED equals 1.
    if (LOGS_ENABLED == 1) log::info("Crash::{}", text);
}

void Crash::setScreenSizeProvider(ScreenSizeProvider provider) {
    std::lock_guard lock(gScreenMutex);
    gScreenSizeProvider = std::move(provider);
}

}  // namespace noxa
