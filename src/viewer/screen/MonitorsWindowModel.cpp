/*
 * Makes the monitors window's decisions without widgets, holding only weak pointers to the session
 * window and the monitors model, so each call locks them and does little or nothing once either is
 * gone. Showing starts the model's preview polling, and hiding stops it. A granted row pick asks
 * the model to switch monitors and locks further picks. The agent's acknowledgement through
 * UpdateMonitorsState, or `ackTimer_` firing, unlocks them.
 */
#include "viewer/screen/MonitorsWindowModel.h"

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace log = noxa::log;

MonitorsWindowModel::MonitorsWindowModel(std::weak_ptr<MonitorsWindowHost> host, std::weak_ptr<MonitorsModel> model)
    : host_(std::move(host)), model_(std::move(model)) {}

// The timer's callback captures `this`, so it must be cancelled before the object goes away.
MonitorsWindowModel::~MonitorsWindowModel() { ackTimer_.cancel(); }

// For example, 0 or 1 monitors give none, 2 give 460 and 3 or more give 690.
std::optional<int> MonitorsWindowModel::windowHeight(size_t count) {
    if (count < 2) return std::nullopt;
    return count == 2 ? kTwoMonitorsHeight : kManyMonitorsHeight;
}

std::optional<int> MonitorsWindowModel::ShowWindow() {
    const auto model = model_.lock();
    if (!model || host_.expired()) return std::nullopt;
    const auto height = windowHeight(model->getMonitorsInformation()->size());
    // Below two monitors nothing is started or recorded.
    if (!height) return std::nullopt;
    previewWindowIsVisible_ = true;
    model->StartPreviewTimer();
    model->HandleMonitorsWindowAction(true);
    return height;
}

void MonitorsWindowModel::DismissWindow() {
    if (previewWindowIsVisible_) {
        log::info("Windows is visible...closing...");
        previewWindowIsVisible_ = false;
    }
    // Runs even when the window was not recorded as visible, so the model always hears of the
    // hiding.
    if (const auto model = model_.lock()) {
        model->StopPreviewTimer();
        model->HandleMonitorsWindowAction(false);
    }
}

void MonitorsWindowModel::previewWindowWillClose() {
    // Leaves `previewWindowIsVisible_` set and does not tell the model the window is hidden.
    if (const auto model = model_.lock()) model->StopPreviewTimer();
}

std::shared_ptr<const MonitorList> MonitorsWindowModel::monitors() const {
    const auto model = model_.lock();
    // Without a model, callers still get a list, empty, never null.
    return model ? model->getMonitorsInformation() : std::make_shared<const MonitorList>();
}

std::string MonitorsWindowModel::rowLabel(size_t row, const Monitor& monitor) {
    // For example, row 0 named "A" and primary gives "0#: A [ Primary ]".
    return fmt::format("{}#: {}{}", row, monitor.Name, monitor.isPrimary() ? " [ Primary ]" : "");
}

MonitorsWindowModel::PictureSource MonitorsWindowModel::pictureFor(const Monitor& monitor) const {
    const auto model = model_.lock();
    const auto host = host_.lock();
    if (model && host && host->isRemoteDesktopActive()) {
        const auto current = model->getCurrentMonitor();
        const auto format = host->screenImageFormat();
        // Identity test: only the very monitor object the model currently shows, decoded in format
        // 16 or 17, uses the session's frame.
        if (current.get() == &monitor && format && *format >= MonitorsModel::kLiveFormatFirst &&
            *format <= MonitorsModel::kLiveFormatLast) {
            return PictureSource::Live;
        }
    }
    return monitor.hasPreview() ? PictureSource::Stored : PictureSource::PleaseWait;
}

void MonitorsWindowModel::setSelectionAllowed(bool allowed) {
    canSelectMonitors_ = allowed;
    if (const auto host = host_.lock()) host->changeMonitorsButtonsStatus(allowed);
}

bool MonitorsWindowModel::shouldSelectRow(int64_t row, size_t rowCount) {
    // A refused pick leaves `selectedIndex_` unchanged.
    if (row < 0 || uint64_t(row) >= rowCount || !canSelectMonitors_) return false;
    selectedIndex_ = uint32_t(row);
    const auto model = model_.lock();
    const auto list = monitors();
    // The table's row count may differ from the snapshot, so the row is checked again. A failed
    // switch leaves picking unlocked and sets no timer.
    if (model && size_t(row) < list->size() && model->SwitchToMonitor((*list)[size_t(row)])) {
        setSelectionAllowed(false);
        // The agent may never acknowledge the change: picking must not stay
        // locked for the rest of the session.
        ackTimer_.cancel();
        ackTimer_ = platform::MainQueue::shared().after(kAckTimeout, [this] {
            if (canSelectMonitors_) return;
            log::warning("MonitorsViewController - no monitor-change acknowledgement, selection allowed again");
            setSelectionAllowed(true);
        });
    }
    return true;
}

void MonitorsWindowModel::UpdateMonitorsState(bool allowed) {
    // Cancelled first so a late time-out cannot override the agent's answer.
    ackTimer_.cancel();
    setSelectionAllowed(allowed);
}

bool MonitorsWindowModel::canShowSelection(size_t index, size_t tableRows) const {
    return tableRows > 0 && index < tableRows && index < monitors()->size();
}

bool MonitorsWindowModel::refreshRow(size_t index, size_t tableRows) {
    if (!canShowSelection(index, tableRows)) return false;
    (*monitors())[index]->previewRefreshed(platform::Clock::shared()->now());
    return true;
}

}  // namespace viewer
