#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "viewer/feature/ImageFormatRequester.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/screen/MonitorsReceiver.h"

namespace viewer {

// One size the agent says a monitor can take, as the document's texts.
struct Resolution {
    std::string Width;
    std::string Height;
    static Resolution initWithWidth(std::string width, std::string height) {
        return {std::move(width), std::move(height)};
    }
};

// The rectangle that holds every monitor; it always contains (0, 0).
struct MyVirtualObject {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int64_t getWidth() const { return int64_t(right) - left; }
    int64_t getHeight() const { return int64_t(bottom) - top; }
    bool operator==(const MyVirtualObject&) const = default;
};

// One remote monitor. The texts come from the agent's monitors document and
// do not change once the record is in the model's list; the preview and its
// request state change on the monitors queue while the main thread draws.
//
// Threads: the texts are read-only after publication; the preview fields
// are guarded by one mutex, the request flag is atomic.
class Monitor {
public:
    std::string MonitorID;
    std::string Name;
    std::string Device;
    std::string Width;
    std::string Height;
    std::string OffsetX;
    std::string OffsetY;
    std::string Primary;
    // Keys "10" (the first pick) down to "1".
    std::map<std::string, Resolution> Resolutions;

    bool isPrimary() const { return Primary == "true"; }

    // A preview request for this monitor is outstanding.
    bool PreviewUpdating() const { return previewUpdating_; }
    void setPreviewUpdating(bool updating) { previewUpdating_ = updating; }
    // When the outstanding request went out.
    platform::SteadyTime previewRequestedAt() const;
    void setPreviewRequestedAt(platform::SteadyTime time);
    platform::SteadyTime LastUpdate() const;
    void setLastUpdate(platform::SteadyTime time);
    // The row showed a fresh picture: the next preview may be asked for.
    void previewRefreshed(platform::SteadyTime now);

