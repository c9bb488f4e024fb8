/*
 * Keeps the remote computer's monitor list and the viewer's choices about it. An agent's XML
 * document is parsed into Monitor records and published as one immutable shared list. The selected
 * id, the virtual desktop bounds and the image request record are kept under the model's mutex.
 * Switching sends the chosen monitor's device name to the connection, preview replies are decoded
 * and stored in the matching Monitor, and a main-queue timer asks again for previews that are
 * stale or whose request timed out. The connection, session and view are held weakly and locked at
 * each use, and the work is skipped when they are gone.
 */
#include "viewer/screen/MonitorsModel.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/VuCRC32.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/TextScan.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "noxautils/xml/XmlElementTags.h"
#include "platform/MainQueue.h"
#include "viewer/screen/MonitorPreviewDecode.h"

namespace viewer {

namespace log = noxa::log;

namespace {

platform::SteadyTime now() { return platform::Clock::shared()->now(); }

int32_t clampToInt32(int64_t value) {
    // Example: an offset of 2147483000 plus a width of 1920 sums to 2147484920 in 64 bits, and
    // this returns 2147483647 instead of a wrapped negative value.
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- Monitor

platform::SteadyTime Monitor::previewRequestedAt() const {
    std::lock_guard lock(mutex_);
    return previewRequestedAt_;
}

void Monitor::setPreviewRequestedAt(platform::SteadyTime time) {
    std::lock_guard lock(mutex_);
    previewRequestedAt_ = time;
}

platform::SteadyTime Monitor::LastUpdate() const {
    std::lock_guard lock(mutex_);
    return lastUpdate_;
}

void Monitor::setLastUpdate(platform::SteadyTime time) {
    std::lock_guard lock(mutex_);
    lastUpdate_ = time;
}

void Monitor::previewRefreshed(platform::SteadyTime time) {
    setLastUpdate(time);
    // Clearing the waiting flag lets checkPreviewStatus judge the monitor only by the new
    // last-update time.
    previewUpdating_ = false;
}

uint32_t Monitor::PreviewWidth() const {
    std::lock_guard lock(mutex_);
    return previewWidth_;
}

uint32_t Monitor::PreviewHeight() const {
    std::lock_guard lock(mutex_);
    return previewHeight_;
}

uint32_t Monitor::PreviewDataSize() const {
    std::lock_guard lock(mutex_);
    return uint32_t(previewData_.size());
}

bool Monitor::hasPreview() const {
    std::lock_guard lock(mutex_);
    return !previewData_.empty();
}

// The callback runs with the monitor's lock held, so storePreview cannot replace the bytes
// meanwhile, and the view must not be kept past the call. An empty preview skips the callback
// entirely.
void Monitor::readPreview(const std::function<void(noxa::ByteView, uint32_t, uint32_t)>& read) const {
    std::lock_guard lock(mutex_);
    if (!previewData_.empty()) read(previewData_, previewWidth_, previewHeight_);
}

void Monitor::storePreview(noxa::ByteView pixels, uint32_t width, uint32_t height) {
    std::lock_guard lock(mutex_);
    // assign keeps the buffer when the size did not change.
    previewData_.assign(pixels.begin(), pixels.end());
    previewWidth_ = width;
    previewHeight_ = height;
}

// ---- The size and format record

noxa::Bytes MonitorsModel::ImageRequest::encode() {
    // The fields sit at fixed little-endian offsets: width at 0, height at 4, format at 8, the
    // force flag at 9 and the CRC at 12. Every byte not written stays zero.
    noxa::Bytes bytes(kImageRequestSize, 0);
    noxa::storeLE32(bytes.data(), imgWidth);
    noxa::storeLE32(bytes.data() + 4, imgHeight);
    bytes[8] = imgFormat;
    bytes[9] = forceFullImage;
    // The checksum covers the record with its own field still zero.
    reqCRC = noxa::VuCRC32::CRC32(bytes);
    // The checksum is also kept in reqCRC, so the stored record matches the encoded bytes.
    noxa::storeLE32(bytes.data() + 12, reqCRC);
    return bytes;
}

// ---- MonitorsModel

MonitorsModel::MonitorsModel(std::weak_ptr<PacketSender> connection, std::weak_ptr<MonitorsSession> session,
                             std::shared_ptr<LocalScreens> localScreens)
    : vuConnection(std::move(connection)),
      session_(std::move(session)),
      localScreens_(std::move(localScreens)),
      monitorsList(std::make_shared<const MonitorList>()) {}

// The model is built only through this factory into a shared_ptr, because StartPreviewTimer relies
// on weak_from_this.
std::shared_ptr<MonitorsModel> MonitorsModel::initWithConnection(std::weak_ptr<PacketSender> connection,
                                                                 std::weak_ptr<MonitorsSession> session,
                                                                 std::shared_ptr<LocalScreens> localScreens) {
    return std::shared_ptr<MonitorsModel>(
        new MonitorsModel(std::move(connection), std::move(session), std::move(localScreens)));
}

// The timer's callback holds only a weak pointer, so a tick that still fires during destruction
// fails to lock the model and does nothing.
MonitorsModel::~MonitorsModel() { previewUpdateTimer.cancel(); }

void MonitorsModel::SetMonitorsViewController(std::weak_ptr<MonitorsView> controller) {
    std::lock_guard lock(mutex_);
    monitorsController = std::move(controller);
}

std::shared_ptr<const MonitorList> MonitorsModel::getMonitorsInformation() const {
    std::lock_guard lock(mutex_);
    return monitorsList;
}

bool MonitorsModel::hasMonitorsInformation() const { return !getMonitorsInformation()->empty(); }

std::string MonitorsModel::SelectedMonitorID() const {
    std::lock_guard lock(mutex_);
    return SelectedMonitorID_;
}

void MonitorsModel::setSelectedMonitorID(std::string id) {
    std::lock_guard lock(mutex_);
    SelectedMonitorID_ = std::move(id);
}

MyVirtualObject MonitorsModel::VirtualDesktop() const {
    std::lock_guard lock(mutex_);
    return VirtualDesktop_;
}

MonitorsModel::ImageRequest MonitorsModel::requestImage() const {
    std::lock_guard lock(mutex_);
    return requestImage_;
}

void MonitorsModel::addEvent(uint32_t event, const std::string& text, int64_t number) {
    if (const auto connection = vuConnection.lock()) connection->addSessionEvent(event, text, number);
}

void MonitorsModel::HandleMonitorsWindowAction(bool shown) {
    addEvent(shown ? SessionEventCodes::MONITORS_WINDOW_SHOWN : SessionEventCodes::MONITORS_WINDOW_DISMISSED, "", 0);
}

// Text that does not scan as an int32 counts as 0, so a missing or malformed size acts as zero in
// every caller below.
int32_t MonitorsModel::intValue(const std::string& text) { return noxa::scanInteger<int32_t>(text).value_or(0); }

// ---- Size and format

void MonitorsModel::sendImageRequest() {
    noxa::Bytes bytes;
    {
        std::lock_guard lock(mutex_);
        // Forcing a full image, resetting the CRC and encoding all happen under one lock, so
        // concurrent size and format changes cannot mix into one record.
        requestImage_.forceFullImage = 1;
        requestImage_.reqCRC = 0;
        bytes = requestImage_.encode();
    }
    if (const auto connection = vuConnection.lock()) connection->sendPacketWithType(kImageRequestPacket, bytes);
}

void MonitorsModel::RequestNewImageSize(uint32_t sizeTag) {
    const auto monitor = getCurrentMonitor();
    if (!monitor) return;
    // sizeTag counts tenths: a tag of 5 on a 1920 × 1080 monitor requests 960 × 540. Negative or
    // unparsable sizes become 0, and results beyond uint32 are capped at its maximum.
    const double scale = sizeTag * 0.1;
    const auto scaled = [scale](const std::string& text) {
        const double value = std::max(0.0, double(intValue(text)) * scale);
        return value >= double(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                                      : uint32_t(value);
    };
    const uint32_t width = scaled(monitor->Width);
    const uint32_t height = scaled(monitor->Height);
    {
        std::lock_guard lock(mutex_);
        requestImage_.imgWidth = width;
        requestImage_.imgHeight = height;
    }
    log::info("Requested Resolution - Width: {} Height: {}", width, height);
    // The new size is stored even without a connection, so a later request carries it; only the
    // send and the session's image reset are skipped.
    if (vuConnection.expired()) return;
    sendImageRequest();
    if (const auto session = session_.lock()) session->setShouldResetImage();
}

void MonitorsModel::requestNewImageFormat(uint8_t format) {
    {
        std::lock_guard lock(mutex_);
        requestImage_.imgFormat = format;
    }
    sendImageRequest();
}

// ---- The monitors document

void MonitorsModel::ProcessMonitorsPacket(noxa::ByteView data) {
    // The agent's document is plain ASCII: anything else is no document.
    std::string text;
    if (std::all_of(data.begin(), data.end(), [](uint8_t byte) { return byte < 0x80; })) {
        text.assign(data.begin(), data.end());
    } else {
        // Non-ASCII input leaves the text empty, so only the bare response wrapper is parsed.
        log::warning("MonitorsModel::ProcessMonitorsPacket - the document is not ASCII");
    }
    // An XML declaration may only open a document, so it is cut before the text is wrapped in one
    // response root. That root also gives several top-level elements a single parent.
    if (const size_t declarationEnd = text.find("?>"); declarationEnd != std::string::npos) {
        text.erase(0, declarationEnd + 2);
    }
    ProcessMonitorsXML("<response>" + text + "</response>");
}

void MonitorsModel::setResolutionsDictionaryForMonitor(Monitor* monitor, std::vector<Resolution> resolutions) {
    if (!monitor || resolutions.empty()) return;
    // Each pass moves one chosen entry into Resolutions under the pass number as key, counting
    // down from kResolutionsKept, and stops early when the entries run out. A candidate replaces
    // the current choice when either its width or its height is at least as large, so later
    // entries win ties. For 800×600, 1024×768 and 640×480, the first pass keeps 1024×768.
    for (size_t pass = kResolutionsKept; pass >= 1 && !resolutions.empty(); --pass) {
        int32_t bestWidth = 0;
        int32_t bestHeight = 0;
        size_t best = 0;
        for (size_t i = 0; i < resolutions.size(); ++i) {
            const int32_t width = intValue(resolutions[i].Width);
            const int32_t height = intValue(resolutions[i].Height);
            if (width >= bestWidth || height >= bestHeight) {
                bestWidth = width;
                bestHeight = height;
                best = i;
            }
        }
        monitor->Resolutions[std::to_string(pass)] = resolutions[best];
        resolutions.erase(resolutions.begin() + ptrdiff_t(best));
    }
}

void MonitorsModel::ProcessMonitorsXML(const std::string& text) {
    // documentMutex_ serialises whole documents, so two replies cannot interleave their
    // publishing. mutex_ is taken only briefly inside applyMonitorsXML.
    std::lock_guard document(documentMutex_);
    applyMonitorsXML(text);
}

bool MonitorsModel::ProcessDefaultMonitorsXML(const std::string& text) {
    std::lock_guard document(documentMutex_);
    // The check and the apply share the document lock, so a default document lands only when no
    // list has been published before it. A return of false means the document was ignored.
    if (hasMonitorsInformation()) return false;
    applyMonitorsXML(text);
    return true;
}

void MonitorsModel::applyMonitorsXML(const std::string& text) {
    // The list is built aside and published once, so that readers never see
    // a half-read or an empty list in between; an empty text clears it.
    auto list = std::make_shared<MonitorList>();
    MyVirtualObject desktop;
    std::string primaryID;
    bool hasPrimary = false;
    bool capped = false;
    if (text.empty()) {
        log::warning("Invalid Monitors XML...");
    } else if (const auto root = noxa::safe_elementFromXMLString(text, "MonitorsModel::ProcessMonitorsXML")) {
        for (const auto& monitors : root->elementsForName("monitors")) {
            for (const auto& element : monitors.elementsForName("monitor")) {
                // Past kMaxMonitors, the inner break ends this element's loop and capped ends the
                // outer one, so every later monitor is dropped.
                if (list->size() >= kMaxMonitors) {
                    capped = true;
                    break;
                }
                auto monitor = std::make_shared<Monitor>();
                monitor->MonitorID = noxa::textForTag(element, "id", "");
                monitor->Name = noxa::textForTag(element, "name", "");
                monitor->Device = noxa::textForTag(element, "device", "");
                monitor->Width = noxa::textForTag(element, "width", "");
                monitor->Height = noxa::textForTag(element, "height", "");
                monitor->OffsetX = noxa::textForTag(element, "offsetx", "");
                monitor->OffsetY = noxa::textForTag(element, "offsety", "");
                monitor->Primary = noxa::textForTag(element, "primary", "");
                const int32_t width = intValue(monitor->Width);
                const int32_t height = intValue(monitor->Height);
                const int32_t x = intValue(monitor->OffsetX);
                const int32_t y = intValue(monitor->OffsetY);
                // When several monitors claim primary, the last one's id becomes the selection,
                // but each primary's size is still passed to the session.
                if (monitor->isPrimary()) {
                    primaryID = monitor->MonitorID;
                    hasPrimary = true;
                    if (const auto session = session_.lock()) session->AddRemoteMonitorResolution(width, height);
                }
                std::vector<Resolution> resolutions;
                for (const auto& group : element.elementsForName("resolutions")) {
                    for (const auto& resolution : group.elementsForName("resolution")) {
                        resolutions.push_back(Resolution::initWithWidth(noxa::textForTag(resolution, "width", ""),
                                                                        noxa::textForTag(resolution, "height", "")));
                    }
                }
                setResolutionsDictionaryForMonitor(monitor.get(), std::move(resolutions));
                // Starting each new monitor at now marks it as not waiting and delays its first
                // preview request until kPreviewRefreshAfter has passed.
                monitor->previewRefreshed(now());
                // The bounds only grow to cover each monitor. With one monitor at -1920,0 of 1920
                // × 1080 and one at 0,0 of 2560 × 1440, left is at most -1920 and right at least
                // 2560, each also compared with desktop's starting value.
                desktop.left = std::min(desktop.left, x);
                desktop.top = std::min(desktop.top, y);
                desktop.right = std::max(desktop.right, clampToInt32(int64_t(x) + width));
                desktop.bottom = std::max(desktop.bottom, clampToInt32(int64_t(y) + height));
                list->push_back(std::move(monitor));
            }
            if (capped) break;
        }
    }
    if (capped) {
        log::warning("MonitorsModel::ProcessMonitorsXML - more than {} monitors, the rest dropped", kMaxMonitors);
    }
    const size_t count = list->size();
    bool report = false;
    {
        std::lock_guard lock(mutex_);
        monitorsList = std::move(list);
        VirtualDesktop_ = desktop;
        // Without a primary monitor the earlier selection stays.
        if (hasPrimary) SelectedMonitorID_ = primaryID;
        // The count and the document are added as session events the first time a non-empty list
        // arrives, and again only when the count changes. The events are sent after the lock is
        // released.
        if (count > 0 && (!monitorEventCountSend || count != numberOfMonitorsSentOnEvent)) {
            numberOfMonitorsSentOnEvent = uint32_t(count);
            monitorEventCountSend = true;
            report = true;
        }
    }
    if (report) {
        addEvent(SessionEventCodes::REMOTE_MONITORS_COUNT, "", int64_t(count));
        addEvent(SessionEventCodes::REMOTE_MONITORS, text, 0);
        log::info("Added monitors count: {}", count);
    }
}

// ---- Switching monitors

std::shared_ptr<Monitor> MonitorsModel::getCurrentMonitor() const {
    // The list and the selected id are read under separate locks, so a new document may be
    // published in between. A stale id then matches no monitor and gives null.
    const auto list = getMonitorsInformation();
    const std::string selected = SelectedMonitorID();
    if (selected.empty()) return nullptr;
    for (const auto& monitor : *list) {
        if (monitor->MonitorID == selected) return monitor;
    }
    return nullptr;
}

std::shared_ptr<Monitor> MonitorsModel::getNextMonitor() {
    const auto list = getMonitorsInformation();
    std::lock_guard lock(mutex_);
    if (SelectedMonitorID_.empty()) return nullptr;
    for (size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i]->MonitorID == SelectedMonitorID_) {
            // The selection wraps round: with three monitors and the third selected, the first
            // comes next. An unknown selected id returns null and leaves the selection as it was,
            // and an empty list never reaches the modulo.
            auto next = (*list)[(i + 1) % list->size()];
            SelectedMonitorID_ = next->MonitorID;
            return next;
        }
    }
    return nullptr;
}

void MonitorsModel::sendMonitorChangePacket(const Monitor& monitor) {
    const auto connection = vuConnection.lock();
    if (!connection) return;
    // The agent receives only the device name. The event text reads, for example, "Left {Primary}
    // [1920,1080]", with width and height inserted as their raw strings.
    connection->sendPacketWithType(kMonitorChangePacket, std::string_view(monitor.Device));
    std::string change = monitor.Name;
    if (monitor.isPrimary()) change += " {Primary}";
    change += " [" + monitor.Width + "," + monitor.Height + "]";
    connection->addSessionEvent(SessionEventCodes::REMOTE_MONITOR_SWITCHED, change, 0);
}

bool MonitorsModel::SwitchToMonitor(const std::shared_ptr<Monitor>& monitor) {
    if (!monitor || vuConnection.expired()) return false;
    {
        std::lock_guard lock(mutex_);
        // 0xFFFFFFFF is written only when the selection really changes, so switching to the
        // monitor already selected keeps the current mapping value.
        if (monitor->MonitorID != SelectedMonitorID_) MapMouseToVirtualDesktop_ = 0xFFFFFFFF;
        SelectedMonitorID_ = monitor->MonitorID;
    }
    sendMonitorChangePacket(*monitor);
    return true;
}

void MonitorsModel::SwitchToNextMonitor() {
    if (vuConnection.expired()) return;
    const std::string before = SelectedMonitorID();
    // getNextMonitor has already moved the selection, so the comparison uses the id read before
    // the call. With a single monitor the ids match and only the packet is sent.
    const auto next = getNextMonitor();
    if (!next) return;
    if (next->MonitorID != before) MapMouseToVirtualDesktop_ = 0xFFFFFFFF;
    sendMonitorChangePacket(*next);
}

void MonitorsModel::HandleMonitorACK(noxa::ByteView data) {
    const std::string text(data.begin(), data.end());
    std::string display;
    noxa::VuSimpleXML::FindVariableString(text, "display", display, "", false);
    const auto list = getMonitorsInformation();
    // The list's size marks "no match" and is what the view receives as the row in that case. The
    // selection is left unchanged when no device matches.
    size_t index = list->size();
    for (size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i]->Device == display) {
            setSelectedMonitorID((*list)[i]->MonitorID);
            index = i;
            break;
        }
    }
    log::info("MonitorsModel::HandleMonitorACK - display {} at row {}", display, index);
    std::shared_ptr<MonitorsView> controller;
    {
        std::lock_guard lock(mutex_);
        controller = monitorsController.lock();
    }
    if (controller) controller->UpdateMonitorsState(true, index);
}

