/*
 * Relays one session's video chat. Agent packets arrive through processRemotePacket; when the
 * agent accepts a start, a link with a random name is opened, its connection thread is started and
 * the helper is spawned with that name. The helper's messages come back through the IPCReceiver
 * methods and go to the agent. All per-call state sits under `mutex_`. A link that ends is
 * retired: it is stopped and moved to `retired_`, whose threads are joined by the next accepted
 * start or the destructor, never on the link's own thread.
 */
#include "viewer/videochat/VideoChat.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/RandomText.h"
#include "platform/Paths.h"

namespace viewer {

namespace log = noxa::log;

namespace {
// Sent both to the agent as kCloseModule and to the helper as kClose.
constexpr std::string_view kCloseModuleText = "<CLOSE_MODULE/>";
constexpr std::string_view kHelperProgramName = "farlink-video-call";
}  // namespace

VideoChatHelperSetup VideoChatHelperSetup::standard(std::string language) {
    std::string program = noxa::Configuration::shared().get("viewer.video_call_helper");
    // An empty setting falls back silently; a relative one is logged and then falls back.
    if (program.empty() || program.front() != '/') {
        if (!program.empty()) log::error("VideoChat - viewer.video_call_helper is not an absolute path; ignored");
        program = defaultProgram();
    }
    return {std::move(program), defaultLogFolder(), std::move(language), defaultConfigFile()};
}

std::string VideoChatHelperSetup::defaultProgram() {
    std::error_code error;
    // If /proc/self/exe can't be read the program is empty, which HelperProcess::launch then
    // refuses as not absolute.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return (self.parent_path() / kHelperProgramName).string();
}

std::string VideoChatHelperSetup::defaultLogFolder() {
    // The trailing "/" keeps the promise that `logFolder` ends in a slash.
    return (platform::Paths::logs() / "Farlink" / "Viewer Noxa Standalone").string() + "/";
}

std::string VideoChatHelperSetup::defaultConfigFile() { return (platform::Paths::home() / ".video_chat.cfg").string(); }

std::shared_ptr<VideoChat> VideoChat::create(PacketRegistry& registry, std::weak_ptr<PacketSender> connection,
                                             TechName techName, std::string_view logLevel, std::string_view bitRate,
                                             VideoChatHelperSetup setup) {
    auto chat = std::make_shared<VideoChat>(std::move(connection), std::move(techName), logLevel, bitRate,
                                            std::move(setup));
    // Registration follows construction because the routes need the shared pointer.
    registry.registerPackets("videochat", kRoutes, chat);
    return chat;
}

VideoChat::VideoChat(std::weak_ptr<PacketSender> connection, TechName techName, std::string_view logLevel,
                     std::string_view bitRate, VideoChatHelperSetup setup)
    : connection_(std::move(connection)),
      techName_(std::move(techName)),
      logLevel_(logLevel.empty() ? std::string(videochat::kDefaultLogLevel) : std::string(logLevel)),
      bitRate_(bitRateFromSetting(bitRate)),
      setup_(std::move(setup)) {}

VideoChat::~VideoChat() {
    // Set before anything else: every loop of every link watches it, and localFinished then
    // reports no loss.
    destroying_ = true;
    std::vector<Link> links;
    {
        std::lock_guard lock(mutex_);
        // Only a running link needs retiring; retired ones are already stopped.
        if (ipc_.server) retireLinkLocked();
        links = std::move(retired_);
        retired_.clear();
    }
    // Every loop of a link watches `destroying_`, so each join is short.
    for (auto& link : links) {
        // Joined outside the lock, since a link's thread may be waiting for `mutex_` in
        // localFinished.
        if (link.thread.joinable()) link.thread.join();
    }
}

// Examples: "  +750" gives 750, "-5" gives 0, "abc" gives 0, and "99999999999" gives UINT32_MAX.
uint32_t VideoChat::bitRateFromSetting(std::string_view text) {
    if (text.empty()) return videochat::kDefaultBitRate;
    // The leading integer, as a number setting reads: spaces, a sign, digits.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // Clamping at each digit keeps `value * 10 + 9` far below the uint64 limit.
        if (value > UINT32_MAX) value = UINT32_MAX;
    }
    return negative ? 0 : static_cast<uint32_t>(value);
}

