/*
 * Turns chat events into decisions free of widgets: the text, sender and colour of a conversation
 * line, the typing notice and the panel title, two small state machines for the technician's
 * typing and the mini chat, the mini chat's frame on the screen, and the checks on an e-mail and
 * on a system-information text. The state classes hold only flags. Each call returns what the
 * caller must send or do, and the caller applies it. `MiniChatState::close` reuses `willClose` and
 * then marks the messages as unseen again.
 */
#include "viewer/chat/ChatRules.h"

#include <algorithm>

#include "noxautils/strings/TextUtils.h"
#include "noxautils/ui/Layout.h"

namespace viewer::chat_rules {

std::optional<ChatLine> chatLine(const std::string& message, int32_t kind, const std::string& nickname,
                                 const LineNames& names, const std::string& time, const Language& language) {
    // An empty message gives no line at all, whatever its kind.
    if (message.empty()) return std::nullopt;
    ChatLine line;
    line.prefix = "\n" + time + "  ";
    line.message = message;
    switch (kind) {
    case 1: {
        // For a peer line the packet's nickname is used first, then the panel's peer nickname,
        // then the literal "username". For example, an empty nickname with the peer named "Guest"
        // gives the sender "Guest ".
        std::string sender = nickname;
        if (sender.empty()) sender = names.peerNickname;
        if (sender.empty()) sender = "username";
        line.sender = sender + " ";
        line.colour = kPeerColour;
        break;
    }
    case 3:
        // The literal "Tech" is used only when the technician has no nickname. Otherwise the
        // language table's "your_nickname" text is shown, not the nickname itself.
        line.sender = (names.localNickname.empty() ? std::string("Tech") : language("your_nickname")) + " ";
        line.colour = kOwnColour;
        break;
    // Kind 2, kind 4 and any unknown kind are drawn grey, with no sender part.
    default:
        line.grey = true;
        break;
    }
    return line;
}

std::string typingNotice(bool typing, const std::string& peerNickname, const Language& language) {
    if (!typing) return {};
    std::string notice = "username " + language("is_typing");
    // The placeholder "username" stays in the text when the peer's nickname is unknown. Any
    // "username" inside the language text is replaced as well.
    if (!peerNickname.empty()) noxa::replaceAll(notice, "username", peerNickname);
    return notice;
}

std::string chatWithTitle(const std::string& nickname, const Language& language) {
    return language("chat_with_") + nickname;
}

bool TypingState::textChanged() {
    // Only the first keystroke after a stop reports. Later keystrokes return false until the timer
    // fires.
    if (typing_) return false;
    typing_ = true;
    return true;
}

bool TypingState::timerFired() {
    // Reports once per typing burst: a second firing without a keystroke in between returns false.
    if (!typing_) return false;
    typing_ = false;
    return true;
}

MiniChatState::Actions MiniChatState::open() {
    Actions actions;
    // Flavour 2 never opens the mini chat on leaving the tab, but `click` still shows it.
    if (flavour_ == kNoMiniChatFlavour) return actions;
    // Opens only when the mini chat is hidden and there are unseen messages. Otherwise no action
    // is returned.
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
    // `willClose` clears both flags; the unseen mark is then set again below.
    willClose();
    // It comes back when the technician leaves the chat tab again.
    hasNewMessages_ = true;
    return actions;
}

MiniChatState::Actions MiniChatState::click() {
    // Click toggles. A shown mini chat closes through `close`, which leaves the unseen mark set. A
    // hidden one shows whatever the flavour or the unseen mark.
    if (visible_) return close();
    Actions actions;
    actions.show = true;
    actions.stopAnimation = true;
    visible_ = true;
    return actions;
}

MiniChatState::Actions MiniChatState::peerLine() {
    Actions actions;
    // The chat button is animated only while the mini chat is hidden. The unseen mark is set
    // either way.
    if (!visible_) actions.startAnimation = true;
    hasNewMessages_ = true;
    return actions;
}

void MiniChatState::willClose() {
    visible_ = false;
    hasNewMessages_ = false;
}

Frame miniChatFrame(const Frame& window, const Frame& screen, int32_t width, int32_t height) {
    Frame frame;
    // The asked size is cut to the screen and never goes below 0. For example, width 300 on a
    // 1920-wide screen stays 300, and on a 250-wide screen it becomes 250.
    frame.width = std::max<int32_t>(0, std::min(width, screen.width));
    frame.height = std::max<int32_t>(0, std::min(height, screen.height));
    // The side is chosen by the window's distance from the screen's left
    // edge, so the screen's own left edge counts as 0.
    const noxa::ui::Rect beside = noxa::ui::alignNextTo(
        {double(window.x - screen.x), double(window.y), double(window.width), double(window.height)},
        {0, 0, double(frame.width), double(frame.height)}, double(screen.width));
    // Whole on the screen: where the side has no room, it lies over the
    // window at that side's edge.
    frame.x = std::clamp(screen.x + int32_t(beside.x), screen.x, screen.x + screen.width - frame.width);
    // Because the size never exceeds the screen's, the upper bound of each clamp is never below
    // the lower one, as std::clamp requires. The y value is used as returned, since the window's y
    // was passed in unshifted.
    frame.y = std::clamp(int32_t(beside.y), screen.y, screen.y + screen.height - frame.height);
    return frame;
}

bool emailAcceptable(std::string_view email) {
    const size_t first = email.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    const size_t last = email.find_last_not_of(" \t\r\n");
    return noxa::isValidEmail(email.substr(first, last - first + 1));
}

bool namesWindows8(std::string_view text) {
    // The two need not be adjacent: any text holding "Windows" and the digit 8 anywhere matches.
    return text.find("Windows") != std::string_view::npos && text.find('8') != std::string_view::npos;
}

}  // namespace viewer::chat_rules
