#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace noxa {

// One crash: the error texts and a snapshot of the computer when it
// happened. A plain value: it is filled on the thread that records it,
// stored, read back and sent as a copy, never shared.
struct Crash {
    // Only 1 lets `WriteToLog` write.
    int32_t LOGS_ENABLED = 0;
    std::string crash_id;
    std::string os_name;
    std::string app_version;
    std::string tech_id;
    std::string tech_name;
    std::string server_id;
    std::string session_id;
    std::string error_description;
    std::string error_reason;
    std::string error_line;
    std::string screen_resolution_w;
    std::string screen_resolution_h;
    std::string local_date;
    std::string free_ram;
    std::string free_disk;
    std::string cpu_used;
    std::string model;
    // The application type code of the report; records read back from the
    // database have none.
    std::string appType;

    // Every text from `crash_id` to `model` emptied.
    void InitializeCrash();
    // The error texts plus a snapshot of this computer; `appType` from the
    // shared reporter.
    void InitializeCrash(std::string_view techId, std::string_view techName, std::string_view serverId,
                         std::string_view sessionId, std::string_view errorDesc, std::string_view errorReason,
                         std::string_view errorLine);
    // The same, with `appType` from the launch flavour (session type).
    void InitializeCrash(std::string_view techId, std::string_view techName, std::string_view serverId,
                         std::string_view sessionId, std::string_view errorDesc, std::string_view errorReason,
                         std::string_view errorLine, int64_t sessionType);

    void getAppVersion();
    void getScreenResolution();
    void getFreeDiskSpace();
    void getFreeRam();
    void getCPuUsage();
    void getDeviceModel();

    void WriteToLog(std::string_view text) const;

    // The application type code of a launch flavour.
    static std::string appTypeForSessionType(int64_t sessionType);
    // The processor load text ("12%") from the text of /proc/stat: the mean
    // of the per-processor busy shares over `processors`; a processor
    // without ticks counts as idle. Nothing when no processor line is there.
    static std::optional<std::string> cpuUsageFromStat(std::string_view procStat, long processors);

    // The size of the main screen in points, given by the program that has
    // a window system; without one the screen counts as 0 x 0.
    using ScreenSizeProvider = std::function<std::optional<std::pair<double, double>>()>;
    static void setScreenSizeProvider(ScreenSizeProvider provider);
};

}  // namespace noxa
