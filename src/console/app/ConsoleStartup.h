#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace console {

// One running program as the desktop lists it.
struct RunningApplication {
    std::string bundleIdentifier;
    int64_t processIdentifier = 0;
    std::string bundlePath;
};

// The walk that keeps the console to one instance: the instance to bring to
// the front once the list shows a second program with our identifier (the
// other one, whichever the list names first), or none when at most one runs.
std::optional<RunningApplication> instanceToActivate(const std::vector<RunningApplication>& running,
                                                     const std::string& bundleIdentifier, int64_t currentProcess);

// "USE_STAGING" present with any value, an empty one included.
bool stagingRequested(const char* useStagingValue);

// What the start writes first to the log.
struct StartupFacts {
    std::string fullVersion;
    std::string userName;
    std::string systemVersion;
    std::string computerName;
};
std::vector<std::string> startupBannerLines(const StartupFacts& facts);

// The recordings uploader as the start-up drives it; the uploader's own
// controller fills it.
class VideoUploaderControl {
public:
    virtual ~VideoUploaderControl() = default;
    virtual void start() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
};

// What the uploader does when the number of launched viewers changes: pause
// while a viewer runs, resume at none; nothing for anything but a number.
enum class UploaderAction { none, pause, resume };
UploaderAction uploaderActionForLaunchedCount(const std::any& count);

}  // namespace console
