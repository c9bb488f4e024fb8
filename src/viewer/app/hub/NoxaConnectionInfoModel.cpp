/*
 * Keeps a connection's network statistics for charts and for the back end's session events. Byte
 * counts can be added from any thread and are appended on `networkStatsQueue_`, the only place the
 * sample histories change. A main-queue timer runs `tick` there every `kTickSeconds`: it smooths
 * the bandwidths, hands the new samples to the listeners on the main queue and, once per
 * statistics interval, posts a network-statistics event. Session facts that only the main thread
 * can ask are cached by `refreshSessionState` for the worker. The score functions turn round
 * trips, connection time and first-image time into per-connection and per-session quality indexes.
 */
#include "viewer/app/hub/NoxaConnectionInfoModel.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "noxautils/json/JsonText.h"
#include "noxautils/log/Log.h"
#include "noxautils/network/NoxaNetworkUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "platform/MainQueue.h"
#include "viewer/app/hub/NoxaNetworkStatisticsTexts.h"
#include "viewer/app/hub/Viewer.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Seconds from 1970 to the samples' reference date, 2001-01-01.
constexpr std::chrono::seconds kReferenceDateUnixSeconds{978307200};

// Seconds since the samples' reference date as a double; for example, a wall time 978307201.25 s
// after 1970 gives 1.25.
double referenceSeconds(platform::WallTime time) {
    // Whole seconds and their fraction apart, so that sample times a quarter
    // second apart differ by exactly that.
    const auto sinceReference = time.time_since_epoch() - kReferenceDateUnixSeconds;
    const auto whole = std::chrono::floor<std::chrono::seconds>(sinceReference);
    return static_cast<double>(whole.count()) + std::chrono::duration<double>(sinceReference - whole).count();
}

}  // namespace

// ---- The session's answers -------------------------------------------------

namespace {

// Forwards each query to the viewer it holds, keeping that viewer alive as long as the model keeps
// this source.
class ViewerConnectionInfoSource final : public NoxaConnectionInfoSource {
public:
    explicit ViewerConnectionInfoSource(std::shared_ptr<Viewer> viewer) : viewer_(std::move(viewer)) {}
    std::shared_ptr<ServerSessionData> sessionData() override { return viewer_->sessionData(); }
    platform::WallTime ConnectionStartTime() override { return viewer_->ConnectionStartTime(); }
    platform::WallTime ConnectionEndTime() override { return viewer_->ConnectionEndTime(); }
    uint32_t NumberOfConnectionDrops() override { return viewer_->NumberOfConnectionDrops(); }

private:
    const std::shared_ptr<Viewer> viewer_;
};

}  // namespace

// Null for a null viewer, so a model made from it answers with its no-session defaults.
std::shared_ptr<NoxaConnectionInfoSource> makeViewerConnectionInfoSource(std::shared_ptr<Viewer> viewer) {
    if (!viewer) return nullptr;
    return std::make_shared<ViewerConnectionInfoSource>(std::move(viewer));
}

// ---- Byte sample history ---------------------------------------------------

std::vector<NoxaTimeSeriesEntry> NoxaByteSampleHistory::handOver() {
    // The pending samples move into `recent_` and are returned: they are what this tick hands to
    // the listeners, and `handed()` covers them from now on.
    std::vector<NoxaTimeSeriesEntry> handed;
    handed.swap(pending_);
    for (const auto& entry : handed) recent_.push_back(entry);
    while (recent_.size() > kMaxRecentSamples) {
        const NoxaTimeSeriesEntry oldest = recent_.front();
        recent_.pop_front();
        // Past `kMaxRecentSamples`, the oldest samples are summed into one entry per whole second.
        // Samples at 12.2 and 12.7 with 100 and 50 bytes become one entry at 12.2 with 150. Only
        // the last `kMaxFoldedSeconds` of those entries are kept.
        if (!folded_.empty() && std::floor(folded_.back().timestamp) == std::floor(oldest.timestamp)) {
            folded_.back().rawValue += oldest.rawValue;
        } else {
            folded_.push_back(oldest);
            if (folded_.size() > kMaxFoldedSeconds) folded_.pop_front();
        }
    }
    return handed;
}

uint64_t NoxaByteSampleHistory::recordsSum(double interval, double now) const {
    uint64_t total = 0;
    bool done = false;
    const auto add = [&](auto begin, auto end) {
        for (auto it = begin; it != end && !done; ++it) {
            if (now - it->timestamp > interval) {
                done = true;
            } else {
                total = static_cast<uint64_t>(static_cast<double>(total) + it->rawValue);
            }
        }
    };
    add(pending_.rbegin(), pending_.rend());
    add(recent_.rbegin(), recent_.rend());
    add(folded_.rbegin(), folded_.rend());
    return total;
}