std::vector<std::string> VideoChat::helperArguments(const std::string& linkName) const {
    return {"-a",         linkName,          "--logpath", setup_.logFolder, "--loglevel",
            logLevel_,    "--language",      setup_.language,  "--config",   setup_.configFile};
}

// Session side.

void VideoChat::setEndObserver(EndObserver observer) {
    std::lock_guard lock(mutex_);
    endObserver_ = std::move(observer);
}

bool VideoChat::isRunning() {
    bool unannounced = false;
    bool running = false;
    {
        std::lock_guard lock(mutex_);
        // The helper has ended but its link is still current, for example while it never
        // connected; hasTerminated also reaps it.
        if (application_ && application_->hasTerminated() && ipc_.server) {
            // A close already seen from either side makes this an expected end, not a loss.
            unannounced = !closing_;
            retireLinkLocked();
        }
        running = ipc_.server != nullptr;
    }
    // Called after the lock is released, as endedHere requires.
    if (unannounced) endedHere(VideoChatEnd::HelperLost);
    return running;
}

void VideoChat::start() {
    if (isRunning()) return;
    // Without a provider the agent gets an empty name between the tags.
    const std::string name = techName_ ? techName_() : std::string();
    sendToRemote(videochat::kTechName, "<TECH_NAME>" + name + "</TECH_NAME>");
}

void VideoChat::stop() {
    if (!isRunning()) return;
    // As if the agent had closed, then as if the helper had.
    remoteClosing();
    sendToRemote(videochat::kCloseModule, kCloseModuleText);
}

void VideoChat::processRemotePacket(uint32_t type, noxa::ByteView data) {
    using namespace videochat;
    switch (type) {
    case kVideoData: sendToLocal(videolocal::kVideoData, data); break;
    case kAudioData: sendToLocal(videolocal::kAudioData, data); break;
    case kRemoteInitialized: remoteInitialized(); break;
    case kCloseModule: remoteClosing(); break;
    case kStartAccepted: remoteStartAccepted(); break;
    // Nothing is kept from the request, so start() may simply be called again.
    case kStartRejected: break;  // a new start may be tried
    case kReinitCapture: sendToLocal(videolocal::kReinitCapture, data); break;
    case kData: sendToLocal(videolocal::kData, data); break;
    case kBlankScreen: sendToLocal(videolocal::kBlankScreen, data); break;
    default: break;  // 386, 388 and 390 are the viewer's own
    }
}

std::array<uint8_t, 4> VideoChat::bitRateMessage(uint32_t rate) {
    // Low byte first: the default 600 (0x258) becomes {0x58, 0x02, 0x00, 0x00}.
    return {static_cast<uint8_t>(rate), static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate >> 16),
            static_cast<uint8_t>(rate >> 24)};
}

void VideoChat::remoteInitialized() {
    // The helper gets its bit rate before the agent is told to start; with no link, sendToLocal
    // drops it.
    const auto bytes = bitRateMessage(bitRate_);
    sendToLocal(videolocal::kBitRate, noxa::ByteView(bytes));
    sendToRemote(videochat::kStart, "<START/>");
}

void VideoChat::remoteClosing() {
    // Sent before `closing_` is set, because sendToLocal drops everything once it is set.
    sendToLocal(videolocal::kClose, kCloseModuleText);
    std::lock_guard lock(mutex_);
    closing_ = true;
}

void VideoChat::remoteStartAccepted() {
    // Joined before taking the lock; an ended link's thread may still be waiting for it.
    joinRetired();
    {
        std::lock_guard lock(mutex_);
        if (ipc_.server) retireLinkLocked();  // an accept while a call runs starts afresh
        // The name is returned even when the endpoint failed to open; `ipc_.server` tells which.
        const std::string linkName = launchIPCServer();
        // Without an endpoint the helper would wait for a link that never
        // comes, so it is not started.
        if (ipc_.server && launchExecutableOnPipe(linkName)) return;
        // Stops the connection thread that would otherwise wait for a helper that never comes.
        if (ipc_.server) retireLinkLocked();
    }
    endedHere(VideoChatEnd::HelperNotStarted);
}

