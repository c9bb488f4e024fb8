#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Locked.h"
#include "platform/SerialQueue.h"
#include "platform/Timer.h"
#include "viewer/charts/NoxaTimeSeries.h"
#include "viewer/charts/NoxaTimeSeriesDataProcessor.h"
#include "viewer/connection/Percentile.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/session/SessionEventSink.h"
#include "viewer/session/SessionRecords.h"
#include "viewer/sessionmenu/NoxaMainMenuViewControllerDelegate.h"

namespace viewer {

class NoxaConnectionInfoModel;
class Viewer;

// What the model reads of the session: the session record, the times of the
// current connection and the drops so far. `Viewer` answers through
// `makeViewerConnectionInfoSource`; tests give their own.
class NoxaConnectionInfoSource {
public:
    virtual ~NoxaConnectionInfoSource() = default;
    virtual std::shared_ptr<ServerSessionData> sessionData() = 0;
    virtual platform::WallTime ConnectionStartTime() = 0;
    virtual platform::WallTime ConnectionEndTime() = 0;
    virtual uint32_t NumberOfConnectionDrops() = 0;
};

// The session's answers, holding the session.
std::shared_ptr<NoxaConnectionInfoSource> makeViewerConnectionInfoSource(std::shared_ptr<Viewer> viewer);

// What the model needs of the session's live connection.
struct NoxaConnectionFacts {
    // The stream cipher of the login: 1, 2, 3 AES-128, -192, -256.
    uint32_t sessionCipher = 0;
    bool isPeer2Peer = false;
    // What the agent announced at login.
    bool supportsVideoChat = false;
    bool supportsRemoteAudio = false;
    // The connection candidate in use, when known.
    std::optional<RemoteConnectionData> currentCandidate;
    // The session events dispatcher; none when the connection has none.
    std::shared_ptr<SessionEventSink> sessionEvents;
};

// The samples handed to listeners, oldest first in each list.
struct NoxaConnectionInfoModelUpdate {
    std::vector<NoxaTimeSeriesEntry> pingSamples;           // round trip, ms
    std::vector<NoxaTimeSeriesEntry> bytesSendSamples;      // bytes of one write
    std::vector<NoxaTimeSeriesEntry> bytesReceivedSamples;  // bytes of one read
    std::vector<NoxaTimeSeriesEntry> downloadBenchmarkSamples;  // smoothed rate, bytes/s
    std::vector<NoxaTimeSeriesEntry> uploadBenchmarkSamples;
    // Bytes received and sent during the second before the update, so that
    // listeners need not ask the model's queue.
    uint64_t currentDownloadSpeed = 0;
    uint64_t currentUploadSpeed = 0;
};

// A listener of the model. Every call comes on the main thread.
class NoxaConnectionInfoModelDelegate {
public:
    virtual ~NoxaConnectionInfoModelDelegate() = default;
    virtual void connectionModel(NoxaConnectionInfoModel& model, const NoxaConnectionInfoModelUpdate& update) = 0;

    // Listeners that know the session window's state (the main menu) answer
    // true here and the two questions below; the model asks them on the
    // main thread at each tick and keeps the answers for its worker.
    virtual bool answersSessionQueries() const { return false; }
    virtual std::optional<NoxaConnectionFacts> connectionModelConnection(NoxaConnectionInfoModel& /*model*/) {
        return std::nullopt;
    }
    virtual bool connectionModelRemoteDesktopActive(NoxaConnectionInfoModel& /*model*/) { return false; }
};

// The socket samples of one direction. The samples not yet handed to the
// listeners are kept apart; the handed ones keep their newest
// `kMaxRecentSamples` as they came and fold older ones into one entry per
// second (the first sample's time, the second's byte total), up to
// `kMaxFoldedSeconds` of them, so a late listener gets all that a chart can
// show while a busy socket or a long session cannot grow the history
// without limit.
//
// Threads: none of its own; the model's queue owns it.
class NoxaByteSampleHistory {
public:
    static constexpr size_t kMaxRecentSamples = 4096;
    // A chart keeps a day of one-second columns: older seconds could never
    // be shown.
    static constexpr size_t kMaxFoldedSeconds = NoxaTimeSeriesDataProcessor::kMaxEntries;

