/*
 * Checks that FeatureQueues holds fifteen serial queues with fixed labels in creation order. It
 * also checks that work run through sync sees its own queue's label as the current one, and that
 * each queue runs on a thread of its own.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "viewer/connection/FeatureQueues.h"

TEST(FeatureQueues, FifteenSerialQueuesWithTheirLabelsInCreationOrder) {
    viewer::FeatureQueues queues;
    // This list's order is the creation order that the labels below must follow.
    const std::vector<platform::SerialQueue*> inOrder = {
        &queues.queue,          &queues.queueControl,       &queues.systeminfo_queue,     &queues.ftp_queue,
        &queues.processwts_queue, &queues.keep_alive_queue, &queues.mouse_feedback_queue, &queues.monitors_queue,
        &queues.chat_queue,     &queues.system_shell_queue, &queues.cpucontroller_queue,  &queues.voipQueue,
        &queues.videoChatQueue, &queues.remoteAudioQueue,   &queues.tcpTunelQueue};
    const std::vector<std::string> labels = {
        "rd",         "rd_sharing",         "sysinfo",              "ftp",        "process_wts",
        "keepalive",  "mouse_feedback",     "monitorsinfo",         "chat_queue", "system_shell_queue",
        "cpu_controller_queue", "voip_queue", "video_chat_queue", "remote_audio_queue", "tcp_tunel_queue"};
    ASSERT_EQ(inOrder.size(), labels.size());
    std::set<std::thread::id> threads;
    for (size_t i = 0; i < inOrder.size(); ++i) {
        EXPECT_EQ(inOrder[i]->label(), labels[i]);
        std::string seen;
        std::thread::id thread;
        // sync returns only after the block has run, so seen and thread are already set when they
        // are read below.
        inOrder[i]->sync([&] {
            seen = platform::SerialQueue::currentLabel();
            thread = std::this_thread::get_id();
        });
        EXPECT_EQ(seen, labels[i]);
        threads.insert(thread);
    }
    EXPECT_EQ(threads.size(), labels.size()) << "each queue runs on a worker of its own";
}
