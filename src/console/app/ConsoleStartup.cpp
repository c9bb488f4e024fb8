/*
 * Pure start-up helpers: choosing the running console instance to bring forward, reading the
 * staging switch, building the log banner lines and turning a launched-viewer count into an
 * uploader action.
 */
#include "console/app/ConsoleStartup.h"

namespace console {

std::optional<RunningApplication> instanceToActivate(const std::vector<RunningApplication>& running,
                                                     const std::string& bundleIdentifier, int64_t currentProcess) {
    std::optional<RunningApplication> candidate;
    bool seenOne = false;
    for (const auto& application : running) {
        if (application.bundleIdentifier != bundleIdentifier) continue;
        // The answer comes at the second entry with our identifier: the later of the first two
        // such entries that is not our process. Ours first and another second gives the second;
        // another then ours gives the first; two others give the second.
        if (application.processIdentifier != currentProcess) candidate = application;
        if (!seenOne) {
            seenOne = true;
            continue;
        }
        return candidate;
    }
    return std::nullopt;
}

bool stagingRequested(const char* useStagingValue) { return useStagingValue != nullptr; }

std::vector<std::string> startupBannerLines(const StartupFacts& facts) {
    return {
        "//------------------------STEERWELL CONSOLE---------------------------------//",
        "ST Mac Console Version - " + facts.fullVersion,
        "Running As - " + facts.userName,
        "MAC Version - " + facts.systemVersion,
        "Computer Name - " + facts.computerName,
    };
}

UploaderAction uploaderActionForLaunchedCount(const std::any& count) {
    std::optional<int64_t> number;
    // Only int64_t, int and size_t counts are read; any other type leaves the number empty. Zero
    // or less resumes; one or more pauses.
    if (const auto* value = std::any_cast<int64_t>(&count)) number = *value;
    if (const auto* value = std::any_cast<int>(&count)) number = *value;
    if (const auto* value = std::any_cast<size_t>(&count)) number = static_cast<int64_t>(*value);
    if (!number) return UploaderAction::none;
    return *number < 1 ? UploaderAction::resume : UploaderAction::pause;
}

}  // namespace console