    // The stored preview: width × height pixels of 4 bytes (red, green,
    // blue, alpha), top row first; 0 × 0 without one.
    uint32_t PreviewWidth() const;
    uint32_t PreviewHeight() const;
    uint32_t PreviewDataSize() const;
    bool hasPreview() const;
    // Calls `read` with the preview's pixels, width and height under the
    // lock; nothing without a preview.
    void readPreview(const std::function<void(noxa::ByteView, uint32_t, uint32_t)>& read) const;
    // Stores a preview; keeps the buffer when the size did not change.
    void storePreview(noxa::ByteView pixels, uint32_t width, uint32_t height);

private:
    std::atomic<bool> previewUpdating_{false};
    mutable std::mutex mutex_;  // guards the fields below
    platform::SteadyTime lastUpdate_{};
    platform::SteadyTime previewRequestedAt_{};
    uint32_t previewWidth_ = 0;
    uint32_t previewHeight_ = 0;
    noxa::Bytes previewData_;
};

using MonitorList = std::vector<std::shared_ptr<Monitor>>;

// The technician's own screens, for the local monitors document.
struct LocalScreen {
    std::string name;
    // Size and position in global desktop coordinates, in whole points.
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool primary = false;
};
class LocalScreens {
public:
    virtual ~LocalScreens() = default;
    // In the platform's screen order.
    virtual std::vector<LocalScreen> screens() = 0;
};

// What the monitors window does for the model; called from any thread (the
// window moves the work to the main queue).
class MonitorsView {
public:
    virtual ~MonitorsView() = default;
    // A preview of row `index` arrived, or its live picture is due.
    virtual void UpdateMonitorOnTable(size_t index) = 0;
    // The agent acknowledged a monitor change: selection allowed again, and
    // row `index` (possibly one past the list) is selected.
    virtual void UpdateMonitorsState(bool allowed, size_t index) = 0;
};

// What the model asks of the session around it. Empty defaults.
class MonitorsSession {
public:
    virtual ~MonitorsSession() = default;
    // Whether the session window shows the remote desktop tab.
    virtual bool isRemoteDesktopActive() { return false; }
    // The screen decoder's last image format; none without a decoder.
    virtual std::optional<uint8_t> screenImageFormat() { return std::nullopt; }
    // The next image counts as a new image size.
    virtual void setShouldResetImage() {}
    // The session statistics note the primary monitor's size.
    virtual void AddRemoteMonitorResolution(int32_t /*width*/, int32_t /*height*/) {}
};

// The remote monitors of one session: the list from the agent's monitors
// document, the monitor the session shows and the virtual desktop around
// them; the size, format and monitor-change requests; preview polling for
// the monitors window; the technician's own monitors as a document.
//
// Threads: documents, acknowledgements and previews arrive on
// "monitorsinfo" (the default document on "rd"); the preview timer, the
// window and the menus call from the main thread. The list is replaced
// whole under `mutex_` and handed out as a snapshot, so a reader keeps a
// consistent list while a new document arrives; the selection, the virtual
// desktop and the size and format record are guarded by the same mutex.
class MonitorsModel final : public MonitorsReceiver,
                            public ImageFormatRequester,
                            public std::enable_shared_from_this<MonitorsModel> {
public:
    static constexpr uint32_t kImageRequestPacket = 1;
    static constexpr uint32_t kMonitorChangePacket = 81;
    static constexpr uint32_t kMonitorsPacket = 83;
    static constexpr uint32_t kPreviewRequestPacket = 305;
    static constexpr size_t kImageRequestSize = 16;


    static constexpr size_t kResolutionsKept = 10;
    // Monitors read from one document; the rest are dropped (logged).
    static constexpr size_t kMaxMonitors = 64;
    static constexpr platform::Duration kPreviewInterval = std::chrono::seconds(1);
    static constexpr platform::Duration kPreviewRefreshAfter = std::chrono::milliseconds(1000);
    // An outstanding preview request without an answer in this time is
    // given up, so the monitor gets a new one.
    static constexpr platform::Duration kPreviewReplyTimeout = std::chrono::seconds(5);
    static constexpr const char* kPreviewWidth = "270";
    static constexpr const char* kPreviewHeight = "140";
    static constexpr uint8_t kLiveFormatFirst = 16;
    static constexpr uint8_t kLiveFormatLast = 17;

    // The size and format request record.
    struct ImageRequest {
        uint32_t imgWidth = 0;
        uint32_t imgHeight = 0;
        uint8_t imgFormat = 0;
        uint8_t forceFullImage = 0;
        uint32_t reqCRC = 0;
        // The 16 bytes, with the checksum computed over them.
        noxa::Bytes encode();
    };

    static std::shared_ptr<MonitorsModel> initWithConnection(std::weak_ptr<PacketSender> connection,
                                                             std::weak_ptr<MonitorsSession> session = {},
                                                             std::shared_ptr<LocalScreens> localScreens = nullptr);
    ~MonitorsModel() override;

    void SetMonitorsViewController(std::weak_ptr<MonitorsView> controller);

    // A snapshot of the list; later documents do not change it.
    std::shared_ptr<const MonitorList> getMonitorsInformation() const;
    bool hasMonitorsInformation() const;

    void HandleMonitorsWindowAction(bool shown);

    // Tag t asks for t tenths of the current monitor's size.
    void RequestNewImageSize(uint32_t sizeTag);
    void requestNewImageFormat(uint8_t format) override;
    // The last request sent.
    ImageRequest requestImage() const;

    // MonitorsReceiver
    void HandleMonitorPreviewResponse(noxa::ByteView data) override;
    void HandleMonitorACK(noxa::ByteView data) override;
    std::string GetLocalMonitorsInfoXML() override;

    void RequestMonitorPreview(const std::string& device, const std::string& width, const std::string& height);
    void StartPreviewTimer();
    void StopPreviewTimer();
    bool previewTimerRunning() const;
    void checkPreviewStatus();

    void ProcessMonitorsPacket(noxa::ByteView data);
    void ProcessMonitorsXML(const std::string& text);
    // A stand-in list (the screen's one monitor) while the agent has sent
    // none: applied only when the list is still empty, checked and applied
    // in one step, so that it never replaces the agent's document. Answers
    // whether it was applied.
    bool ProcessDefaultMonitorsXML(const std::string& text);
    static void setResolutionsDictionaryForMonitor(Monitor* monitor, std::vector<Resolution> resolutions);

    void SwitchToNextMonitor();
    bool SwitchToMonitor(const std::shared_ptr<Monitor>& monitor);
    void sendMonitorChangePacket(const Monitor& monitor);

    std::shared_ptr<Monitor> getCurrentMonitor() const;
    std::shared_ptr<Monitor> getNextMonitor();

    std::string SelectedMonitorID() const;
    void setSelectedMonitorID(std::string id);
    MyVirtualObject VirtualDesktop() const;
    uint32_t MapMouseToVirtualDesktop() const { return MapMouseToVirtualDesktop_; }

    // The preview request text for `device`.
    static std::string previewRequestText(const std::string& device, const std::string& width,
                                          const std::string& height);

private:
    MonitorsModel(std::weak_ptr<PacketSender> connection, std::weak_ptr<MonitorsSession> session,
                  std::shared_ptr<LocalScreens> localScreens);

    void addEvent(uint32_t event, const std::string& text, int64_t number);
    // Reads a document into the list; under `documentMutex_`.
    void applyMonitorsXML(const std::string& text);
    void sendImageRequest();
    static int32_t intValue(const std::string& text);

    const std::weak_ptr<PacketSender> vuConnection;
    const std::weak_ptr<MonitorsSession> session_;
    const std::shared_ptr<LocalScreens> localScreens_;

    // One monitors document at a time, from the agent or the stand-in.
    std::mutex documentMutex_;
    mutable std::mutex mutex_;  // guards the fields below
    std::shared_ptr<const MonitorList> monitorsList;
    ImageRequest requestImage_;
    std::string SelectedMonitorID_;
    MyVirtualObject VirtualDesktop_;
    std::weak_ptr<MonitorsView> monitorsController;
    platform::Timer previewUpdateTimer;
    bool monitorEventCountSend = false;
    uint32_t numberOfMonitorsSentOnEvent = 0;

    std::atomic<uint32_t> MapMouseToVirtualDesktop_{0};
};

}  // namespace viewer
