/*
 * Creates the connection's named work queues, one per feature, all driven by the same clock.
 * VuConnection hands incoming packets to these queues, and both tunnel and remote-audio packets go
 * to remote_audio_queue.
 */
#include "viewer/transport/FeatureQueues.h"

namespace viewer {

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

}  // namespace viewer