std::string VideoChat::launchIPCServer() {
    // The random part makes each call's link name distinct; the helper learns it through "-a".
    std::string name = std::string(videochat::kLinkPrefix) + noxa::randomStringOfLen(videochat::kLinkRandomLength);
    // `destroying_` is passed as the owner's stop flag, so destruction ends every wait and receive
    // loop.
    auto server = IPCServer::initWithPipe(name, *this, destroying_);
    if (!server) return name;
    IPCServer* routine = server.get();
    // The server is stored before its thread starts, so the raw pointer the thread uses stays
    // owned by the Link until that thread is joined.
    ipc_.server = std::move(server);
    ipc_.thread = std::thread([routine] { routine->connectionThread(); });
    return name;
}

bool VideoChat::launchExecutableOnPipe(const std::string& linkName) {
    std::string error;
    auto process = HelperProcess::launch(setup_.program, helperArguments(linkName), error);
    if (!process) {
        log::error("Can't run application: {}", error);
        return false;
    }
    // Lets the connection wait give up when the helper exits before connecting.
    ipc_.server->setChildApplication(process);
    application_ = std::move(process);
    return true;
}

void VideoChat::retireLinkLocked() {
    ipc_.server->stop();
    // The whole Link, server and thread, moves to `retired_`, so the stopped thread keeps its
    // object until it is joined.
    retired_.push_back(std::move(ipc_));
    // `ipc_.server` becomes null, which every other method reads as no call running.
    ipc_ = Link{};
    // The link's server keeps its own reference to the helper, so dropping this one does not end
    // that.
    application_.reset();
    // Cleared so the next call starts without a stale close.
    closing_ = false;
}

void VideoChat::endedHere(VideoChatEnd end) {
    log::error("VideoChat - the call ended without being closed ({})",
               end == VideoChatEnd::HelperNotStarted ? "the helper did not start" : "the helper's link was lost");
    sendToRemote(videochat::kCloseModule, kCloseModuleText);
    EndObserver observer;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called after it, so the observer can use this relay's locked
        // methods.
        observer = endObserver_;
    }
    if (observer) observer(end);
}

void VideoChat::joinRetired() {
    std::vector<Link> links;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock and joined outside it, for the same reason as in the
        // destructor.
        links = std::move(retired_);
        retired_.clear();
    }
    for (auto& link : links) {
        if (link.thread.joinable()) link.thread.join();
    }
}

void VideoChat::sendToLocal(uint32_t type, noxa::ByteView data) {
    std::lock_guard lock(mutex_);
    // Holding `mutex_` during send keeps the current server alive while it is used.
    if (closing_ || !ipc_.server) return;
    ipc_.server->send(type, data);
}

void VideoChat::sendToRemote(uint32_t type, noxa::ByteView data) {
    // Dropped silently once the session's connection is gone.
    if (const auto connection = connection_.lock()) connection->sendPacketWithType(type, noxa::Bytes(data.begin(), data.end()));
}

// Helper side, on the link's thread.

void VideoChat::localVideoData(noxa::ByteView data) { sendToRemote(videochat::kVideoData, data); }
void VideoChat::localAudioData(noxa::ByteView data) { sendToRemote(videochat::kAudioData, data); }
void VideoChat::localBlankScreenRequested(noxa::ByteView data) { sendToRemote(videochat::kBlankScreen, data); }
// The helper's readiness reaches the agent as <LOAD/>.
void VideoChat::localInitialized() { sendToRemote(videochat::kLoad, "<LOAD/>"); }
void VideoChat::localReinitCapture(noxa::ByteView data) { sendToRemote(videochat::kReinitCapture, data); }
void VideoChat::localDataReceived(noxa::ByteView data) { sendToRemote(videochat::kData, data); }

void VideoChat::localClosing() {
    // The close goes to the agent first; `closing_` then marks the link's coming end as expected.
    sendToRemote(videochat::kCloseModule, kCloseModuleText);
    std::lock_guard lock(mutex_);
    closing_ = true;
}

void VideoChat::localFinished(IPCServer& link) {
    bool unannounced = false;
    {
        std::lock_guard lock(mutex_);
        // A link retired earlier ends unnoticed; its thread is joined later.
        if (ipc_.server.get() != &link) return;
        // A link that ends because the relay goes is no failure to report.
        unannounced = !closing_ && !destroying_;
        // This moves the very thread now running into `retired_`; it is joined later, never here.
        retireLinkLocked();
    }
    // Reported only after unlocking, since endedHere sends and calls the observer.
    if (unannounced) endedHere(VideoChatEnd::HelperLost);
}

}  // namespace viewer