// ---- Previews

std::string MonitorsModel::previewRequestText(const std::string& device, const std::string& width,
                                              const std::string& height) {
    // Device, width and height are inserted as given, and the quality is fixed at 45.
    return "<REQ_MONITOR_PREVIEW><MONITOR>" + device + "</MONITOR><WIDTH>" + width + "</WIDTH><HEIGHT>" + height +
           "</HEIGHT><QUALITY>45</QUALITY></REQ_MONITOR_PREVIEW>";
}

void MonitorsModel::RequestMonitorPreview(const std::string& device, const std::string& width,
                                          const std::string& height) {
    if (const auto connection = vuConnection.lock()) {
        connection->sendPacketWithType(kPreviewRequestPacket, previewRequestText(device, width, height));
    }
}

void MonitorsModel::HandleMonitorPreviewResponse(noxa::ByteView data) {
    // A fresh decoder, and with it a fresh TurboJPEG decompressor, is made for each reply.
    MonitorPreviewDecode decoder;
    const DecodedPreview preview = decoder.DecodeMonitorPreview(data);
    // A failed reply stores nothing, so the monitor stays waiting until checkPreviewStatus times
    // the request out.
    if (!preview.success) return;
    const auto list = getMonitorsInformation();
    for (size_t i = 0; i < list->size(); ++i) {
        Monitor& monitor = *(*list)[i];
        // Replies are matched by device name. Only the first monitor with that name takes the
        // picture, and the view redraws that row.
        if (monitor.Device != preview.name) continue;
        monitor.storePreview(preview.pixels, preview.width, preview.height);
        std::shared_ptr<MonitorsView> controller;
        {
            std::lock_guard lock(mutex_);
            controller = monitorsController.lock();
        }
        if (controller) controller->UpdateMonitorOnTable(i);
        return;
    }
    log::info("MonitorsModel::HandleMonitorPreviewResponse - no monitor {}", preview.name);
}

