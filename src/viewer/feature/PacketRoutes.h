#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"

namespace viewer {

// Where a received packet is handled. Each feature queue is one serial
// queue of the connection, so one feature's packets keep their arrival
// order while features run side by side; `Receiving` handles the packet on
// the network thread before the next frame is read, `Main` on the main
// queue.
enum class PacketQueue {
    Receiving,
    Main,
    RemoteDesktop,         // "rd"
    RemoteDesktopSharing,  // "rd_sharing"
    SystemInfo,            // "sysinfo"
    FileTransfer,          // "ftp"
    KeepAlive,             // "keepalive"
    MouseFeedback,         // "mouse_feedback"
    Monitors,              // "monitorsinfo"
    Chat,                  // "chat_queue"
    SystemShell,           // "system_shell_queue"
    Voip,                  // "voip_queue"
    VideoChat,             // "video_chat_queue"
    RemoteAudio,           // "remote_audio_queue"
};

// Packet types `first` to `last` (both included), handled on `queue`.
struct PacketRoute {
    uint32_t first;
    uint32_t last;
    PacketQueue queue;
};

// The feature side of the packets it registered.
class PacketReceiver {
public:
    virtual ~PacketReceiver() = default;

    // One packet of a registered type, on the registered queue. The bytes
    // are the agent's: every length and count in them is to be checked.
    virtual void receivePacket(uint32_t type, noxa::ByteView data) = 0;
    // Asked on the network thread as the packet arrives, before it is
    // queued: false drops it.
    virtual bool acceptsPacket(uint32_t /*type*/) { return true; }
    // The session is being flushed at its end, on the main thread: stop what
    // runs for it. Called once, in the order the features registered.
    virtual void connectionFlushed() {}
};

// Where features register the packet types they receive, when the session
// starts. A feature that registers again under its name replaces its rows;
// a row whose types another feature holds is refused (logged). Packets of a
// registered type whose receiver is gone are dropped without a word; a row
// registered with no receiver at all marks types the session ignores.
//
// Thread safety: registering is safe from any thread, also while packets
// are being routed.
class PacketRegistry {
public:
    virtual ~PacketRegistry() = default;
    virtual void registerPackets(const std::string& feature, const std::vector<PacketRoute>& routes,
                                 std::weak_ptr<PacketReceiver> receiver) = 0;
};

}  // namespace viewer