// Excludes `pending_`, the samples no listener has been given yet.
std::vector<NoxaTimeSeriesEntry> NoxaByteSampleHistory::handed() const {
    std::vector<NoxaTimeSeriesEntry> out;
    out.reserve(folded_.size() + recent_.size());
    out.insert(out.end(), folded_.begin(), folded_.end());
    out.insert(out.end(), recent_.begin(), recent_.end());
    return out;
}

std::vector<NoxaTimeSeriesEntry> NoxaByteSampleHistory::all() const {
    auto out = handed();
    out.insert(out.end(), pending_.begin(), pending_.end());
    return out;
}

// ---- Tick sample history ---------------------------------------------------

void NoxaTickSampleHistory::append(NoxaTimeSeriesEntry entry) {
    // Unlike byte samples, tick samples are appended straight into `recent_`: they are made on the
    // tick itself and need no hand-over.
    recent_.push_back(entry);
    while (recent_.size() > kMaxRecentSamples) {
        const NoxaTimeSeriesEntry oldest = recent_.front();
        recent_.pop_front();
        if (!folded_.empty() && std::floor(folded_.back().timestamp) == std::floor(oldest.timestamp)) {
            auto& into = folded_.back();
            const double count = static_cast<double>(lastFoldedCount_);
            // A running mean of the samples folded into this second. With 10 folded once, a 20
            // gives (10·1+20)/2 = 15 and a count of 2; a following 30 gives (15·2+30)/3 = 20.
            into.rawValue = (into.rawValue * count + oldest.rawValue) / (count + 1);
            ++lastFoldedCount_;
        } else {
            folded_.push_back(oldest);
            // The count restarts for each new second, and the mean is only ever updated on the
            // last folded entry.
            lastFoldedCount_ = 1;
            if (folded_.size() > kMaxFoldedSeconds) folded_.pop_front();
        }
    }
}

std::vector<NoxaTimeSeriesEntry> NoxaTickSampleHistory::all() const {
    std::vector<NoxaTimeSeriesEntry> out;
    out.reserve(size());
    out.insert(out.end(), folded_.begin(), folded_.end());
    out.insert(out.end(), recent_.begin(), recent_.end());
    return out;
}

// ---- Model -----------------------------------------------------------------

std::shared_ptr<NoxaConnectionInfoModel> NoxaConnectionInfoModel::initWithViewerModel(
    std::shared_ptr<NoxaConnectionInfoSource> viewerModel) {
    // The model must be owned by a `shared_ptr`: its timer and queued work reach it through
    // `weak_from_this`.
    return std::shared_ptr<NoxaConnectionInfoModel>(new NoxaConnectionInfoModel(std::move(viewerModel)));
}

NoxaConnectionInfoModel::NoxaConnectionInfoModel(std::shared_ptr<NoxaConnectionInfoSource> viewerModel)
    : viewerModel_(std::move(viewerModel)),
      clock_(platform::Clock::shared()),
      networkStatsQueue_("networkStatsQueue", clock_) {
    // The first network-statistics event comes one full interval after the model is made, not on
    // the first tick.
    netStatsLastEventSentTime = currentTime();
}

// The timer's callback holds only a weak pointer, but cancelling stops it from firing for a model
// that no longer exists.
NoxaConnectionInfoModel::~NoxaConnectionInfoModel() { unscheduleBandwidthTimer(); }

double NoxaConnectionInfoModel::currentTime() const { return referenceSeconds(clock_->wallNow()); }

std::vector<NoxaTimeSeriesEntry> NoxaConnectionInfoModel::pingSamples() {
    std::vector<NoxaTimeSeriesEntry> out;
    // Every read of the histories goes through a blocking `sync` on the queue that writes them, so
    // the copy is never taken during an append.
    networkStatsQueue_.sync([&] { out = pings.all(); });
    return out;
}

std::vector<NoxaTimeSeriesEntry> NoxaConnectionInfoModel::bytesSendSamples() {
    std::vector<NoxaTimeSeriesEntry> out;
    networkStatsQueue_.sync([&] { out = uploadBytes.all(); });
    return out;
}

std::vector<NoxaTimeSeriesEntry> NoxaConnectionInfoModel::bytesReceivedSamples() {
    std::vector<NoxaTimeSeriesEntry> out;
    networkStatsQueue_.sync([&] { out = downloadBytes.all(); });
    return out;
}

