#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/chat/VornChatModelInfo.h"
#include "viewer/feature/ChatMessageBuilder.h"
#include "viewer/sysinfo/QuickDashboard.h"

namespace viewer {

class PacketSender;
class ServerSessionData;

// The chat panel as its model reports to it. Every report but the save's
// result comes on the chat queue; the panel moves its view changes to the
// main thread itself.
class ChatModelPanel {
public:
    // Line kinds: a peer's message, a notice of the panel, the
    // technician's own message, the remote side's system information.
    static constexpr int32_t kPeerLine = 1;
    static constexpr int32_t kNoticeLine = 2;
    static constexpr int32_t kOwnLine = 3;
    static constexpr int32_t kSystemInfoLine = 4;

    virtual ~ChatModelPanel() = default;
    virtual void HandleNewChatMsg(const std::string& text, int32_t kind, const std::string& nickname) = 0;
    virtual void HandleRemoteUserIsTypingMsg(bool typing) = 0;
    virtual void HandleChatPeerNickname(const std::string& nickname) = 0;
    virtual void HandleSysInfoMsg(const std::string& text) = 0;
    virtual void HandleQuickDashXML(const std::string& xml) = 0;
    virtual void SetTechniciansCount(int32_t count) = 0;
    virtual void HandleAppletClosedMsg() = 0;
    // Blocks or unblocks a feature (codes in `ChatModel::Feature`) at the
    // remote user's request; answers whether it is blocked now.
    virtual bool HandleTabBlock(int32_t feature, bool block) = 0;
    virtual void HandleDownloadRemoteFileRequest(const std::string& text) = 0;
    virtual void HandlePrintRemoteFileRequest(const std::string& text) = 0;
    virtual void HandleSaveCustomerDetailsResult(bool success) = 0;
};

// Posts one form to a back-end page and answers once: the answer's text and
// preferred port, or the failed request's response code.
class ChatDetailsPoster {
public:
    struct Answer {
        bool failed = false;
        std::string text;
        uint32_t preferredPort = 0;
        int64_t responseCode = 0;
    };
    using Fields = std::vector<std::pair<std::string, std::string>>;

    virtual ~ChatDetailsPoster() = default;
    virtual void post(const std::string& baseURL, const std::string& page, uint32_t port, const Fields& fields,
                      std::function<void(const Answer&)> done) = 0;
};

// The non-visual half of the session chat: decodes every received chat
// packet (96 to 105), keeps what the remote side tells about itself, applies
// the hidden control messages, builds and sends the chat packets, records
// the chat's session events and saves the request details.
//
// Threads: received packets arrive one at a time on the chat queue; the
// panel's sends come from the main thread. The model info and the quick
// dashboard are guarded by `mutex_`; the counters are atomic; the save's
// current post number is touched on the main thread only (the post answers
// there).
class ChatModel {
public:
    // Feature codes of the blocking messages.
    enum Feature : int32_t {
        kRemoteDesktop = 0,
        kSystemShell = 1,
        kFileTransfer = 2,
        kSystemInformation = 3,
        kRemoteRegistry = 4,
        kVideoRecording = 5,
    };
    static constexpr const char* kSavePage = "save_session_info.php";
    static constexpr uint32_t kDefaultComServerPort = 443;
    // Longest quick-dashboard document read; a longer one yields an empty
    // record.
    static constexpr size_t kMaxQuickDashXml = 1 << 20;

    struct Services {
        std::weak_ptr<PacketSender> sender;
        std::shared_ptr<ServerSessionData> session;
        // The back end's base URL for the save.
        std::string comserverURL;
        std::shared_ptr<ChatDetailsPoster> poster;
        // The language table's text for a key.
        std::function<std::string(const std::string&)> language;
        // Records the remote keyboard layout's name in the session
        // statistics.
        std::function<void(const std::string&)> addRemoteKeyboardLayout;
    };

    ChatModel(Services services, ChatModelPanel* panel);

    // The connection after a reconnection.
    void SetVuConnection(std::weak_ptr<PacketSender> sender);

    // One received chat packet; the agent's bytes.
    void HandleNewChatPacket(uint32_t type, noxa::ByteView payload);
    void handleNewHiddenMessage(const std::string& text);

    // Sends one chat message and records event 102; false, with nothing sent
    // or recorded, when the message cannot be carried.
    bool SendMessage(const std::string& text, const std::string& techName);
    bool SendUserIsTyping(bool typing, const std::string& techName);
    bool SendChatPeerNickname(const std::string& nickname);
    bool SendHiddenMsg(const std::string& text);
    void SendChatEventStart();
    void SendQuickDashEvent(const std::string& xml);

    // Reads a quick-dashboard document into a record (unreadable: empty
    // parts), keeps it and returns it.
    std::shared_ptr<const QuickDashboard> ProcessQuickDashXML(const std::string& xml);
    static QuickDashboard readQuickDashboard(const std::string& xml);
    bool IsHigherThan7() const;

    // Posts the request details; the result reaches the panel.
    void saveCustomerDetails(const std::string& name, const std::string& email, const std::string& number,
                             const std::string& computerName, const std::string& computerDomain,
                             const std::string& problemDescription, const std::string& notes,
                             const std::string& loginKey);
    // The form the save posts, in order (empties left out).
    static ChatDetailsPoster::Fields detailsFields(const ServerSessionData& session, const std::string& name,
                                                   const std::string& email, const std::string& number,
                                                   const std::string& computerName, const std::string& computerDomain,
                                                   const std::string& problemDescription, const std::string& notes,
                                                   const std::string& loginKey);

    std::shared_ptr<const VornChatModelInfo> modelInfo() const;
    void setModelInfo(std::shared_ptr<const VornChatModelInfo> info);
    int32_t currentPeerCount() const { return currentPeerCount_; }
    uint32_t preferredComServerPort() const { return preferredComServerPort_; }

private:
    bool send(int32_t type, const std::string& text, const std::string& nickname);
    ChatPeerFacts peerFacts() const;
    void addEvent(uint32_t type, const std::string& text);
    void applyBlocking(const std::string& text);

    Services services_;
    ChatModelPanel* const panel_;
    mutable std::mutex mutex_;
    std::weak_ptr<PacketSender> sender_;
    std::shared_ptr<const VornChatModelInfo> modelInfo_;
    std::shared_ptr<const QuickDashboard> quickDash_;
    std::atomic<int32_t> currentPeerCount_{0};
    std::atomic<uint32_t> preferredComServerPort_{kDefaultComServerPort};
    uint64_t currentSave_ = 0;
    // Answers reach the model through a weak link: it may be gone first.
    std::shared_ptr<ChatModel*> self_;
};

}  // namespace viewer
