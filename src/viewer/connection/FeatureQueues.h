#pragma once

#include <memory>

#include "platform/SerialQueue.h"
#include "viewer/feature/PacketRoutes.h"

namespace viewer {

// The serial queues of one session connection, one per feature, created in
// this order with these labels. Packets of one feature are handled in arrival
// order on its queue while features run in parallel. Destruction drains the
// work already queued.
struct FeatureQueues {
    explicit FeatureQueues(const std::shared_ptr<platform::Clock>& clock = nullptr);

    // The serial queue of a feature queue; none for `Receiving` and `Main`.
    platform::SerialQueue* of(PacketQueue which);

    platform::SerialQueue queue;                 // "rd": images (1), sharing-screen stop (93), capture status (94)
    platform::SerialQueue queueControl;          // "rd_sharing": remote control records (2)
    platform::SerialQueue systeminfo_queue;      // "sysinfo": system-information replies
    platform::SerialQueue ftp_queue;             // "ftp": file-transfer packets
    platform::SerialQueue processwts_queue;      // "process_wts": carries no work
    platform::SerialQueue keep_alive_queue;      // "keepalive": keep-alive answers
    platform::SerialQueue mouse_feedback_queue;  // "mouse_feedback": remote cursor packets
    platform::SerialQueue monitors_queue;        // "monitorsinfo": monitors XML, acknowledgements, previews
    platform::SerialQueue chat_queue;            // "chat_queue": chat packets
    platform::SerialQueue system_shell_queue;    // "system_shell_queue": command-line packets
    platform::SerialQueue cpucontroller_queue;   // "cpu_controller_queue": the draw loop's CPU controller
    platform::SerialQueue voipQueue;             // "voip_queue": voice packets
    platform::SerialQueue videoChatQueue;        // "video_chat_queue": video-chat packets
    platform::SerialQueue remoteAudioQueue;      // "remote_audio_queue": remote audio and tunnel packets
    platform::SerialQueue tcpTunelQueue;         // "tcp_tunel_queue": carries no work
};

}  // namespace viewer