std::vector<NoxaTimeSeriesEntry> NoxaConnectionInfoModel::downloadBandwidthSamples() {
    std::vector<NoxaTimeSeriesEntry> out;
    networkStatsQueue_.sync([&] { out = downloadBandwidths.all(); });
    return out;
}

std::vector<NoxaTimeSeriesEntry> NoxaConnectionInfoModel::uploadBandwidthSamples() {
    std::vector<NoxaTimeSeriesEntry> out;
    networkStatsQueue_.sync([&] { out = uploadBandwidths.all(); });
    return out;
}

double NoxaConnectionInfoModel::downloadBandwidth() {
    double out = 0;
    networkStatsQueue_.sync([&] { out = downloadBandwidth_; });
    return out;
}

double NoxaConnectionInfoModel::uploadBandwidth() {
    double out = 0;
    networkStatsQueue_.sync([&] { out = uploadBandwidth_; });
    return out;
}

// The bytes received within the last second before now, from all three parts of the history.
uint64_t NoxaConnectionInfoModel::currentDownloadSpeed() {
    uint64_t out = 0;
    const double now = currentTime();
    networkStatsQueue_.sync([&] { out = downloadBytes.recordsSum(1.0, now); });
    return out;
}

uint64_t NoxaConnectionInfoModel::currentUploadSpeed() {
    uint64_t out = 0;
    const double now = currentTime();
    networkStatsQueue_.sync([&] { out = uploadBytes.recordsSum(1.0, now); });
    return out;
}

int64_t NoxaConnectionInfoModel::samplesSum(const std::vector<NoxaTimeSeriesEntry>& entries) {
    int64_t total = 0;
    for (const auto& entry : entries) total = static_cast<int64_t>(static_cast<double>(total) + entry.rawValue);
    return total;
}

// Passes the model's updates on as the main menu listener's simpler notification, ignoring what
// the update carries.
struct NoxaConnectionInfoModel::InfoListenerBridge final : NoxaConnectionInfoModelDelegate {
    explicit InfoListenerBridge(std::weak_ptr<NoxaMainMenuConnectionInfoListener> listener)
        : listener(std::move(listener)) {}
    void connectionModel(NoxaConnectionInfoModel& model, const NoxaConnectionInfoModelUpdate&) override {
        if (const auto held = listener.lock()) held->connectionInfoUpdated(model);
    }
    const std::weak_ptr<NoxaMainMenuConnectionInfoListener> listener;
};

void NoxaConnectionInfoModel::addConnectionInfoListener(
    const std::shared_ptr<NoxaMainMenuConnectionInfoListener>& listener) {
    if (!listener) return;
    // Bridges whose listener has gone are dropped here. The `unique_ptr` keeps each bridge at a
    // fixed address while the vector grows, which the aliasing pointer below relies on.
    std::erase_if(infoListenerBridges_, [](const auto& bridge) { return bridge->listener.expired(); });
    auto* bridge = infoListenerBridges_.emplace_back(std::make_unique<InfoListenerBridge>(listener)).get();
    // Shares the listener's ownership: the registration ends when the
    // listener goes, as the listener's own would.
    addDelegate(std::shared_ptr<NoxaConnectionInfoModelDelegate>(listener, bridge));
}

void NoxaConnectionInfoModel::addDelegate(const std::shared_ptr<NoxaConnectionInfoModelDelegate>& listener) {
    if (!listener) return;
    // Only what was handed to the listeners so far: the samples still
    // pending reach this listener with the next tick, like everyone's, so
    // none is charted twice.
    NoxaConnectionInfoModelUpdate history;
    // The tick count at the time of the snapshot: ticks up to this one are already in `history`,
    // and `dispatchModelUpdate` skips them for this listener even if they are still queued on the
    // main queue.
    uint64_t coveredThrough = 0;
    networkStatsQueue_.sync([&] {
        history.pingSamples = pings.all();
        history.bytesSendSamples = uploadBytes.handed();
        history.bytesReceivedSamples = downloadBytes.handed();
        history.downloadBenchmarkSamples = downloadBandwidths.all();
        history.uploadBenchmarkSamples = uploadBandwidths.all();
        const double now = currentTime();
        history.currentDownloadSpeed = downloadBytes.recordsSum(1.0, now);
        history.currentUploadSpeed = uploadBytes.recordsSum(1.0, now);
        coveredThrough = ticks_;
    });
    listener->connectionModel(*this, history);
    delegates_.push_back({listener, coveredThrough});
    // A new listener may answer the session queries, so the cached state is refreshed at once
    // instead of at the next tick.
    refreshSessionState();
}