    void append(NoxaTimeSeriesEntry entry) { pending_.push_back(entry); }
    const std::vector<NoxaTimeSeriesEntry>& pending() const { return pending_; }
    // Moves the pending samples into the history and returns them.
    std::vector<NoxaTimeSeriesEntry> handOver();
    // The handed history followed by the pending samples, oldest first.
    std::vector<NoxaTimeSeriesEntry> all() const;
    // The handed history alone.
    std::vector<NoxaTimeSeriesEntry> handed() const;
    size_t entryCount() const { return folded_.size() + recent_.size() + pending_.size(); }
    // Sum of the raw values of the newest entries no older than `interval`
    // seconds at `now` (reference seconds), each addition truncated.
    uint64_t recordsSum(double interval, double now) const;

private:
    std::deque<NoxaTimeSeriesEntry> folded_;
    std::deque<NoxaTimeSeriesEntry> recent_;
    std::vector<NoxaTimeSeriesEntry> pending_;
};

// One sample a tick (a round trip or a smoothed rate). The newest
// `kMaxRecentSamples` (an hour of ticks) are kept as they came; older ones
// fold into one entry per second, the first sample's time and the mean of
// the second's values, up to `kMaxFoldedSeconds` of them, so a long session
// cannot grow the history without limit while a late listener still gets
// all that a chart can show.
//
// Threads: none of its own; the model's queue owns it.
class NoxaTickSampleHistory {
public:
    static constexpr size_t kMaxRecentSamples = 4 * 3600;
    static constexpr size_t kMaxFoldedSeconds = NoxaByteSampleHistory::kMaxFoldedSeconds;

