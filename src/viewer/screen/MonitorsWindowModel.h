#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Timer.h"
#include "viewer/screen/ImageFlowWindow.h"
#include "viewer/screen/MonitorsModel.h"

namespace viewer {

// What the monitors window asks of the session window. Empty defaults.
class MonitorsWindowHost {
public:
    virtual ~MonitorsWindowHost() = default;
    // Enables or disables the session window's monitor buttons.
    virtual void changeMonitorsButtonsStatus(bool /*enable*/) {}
    virtual bool isRemoteDesktopActive() { return false; }
    // The screen decoder's last image format; none without a decoder.
    virtual std::optional<uint8_t> screenImageFormat() { return std::nullopt; }
    // The session's current frame, for the shown monitor's live picture;
    // none without one.
    virtual std::shared_ptr<const ScreenFrame> liveFrame() { return nullptr; }
};

// The decisions of the monitors window, without the widgets: its height,
// the rows' labels and pictures, and the selection lock. A pick sends the
// monitor change and locks further picks until the agent acknowledges it;
// an acknowledgement that never comes unlocks them after `kAckTimeout`.
//
// Threads: main thread only; the time-out is a main-queue timer.
class MonitorsWindowModel {
public:
    static constexpr uint32_t kNotPicked = 0xFFFFFFFF;
    static constexpr int kTwoMonitorsHeight = 460;
    static constexpr int kManyMonitorsHeight = 690;
    static constexpr platform::Duration kAckTimeout = std::chrono::seconds(10);
    static constexpr const char* kColumnIdentifier = "Monitor";
    // The place-holder picture's size while a row has no picture.
    static constexpr int kPleaseWaitWidth = 270;
    static constexpr int kPleaseWaitHeight = 140;

    MonitorsWindowModel(std::weak_ptr<MonitorsWindowHost> host, std::weak_ptr<MonitorsModel> model);
    ~MonitorsWindowModel();
    MonitorsWindowModel(const MonitorsWindowModel&) = delete;
    MonitorsWindowModel& operator=(const MonitorsWindowModel&) = delete;

    // The window's height for `count` monitors; none below two, when the
    // window is not shown at all.
    static std::optional<int> windowHeight(size_t count);

    // Showing: the height to give the window, or none when there is no
    // window to show. Starts the preview polling and records the showing.
    std::optional<int> ShowWindow();
    // Hiding by the session window: records the hiding in any case.
    void DismissWindow();
    // The window's own close button: stops the polling only.
    void previewWindowWillClose();

    // The list the rows show (a snapshot).
    std::shared_ptr<const MonitorList> monitors() const;
    // "N#: name", with " [ Primary ]" for the primary monitor.
    static std::string rowLabel(size_t row, const Monitor& monitor);

    enum class PictureSource {
        Live,        // the session's own frame, at the stored preview's size
        Stored,      // the monitor's stored preview
        PleaseWait,  // the place-holder picture
    };
    PictureSource pictureFor(const Monitor& monitor) const;

    // The table asks whether a row may be picked; a granted pick switches
    // the session to it and locks picking.
    bool shouldSelectRow(int64_t row, size_t rowCount);
    // The agent's acknowledgement.
    void UpdateMonitorsState(bool allowed);
    // A row's picture is due: whether the table should reload it. Renews
    // the monitor's preview state.
    bool refreshRow(size_t index, size_t tableRows);
    // Whether a programmatic selection of `index` is in bounds.
    bool canShowSelection(size_t index, size_t tableRows) const;

    bool canSelectMonitors() const { return canSelectMonitors_; }
    bool previewWindowIsVisible() const { return previewWindowIsVisible_; }
    uint32_t selectedIndex() const { return selectedIndex_; }

private:
    void setSelectionAllowed(bool allowed);

    const std::weak_ptr<MonitorsWindowHost> host_;
    const std::weak_ptr<MonitorsModel> model_;
    bool canSelectMonitors_ = true;
    bool previewWindowIsVisible_ = false;
    uint32_t selectedIndex_ = kNotPicked;
    platform::Timer ackTimer_;
};

}  // namespace viewer