void NoxaConnectionInfoModel::addBytesSent(double count) {
    // The sample is timestamped on the calling thread when it is added, not when the queue gets to
    // it.
    const NoxaTimeSeriesEntry entry = NoxaTimeSeriesEntry::initWithTimestamp(currentTime(), count);
    networkStatsQueue_.async([weak = weak_from_this(), entry] {
        if (const auto self = weak.lock()) self->uploadBytes.append(entry);
    });
}

void NoxaConnectionInfoModel::addBytesReceived(double count) {
    const NoxaTimeSeriesEntry entry = NoxaTimeSeriesEntry::initWithTimestamp(currentTime(), count);
    networkStatsQueue_.async([weak = weak_from_this(), entry] {
        if (const auto self = weak.lock()) self->downloadBytes.append(entry);
    });
}

// False whenever there is no source or no session data; the same holds for the other session
// checks below.
bool NoxaConnectionInfoModel::isWindowsSession() {
    const auto data = viewerModel_ ? viewerModel_->sessionData() : nullptr;
    return data && data->agent()->sessionType == 0;
}

bool NoxaConnectionInfoModel::isApplet() {
    const auto data = viewerModel_ ? viewerModel_->sessionData() : nullptr;
    return data && !data->agent()->isService;
}

bool NoxaConnectionInfoModel::videoChatSupported() {
    const auto connection = serverConnection();
    return connection && connection->supportsVideoChat;
}

bool NoxaConnectionInfoModel::remoteAudioSupported() {
    const auto connection = serverConnection();
    return connection && connection->supportsRemoteAudio;
}

bool NoxaConnectionInfoModel::portMappingSupported() {
    const auto data = viewerModel_ ? viewerModel_->sessionData() : nullptr;
    return data && !data->permissions().DisablePortForward;
}

bool NoxaConnectionInfoModel::isPeer2PeerConnection() {
    const auto connection = serverConnection();
    return connection && connection->isPeer2Peer;
}

// With no connection facts known, this is assumed true. With facts but no current candidate, it is
// false.
bool NoxaConnectionInfoModel::isGatewayConnectionActive() {
    const auto connection = serverConnection();
    if (!connection) return true;
    return connection->currentCandidate &&
           connection->currentCandidate->connectionType == RemoteConnectionData::kThroughGateway;
}

// For example, "ECDHE-" + the cipher name + "-HMAC-SHA256" when the agent uses both the key
// exchange and the authentication. Without connection facts, the cipher name is looked up for 0.
std::string NoxaConnectionInfoModel::connectionCipherString() {
    const auto data = viewerModel_ ? viewerModel_->sessionData() : nullptr;
    const auto agent = data ? data->agent() : nullptr;
    const auto connection = serverConnection();
    std::string text;
    if (agent && agent->sessionECDHEKX) text += "ECDHE-";
    text += noxa::NoxaNetworkUtils::cipherString(connection ? static_cast<int>(connection->sessionCipher) : 0);
    if (agent && agent->sessionCipherAuth) text += "-HMAC-SHA256";
    return text;
}

void NoxaConnectionInfoModel::scheduleBandwidthTimer() {
    // Scheduling twice keeps the one running timer.
    if (bandwidthTimer_.isValid()) return;
    bandwidthTimer_ = platform::MainQueue::shared().every(
        std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kTickSeconds)),
        [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->handleBandwithTimerTick();
        });
}

void NoxaConnectionInfoModel::unscheduleBandwidthTimer() {
    bandwidthTimer_.cancel();
    bandwidthTimer_ = {};
}

void NoxaConnectionInfoModel::handleBandwithTimerTick() {
    // Runs on the main queue before the tick is queued, so the tick reads session state at most
    // one timer period old.
    refreshSessionState();
    networkStatsQueue_.async([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->tick();
    });
}

void NoxaConnectionInfoModel::refreshSessionState() {
    // Asked here, on the main thread, so the worker reads kept answers and
    // never waits for this thread.
    std::erase_if(delegates_, [](const Listener& listener) { return listener.delegate.expired(); });
    SessionState state;
    state.hasListeners = !delegates_.empty();
    for (const auto& listener : delegates_) {
        const auto delegate = listener.delegate.lock();
        // The first live listener that answers session queries supplies the connection and
        // remote-desktop state; the others are not asked.
        if (delegate && delegate->answersSessionQueries()) {
            state.connection = delegate->connectionModelConnection(*this);
            state.remoteDesktopActive = delegate->connectionModelRemoteDesktopActive(*this);
            break;
        }
    }
    sessionState_.set(std::move(state));
}

