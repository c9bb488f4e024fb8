/*
 * Keeps one session's running statistics and turns them into the JSON text of the close report.
 * UpdateEventStats, AddNewResolution and AddRemoteKeyboardLayout add to the record under its
 * mutex, and BuildSessionEventSummary reads it under the same mutex while writing the text by
 * hand, piece by piece. The local screen size and keyboard layout come from LocalSystem callbacks.
 * These are either the record's own or a copy of the process-wide ones taken at construction, and
 * they are called before the lock is taken.
 */
#include "viewer/backend/SessionEventsStats.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "noxautils/json/JsonText.h"
#include "noxautils/log/Log.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer {

namespace log = noxa::log;
namespace codes = SessionEventCodes;

namespace {

// Integer mean, truncated toward zero, with the sum taken in 64 bits so that many large 32-bit
// times cannot overflow it; {3, 4} gives 7 / 2 = 3. The vector must not be empty, and both callers
// check this first.
int32_t average(const std::vector<int32_t>& values) {
    const int64_t sum = std::accumulate(values.begin(), values.end(), int64_t{0});
    return static_cast<int32_t>(sum / static_cast<int64_t>(values.size()));
}

// Counts one more `key`; a key not yet known is added only while the map
// is below its cap.
template <typename Map, typename Key>
void countCapped(Map& counts, const Key& key) {
    const auto found = counts.find(key);
    if (found != counts.end()) {
        ++found->second;
    } else if (counts.size() < SessionEventsStats::kMaxDistinctValues) {
        counts.emplace(key, 1);
    }
}

// `"key": count` entries, ", " between them.
template <typename Map>
void appendCounts(std::string& summary, const Map& counts) {
    const char* separator = "";
    for (const auto& [key, count] : counts) {
        // Each key goes through std::to_string and is then quoted, so numeric keys come out as
        // JSON strings: a map {5: 3, 7: 1} writes "5": 3, "7": 1, in ascending key order.
        summary += fmt::format("{}{}: {}", separator, noxa::jsonQuoted(std::to_string(key)), count);
        separator = ", ";
    }
}

}  // namespace

namespace {

// Process-wide default for records built without a local system of their own; the mutex serialises
// setLocalSystem with the copy each such constructor takes.
std::mutex gLocalSystemMutex;
SessionEventsStats::LocalSystem gLocalSystem;

SessionEventsStats::LocalSystem processLocalSystem() {
    std::lock_guard lock(gLocalSystemMutex);
    return gLocalSystem;
}

}  // namespace

// A record keeps its own LocalSystem when either callback is set. Otherwise it copies the
// process-wide one now, so a later setLocalSystem does not reach records already built.
SessionEventsStats::SessionEventsStats(LocalSystem local)
    : local_(local.mainScreenSize || local.keyboardLayoutName ? std::move(local) : processLocalSystem()) {}

void SessionEventsStats::setLocalSystem(LocalSystem local) {
    std::lock_guard lock(gLocalSystemMutex);
    gLocalSystem = std::move(local);
}

// Some types stay out of EventCount: the listed codes, the range 800 to 805 and every code from
// SERVER_LOOKUP_TIME through REMOTE_MONITORS inclusive. Any other type, known or not, is counted.
bool SessionEventsStats::countsEventType(int32_t type) {
    switch (type) {
        case int32_t(codes::SESSION_VERSIONS):
        case int32_t(codes::NULL_EVENT):
        case int32_t(codes::NETWORK_STATISTICS):
        case int32_t(codes::QUICK_DASHBOARD_INFO):
        case int32_t(codes::REMOTE_MONITORS_COUNT):
            return false;
        default:
            break;
    }
    if (type >= 800 && type <= 805) return false;
    return !(type >= int32_t(codes::SERVER_LOOKUP_TIME) && type <= int32_t(codes::REMOTE_MONITORS));
}

