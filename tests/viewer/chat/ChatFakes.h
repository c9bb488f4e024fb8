#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "viewer/chat/ChatModel.h"
#include "viewer/feature/PacketSender.h"

namespace chattest {

// The session connection as the chat sees it: the packets and the session
// events, in order.
class Sender : public viewer::PacketSender {
public:
    // Keeps the payload as a string of the same bytes, so tests can compare it with literals and
    // regexes.
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        packets.emplace_back(type, std::string(data.begin(), data.end()));
        log.push_back("packet " + std::to_string(type));
    }
    // Always reports a connection that is not peer-to-peer.
    bool isPeer2Peer() const override { return false; }
    // Records the event code and text and ignores the last argument. It always reports success.
    bool addSessionEvent(uint32_t event, const std::string& text, int64_t) override {
        std::lock_guard lock(mutex);
        events.emplace_back(event, text);
        log.push_back("event " + std::to_string(event));
        return true;
    }

    std::mutex mutex;
    std::vector<std::pair<uint32_t, std::string>> packets;
    std::vector<std::pair<uint32_t, std::string>> events;
    // Packets and events as they came, for order checks.
    std::vector<std::string> log;
};

// The chat panel as its model reports to it.
class Panel : public viewer::ChatModelPanel {
public:
    struct Line {
        std::string text;
        int32_t kind;
        std::string nickname;
    };
    // Each chat line keeps its text, its kind and its nickname, in arrival order.
    void HandleNewChatMsg(const std::string& text, int32_t kind, const std::string& nickname) override {
        lines.push_back({text, kind, nickname});
    }
    void HandleRemoteUserIsTypingMsg(bool typing) override { typingNotices.push_back(typing); }
    void HandleChatPeerNickname(const std::string& nickname) override { nicknames.push_back(nickname); }
    void HandleSysInfoMsg(const std::string& text) override { sysInfo.push_back(text); }
    void HandleQuickDashXML(const std::string& xml) override { dashboards.push_back(xml); }
    void SetTechniciansCount(int32_t count) override { technicians = count; }
    void HandleAppletClosedMsg() override { ++appletClosed; }
    // `onBlock` runs before the block is recorded, so a test can see the session's state at the
    // moment the block arrives. It returns the block flag it was given.
    bool HandleTabBlock(int32_t feature, bool block) override {
        if (onBlock) onBlock();
        blocks.emplace_back(feature, block);
        return block;
    }
    void HandleDownloadRemoteFileRequest(const std::string& text) override { downloads.push_back(text); }
    void HandlePrintRemoteFileRequest(const std::string& text) override { prints.push_back(text); }
    void HandleSaveCustomerDetailsResult(bool success) override { saveResults.push_back(success); }

    std::vector<Line> lines;
    std::vector<bool> typingNotices;
    std::vector<std::string> nicknames;
    std::vector<std::string> sysInfo;
    std::vector<std::string> dashboards;
    // −1 until the model reports a count.
    int32_t technicians = -1;
    int appletClosed = 0;
    std::vector<std::pair<int32_t, bool>> blocks;
    // Optional hook run from `HandleTabBlock`. It is empty unless a test sets it.
    std::function<void()> onBlock;
    std::vector<std::string> downloads;
    std::vector<std::string> prints;
    std::vector<bool> saveResults;
};

}  // namespace chattest
