#pragma once

#include <QMessageBox>
#include <QPointer>

#include <cstdint>
#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/Timer.h"
#include "viewer/app/sessionwindow/ChatPanel.h"
#include "viewer/chat/ChatModel.h"
#include "viewer/chat/ChatRules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QWidget;
class QGridLayout;

namespace viewer {

class NoxaDashboardView;
class ServerSessionData;

// What the chat panel asks of the session window. Each hook may be empty;
// the panel then goes without it.
struct ChatWindowHooks {
    // The remote user blocks (true) or unblocks a feature; answers whether
    // it is blocked now. Chat queue.
    std::function<bool(int32_t feature, bool block)> changeTabStatus;
    std::function<void()> appletClosed;
    // The remote side's download and print requests, for the file tab.
    std::function<void(const std::string&)> downloadRequest;
    std::function<void(const std::string&)> printRequest;
    // Starts (true) or stops the blinking of the window's chat button.
    std::function<void(bool)> animateChatButton;
    std::function<void(bool)> setIsWin8;
    std::function<void(const std::string&)> addRemoteKeyboardLayout;
    std::function<void(std::shared_ptr<const QuickDashboard>)> didUpdateQuickDashboardModel;
    // The session window: the mini chat's parent and the dialogs' window.
    std::function<QWidget*()> sessionWindow;
    std::function<std::string(const std::string&)> language;
};

// The visible half of the session chat: the conversation with its input and
// typing notice, the request-details form, the quick dashboard's tiles, and
// the mini chat that repeats the conversation while the technician works
// in another tab. It owns the chat model and carries out its reports.
//
// Threads: the model's reports arrive on the chat queue and move to the
// main thread for every view change; everything else runs on the main
// thread. Texts from the remote side enter the views as plain text.
class ChatViewController final : public ChatPanel,
                                 public ChatModelPanel,
                                 public std::enable_shared_from_this<ChatViewController> {
public:
    struct Setup {
        std::weak_ptr<PacketSender> sender;
        std::shared_ptr<ServerSessionData> session;
        std::string comserverURL;
        std::shared_ptr<ChatDetailsPoster> poster;
        // The launch flavour (`CommunicationManager::SessionType`) and the
        // remote platform.
        int32_t flavour = 0;
        int32_t platform = 0;
        // The technician's name.
        std::string techName;
    };

    static std::shared_ptr<ChatViewController> initWithVuConnection(Setup setup, ChatWindowHooks hooks);
    ~ChatViewController() override;

    // The panel's page; the window takes it into its chat tab.
    QWidget* view() const { return view_; }

    void SetVuConnection(std::weak_ptr<PacketSender> sender);
    void SendChatPeerNickname(const std::string& nickname);
    void HandleChatStart();
    void OpenMiniChat();
    void CloseMiniChat();
    void HandleMiniChatClick();
    // The connection ended: the mini chat goes with the session.
    void HandleSessionEnded();
    bool IsHigherThan7() const { return model_->IsHigherThan7(); }
    ChatModel& chatModel() { return *model_; }

    // ChatPanel
    void SendCloseSessionMsg(int32_t kind) override;
    std::string chatPeerNickname() const override;
    void HandleNewChatPacket(uint32_t type, noxa::ByteView data) override;

    // ChatModelPanel
    void HandleNewChatMsg(const std::string& text, int32_t kind, const std::string& nickname) override;
    void HandleRemoteUserIsTypingMsg(bool typing) override;
    void HandleChatPeerNickname(const std::string& nickname) override;
    void HandleSysInfoMsg(const std::string& text) override;
    void HandleQuickDashXML(const std::string& xml) override;
    void SetTechniciansCount(int32_t count) override { techniciansConnectedCount_ = count; }
    void HandleAppletClosedMsg() override;
    bool HandleTabBlock(int32_t feature, bool block) override;
    void HandleDownloadRemoteFileRequest(const std::string& text) override;
    void HandlePrintRemoteFileRequest(const std::string& text) override;
    void HandleSaveCustomerDetailsResult(bool success) override;

    // The technician's actions.
    void handleSendMsg();
    void controlTextDidChange();
    void stopUserIsTyping();
    void saveSessionDetailsClick();

    // The quick dashboard.
    void drawQuickDashboard(const QuickDashboard& record);
    void removeDashboardSubviews();
    void layoutScrollViewSubviews();
    std::shared_ptr<const QuickDashboard> quickDashboardModel() const;
    const std::vector<NoxaDashboardView*>& quickDashUIElements() const { return quickDashUIElements_; }

    // The views, for the window and for tests.
    QLabel* chatWithLbl() const { return chatWithLbl_; }
    QTextEdit* chatTextArea() const { return chatTextArea_; }
    QLabel* userIsTypingLbl() const { return userIsTypingLbl_; }
    QLineEdit* inputTextTf() const { return inputTextTf_; }
    QWidget* miniChat() const { return miniChat_; }
    QTextEdit* miniChatTextArea() const { return miniChatTextArea_; }
    QLineEdit* miniChatInputTf() const { return miniChatInputTf_; }
    QLineEdit* customerEmailTf() const { return customerEmailTf_; }
    QPushButton* saveBtn() const { return saveBtn_; }
    QWidget* dashboardViews() const { return dashboardViews_; }
    QMessageBox* lastDialog() const { return lastDialog_; }

private:
    ChatViewController(Setup setup, ChatWindowHooks hooks);
    void buildView();
    void buildMiniChat();
    std::string text(const std::string& key) const;
    // Runs `work` on the main thread with the panel alive: at once when
    // already there, else queued.
    void onMain(std::function<void(ChatViewController&)> work);
    void appendLine(const chat_rules::ChatLine& line);
    void showMiniChat();
    void closeMiniChatWindow();
    void applyMiniChat(const chat_rules::MiniChatState::Actions& actions);
    void setDetails();
    void showDialog(const std::string& key);

    Setup setup_;
    ChatWindowHooks hooks_;
    std::unique_ptr<ChatModel> model_;
    std::string localPeerNickname_;
    // The peer's nickname and the quick dashboard: written on the chat
    // queue, read on the main thread.
    mutable std::mutex nicknameMutex_;
    std::string chatPeerNickname_;
    std::atomic<int32_t> techniciansConnectedCount_{0};
    bool chatViewAdded_ = false;
    chat_rules::TypingState typing_;
    platform::Timer checkUserIsTypingTimer_;
    chat_rules::MiniChatState miniChatState_;
    std::shared_ptr<const QuickDashboard> quickDashboardModel_;
    std::vector<NoxaDashboardView*> quickDashUIElements_;

    QPointer<QWidget> view_;
    QLabel* chatWithLbl_ = nullptr;
    QTextEdit* chatTextArea_ = nullptr;
    QLabel* userIsTypingLbl_ = nullptr;
    QLineEdit* inputTextTf_ = nullptr;
    QPushButton* sendMsgBtn_ = nullptr;
    QLabel* quickInfoLbl_ = nullptr;
    QScrollArea* quickDashScroller_ = nullptr;
    QWidget* dashboardViews_ = nullptr;
    QGridLayout* dashboardGrid_ = nullptr;
    QLineEdit* customerNameTf_ = nullptr;
    QLineEdit* customerEmailTf_ = nullptr;
    QLineEdit* customerNumberTf_ = nullptr;
    QLineEdit* customerPCTf_ = nullptr;
    QLineEdit* customerDomainTf_ = nullptr;
    QLineEdit* customerIssueDescriptionTf_ = nullptr;
    QLineEdit* customerNotesTf_ = nullptr;
    QPushButton* saveBtn_ = nullptr;
    QPointer<QWidget> miniChat_;
    QTextEdit* miniChatTextArea_ = nullptr;
    QLineEdit* miniChatInputTf_ = nullptr;
    QLabel* miniChatStatus_ = nullptr;
    QPointer<QMessageBox> lastDialog_;
};

}  // namespace viewer