std::optional<NoxaConnectionFacts> NoxaConnectionInfoModel::serverConnection() {
    return sessionState_.get().connection;
}

bool NoxaConnectionInfoModel::isRemoteDesktopActive() { return sessionState_.get().remoteDesktopActive; }

// Bytes that arrived since the last tick feed an exponential average. With a previous rate of 1000
// B/s and 4000 new bytes, the last one 0.5 s before now, the rate is 1000·0.875 + 8000·0.125 =
// 1875. With no new bytes it decays by 5%, so 1000 becomes 950.
double NoxaConnectionInfoModel::nextRate(double previous, const NoxaByteSampleHistory& samples, double now) {
    const int64_t newBytes = samplesSum(samples.pending());
    if (newBytes == 0) return previous * 0.95;
    const double elapsed = now - samples.pending().back().timestamp;
    if (elapsed > 0) return previous * 0.875 + (static_cast<double>(newBytes) / elapsed) * 0.125;
    return 0;
}

void NoxaConnectionInfoModel::tick() {
    const platform::WallTime wallNow = clock_->wallNow();
    const double now = referenceSeconds(wallNow);
    NoxaConnectionInfoModelUpdate update;
    try {
        pings.append(NoxaTimeSeriesEntry::initWithTimestamp(now, ping.load()));

        // The rates are computed before `handOver` below, since they read the pending samples that
        // `handOver` empties.
        downloadBandwidth_ = nextRate(downloadBandwidth_, downloadBytes, now);
        downloadBandwidths.append(NoxaTimeSeriesEntry::initWithTimestamp(now, downloadBandwidth_));
        uploadBandwidth_ = nextRate(uploadBandwidth_, uploadBytes, now);
        uploadBandwidths.append(NoxaTimeSeriesEntry::initWithTimestamp(now, uploadBandwidth_));

        // The update carries only what is new: the byte samples of this tick and the latest ping
        // and bandwidth samples, which listeners append to what they already hold.
        update.bytesSendSamples = uploadBytes.handOver();
        update.bytesReceivedSamples = downloadBytes.handOver();
        update.pingSamples = {pings.back()};
        update.downloadBenchmarkSamples = {downloadBandwidths.back()};
        update.uploadBenchmarkSamples = {uploadBandwidths.back()};
        update.currentDownloadSpeed = downloadBytes.recordsSum(1.0, now);
        update.currentUploadSpeed = uploadBytes.recordsSum(1.0, now);
        // Incremented last, so a tick that throws neither counts nor dispatches.
        ++ticks_;
    } catch (const std::exception& e) {
        log::info("NoxaConnectionInfoModel::handleBandwithTimerTick - Exception: {}", e.what());
        return;
    }
    dispatchModelUpdate(std::move(update), ticks_);
    saveNetworkStats(now, wallNow);
}

void NoxaConnectionInfoModel::dispatchModelUpdate(NoxaConnectionInfoModelUpdate update, uint64_t tickNumber) {
    // Listeners are called on the main queue. Each update carries its tick number so that a
    // listener registered after the tick was taken, but before this ran, is not given it twice.
    platform::MainQueue::shared().async([weak = weak_from_this(), update = std::move(update), tickNumber] {
        const auto self = weak.lock();
        if (!self) return;
        // A copy: a listener may register another while being called.
        const auto listeners = self->delegates_;
        for (const auto& listener : listeners) {
            if (listener.coveredThroughTick >= tickNumber) continue;
            if (const auto delegate = listener.delegate.lock()) delegate->connectionModel(*self, update);
        }
    });
}

std::string NoxaConnectionInfoModel::networkStatisticsText(double maxRTT, double minRTT, double maxDownloadKiB,
                                                           double maxUploadKiB) {
    // For example, a maximum round trip of 123.456 becomes "123.46" in `mxd`; `pl` is always "0".
    noxa::VuSimpleXML xml;
    xml.AddNode("ns");
    xml.AddNodeValue("mxd", fmt::format("{:.2f}", maxRTT));
    xml.AddNodeValue("mnd", fmt::format("{:.2f}", minRTT));
    xml.AddNodeValue("pl", "0");
    xml.AddNodeValue("dl", fmt::format("{:.2f}", maxDownloadKiB));
    xml.AddNodeValue("ul", fmt::format("{:.2f}", maxUploadKiB));
    xml.CloseNode("ns");
    return xml.getXMLText();
}

