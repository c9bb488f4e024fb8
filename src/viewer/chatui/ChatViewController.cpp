/*
 * Qt chat panel. It implements ChatModelPanel for the ChatModel it owns, builds the conversation
 * page, the quick dashboard, the request-details form and a separate mini chat window, and passes
 * the session window's calls through to the model. Reports from the model may arrive off the main
 * thread; each one that touches widgets goes through `onMain`, which holds only a weak pointer.
 * Line text, typing state and mini chat decisions come from chat_rules, and the panel only applies
 * their results to widgets. The peer nickname and the quick dashboard record are guarded by
 * `nicknameMutex_`.
 */
#include "viewer/chatui/ChatViewController.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/QtText.h"
#include "viewer/chat/QuickDashTiles.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/sysinfoui/NoxaDashboardView.h"
#include "viewer/widgets/VuDialog.h"

namespace viewer {

namespace log = noxa::log;
using noxa::ui::toQString;

namespace {

// Sizes are in pixels. The mini chat's width and height are its client size; the window frame is
// added to them when it is placed.
constexpr int kPanelMargin = 10;
// The notice under a message that could not be sent; English where the
// language table has no text for it.
constexpr const char* kNotSentKey = "chat_message_not_sent";
// Used when the table has no entry for the key.
constexpr const char* kNotSentText = "The message was not sent: it holds characters the remote computer cannot show.";
constexpr int kTileGap = 16;
constexpr int kRowGap = 8;
constexpr int kMiniChatWidth = 300;
constexpr int kMiniChatHeight = 360;
// Launch flavours whose request details the panel fills.
constexpr int32_t kFlavoursWithRequestDetails[] = {1, 2, 4};

// Adds a labelled line edit to the form, with both widgets parented to `parent`. The label is
// plain text, so a translated label is never read as markup.
QLineEdit* detailField(QFormLayout* form, const QString& label, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    auto* name = new QLabel(label, parent);
    name->setTextFormat(Qt::PlainText);
    form->addRow(name, field);
    return field;
}

// Tells the panel when the technician closes the mini chat by hand.
class MiniChatWindow final : public QWidget {
public:
    // A Qt::Tool window that has the session window, if any, as its parent.
    MiniChatWindow(QWidget* parent, std::function<void()> onClose)
        : QWidget(parent, Qt::Tool), onClose_(std::move(onClose)) {
        // A window of its own stays on screen when its parent hides: it
        // goes with the session window.
        if (parent) parent->installEventFilter(this);
    }

protected:
    // Every close runs onClose_ first, which clears the state's flags through willClose. This
    // covers a close by hand, by the event filter or by HandleSessionEnded.
    void closeEvent(QCloseEvent* event) override {
        if (onClose_) onClose_();
        QWidget::closeEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Closes itself when the parent hides, but only while visible. It returns false, so the
        // parent still gets the event.
        if (watched == parentWidget() && event->type() == QEvent::Hide && isVisible()) close();
        return false;
    }

private:
    std::function<void()> onClose_;
};

// Sends on Enter, and reports every text change.
void wireInput(QLineEdit* input, const std::weak_ptr<ChatViewController>& weak) {
    // Both inputs share this wiring. The lambdas hold a weak pointer, so a signal that arrives
    // after the panel is gone does nothing.
    QObject::connect(input, &QLineEdit::returnPressed, input, [weak] {
        if (const auto self = weak.lock()) self->handleSendMsg();
    });
    QObject::connect(input, &QLineEdit::textEdited, input, [weak] {
        if (const auto self = weak.lock()) self->controlTextDidChange();
    });
}

}  // namespace

// Ownership by a shared_ptr must exist before buildView runs, because buildView and buildMiniChat
// take weak_from_this, which is empty until then.
std::shared_ptr<ChatViewController> ChatViewController::initWithVuConnection(Setup setup, ChatWindowHooks hooks) {
    auto panel = std::shared_ptr<ChatViewController>(new ChatViewController(std::move(setup), std::move(hooks)));
    panel->buildView();
    return panel;
}

ChatViewController::ChatViewController(Setup setup, ChatWindowHooks hooks)
    : setup_(std::move(setup)), hooks_(std::move(hooks)), localPeerNickname_(setup_.techName),
      miniChatState_(setup_.flavour) {
    // Without a language hook, keys are shown as they are. The model gets the same hook.
    if (!hooks_.language) hooks_.language = [](const std::string& key) { return key; };
    // The model reports to `this` as its panel and is held by unique_ptr, so it is destroyed with
    // the panel.
    model_ = std::make_unique<ChatModel>(
        ChatModel::Services{.sender = setup_.sender,
                            .session = setup_.session,
                            .comserverURL = setup_.comserverURL,
                            .poster = setup_.poster,
                            .language = hooks_.language,
                            .addRemoteKeyboardLayout = hooks_.addRemoteKeyboardLayout},
        this);
    // Until the peer names itself, it is called by the language text for kUnnamedPeerKey.
    chatPeerNickname_ = text(chat_rules::kUnnamedPeerKey);
}

ChatViewController::~ChatViewController() {
    // The pending typing timer is cancelled first.
    checkUserIsTypingTimer_.cancel();
    // The mini chat is deleted explicitly, whether or not the session window is its parent.
    if (miniChat_) delete miniChat_.data();
    // A page no window took is the panel's to delete.
    if (view_ && !view_->parent()) delete view_.data();
}

std::string ChatViewController::text(const std::string& key) const {
    return hooks_.language(key);
}

void ChatViewController::onMain(std::function<void(ChatViewController&)> work) {
    auto& main = platform::MainQueue::shared();
    // On the main thread the work runs at once. Elsewhere it is posted and dropped if the panel is
    // destroyed before it runs.
    if (main.isCurrent()) {
        work(*this);
        return;
    }
    main.async([weak = weak_from_this(), work = std::move(work)] {
        if (const auto self = weak.lock()) work(*self);
    });
}

// MARK: - Views

void ChatViewController::buildView() {
    // The page starts without a parent. A window that takes it becomes its owner; otherwise the
    // destructor deletes it.
    auto* page = new QWidget;
    view_ = page;
    page->setObjectName(QStringLiteral("chatPanel"));
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    auto* split = new QSplitter(Qt::Horizontal, page);
    outer->addWidget(split);

    QFont headingFont = page->font();
    headingFont.setBold(true);

    auto* conversation = new QWidget(split);
    auto* left = new QVBoxLayout(conversation);
    left->setContentsMargins(0, 0, 0, 0);
    chatWithLbl_ = new QLabel(conversation);
    chatWithLbl_->setTextFormat(Qt::PlainText);
    chatWithLbl_->setFont(headingFont);
    chatWithLbl_->setText(toQString(text(chat_rules::kUnnamedPeerKey)));
    chatTextArea_ = new QTextEdit(conversation);
    chatTextArea_->setReadOnly(true);
    chatTextArea_->setAcceptRichText(false);
    userIsTypingLbl_ = new QLabel(conversation);
    userIsTypingLbl_->setTextFormat(Qt::PlainText);
    auto* inputRow = new QHBoxLayout;
    inputTextTf_ = new QLineEdit(conversation);
    sendMsgBtn_ = new QPushButton(conversation);
    sendMsgBtn_->setIcon(QIcon::fromTheme(QStringLiteral("mail-send")));
    // Falls back to a ">" label where the theme has no send icon.
    if (sendMsgBtn_->icon().isNull()) sendMsgBtn_->setText(QStringLiteral(">"));
    inputRow->addWidget(inputTextTf_, 1);
    inputRow->addWidget(sendMsgBtn_);
    left->addWidget(chatWithLbl_);
    left->addWidget(chatTextArea_, 1);
    left->addWidget(userIsTypingLbl_);
    left->addLayout(inputRow);

    auto* side = new QWidget(split);
    auto* right = new QVBoxLayout(side);
    right->setContentsMargins(0, 0, 0, 0);
    quickInfoLbl_ = new QLabel(toQString(text("quick_info")), side);
    quickInfoLbl_->setFont(headingFont);
    quickDashScroller_ = new QScrollArea(side);
    quickDashScroller_->setWidgetResizable(true);
    quickDashScroller_->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of this container. Tiles join its grid later, in
    // drawQuickDashboard.
    dashboardViews_ = new QWidget;
    dashboardGrid_ = new QGridLayout(dashboardViews_);
    dashboardGrid_->setContentsMargins(0, kRowGap, 0, 0);
    dashboardGrid_->setHorizontalSpacing(kTileGap);
    dashboardGrid_->setVerticalSpacing(kRowGap);
    dashboardGrid_->setAlignment(Qt::AlignTop);
    quickDashScroller_->setWidget(dashboardViews_);

    auto* details = new QLabel(toQString(text("tab_request_details")), side);
    QFont detailsFont = headingFont;
    // The request-details heading is two points larger than the bold heading font.
    detailsFont.setPointSizeF(headingFont.pointSizeF() + 2);
    details->setFont(detailsFont);
    auto* form = new QFormLayout;
    customerNameTf_ = detailField(form, toQString(text("name_")), side);
    customerEmailTf_ = detailField(form, toQString(text("email_request_details")), side);
    customerNumberTf_ = detailField(form, toQString(text("customer")), side);
    customerPCTf_ = detailField(form, toQString(text("computer_name_request_details")), side);
    customerDomainTf_ = detailField(form, toQString(text("domain")), side);
    customerIssueDescriptionTf_ = detailField(form, toQString(text("problem_description")), side);
    customerNotesTf_ = detailField(form, toQString(text("chat.notes.header.label")), side);
    saveBtn_ = new QPushButton(toQString(text("save")).toUpper(), side);
    saveBtn_->setFlat(true);
    right->addWidget(quickInfoLbl_);
    right->addWidget(quickDashScroller_, 1);
    right->addWidget(details);
    right->addLayout(form);
    right->addWidget(saveBtn_, 0, Qt::AlignRight);
    // The conversation and the side column start with equal stretch.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    const auto weak = weak_from_this();
    wireInput(inputTextTf_, weak);
    QObject::connect(sendMsgBtn_, &QPushButton::clicked, page, [weak] {
        if (const auto self = weak.lock()) self->handleSendMsg();
    });
    QObject::connect(saveBtn_, &QPushButton::clicked, page, [weak] {
        if (const auto self = weak.lock()) self->saveSessionDetailsClick();
    });
    // The mini chat is built together with the page and stays hidden until the state says to show
    // it.
    buildMiniChat();
}

void ChatViewController::buildMiniChat() {
    // Without a session window hook, the mini chat is a tool window with no parent.
    QWidget* window = hooks_.sessionWindow ? hooks_.sessionWindow() : nullptr;
    const auto weak = weak_from_this();
    auto* mini = new MiniChatWindow(window, [weak] {
        // A mini chat closed by hand clears both the visible flag and the unseen flag.
        if (const auto self = weak.lock()) self->miniChatState_.willClose();
    });
    miniChat_ = mini;
    // The title starts with the current peer nickname, which at first is the unnamed-peer text.
    mini->setWindowTitle(toQString(chat_rules::chatWithTitle(chatPeerNickname(), hooks_.language)));
    mini->resize(kMiniChatWidth, kMiniChatHeight);
    auto* layout = new QVBoxLayout(mini);
    miniChatTextArea_ = new QTextEdit(mini);
    miniChatTextArea_->setReadOnly(true);
    miniChatTextArea_->setAcceptRichText(false);
    miniChatStatus_ = new QLabel(mini);
    miniChatStatus_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout;
    miniChatInputTf_ = new QLineEdit(mini);
    auto* send = new QPushButton(mini);
    send->setIcon(QIcon::fromTheme(QStringLiteral("mail-send")));
    if (send->icon().isNull()) send->setText(QStringLiteral(">"));
    row->addWidget(miniChatInputTf_, 1);
    row->addWidget(send);
    layout->addWidget(miniChatTextArea_, 1);
    layout->addWidget(miniChatStatus_);
    layout->addLayout(row);
    // The mini chat's input sends and reports typing through the same handlers as the panel's
    // input.
    wireInput(miniChatInputTf_, weak);
    QObject::connect(send, &QPushButton::clicked, mini, [weak] {
        if (const auto self = weak.lock()) self->handleSendMsg();
    });
}

// MARK: - Session window

void ChatViewController::SetVuConnection(std::weak_ptr<PacketSender> sender) { model_->SetVuConnection(std::move(sender)); }

void ChatViewController::SendChatPeerNickname(const std::string& nickname) {
    // An empty nickname is sent as "Tech".
    model_->SendChatPeerNickname(nickname.empty() ? "Tech" : nickname);
}

void ChatViewController::HandleChatStart() {
    // The titles are taken from the nickname only on the first call. Later calls only lay out
    // again, refill the details and restart the chat state below.
    if (!chatViewAdded_) {
        const std::string nickname = chatPeerNickname();
        chatWithLbl_->setText(toQString(text("chat_with_") + nickname));
        if (miniChat_) miniChat_->setWindowTitle(toQString(text("chat_with_") + nickname));
    }
    layoutScrollViewSubviews();
    chatViewAdded_ = true;
    // Request details are prefilled only for flavours 1, 2 and 4; for example, flavour 3 leaves
    // the form empty.
    if (std::find(std::begin(kFlavoursWithRequestDetails), std::end(kFlavoursWithRequestDetails), setup_.flavour) !=
        std::end(kFlavoursWithRequestDetails)) {
        setDetails();
    }
    // Entering the chat stops the button's animation. It also closes the mini chat through the
    // state, which marks messages unseen if the mini chat was shown. The model then records the
    // chat's start.
    if (hooks_.animateChatButton) hooks_.animateChatButton(false);
    CloseMiniChat();
    model_->SendChatEventStart();
}

void ChatViewController::SendCloseSessionMsg(int32_t kind) {
    // Each close kind becomes one hidden control message. Any other kind sends nothing.
    switch (kind) {
    case kSessionEnded: {
        std::string message = "<SESSION_ENDED_BY_TECH>true</SESSION_ENDED_BY_TECH>";
        // The survey URL is added only when there is a session whose survey data asks for the
        // mandatory survey. A missing URL gives empty tags.
        const auto survey = setup_.session ? setup_.session->lookup()->sessionSurveyData : std::nullopt;
        if (survey && survey->sendMandatoryCustomerSurvey) {
            message += "<SURVEY_URL>" + survey->mandatoryCustomerSurveyURL.value_or("") + "</SURVEY_URL>";
        }
        model_->SendHiddenMsg(message);
        return;
    }
    case kSessionSuspended:
        model_->SendHiddenMsg("<SESSION_SUSPENDED_BY_TECH>true</SESSION_SUSPENDED_BY_TECH>");
        return;
    case kSessionPaused:
        model_->SendHiddenMsg("<SESSION_PAUSED_BY_TECH>true</SESSION_PAUSED_BY_TECH>");
        return;
    default:
        return;
    }
}

std::string ChatViewController::chatPeerNickname() const {
    // Read under the mutex because the model's reports set the nickname from the chat queue.
    std::lock_guard lock(nicknameMutex_);
    return chatPeerNickname_;
}

void ChatViewController::HandleNewChatPacket(uint32_t type, noxa::ByteView data) {
    model_->HandleNewChatPacket(type, data);
}

std::shared_ptr<const QuickDashboard> ChatViewController::quickDashboardModel() const {
    // The record shares nicknameMutex_ with the nickname.
    std::lock_guard lock(nicknameMutex_);
    return quickDashboardModel_;
}

// MARK: - The model's reports

void ChatViewController::appendLine(const chat_rules::ChatLine& line) {
    // Each line goes to both conversation areas; an area that does not exist is skipped.
    for (QTextEdit* area : {chatTextArea_, miniChatTextArea_}) {
        if (!area) continue;
        QTextCursor cursor(area->document());
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat plain;
        // Notices and system information are grey; every other kind uses its 0xRRGGBB colour.
        plain.setForeground(line.grey ? QColor(Qt::gray) : QColor::fromRgb(line.colour));
        QTextCharFormat bold = plain;
        bold.setFontWeight(QFont::Bold);
        QFont font = area->font();
        // Only the sender's name uses this 12-point bold font. The prefix and the message keep the
        // plain format.
        font.setPointSize(12);
        bold.setFont(font);
        bold.setFontWeight(QFont::Bold);
        // Remote texts are inserted as text, never read as markup.
        cursor.insertText(toQString(line.prefix), plain);
        if (!line.sender.empty()) cursor.insertText(toQString(line.sender), bold);
        cursor.insertText(toQString(line.message), plain);
        // Scrolls each area to the newest line after every insert.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
}

void ChatViewController::HandleNewChatMsg(const std::string& message, int32_t kind, const std::string& nickname) {
    // The time and the line are computed on the calling thread; only the widget work is posted.
    const std::string time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
    const auto line =
        chat_rules::chatLine(message, kind, nickname, {chatPeerNickname(), localPeerNickname_}, time,
                             hooks_.language);
    onMain([line, kind](ChatViewController& self) {
        if (line) self.appendLine(*line);
        // Only peer lines reach the mini chat state, which may start the chat button's animation.
        if (kind == kPeerLine) self.applyMiniChat(self.miniChatState_.peerLine());
    });
}

void ChatViewController::HandleRemoteUserIsTypingMsg(bool typing) {
    // When typing stops the notice is empty, which clears both labels.
    const std::string notice = chat_rules::typingNotice(
        typing, chatPeerNickname(), hooks_.language);
    onMain([notice](ChatViewController& self) {
        self.userIsTypingLbl_->setText(toQString(notice));
        if (self.miniChatStatus_) self.miniChatStatus_->setText(toQString(notice));
    });
}

void ChatViewController::HandleChatPeerNickname(const std::string& nickname) {
    {
        // The nickname is stored under the mutex first, so that later peer lines and typing
        // notices use the new name.
        std::lock_guard lock(nicknameMutex_);
        chatPeerNickname_ = nickname;
    }
    onMain([nickname](ChatViewController& self) {
        const QString title = toQString(self.text("chat_with_") + nickname);
        self.chatWithLbl_->setText(title);
        if (self.miniChat_) self.miniChat_->setWindowTitle(title);
    });
    // Two notice lines announce the new peer: the table's lead-in, then "talking_to" followed by
    // the nickname and "...".
    HandleNewChatMsg(text("talking_to_pre_msg"), kNoticeLine, "");
    HandleNewChatMsg(text("talking_to") + nickname + "...", kNoticeLine, "");
}

void ChatViewController::HandleSysInfoMsg(const std::string& info) {
    // Only a text naming Windows 8 reaches the session window's hook. The flag is never set back
    // to false here.
    if (info.empty() || !chat_rules::namesWindows8(info)) return;
    if (hooks_.setIsWin8) hooks_.setIsWin8(true);
}

void ChatViewController::HandleQuickDashXML(const std::string& xml) {
    if (xml.empty()) return;
    // The record is read once and shared by the drawing, the stored copy and the hook.
    const auto record = model_->ProcessQuickDashXML(xml);
    log::info("ChatViewController::HandleQuickDashXML - Going to draw quick dash...");
    onMain([record](ChatViewController& self) { self.drawQuickDashboard(*record); });
    bool changed = false;
    {
        std::lock_guard lock(nicknameMutex_);
        // This compares pointers, not contents, so the hook fires whenever the model hands back a
        // different record object.
        changed = record != quickDashboardModel_;
        if (changed) quickDashboardModel_ = record;
    }
    if (changed && hooks_.didUpdateQuickDashboardModel) hooks_.didUpdateQuickDashboardModel(record);
    // The event is sent after the stored copy changes. When this runs off the main thread, the
    // posted drawing may not have run yet.
    model_->SendQuickDashEvent(xml);
}

void ChatViewController::HandleAppletClosedMsg() {
    if (hooks_.appletClosed) hooks_.appletClosed();
}

bool ChatViewController::HandleTabBlock(int32_t feature, bool block) {
    // Without a hook, every blocking request answers "not blocked".
    return hooks_.changeTabStatus ? hooks_.changeTabStatus(feature, block) : false;
}

void ChatViewController::HandleDownloadRemoteFileRequest(const std::string& request) {
    onMain([request](ChatViewController& self) {
        if (self.hooks_.downloadRequest) self.hooks_.downloadRequest(request);
    });
}

void ChatViewController::HandlePrintRemoteFileRequest(const std::string& request) {
    onMain([request](ChatViewController& self) {
        if (self.hooks_.printRequest) self.hooks_.printRequest(request);
    });
}

void ChatViewController::HandleSaveCustomerDetailsResult(bool success) {
    // Only a successful save shows a dialog from here.
    if (success) showDialog("saved_viewer_details");
}

// MARK: - The technician's actions

void ChatViewController::controlTextDidChange() {
    // Only the first keystroke of a burst sends a typing notice. Every keystroke restarts the
    // timer, so the stopped notice goes out 2 seconds after the last keystroke. For example, keys
    // at 0 ms and 1500 ms give a stop at 3500 ms.
    if (typing_.textChanged()) model_->SendUserIsTyping(true, localPeerNickname_);
    checkUserIsTypingTimer_.cancel();
    checkUserIsTypingTimer_ = platform::MainQueue::shared().after(
        std::chrono::milliseconds(chat_rules::TypingState::kStopAfterMs), [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->stopUserIsTyping();
        });
}

void ChatViewController::stopUserIsTyping() {
    // The stopped notice is sent only while the state still counts as typing.
    if (typing_.timerFired()) model_->SendUserIsTyping(false, localPeerNickname_);
}

void ChatViewController::handleSendMsg() {
    std::string message = inputTextTf_->text().toStdString();
    // A non-empty mini chat input wins over the panel's input. Both inputs are cleared afterwards.
    if (miniChatInputTf_ && !miniChatInputTf_->text().isEmpty()) message = miniChatInputTf_->text().toStdString();
    if (!message.empty()) {
        // The own line is shown before sending, so a refused message appears followed by the
        // notice.
        HandleNewChatMsg(message, kOwnLine, localPeerNickname_);
        if (!model_->SendMessage(message, localPeerNickname_)) {
            // The text did not leave: the technician hears of it.
            std::string notice = text(kNotSentKey);
            // The key returned unchanged counts as missing, as the default language hook returns
            // keys as they are.
            if (notice.empty() || notice == kNotSentKey) notice = kNotSentText;
            HandleNewChatMsg(notice, kNoticeLine, "");
        }
    }
    inputTextTf_->clear();
    if (miniChatInputTf_) miniChatInputTf_->clear();
    // A stopped typing notice is sent after every send attempt, including one with empty input.
    model_->SendUserIsTyping(false, localPeerNickname_);
}

void ChatViewController::setDetails() {
    if (!setup_.session) return;
    const auto& request = setup_.session->lookup()->customerRequest;
    // Only non-empty request values fill a field; otherwise the field keeps its text. The notes
    // field is never filled from the request.
    const auto fill = [](QLineEdit* field, const OptionalText& value) {
        if (value && !value->empty()) field->setText(toQString(*value));
    };
    fill(customerNameTf_, request.customerName);
    fill(customerEmailTf_, request.customerEmail);
    fill(customerNumberTf_, request.customerNumber);
    fill(customerDomainTf_, request.computerDomain);
    fill(customerPCTf_, request.computerName);
    fill(customerIssueDescriptionTf_, request.problemDescription);
}

void ChatViewController::saveSessionDetailsClick() {
    const std::string email = customerEmailTf_->text().toStdString();
    // An e-mail that is blank, or invalid once trimmed, stops the save with a failure dialog.
    if (!chat_rules::emailAcceptable(email)) {
        showDialog("save_viewer_details_failed");
        return;
    }
    // The login key comes from the session's launch data; without a session it is empty.
    const std::string loginKey = setup_.session ? setup_.session->launch()->LoginKey.value_or("") : std::string();
    // The e-mail is passed on untrimmed, exactly as typed.
    model_->saveCustomerDetails(customerNameTf_->text().toStdString(), email, customerNumberTf_->text().toStdString(),
                                customerPCTf_->text().toStdString(), customerDomainTf_->text().toStdString(),
                                customerIssueDescriptionTf_->text().toStdString(),
                                customerNotesTf_->text().toStdString(), loginKey);
}

void ChatViewController::showDialog(const std::string& key) {
    // Dialogs attach to the session window when the hook exists, else to the page. The last one
    // shown is kept in lastDialog_.
    QWidget* window = hooks_.sessionWindow ? hooks_.sessionWindow() : view_.data();
    lastDialog_ = VuDialog::ShowDialogOneButton(text(key), std::string(), text("ok"), window, nullptr);
}

// MARK: - Mini chat

void ChatViewController::applyMiniChat(const chat_rules::MiniChatState::Actions& actions) {
    // Each action is applied as given. Every state call sets at most one of close and show.
    if (actions.close) closeMiniChatWindow();
    if (actions.show) showMiniChat();
    if (actions.startAnimation && hooks_.animateChatButton) hooks_.animateChatButton(true);
    if (actions.stopAnimation && hooks_.animateChatButton) hooks_.animateChatButton(false);
}

void ChatViewController::showMiniChat() {
    if (!miniChat_) return;
    // Shown first: its frame's width is known only then.
    miniChat_->show();
    if (QWidget* window = hooks_.sessionWindow ? hooks_.sessionWindow() : nullptr) {
        const auto frameOf = [](const QRect& rect) {
            return chat_rules::Frame{rect.x(), rect.y(), rect.width(), rect.height()};
        };
        // The available geometry leaves out areas such as taskbars. A window without a screen
        // falls back to its own frame.
        const QRect screen = window->screen() ? window->screen()->availableGeometry() : window->frameGeometry();
        // The window manager's frame is part of the size asked for.
        const QSize decoration = miniChat_->frameGeometry().size() - miniChat_->size();
        const auto frame = chat_rules::miniChatFrame(frameOf(window->frameGeometry()), frameOf(screen),
                                                     kMiniChatWidth + decoration.width(),
                                                     kMiniChatHeight + decoration.height());
        // The client is sized back out of the frame. When the screen is smaller than the asked
        // size, the client shrinks by the same amount.
        miniChat_->resize(frame.width - decoration.width(), frame.height - decoration.height());
        miniChat_->move(frame.x, frame.y);
    }
    miniChat_->raise();
}

void ChatViewController::closeMiniChatWindow() {
    if (!miniChat_) return;
    // The close notice would clear the new-messages mark; the state has
    // decided already.
    miniChat_->hide();
}

void ChatViewController::HandleSessionEnded() {
    // close() runs the mini chat's close hook, which clears the state's flags.
    if (miniChat_ && miniChat_->isVisible()) miniChat_->close();
}

void ChatViewController::OpenMiniChat() { applyMiniChat(miniChatState_.open()); }

void ChatViewController::CloseMiniChat() { applyMiniChat(miniChatState_.close()); }

void ChatViewController::HandleMiniChatClick() { applyMiniChat(miniChatState_.click()); }

// MARK: - Quick dashboard

void ChatViewController::removeDashboardSubviews() {
    // Each tile leaves the grid and is deleted; the list is then emptied, so it holds no deleted
    // pointers.
    for (NoxaDashboardView* tile : quickDashUIElements_) {
        dashboardGrid_->removeWidget(tile);
        delete tile;
    }
    quickDashUIElements_.clear();
}

void ChatViewController::drawQuickDashboard(const QuickDashboard& record) {
    removeDashboardSubviews();
    // The setup's platform value 1 counts as a Mac session and picks the Mac icon.
    const bool mac = setup_.platform == 1;
    for (const auto& tile : quickDashTiles(record, mac, hooks_.language)) {
        quickDashUIElements_.push_back(
            NoxaDashboardView::dashboardViewWithImage(tile.image, tile.title, tile.description, dashboardViews_));
    }
    layoutScrollViewSubviews();
    quickDashScroller_->updateGeometry();
}

void ChatViewController::layoutScrollViewSubviews() {
    for (size_t i = 0; i < quickDashUIElements_.size(); ++i) {
        // Index to grid place, three columns to a row; for example, index 4 goes to row 1, column
        // 1, and index 2 to row 0, column 2.
        const auto place = quickDashPlace(static_cast<int>(i));
        dashboardGrid_->addWidget(quickDashUIElements_[i], place.row, place.column);
    }
    // Every column as wide as the others: the tiles share the first's size.
    for (int column = 0; column < kQuickDashColumns; ++column) dashboardGrid_->setColumnStretch(column, 1);
}

}  // namespace viewer
