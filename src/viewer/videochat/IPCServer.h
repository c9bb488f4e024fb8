#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ipc/CIpc.h"
#include "noxautils/Bytes.h"
#include "viewer/videochat/HelperProcess.h"
#include "viewer/videochat/IPCReceiver.h"

namespace viewer {

// Local message types between the viewer and the video-call helper.
namespace videolocal {
inline constexpr uint32_t kVideoData = 4096;
inline constexpr uint32_t kAudioData = 4097;
inline constexpr uint32_t kBlankScreen = 4098;
inline constexpr uint32_t kBitRate = 4099;
inline constexpr uint32_t kInitialized = 4101;
inline constexpr uint32_t kClose = 4103;
inline constexpr uint32_t kClosing = 4104;
inline constexpr uint32_t kReinitCapture = 4105;
inline constexpr uint32_t kData = 4112;
}  // namespace videolocal

// The server end of one call's link to the video-call helper: a secured
// named-pipe endpoint waiting for the helper, and the routine that hands
// the helper's messages to the receiver.
//
// Threads: `connectionThread` runs on the thread its owner starts;
// `send`, `stop` and the child from any thread (the endpoint queues and
// serialises; the child is guarded by a mutex). The endpoint is closed only
// by the connection thread, under its mutex, which `send` also takes; the
// thread itself uses it without the mutex.
class IPCServer {
public:
    // Opens the endpoint under `name` in the server role; nullptr when it
    // cannot be opened. `ownerStopping` is watched by every loop, beside
    // the link's own `stop`.
    static std::unique_ptr<IPCServer> initWithPipe(const std::string& name, IPCReceiver& receiver,
                                                   const std::atomic<bool>& ownerStopping);
    IPCServer(std::unique_ptr<ipc::CIpc> ipc, IPCReceiver& receiver, const std::atomic<bool>& ownerStopping)
        : ipc_(std::move(ipc)), receiver_(receiver), ownerStopping_(ownerStopping) {}

    // Waits for the helper, receives until the link leaves the connected
    // state (or the link is stopped), then tells the receiver
    // `localFinished` and closes the endpoint, so that its pipes go with
    // the link and not with this object. Each wait lasts at most a quarter
    // second.
    void connectionThread();
    // Makes `connectionThread` end at its next check.
    void stop() { stopping_ = true; }

    // Queues one message for the helper; the result is the endpoint's, false
    // once the link has ended.
    bool send(uint32_t type, noxa::ByteView data);

    std::shared_ptr<HelperProcess> childApplication() const;
    void setChildApplication(std::shared_ptr<HelperProcess> child);

    // Hands one message to the receiver; unknown types are dropped.
    void processSinglePacket(uint32_t type, noxa::ByteView data);

private:
    bool stopped() const { return stopping_ || ownerStopping_; }
    bool waitForConnection();
    void processLocalPackets();

    mutable std::mutex ipcMutex_;  // guards closing `ipc_` against `send`
    std::unique_ptr<ipc::CIpc> ipc_;
    IPCReceiver& receiver_;
    const std::atomic<bool>& ownerStopping_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex childMutex_;  // guards childApplication_
    std::shared_ptr<HelperProcess> childApplication_;
};

}  // namespace viewer
