/*
 * Creates the serial queues of one connection, each with its label and the shared clock, and maps
 * a packet route to the queue that runs its work.
 */
#include "viewer/connection/FeatureQueues.h"

namespace viewer {

// Every queue gets the same clock pointer; by default it is null.
FeatureQueues::FeatureQueues(const std::shared_ptr<platform::Clock>& clock)
    : queue("rd", clock),
      queueControl("rd_sharing", clock),
      systeminfo_queue("sysinfo", clock),
      ftp_queue("ftp", clock),
      processwts_queue("process_wts", clock),
      keep_alive_queue("keepalive", clock),
      mouse_feedback_queue("mouse_feedback", clock),
      monitors_queue("monitorsinfo", clock),
      chat_queue("chat_queue", clock),
      system_shell_queue("system_shell_queue", clock),
      cpucontroller_queue("cpu_controller_queue", clock),
      voipQueue("voip_queue", clock),
      videoChatQueue("video_chat_queue", clock),
      remoteAudioQueue("remote_audio_queue", clock),
      tcpTunelQueue("tcp_tunel_queue", clock) {}

// Three queues have no route here: processwts_queue, cpucontroller_queue and tcpTunelQueue are
// never returned, so work reaches them only through the members themselves.
platform::SerialQueue* FeatureQueues::of(PacketQueue which) {
    switch (which) {
    case PacketQueue::Receiving:
    case PacketQueue::Main:
        return nullptr;
    case PacketQueue::RemoteDesktop:
        return &queue;
    case PacketQueue::RemoteDesktopSharing:
        return &queueControl;
    case PacketQueue::SystemInfo:
        return &systeminfo_queue;
    case PacketQueue::FileTransfer:
        return &ftp_queue;
    case PacketQueue::KeepAlive:
        return &keep_alive_queue;
    case PacketQueue::MouseFeedback:
        return &mouse_feedback_queue;
    case PacketQueue::Monitors:
        return &monitors_queue;
    case PacketQueue::Chat:
        return &chat_queue;
    case PacketQueue::SystemShell:
        return &system_shell_queue;
    case PacketQueue::Voip:
        return &voipQueue;
    case PacketQueue::VideoChat:
        return &videoChatQueue;
    case PacketQueue::RemoteAudio:
        return &remoteAudioQueue;
    }
    // An enum value outside the listed cases falls through the switch and also gets nullptr, so
    // callers must handle null for any route.
    return nullptr;
}

}  // namespace viewer