void NoxaConnectionInfoModel::saveNetworkStats(double now, platform::WallTime wallNow) {
    try {
        const SessionState state = sessionState_.get();
        // Without listeners, nothing is accumulated and no event is sent, so the interval's
        // figures stay as they were.
        if (!state.hasListeners) return;
        const double currentPing = ping.load();
        netStatsMaxRTTValueInInterval = std::max(netStatsMaxRTTValueInInterval, currentPing);
        netStatsMinRTTValueInInterval = std::min(netStatsMinRTTValueInInterval, currentPing);
        // Bytes per second become KiB per second.
        netStatsMaxDownloadBWInInterval = std::max(netStatsMaxDownloadBWInInterval, downloadBandwidth_ / 1024);
        netStatsMaxUploadBWInInterval = std::max(netStatsMaxUploadBWInInterval, uploadBandwidth_ / 1024);
        networkInstRTTPercentileCalc.AddValue(static_cast<int32_t>(currentPing));

        // Until more than `kNetworkStatisticsSeconds` have passed since the last event, the tick
        // only widens the interval's extremes and adds its ping to the percentile set.
        if (now - netStatsLastEventSentTime <= kNetworkStatisticsSeconds) return;

        const std::string text =
            networkStatisticsText(netStatsMaxRTTValueInInterval, netStatsMinRTTValueInInterval,
                                  netStatsMaxDownloadBWInInterval, netStatsMaxUploadBWInInterval);
        log::info("NoxaConnectionInfoModel::saveNetworkStats - Sending network data...");
        if (state.remoteDesktopActive) {
            const auto count = static_cast<int>(networkInstRTTPercentileCalc.GetValueCount());
            // With remote desktop active, the interval's p90 round trip becomes one value of the
            // connection's quality-index data.
            const auto p80 = static_cast<int>(networkInstRTTPercentileCalc.CalculatePercencile(80));
            const auto p90 = static_cast<int>(networkInstRTTPercentileCalc.CalculatePercencile(90));
            const auto p95 = static_cast<int>(networkInstRTTPercentileCalc.CalculatePercencile(95));
            const auto p99 = static_cast<int>(networkInstRTTPercentileCalc.CalculatePercencile(99));
            log::info("NoxaConnectionInfoModel::saveNetworkStats - Network RTT | N - {} | {{ p80 - {} ms | p90 - {} ms | "
                      "p95 - {} ms | p99 - {} ms",
                      count, p80, p90, p95, p99);
            connectionRTTPercentileCalc.AddValue(p90);
        }
        // The text was built before this reset, so the event still carries the ending interval's
        // figures. The reset runs whether or not the event is sent.
        handleResetNetworkStatisticsInformation(now);
        const auto& connection = state.connection;
        if (connection && connection->sessionEvents && connection->sessionEvents->SendNetworkStatisticsEvents()) {
            connection->sessionEvents->addEvent(SessionEventCodes::NETWORK_STATISTICS, text, 0, 0, wallNow);
        }
    } catch (const std::exception& e) {
        log::info("NoxaConnectionInfoModel::saveNetworkStats - Exception: {}", e.what());
    }
}

void NoxaConnectionInfoModel::handleResetNetworkStatisticsInformation(double now) {
    netStatsMaxRTTValueInInterval = 0;
    // A high starting minimum, so the first ping of the new interval becomes the minimum.
    netStatsMinRTTValueInInterval = 9999.0;
    netStatsMaxDownloadBWInInterval = 0;
    netStatsMaxUploadBWInInterval = 0;
    netStatsLastEventSentTime = now;
    networkInstRTTPercentileCalc.ClearValues();
}

// For example, 7000 ms gives 4 and 15000 ms or more gives 0.
int32_t NoxaConnectionInfoModel::connectionTimeScore(int64_t milliseconds) {
    if (milliseconds < 5000) return 5;
    if (milliseconds < 8000) return 4;
    if (milliseconds < 10000) return 3;
    if (milliseconds < 12000) return 2;
    if (milliseconds < 15000) return 1;
    return 0;
}

int32_t NoxaConnectionInfoModel::firstImageScore(double milliseconds) {
    // A first-image time of 0 scores 0, like a very slow one.
    if (milliseconds == 0) return 0;
    if (milliseconds < 1000) return 5;
    if (milliseconds < 3000) return 4;
    if (milliseconds < 4000) return 3;
    if (milliseconds < 5000) return 2;
    if (milliseconds < 7000) return 1;
    return 0;
}

int32_t NoxaConnectionInfoModel::roundTripScore(int32_t milliseconds) {
    if (milliseconds < 200) return 5;
    if (milliseconds < 500) return 4;
    if (milliseconds < 800) return 3;
    if (milliseconds < 1200) return 2;
    if (milliseconds < 1500) return 1;
    return 0;
}

