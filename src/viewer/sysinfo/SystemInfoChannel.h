#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/feature/PacketRoutes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/sysinfo/SystemInfoReceiver.h"

namespace viewer {

// One completed category reply: the request's magic id, the data of all its
// pieces joined in arrival order, and the request name it answers.
struct SystemInfoReply {
    std::string magicId;
    std::string data;
    std::string category;
};

// Who the channel hands replies to: the session window's System tab.
class SystemInfoChannelListener {
public:
    virtual ~SystemInfoChannelListener() = default;
    // A category reply is complete; on the "sysinfo" queue (the listener
    // takes it to the main queue itself).
    virtual void ProcessSystemInfo(const SystemInfoReply& reply) = 0;
    // The agent's answer to a command, its whole text; on the main queue,
    // half a second after it arrived.
    virtual void HandleSystemInfoCommandResponse(const std::string& text) = 0;
};

// The session's side of the system-information exchange: category requests
// (144) and commands (149) go out as small text packets, each with a fresh
// magic id; a category reply comes back in pieces (146 announces it, 147
// carries data, 148 completes it) matched to the request by that id, and a
// command's answer (150) is handed on after half a second. One per
// connection, registered under `kRoutes`.
//
// Inbound texts are read as ISO-8859-1, so every byte the agent sends keeps
// its character. A reply that grows past `kMaxReplyBytes` is dropped.
//
// Threads: requests may be sent from any thread (the tab sends them on the
// main thread); replies arrive on "sysinfo". The pending list is guarded by
// `mutex_`; the listener is called without it.
class SystemInfoChannel final : public SystemInfoReceiver {
public:
    static constexpr uint32_t kCategoryRequest = 144;
    static constexpr uint32_t kReplyStart = 146;
    static constexpr uint32_t kReplyData = 147;
    static constexpr uint32_t kReplyEnd = 148;
    static constexpr uint32_t kCommand = 149;
    static constexpr uint32_t kCommandResponse = 150;
    // The largest reply we collect: a full event log is a few megabytes.
    static constexpr size_t kMaxReplyBytes = 64u << 20;
    // How long a command's answer waits before it is handed on.
    static constexpr std::chrono::milliseconds kCommandResponseDelay{500};

    // Makes the channel and registers it with the session.
    static std::shared_ptr<SystemInfoChannel> create(PacketRegistry& registry, std::weak_ptr<PacketSender> session);

    explicit SystemInfoChannel(std::weak_ptr<PacketSender> session) : session_(std::move(session)) {}

    void setListener(std::weak_ptr<SystemInfoChannelListener> listener);

    // Asks the agent for one category by its request name.
    void RequestInfoCategory(const std::string& category);
    // Sends a command with its parameter elements as they stand.
    void SendSysInfoCmd(const std::string& command, const std::string& parameters);

    void ProcessSystemInfoPacket(uint32_t type, noxa::ByteView data) override;

    // Requests still waiting for their completion.
    size_t pendingCount() const;

private:
    std::shared_ptr<SystemInfoChannelListener> listener() const;
    std::weak_ptr<SystemInfoChannelListener> currentListener() const;

    const std::weak_ptr<PacketSender> session_;
    mutable std::mutex mutex_;
    std::vector<SystemInfoReply> SystemInfoData;
    std::weak_ptr<SystemInfoChannelListener> listener_;
};

}  // namespace viewer