void MonitorsModel::StartPreviewTimer() {
    // The callback captures a weak pointer, so the timer never keeps the model alive. Any earlier
    // timer is cancelled and replaced, so calling this twice leaves a single timer.
    auto timer = platform::MainQueue::shared().every(kPreviewInterval, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->checkPreviewStatus();
    });
    std::lock_guard lock(mutex_);
    previewUpdateTimer.cancel();
    previewUpdateTimer = std::move(timer);
}

void MonitorsModel::StopPreviewTimer() {
    std::lock_guard lock(mutex_);
    previewUpdateTimer.cancel();
    previewUpdateTimer = {};
}

bool MonitorsModel::previewTimerRunning() const {
    std::lock_guard lock(mutex_);
    return previewUpdateTimer.isValid();
}

void MonitorsModel::checkPreviewStatus() {
    const auto list = getMonitorsInformation();
    const auto current = getCurrentMonitor();
    if (list->empty() || !current) return;
    const auto session = session_.lock();
    std::shared_ptr<MonitorsView> controller;
    {
        std::lock_guard lock(mutex_);
        controller = monitorsController.lock();
    }
    const bool remoteDesktopActive = session && session->isRemoteDesktopActive();
    const std::optional<uint8_t> format = session ? session->screenImageFormat() : std::nullopt;
    // An absent session or format counts as not live, and a present format is live only within
    // kLiveFormatFirst..kLiveFormatLast.
    const bool liveFormat = format && *format >= kLiveFormatFirst && *format <= kLiveFormatLast;
    const auto time = now();
    for (size_t i = 0; i < list->size(); ++i) {
        Monitor& monitor = *(*list)[i];
        // With the remote desktop active, no preview is requested for any monitor while the format
        // is unknown, nor for the current monitor in a live format. Those rows are only redrawn.
        if (remoteDesktopActive && (!format || (&monitor == current.get() && liveFormat))) {
            // The shown monitor's row draws from the session's own frame.
            if (controller) controller->UpdateMonitorOnTable(i);
            continue;
        }
        if (monitor.PreviewUpdating()) {
            if (time - monitor.previewRequestedAt() < kPreviewReplyTimeout) continue;
            // No usable answer came: a failed or picture-less reply stores
            // nothing, so without this the monitor would never be asked again.
            log::info("MonitorsModel::checkPreviewStatus - preview of {} timed out", monitor.Device);
            monitor.setPreviewUpdating(false);
        }
        // A request goes out only when the last update is older than kPreviewRefreshAfter. The
        // request time is recorded so the reply timeout is measured from it.
        if (time - monitor.LastUpdate() > kPreviewRefreshAfter) {
            RequestMonitorPreview(monitor.Device, kPreviewWidth, kPreviewHeight);
            monitor.setPreviewRequestedAt(time);
            monitor.setPreviewUpdating(true);
        }
    }
}

// ---- The technician's own monitors

std::string MonitorsModel::GetLocalMonitorsInfoXML() {
    std::string text = "<monitors>";
    // Without a LocalScreens source the document is just the empty monitors element.
    const auto screens = localScreens_ ? localScreens_->screens() : std::vector<LocalScreen>{};
    for (size_t i = 0; i < screens.size(); ++i) {
        // Screen 0 becomes id 0 with device \\.\DISPLAY1. The name is XML-escaped and primary is
        // written as true or false.
        const LocalScreen& screen = screens[i];
        // Ids count from 0 and display numbers from 1, as the agent's own
        // documents do.
        text += fmt::format(
            "<monitor><id>{}</id><name>{}</name><device>\\\\.\\DISPLAY{}</device><width>{}</width>"
            "<height>{}</height><offsetx>{}</offsetx><offsety>{}</offsety><primary>{}</primary></monitor>",
            i, noxa::xmlSimpleEscape(screen.name), i + 1, screen.width, screen.height, screen.x, screen.y,
            screen.primary ? "true" : "false");
    }
    return text + "</monitors>";
}

}  // namespace viewer
