#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/media/VideoChatLink.h"
#include "viewer/videochat/HelperProcess.h"
#include "viewer/videochat/IPCReceiver.h"
#include "viewer/videochat/IPCServer.h"

namespace viewer {

// Video-chat session packet types.
namespace videochat {
inline constexpr uint32_t kVideoData = 384;
inline constexpr uint32_t kAudioData = 385;
inline constexpr uint32_t kLoad = 386;
inline constexpr uint32_t kRemoteInitialized = 387;
inline constexpr uint32_t kStart = 388;
inline constexpr uint32_t kCloseModule = 389;
inline constexpr uint32_t kTechName = 390;
inline constexpr uint32_t kStartAccepted = 391;
inline constexpr uint32_t kStartRejected = 392;
inline constexpr uint32_t kReinitCapture = 393;
inline constexpr uint32_t kData = 400;
inline constexpr uint32_t kBlankScreen = 401;

inline constexpr std::string_view kLinkPrefix = "NoxaVideoChatModule_";
inline constexpr size_t kLinkRandomLength = 64;
inline constexpr uint32_t kDefaultBitRate = 600;
inline constexpr std::string_view kDefaultLogLevel = "info";
}  // namespace videochat

// What the helper is started with, beside the link name and log level.
struct VideoChatHelperSetup {
    std::string program;     // absolute path of the helper program
    std::string logFolder;   // the viewer's log folder, ending in "/"
    std::string language;    // the viewer's language code
    std::string configFile;  // the helper's own configuration file

    // The helper named in the configuration ("viewer.video_call_helper",
    // used when it is an absolute path), else `defaultProgram`; the standard
    // log folder and configuration file.
    static VideoChatHelperSetup standard(std::string language);
    // "farlink-video-call" beside the running executable.
    static std::string defaultProgram();
    // The logs folder + "/Farlink/Viewer Noxa Standalone/".
    static std::string defaultLogFolder();
    // "$HOME/.video_chat.cfg".
    static std::string defaultConfigFile();
};

// How a call ended on the viewer's side without either side closing it.
enum class VideoChatEnd {
    HelperNotStarted,  // the local link could not open or the helper not run
    HelperLost,        // the helper quit or its link failed unannounced
};

// The video chat of one session: asks the agent for a call, starts the
// video-call helper when the agent accepts, and relays the video-chat
// packets between the session and the helper's local link. The call runs
// exactly while a link exists; it ends when the link ends (the helper quit,
// the pipe broke) or the helper is seen to have ended. The helper is
// reaped, never killed. What the agent sends before the helper has
// connected waits in the link until the keys are agreed. A call that ends
// here without the agent or the helper having closed it is closed towards
// the agent and reported to the end observer.
//
// Threads: agent packets on "video_chat_queue", the helper's messages and
// the end of a link on the link's thread, `start`/`stop`/`isRunning` on the
// main thread. One mutex guards `closing`, the link, its thread, the
// helper process and the end observer. The link's thread is owned here and joined by the next
// accepted call or the destructor (which stops it first), never by the
// thread itself and never from `start`, `stop` or `isRunning`.
class VideoChat final : public VideoChatLink, public IPCReceiver {
public:
    using TechName = std::function<std::string()>;

    static std::shared_ptr<VideoChat> create(PacketRegistry& registry, std::weak_ptr<PacketSender> connection,
                                             TechName techName, std::string_view logLevel,
                                             std::string_view bitRate, VideoChatHelperSetup setup);
    // `logLevel` and `bitRate` are the settings' texts, empty when unset.
    VideoChat(std::weak_ptr<PacketSender> connection, TechName techName, std::string_view logLevel,
              std::string_view bitRate, VideoChatHelperSetup setup);
    ~VideoChat() override;
    VideoChat(const VideoChat&) = delete;
    VideoChat& operator=(const VideoChat&) = delete;

    // "videochat_bitrate": its leading integer, 600 when empty.
    static uint32_t bitRateFromSetting(std::string_view text);
    // The bit-rate message: unsigned 32-bit little-endian.
    static std::array<uint8_t, 4> bitRateMessage(uint32_t bitRate);
    // The helper's command line after the program.
    std::vector<std::string> helperArguments(const std::string& linkName) const;
    const std::string& logLevel() const { return logLevel_; }
    uint32_t bitRate() const { return bitRate_; }

    // Told when a call ends on the viewer's side unannounced, on the thread
    // that saw it end (the link's, "video_chat_queue" or the caller of
    // `isRunning`), never with the relay's lock held.
    using EndObserver = std::function<void(VideoChatEnd)>;
    void setEndObserver(EndObserver observer);

    // VideoChatLink
    bool isRunning() override;
    void start() override;
    void stop() override;
    void processRemotePacket(uint32_t type, noxa::ByteView data) override;

    // IPCReceiver
    void localVideoData(noxa::ByteView data) override;
    void localAudioData(noxa::ByteView data) override;
    void localBlankScreenRequested(noxa::ByteView data) override;
    void localInitialized() override;
    void localClosing() override;
    void localReinitCapture(noxa::ByteView data) override;
    void localDataReceived(noxa::ByteView data) override;
    void localFinished(IPCServer& link) override;

private:
    struct Link {
        std::unique_ptr<IPCServer> server;
        std::thread thread;
    };

    void sendToLocal(uint32_t type, noxa::ByteView data);
    void sendToLocal(uint32_t type, std::string_view text) { sendToLocal(type, noxa::bytesOf(text)); }
    void sendToRemote(uint32_t type, noxa::ByteView data);
    void sendToRemote(uint32_t type, std::string_view text) { sendToRemote(type, noxa::bytesOf(text)); }

    void remoteStartAccepted();
    void remoteInitialized();
    void remoteClosing();
    // Joins the threads of links that ended.
    void joinRetired();
    // Ends the current link for this relay (the caller holds the mutex).
    void retireLinkLocked();
    // Closes the call towards the agent and tells the observer; without the
    // mutex held.
    void endedHere(VideoChatEnd end);
    std::string launchIPCServer();
    bool launchExecutableOnPipe(const std::string& linkName);

    const std::weak_ptr<PacketSender> connection_;
    const TechName techName_;
    const std::string logLevel_;
    const uint32_t bitRate_;
    const VideoChatHelperSetup setup_;
    std::atomic<bool> destroying_{false};

    std::mutex mutex_;  // guards everything below
    bool closing_ = false;
    Link ipc_;
    std::shared_ptr<HelperProcess> application_;
    std::vector<Link> retired_;
    EndObserver endObserver_;
};

}  // namespace viewer
