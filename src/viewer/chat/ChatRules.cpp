#include "viewer/chat/ChatRules.h"

#include <algorithm>

#include "noxautils/strings/TextUtils.h"

namespace viewer::chat_rules {

std::optional<ChatLine> chatLine(const std::string& message, int32_t kind, const std::string& nickname,
                                 const LineNames& names, const std::string& time, const Language& language) {
    if (message.empty()) return std::nullopt;
    ChatLine line;
    line.prefix = "\n" + time + "  ";
    line.message = message;
    switch (kind) {
    case 1: {
        std::string sender = nickname;
        if (sender.empty()) sender = names.peerNickname;
        if (sender.empty()) sender = "username";
        line.sender = sender + " ";
        line.colour = kPeerColour;
        break;
    }
    case 3:
        line.sender = (names.localNickname.empty() ? std::string("Tech") : language("your_nickname")) + " ";
        line.colour = kOwnColour;
        break;
    default:
        line.grey = true;
        break;
    }
    return line;
}

std::string typingNotice(bool typing, const std::string& peerNickname, const Language& language) {
    if (!typing) return {};
    std::string notice = "username " + language("is_typing");
    if (!peerNickname.empty()) noxa::replaceAll(notice, "username", peerNickname);
    return notice;
}

std::string chatWithTitle(const std::string& nickname, const Language& language) {
    return language("chat_with_") + nickname;
}

bool TypingState::textChanged() {
    if (typing_) return false;
    typing_ = true;
    return true;
}

bool TypingState::timerFired() {
    if (!typing_) return false;
    typing_ = false;
    return true;
}

MiniChatState::Actions MiniChatState::open() {
    Actions actions;
    if (flavour_ == kNoMiniChatFlavour) return actions;
    if (!visible_ && hasNewMessages_) {
        actions.show = true;
        actions.stopAnimation = true;
        visible_ = true;
    }
    return actions;
}

MiniChatState::Actions MiniChatState::close() {
    Actions actions;
    if (!visible_) return actions;
    actions.close = true;
    willClose();
    // It comes back when the technician leaves the chat tab again.
    hasNewMessages_ = true;
    return actions;
}

MiniChatState::Actions MiniChatState::click() {
    if (visible_) return close();
    Actions actions;
    actions.show = true;
    actions.stopAnimation = true;
    visible_ = true;
    return actions;
}

MiniChatState::Actions MiniChatState::peerLine() {
    Actions actions;
    if (!visible_) actions.startAnimation = true;
    hasNewMessages_ = true;
    return actions;
}

void MiniChatState::willClose() {
    visible_ = false;
    hasNewMessages_ = false;
}

Frame miniChatFrame(const Frame& window, const Frame& screen, int32_t width, int32_t height) {
    // The room the window's menu, top and bottom bars keep, and the gap at
    // its right edge.
    constexpr int32_t kTop = 64;
    constexpr int32_t kBottom = 44;
    constexpr int32_t kRight = 12;
    Frame frame;
    frame.width = std::max<int32_t>(0, std::min(width, window.width - 2 * kRight));
    frame.height = std::max<int32_t>(0, std::min(height, window.height - kTop - kBottom));
    frame.x = window.x + window.width - kRight - frame.width;
    frame.y = window.y + window.height - kBottom - frame.height;
    // On the screen, the left and top edges first where it is too small.
    frame.x = std::max(screen.x, std::min(frame.x, screen.x + screen.width - frame.width));
    frame.y = std::max(screen.y, std::min(frame.y, screen.y + screen.height - frame.height));
    return frame;
}

bool emailAcceptable(std::string_view email) {
    const size_t first = email.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    const size_t last = email.find_last_not_of(" \t\r\n");
    return noxa::isValidEmail(email.substr(first, last - first + 1));
}

bool namesWindows8(std::string_view text) {
    return text.find("Windows") != std::string_view::npos && text.find('8') != std::string_view::npos;
}

}  // namespace viewer::chat_rules