// For example, round trip 4, connection time 4 and first image 3 give 2.8 + (0.6 + 0.45) = 3.85.
double NoxaConnectionInfoModel::connectionQualityIndex(int32_t roundTripScore, int32_t connectionTimeScore,
                                                       int32_t firstImageScore) {
    // The order of the additions is part of the result (3.5999999999999996
    // for 3, 5, 5), which the back end's figures were built on.
    return roundTripScore * 0.7 + (connectionTimeScore * 0.15 + firstImageScore * 0.15);
}

// For example, 2 or 3 drops keep 80% of the index.
double NoxaConnectionInfoModel::dropFactor(uint32_t drops) {
    if (drops <= 1) return 1.0;
    if (drops <= 3) return 0.8;
    if (drops <= 5) return 0.6;
    return 0.4;
}

void NoxaConnectionInfoModel::handleCalcConnectionQualityIndex() {
    try {
        // More than eight interval p90 values are needed; with fewer, the values are kept for the
        // next call.
        if (connectionRTTPercentileCalc.GetValueCount() <= 8) return;
        auto& rtt = connectionRTTPercentileCalc;
        const int count = static_cast<int>(rtt.GetValueCount());
        const int p30 = static_cast<int>(rtt.CalculatePercencile(30));
        const int p50 = static_cast<int>(rtt.CalculatePercencile(50));
        const int p70 = static_cast<int>(rtt.CalculatePercencile(70));
        const int p80 = static_cast<int>(rtt.CalculatePercencile(80));
        const int p90 = static_cast<int>(rtt.CalculatePercencile(90));
        const int p95 = static_cast<int>(rtt.CalculatePercencile(95));
        const int p99 = static_cast<int>(rtt.CalculatePercencile(99));

        const auto data = viewerModel_ ? viewerModel_->sessionData() : nullptr;
        int64_t duration = 0;
        if (viewerModel_) {
            duration = std::chrono::duration_cast<std::chrono::seconds>(viewerModel_->ConnectionEndTime() -
                                                                        viewerModel_->ConnectionStartTime())
                           .count();
        }
        // The duration in whole seconds is added to the session record's total on every call that
        // gets past the value check.
        if (data) data->totalSessionDuration += static_cast<uint64_t>(duration);
        log::info("NoxaConnectionInfoModel::handleCalcConnectionQualityIndex - Connection | Time - {} s | RTT  [ N - "
                  "{}, p30 - {} ms, p50 - {} ms, p70 - {} ms, p80 - {} ms, p90 - {} ms, p95 - {}, p99 - {} ms]",
                  duration, count, p30, p50, p70, p80, p90, p95, p99);

        const int64_t connectionTime = data ? data->connectionTime.load() : 0;
        const double firstImageTime = data ? data->FirstImageTime.load() : 0;
        const int32_t connectionScore = connectionTimeScore(connectionTime);
        const int32_t imageScore = firstImageScore(firstImageTime);
        // The round-trip score uses the p80 of the collected interval p90 values.
        const int32_t rttScore = roundTripScore(p80);
        const double index = connectionQualityIndex(rttScore, connectionScore, imageScore);
        log::info("NoxaConnectionInfoModel::handleCalcConnectionQualityIndex - EffectiveConnectioTime - {:.2f} "
                  "TimeToFirstImage - {:.2f}",
                  static_cast<double>(connectionTime), firstImageTime);
        log::info("NoxaConnectionInfoModel::handleCalcConnectionQualityIndex - ConnectionTimeIndex - {} | "
                  "TimeToFirstImageIndex - {} | ConnectionRTTIndex - {} | ConnectionQualityIndex - {:.2f}",
                  connectionScore, imageScore, rttScore, index);

        const auto connection = serverConnection();
        std::string json = fmt::format(
            "{{\"rtt_p30\":{},\"rtt_p50\":{},\"rtt_p70\":{},\"rtt_p80\":{},\"rtt_p90\":{},\"rtt_p95\":{},"
            "\"rtt_p99\":{},\"ttfi\":{},\"cst\":{:.2f},\"dur\":{}",
            p30, p50, p70, p80, p90, p95, p99, imageScore, static_cast<double>(connectionTime), connectionTime);
        if (connection && connection->currentCandidate) {
            const auto& candidate = *connection->currentCandidate;
            // The texts come from the session record and the lookup answer:
            // quoted, a quote in them cannot break the object.
            if (candidate.connectionType == RemoteConnectionData::kDirectPeer) {
                json += ",\"cm\":" + noxa::jsonQuoted(NoxaNetworkStatisticsTexts::modeText(true) + " | " +
                                                       connectionCipherString());
            } else if (candidate.connectionType == RemoteConnectionData::kThroughGateway) {
                json += ",\"cm\":" + noxa::jsonQuoted(NoxaNetworkStatisticsTexts::modeText(false) + " | " +
                                                       connectionCipherString());
                json += ",\"gwip\":" + noxa::jsonQuoted(candidate.ipAddress);
            }
        }
        json += "}";
        log::info("NoxaConnectionInfoModel::handleCalcConnectionQualityIndex - JSonQualityData - {}", json);

        if (connection && connection->sessionEvents) {
            // The event's integer value is the index rounded; the exact index goes with it.
            connection->sessionEvents->addEvent(SessionEventCodes::CONNECTION_QUALITY_INDEX, json, std::lround(index),
                                                index, clock_->wallNow());
        }
        // Each connection's index uses only its own round trips. The index, scaled by 100, then
        // enters the session percentiles and the duration-weighted average.
        connectionRTTPercentileCalc.ClearValues();
        sessionGlobalIndexPercentileCalc.AddValue(static_cast<int32_t>(index) * 100);
        sessionGlobalIndexWeightedAvgCalc.AddValue(static_cast<int32_t>(index * 100),
                                                   static_cast<int32_t>(duration));
    } catch (const std::exception& e) {
        log::info("NoxaConnectionInfoModel::handleCalcConnectionQualityIndex - Exception: {}", e.what());
    }
}

