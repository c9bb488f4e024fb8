#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "viewer/backend/SessionEvent.h"

namespace viewer {

// The whole session condensed for the close report ("event_stats"): how
// often each kind of event happened, the download and upload totals with
// their average speed, the colour modes used, the local screen and the
// remote image sizes, the local and remote keyboard layouts, and the
// average times to start the session and to the first picture.
//
// The summary is assembled piece by piece in a fixed shape the back end
// reads; every name and text in it is JSON-escaped (the remote layout comes
// from the remote computer) and the maps are written in ascending order of
// their keys, so that one session always gives one text.
//
// Threads: events come from any thread that queues one, image sizes from
// the screen's queue, the remote layout from the chat's, the summary from
// the closing thread; every member takes the record's own lock.
class SessionEventsStats {
public:
    // What the summary says of the technician's own computer; asked when
    // the summary is built.
    struct LocalSystem {
        // The main screen's size in whole points; none without a screen.
        std::function<std::optional<std::pair<int32_t, int32_t>>()> mainScreenSize;
        // The name of the current keyboard layout.
        std::function<std::string()> keyboardLayoutName;
    };

    // Without a `local` of its own, the record asks the process's.
    explicit SessionEventsStats(LocalSystem local = {});

    // The process's local system, installed by the program at start.
    static void setLocalSystem(LocalSystem local);

    // The remote side chooses image sizes and colour modes, and each
    // distinct one becomes an entry of the close report: past this many
    // distinct values, new ones are not recorded (known ones still count).
    static constexpr size_t kMaxDistinctValues = 64;

    // Accounts one event.
    void UpdateEventStats(const SessionEvent& event);
    // One report of a remote image size ("<width>x<height>").
    void AddNewResolution(uint32_t width, uint32_t height);
    // Kept unless empty.
    void AddRemoteKeyboardLayout(const std::string& layout);
    // The summary text.
    std::string BuildSessionEventSummary() const;

    // The layout a hidden chat message of the remote side names in its
    // "layout" tag; none when the tag is absent or empty.
    static std::optional<std::string> layoutOfHiddenMessage(std::string_view message);

    // Whether an event of that type is counted in "event_summary".
    static bool countsEventType(int32_t type);
    // Average speed of one direction: the speed weighted by bytes, in KiB/s.
    static uint32_t averageSpeed(double weightedSpeed, int64_t totalBytes);

private:
    const LocalSystem local_;
    mutable std::mutex mutex_;
    std::map<int32_t, int64_t> EventCount;
    uint32_t FileDownloadCount = 0;
    int64_t FileDownloadTotalBytes = 0;
    int64_t MaxFileDownloadSize = 0;
    double WeightedFileDownloadTransfSpeed = 0;
    uint32_t FileUploadCount = 0;
    int64_t FileUploadTotalBytes = 0;
    int64_t MaxFileUploadSize = 0;
    double WeightedFileUploadTransfSpeed = 0;
    std::map<int32_t, int64_t> SessionColorModeList;
    std::vector<int32_t> TimeToStartSession;
    std::vector<int32_t> TimeToFirstPic;
    std::map<std::pair<uint32_t, uint32_t>, int64_t> RemoteResolutions;
    std::string RemoteKeyboardLayout;
};

}  // namespace viewer
