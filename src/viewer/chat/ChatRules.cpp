#include "viewer/chat/ChatRules.h"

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

int32_t miniChatX(int32_t windowX, int32_t windowWidth, int32_t miniChatWidth) {
    return windowX < 200 ? windowX + windowWidth : windowX - miniChatWidth;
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