uint32_t SessionEventsStats::averageSpeed(double weightedSpeed, int64_t totalBytes) {
    if (totalBytes == 0) return 0;
    // Each perf report adds speed times bytes to the weighted sum, so this is the byte-weighted
    // mean divided by 1024. For example, 1000 bytes at 2048 and 3000 bytes at 1024 give 5,120,000
    // / 1024 / 4000 = 1.25, returned as 1.
    const double speed = weightedSpeed / 1024.0 / static_cast<double>(totalBytes);
    // Reports with negative sizes or speeds make no speed, and the field
    // holds 32 bits.
    if (!(speed > 0)) return 0;
    // A NaN also fails the test above and gives 0. Values at or past the 32-bit maximum are capped
    // to it rather than cast.
    return speed >= double(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                                 : static_cast<uint32_t>(speed);
}

void SessionEventsStats::UpdateEventStats(const SessionEvent& event) {
    const int32_t type = event.EventType;
    const int64_t v = event.EventIntValue;
    const double d = event.EventDoubleValue;
    // The event's fields are read before locking; every change to the record below happens under
    // the lock.
    std::lock_guard lock(mutex_);
    if (countsEventType(type)) {
        // operator[] creates a zero entry for a new type, so the first event of a type logs count
        // 1.
        const int64_t count = ++EventCount[type];
        log::info("SessionEventsStats::UpdateEventStats - Added EventStats: {} count: {}", type, count);
    }
    switch (type) {
        case int32_t(codes::FTP_GET_FILE_END):
            ++FileDownloadCount;
            MaxFileDownloadSize = std::max(MaxFileDownloadSize, v);
            break;
        case int32_t(codes::MIVO_EVENT_FTP_RECEIVE_FILE_PERF_DATA):
            // Perf reports carry the byte count in the int value and a speed in the double; their
            // product feeds the weighted mean of averageSpeed.
            FileDownloadTotalBytes += v;
            WeightedFileDownloadTransfSpeed += d * static_cast<double>(v);
            break;
        case int32_t(codes::FTP_SEND_FILE_END):
            ++FileUploadCount;
            MaxFileUploadSize = std::max(MaxFileUploadSize, v);
            break;
        case int32_t(codes::MIVO_EVENT_FTP_SEND_FILE_PERF_DATA):
            FileUploadTotalBytes += v;
            WeightedFileUploadTransfSpeed += d * static_cast<double>(v);
            break;
        case int32_t(codes::IMAGE_FORMAT_CHANGE):
            // Colour modes are keyed by the int value and capped like the remote resolutions.
            countCapped(SessionColorModeList, event.EventIntValue);
            break;
        case int32_t(codes::CONNECTION_KIND):
            TimeToStartSession.push_back(event.EventIntValue);
            break;
        case int32_t(codes::FIRST_IMAGE_TIME):
            TimeToFirstPic.push_back(event.EventIntValue);
            break;
        default:
            break;
    }
}

void SessionEventsStats::AddNewResolution(uint32_t width, uint32_t height) {
    std::lock_guard lock(mutex_);
    countCapped(RemoteResolutions, std::pair{width, height});
}

void SessionEventsStats::AddRemoteKeyboardLayout(const std::string& layout) {
    // An empty layout leaves any earlier one in place.
    if (layout.empty()) return;
    std::lock_guard lock(mutex_);
    RemoteKeyboardLayout = layout;
}

std::optional<std::string> SessionEventsStats::layoutOfHiddenMessage(std::string_view message) {
    std::string layout;
    // A missing tag and an empty one both give no layout.
    if (!noxa::VuSimpleXML::FindVariableString(message, "layout", layout, "", false) || layout.empty()) {
        return std::nullopt;
    }
    return layout;
}

std::string SessionEventsStats::BuildSessionEventSummary() const {
    // An exception from a callback, the formatting or an allocation is logged and yields an empty
    // text rather than a partial one.
    try {
        // Asked before the lock: the local system is outside this record.
        const auto screen = local_.mainScreenSize ? local_.mainScreenSize() : std::nullopt;
        const std::string localLayout = local_.keyboardLayoutName ? local_.keyboardLayoutName() : std::string();

        std::lock_guard lock(mutex_);
        std::string summary = "{";
        summary += "\"event_summary\": {";
        appendCounts(summary, EventCount);
        summary += "} ";
        // The download and upload members appear only after at least one finished transfer in that
        // direction; with no perf bytes, avg_speed is 0.
        if (FileDownloadCount != 0) {
            summary += fmt::format(
                ", \"file_download\": {{\"file_count\": {}, \"total_bytes\": {} , \"max_file_size\": {} , "
                "\"avg_speed\": {} }}",
                FileDownloadCount, FileDownloadTotalBytes, MaxFileDownloadSize,
                averageSpeed(WeightedFileDownloadTransfSpeed, FileDownloadTotalBytes));
        }
        if (FileUploadCount != 0) {
            summary += fmt::format(
                ", \"file_upload\": {{\"file_count\": {}, \"total_bytes\": {}, \"max_file_size\": {}, "
                "\"avg_speed\": {} }}",
                FileUploadCount, FileUploadTotalBytes, MaxFileUploadSize,
                averageSpeed(WeightedFileUploadTransfSpeed, FileUploadTotalBytes));
        }
        summary += ", \"color_modes\": {";
        appendCounts(summary, SessionColorModeList);
        summary += "} ";
        // Without a main screen the local size is written as 0x0, so that
        // the member stays whole.
        const auto [localWidth, localHeight] = screen.value_or(std::pair<int32_t, int32_t>{0, 0});
        summary += fmt::format(", \"resolution\": {{ \"local\": \"{}x{}\"", localWidth, localHeight);
        // Remote sizes are listed without their counts, in ascending (width, height) order.
        if (!RemoteResolutions.empty()) {
            summary += ", \"image\":[";
            const char* separator = "";
            for (const auto& [size, count] : RemoteResolutions) {
                summary += fmt::format("{}\"{}x{}\"", separator, size.first, size.second);
                separator = ",";
            }
            summary += "]";
        }
        summary += "}";
        // The local layout is always written, as an empty string when there is no callback.
        summary += ", \"keyb_layout\": {\"local\": " + noxa::jsonQuoted(localLayout);
        if (!RemoteKeyboardLayout.empty()) summary += ", \"remote\" : " + noxa::jsonQuoted(RemoteKeyboardLayout);
        summary += "}";
        summary += ", \"stat\": {";
        // The comma before ttfp is written only when tts precedes it, so "stat" stays valid JSON
        // with either, both or neither.
        if (!TimeToStartSession.empty()) summary += fmt::format("\"tts\": {}", average(TimeToStartSession));
        if (!TimeToFirstPic.empty()) {
            summary += fmt::format("{}\"ttfp\": {}", TimeToStartSession.empty() ? "" : ", ", average(TimeToFirstPic));
        }
        summary += "}";
        summary += "}";
        return summary;
    } catch (const std::exception& e) {
        log::info("SessionEventsStats::BuildSessionEventSummary - Exception: {}", e.what());
        return {};
    }
}

}  // namespace viewer
