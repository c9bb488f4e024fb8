/*
 * Runs the console side of the uploader link: one connection thread waits for the tool, reports
 * connection and later disconnection through the given callbacks, and drains incoming packets in
 * between. Sends go straight through the link from the caller's thread and are refused while it is
 * not connected. The destructor stops and joins the thread before releasing the link, because the
 * thread uses link_ until it returns.
 */
#include "console/uploader/NoxaIPCServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "ipc/CIpc.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/RandomText.h"

namespace console {

namespace log = noxa::log;

std::unique_ptr<NoxaIPCServer> NoxaIPCServer::initWithPipe(const std::string& name) {
    auto link = ipc::CreateIpc(1, kBufferSize, true);
    // A null link and a failed Init both give no server, so a returned server always holds an
    // initialised link.
    if (!link || !link->Init(name, ipc::CIpc::kQueued, false)) {
        log::error("NoxaIPCServer - Can't set up the uploader link");
        return nullptr;
    }
    return std::unique_ptr<NoxaIPCServer>(new NoxaIPCServer(std::move(link)));
}

NoxaIPCServer::NoxaIPCServer(std::unique_ptr<ipc::CIpc> link) : link_(std::move(link)) {}

NoxaIPCServer::~NoxaIPCServer() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    link_.reset();
}

void NoxaIPCServer::start(std::function<void()> onConnected, std::function<void()> onDisconnected) {
    // A std::jthread stays joinable after its function returns until it is joined, so the thread
    // can be started only once per server.
    if (thread_.joinable()) return;
    thread_ = std::jthread([this, onConnected = std::move(onConnected),
                            onDisconnected = std::move(onDisconnected)](std::stop_token stop) {
        connectionThread(stop, onConnected, onDisconnected);
    });
}

void NoxaIPCServer::connectionThread(std::stop_token stop, std::function<void()> onConnected,
                                     std::function<void()> onDisconnected) {
    // Waits for the tool, checking once a second; a stop ends the wait at once.
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    while (!stop.stop_requested() && link_->GetState() != ipc::CIpc::kConnected) {
        std::unique_lock lock(mutex);
        // Nothing notifies wakeUp and the predicate is always false, so each wait lasts the full
        // second unless a stop is requested.
        wakeUp.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
    }
    if (stop.stop_requested()) return;
    log::info("NoxaIPCServer - The uploader tool is connected");
    if (onConnected) onConnected();

    // The tool's packets are read and dropped; each receive waits at most
    // 250 ms, so a stop is seen soon.
    std::vector<uint8_t> data;
    while (!stop.stop_requested() && link_->GetState() == ipc::CIpc::kConnected) {
        uint32_t type = 0;
        uint32_t flags = 0;
        data.clear();
        // A failed receive ends the loop and counts as a disconnection.
        if (!link_->Receive(data, type, flags)) break;
    }
    if (stop.stop_requested()) return;
    log::info("NoxaIPCServer - The uploader link is no longer connected");
    if (onDisconnected) onDisconnected();
}

bool NoxaIPCServer::connected() const { return link_->GetState() == ipc::CIpc::kConnected; }

bool NoxaIPCServer::send(const std::string& data, uint32_t type) {
    if (!connected()) return false;
    return link_->Send(noxa::ByteView(reinterpret_cast<const uint8_t*>(data.data()), data.size()), type, kFlags);
}

bool NoxaIPCServer::sendPacket(uint32_t type) { return send({}, type); }

// The text is 5 + 16 + 6 = 27 characters long.
std::string NoxaIPCServer::keepAliveText() { return "<req>" + noxa::randomStringOfLen(16) + "</req>"; }

bool NoxaIPCServer::sendKeepAlivePacket() { return send(keepAliveText(), kKeepAliveType); }

}  // namespace console
