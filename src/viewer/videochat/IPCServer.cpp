#include "viewer/videochat/IPCServer.h"

#include <chrono>
#include <thread>

#include "noxautils/log/Log.h"

namespace viewer {

namespace log = noxa::log;

namespace {
// Named pipes, the size of each pipe's buffer, and a secured link.
constexpr int kIpcPipes = 1;
constexpr int kIpcBufferSize = 65536;
// How often the wait for the helper looks at the link, the child and the
// stop flags.
constexpr auto kConnectPoll = std::chrono::milliseconds(50);
}  // namespace

std::unique_ptr<IPCServer> IPCServer::initWithPipe(const std::string& name, IPCReceiver& receiver,
                                                   const std::atomic<bool>& ownerStopping) {
    auto ipc = ipc::CreateIpc(kIpcPipes, kIpcBufferSize, true);
    if (!ipc || !ipc->Init(name, ipc::CIpc::kQueued, false)) {
        log::error("IPCServer::initWithPipe - can't open the link \"{}\"", name);
        return nullptr;
    }
    return std::make_unique<IPCServer>(std::move(ipc), receiver, ownerStopping);
}

bool IPCServer::send(uint32_t type, noxa::ByteView data) {
    std::lock_guard lock(ipcMutex_);
    return ipc_ && ipc_->Send(data, type, 0);
}

std::shared_ptr<HelperProcess> IPCServer::childApplication() const {
    std::lock_guard lock(childMutex_);
    return childApplication_;
}

void IPCServer::setChildApplication(std::shared_ptr<HelperProcess> child) {
    std::lock_guard lock(childMutex_);
    childApplication_ = std::move(child);
}

bool IPCServer::waitForConnection() {
    while (!stopped()) {
        const uint32_t state = ipc_->GetState();
        if (state == ipc::CIpc::kConnected) return true;
        if (state == ipc::CIpc::kStopped) return false;
        if (const auto child = childApplication(); child && child->hasTerminated()) return false;
        std::this_thread::sleep_for(kConnectPoll);
    }
    return false;
}

void IPCServer::processLocalPackets() {
    std::vector<uint8_t> data;
    while (!stopped() && ipc_->GetState() == ipc::CIpc::kConnected) {
        data.clear();
        uint32_t type = 0;
        uint32_t flags = 0;
        if (!ipc_->Receive(data, type, flags)) break;
        processSinglePacket(type, data);
    }
}

void IPCServer::connectionThread() {
    if (waitForConnection()) processLocalPackets();
    receiver_.localFinished(*this);
    // Stops the endpoint's threads and removes its pipes now: the relay
    // keeps this object until it next joins the thread.
    std::unique_ptr<ipc::CIpc> ended;
    {
        std::lock_guard lock(ipcMutex_);
        ended = std::move(ipc_);
    }
}

void IPCServer::processSinglePacket(uint32_t type, noxa::ByteView data) {
    using namespace videolocal;
    switch (type) {
    case kVideoData: receiver_.localVideoData(data); break;
    case kAudioData: receiver_.localAudioData(data); break;
    case kBlankScreen: receiver_.localBlankScreenRequested(data); break;
    case kInitialized: receiver_.localInitialized(); break;
    case kClosing: receiver_.localClosing(); break;
    case kReinitCapture: receiver_.localReinitCapture(data); break;
    case kData: receiver_.localDataReceived(data); break;
    default: break;  // type 0 (nothing came) and the ignored types
    }
}

}  // namespace viewer