    void append(NoxaTimeSeriesEntry entry);
    // The newest sample; the history must not be empty.
    const NoxaTimeSeriesEntry& back() const { return recent_.back(); }
    // Oldest first.
    std::vector<NoxaTimeSeriesEntry> all() const;
    size_t size() const { return folded_.size() + recent_.size(); }

private:
    std::deque<NoxaTimeSeriesEntry> folded_;
    // How many samples the newest folded entry holds.
    size_t lastFoldedCount_ = 0;
    std::deque<NoxaTimeSeriesEntry> recent_;
};

// The live statistics of one connection of a session: ping, socket bytes,
// smoothed rates, the periodic network-statistics event (4353), the
// connection quality index (event 4710) and the session quality indices of
// the close report. One model per connection.
//
// Threads: the tick timer, listener calls and `addDelegate` on the main
// thread. The sample lists, rates and interval fields belong to the serial
// queue "networkStatsQueue"; socket paths post their samples there. The
// worker never waits for the main thread: what it needs to know of the
// session window (the connection, whether the remote desktop is showing,
// whether anyone listens) the main thread collects at each tick and keeps
// under `sessionState_`'s lock. `ping` is atomic; the quality collections
// lock themselves.
class NoxaConnectionInfoModel : public std::enable_shared_from_this<NoxaConnectionInfoModel>,
                                public NoxaMainMenuConnectionInfo {
public:
    static constexpr double kTickSeconds = 0.25;
    static constexpr double kNetworkStatisticsSeconds = 15.0;

    static std::shared_ptr<NoxaConnectionInfoModel> initWithViewerModel(
        std::shared_ptr<NoxaConnectionInfoSource> viewerModel);
    ~NoxaConnectionInfoModel();
    NoxaConnectionInfoModel(const NoxaConnectionInfoModel&) = delete;
    NoxaConnectionInfoModel& operator=(const NoxaConnectionInfoModel&) = delete;

    // Last keep-alive round trip in ms; 0 until the first.
    std::atomic<uint32_t> ping{0};

    // Copies of the lists.
    std::vector<NoxaTimeSeriesEntry> pingSamples();
    std::vector<NoxaTimeSeriesEntry> bytesSendSamples();
    std::vector<NoxaTimeSeriesEntry> bytesReceivedSamples();
    std::vector<NoxaTimeSeriesEntry> downloadBandwidthSamples();
    std::vector<NoxaTimeSeriesEntry> uploadBandwidthSamples();
    double downloadBandwidth();
    double uploadBandwidth();
    // Bytes received or sent during the last second.
    uint64_t currentDownloadSpeed();
    uint64_t currentUploadSpeed();

    // Sum of all raw values, truncated after each addition.
    static int64_t samplesSum(const std::vector<NoxaTimeSeriesEntry>& entries);

    // Replays the whole history to `listener` at once, then registers it.
    // Main thread.
    void addDelegate(const std::shared_ptr<NoxaConnectionInfoModelDelegate>& listener);
    // The top bar's listener, registered as a listener of its own above
    // for as long as it lives. Main thread.
    void addConnectionInfoListener(const std::shared_ptr<NoxaMainMenuConnectionInfoListener>& listener) override;
    uint32_t currentPing() const override { return ping.load(); }

    // One socket write or read; from any thread.
    void addBytesSent(double count);
    void addBytesReceived(double count);

    // The remote platform is Windows; the agent runs as an applet rather
    // than a service.
    bool isWindowsSession() override;
    bool isApplet() override;
    // What the session's connection and permissions allow; no while there
    // is no connection.
    bool videoChatSupported() override;
    bool remoteAudioSupported() override;
    bool portMappingSupported() override;

    bool isPeer2PeerConnection() override;
    // True without a connection, else only through the gateway.
    bool isGatewayConnectionActive();
    // "ECDHE-AES-256-HMAC-SHA256" and the like.
    std::string connectionCipherString();

    void scheduleBandwidthTimer();
    void unscheduleBandwidthTimer();
    bool bandwidthTimerScheduled() const { return bandwidthTimer_.isValid(); }
    // The timer's action, on the main thread: collects what the worker needs
    // of the session window and runs one tick on the queue.
    void handleBandwithTimerTick();

    // At the end of a connection, after its end time is stored.
    void handleCalcConnectionQualityIndex();
    // For the close report.
    double handleCalcSessionQualityIndex();
    double handleCalcWeightedSessionQualityIndex();
    // At the connection's ready answer.
    void clearConnectionRTTValues();

    // The listeners' answers as the main thread last collected them (at
    // every tick and registration).
    std::optional<NoxaConnectionFacts> serverConnection();
    bool isRemoteDesktopActive();

    // Entries held by all sample lists; for the memory bound.
    size_t historyEntryCount();
    // Waits until the queue has run what was posted before; for tests.
    void waitForQueue();

    // The texts of the two session events, and the score tables; exposed for
    // their tests.
    static std::string networkStatisticsText(double maxRTT, double minRTT, double maxDownloadKiB,
                                             double maxUploadKiB);
    static int32_t connectionTimeScore(int64_t milliseconds);
    static int32_t firstImageScore(double milliseconds);
    static int32_t roundTripScore(int32_t milliseconds);
    static double connectionQualityIndex(int32_t roundTripScore, int32_t connectionTimeScore, int32_t firstImageScore);
    static double dropFactor(uint32_t drops);

private:
    explicit NoxaConnectionInfoModel(std::shared_ptr<NoxaConnectionInfoSource> viewerModel);

    struct SessionState {
        std::optional<NoxaConnectionFacts> connection;
        bool remoteDesktopActive = false;
        bool hasListeners = false;
    };
    struct Listener {
        std::weak_ptr<NoxaConnectionInfoModelDelegate> delegate;
        // Ticks up to this one were covered by the replay at registration.
        uint64_t coveredThroughTick = 0;
    };

    void refreshSessionState();
    void tick();
    void saveNetworkStats(double now, platform::WallTime wallNow);
    void handleResetNetworkStatisticsInformation(double now);
    void dispatchModelUpdate(NoxaConnectionInfoModelUpdate update, uint64_t tickNumber);
    static double nextRate(double previous, const NoxaByteSampleHistory& samples, double now);
    double currentTime() const;

    const std::shared_ptr<NoxaConnectionInfoSource> viewerModel_;
    const std::shared_ptr<platform::Clock> clock_;
    platform::Timer bandwidthTimer_;
    platform::Locked<SessionState> sessionState_;

    // Owned by the queue.
    double uploadBandwidth_ = 0;
    double downloadBandwidth_ = 0;
    double netStatsMaxRTTValueInInterval = 0;
    double netStatsMinRTTValueInInterval = 9999.0;
    double netStatsMaxDownloadBWInInterval = 0;
    double netStatsMaxUploadBWInInterval = 0;
    double netStatsLastEventSentTime = 0;
    NoxaTickSampleHistory pings;
    NoxaByteSampleHistory uploadBytes;
    NoxaByteSampleHistory downloadBytes;
    NoxaTickSampleHistory downloadBandwidths;
    NoxaTickSampleHistory uploadBandwidths;
    uint64_t ticks_ = 0;

    Percentile networkInstRTTPercentileCalc;
    Percentile connectionRTTPercentileCalc;
    Percentile sessionGlobalIndexPercentileCalc;
    WeightedAvg sessionGlobalIndexWeightedAvgCalc;

    // Main thread.
    std::vector<Listener> delegates_;
    // Hand the updates on to the top bar's listeners; registered under
    // their listener's own lifetime. Main thread.
    struct InfoListenerBridge;
    std::vector<std::unique_ptr<InfoListenerBridge>> infoListenerBridges_;

    // Last, so it drains while the fields above still exist.
    platform::SerialQueue networkStatsQueue_;
};

}  // namespace viewer