double NoxaConnectionInfoModel::handleCalcSessionQualityIndex() {
    try {
        const double p20 = sessionGlobalIndexPercentileCalc.CalculatePercencile(20);
        const double p80 = sessionGlobalIndexPercentileCalc.CalculatePercencile(80);
        // The midpoint of the p20 and p80 of the scaled connection indexes, back on the 0–5 scale.
        // For example, p20 300 and p80 400 give 3.5, and 2 drops make it 2.8.
        double quality = (p20 + p80) * 0.5 / 100;
        log::info("NoxaConnectionInfoModel::handleCalcSessionQualityIndex - SessionQuality p20 - {:.2f} | p80 - "
                  "{:.2f} | AvgSessionQuality - {:.2f}",
                  p20, p80, quality);
        if (!viewerModel_) return 0;
        quality *= dropFactor(viewerModel_->NumberOfConnectionDrops());
        log::info("NoxaConnectionInfoModel::handleCalcSessionQualityIndex - SessionQualityIndex - {:.2f}", quality);
        return quality;
    } catch (const std::exception& e) {
        log::info("NoxaConnectionInfoModel::handleCalcSessionQualityIndex - Exception: {}", e.what());
        return 0;
    }
}

double NoxaConnectionInfoModel::handleCalcWeightedSessionQualityIndex() {
    try {
        // The connection indexes weighted by their durations in seconds, back on the 0–5 scale,
        // then scaled by the drop factor.
        double quality = sessionGlobalIndexWeightedAvgCalc.CalcWeightedAvg() / 100;
        log::info("NoxaConnectionInfoModel::handleCalcWeightedSessionQualityIndex - WeightedSessionQuality - {:.2f}",
                  quality);
        if (!viewerModel_) return 0;
        quality *= dropFactor(viewerModel_->NumberOfConnectionDrops());
        log::info("NoxaConnectionInfoModel::handleCalcWeightedSessionQualityIndex - WeightedSessionQualityIndex - "
                  "{:.2f}",
                  quality);
        return quality;
    } catch (const std::exception& e) {
        log::info("NoxaConnectionInfoModel::handleCalcWeightedSessionQualityIndex - Exception: {}", e.what());
        return 0;
    }
}

void NoxaConnectionInfoModel::clearConnectionRTTValues() { connectionRTTPercentileCalc.ClearValues(); }

size_t NoxaConnectionInfoModel::historyEntryCount() {
    size_t count = 0;
    networkStatsQueue_.sync([&] {
        count = pings.size() + uploadBytes.entryCount() + downloadBytes.entryCount() + downloadBandwidths.size() +
                uploadBandwidths.size();
    });
    return count;
}

void NoxaConnectionInfoModel::waitForQueue() {
    // An empty `sync` returns only after all work queued before it has run, such as the appends
    // from `addBytesSent` and `addBytesReceived`.
    networkStatsQueue_.sync([] {});
}

}  // namespace viewer
