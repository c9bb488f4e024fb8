#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// The chat panel's decisions, free of widgets: how a conversation line
// reads, the typing notices, the mini chat's state and place, and the
// checks of the request details.
namespace chat_rules {

// The language table's text for a key.
using Language = std::function<std::string(const std::string&)>;

// The colours of the conversation lines, as 0xRRGGBB.
inline constexpr uint32_t kPeerColour = 0x009FE0;
inline constexpr uint32_t kOwnColour = 0x000000;

// One conversation line: the prefix (line break, time, two blanks), the
// sender's name in bold (with the blank after it), then the message, all in
// the kind's colour (`grey` for notices and system information).
struct ChatLine {
    std::string prefix;
    std::string sender;
    std::string message;
    bool grey = false;
    uint32_t colour = kOwnColour;
};

struct LineNames {
    // The panel's peer nickname and the technician's own.
    std::string peerNickname;
    std::string localNickname;
};

// The line for a message of `kind` (1 peer, 2 notice, 3 own, 4 system
// information) at `time` ("HH:mm:ss"); nothing for an empty message.
std::optional<ChatLine> chatLine(const std::string& message, int32_t kind, const std::string& nickname,
                                 const LineNames& names, const std::string& time, const Language& language);

// The notice that the remote side types, or "" when it stopped.
std::string typingNotice(bool typing, const std::string& peerNickname, const Language& language);

// The panel's title and the mini chat's window title.
std::string chatWithTitle(const std::string& nickname, const Language& language);

// The technician's typing: a typing notice on the first keystroke, a
// stopped notice when the 2-second timer runs out.
class TypingState {
public:
    static constexpr int kStopAfterMs = 2000;
    // A keystroke: true when a typing notice is to be sent. The caller
    // restarts the timer every time.
    bool textChanged();
    // The timer ran out: true when a stopped notice is to be sent.
    bool timerFired();
    bool typing() const { return typing_; }

private:
    bool typing_ = false;
};

// The mini chat's state: whether it shows and whether it has unseen
// messages, which bring it up when the technician leaves the chat tab.
class MiniChatState {
public:
    struct Actions {
        bool show = false;
        bool close = false;
        bool startAnimation = false;
        bool stopAnimation = false;
    };
    // The launch flavour in which the mini chat never opens.
    static constexpr int32_t kNoMiniChatFlavour = 2;

    explicit MiniChatState(int32_t flavour) : flavour_(flavour) {}

    // The technician left the chat tab.
    Actions open();
    // The chat tab is shown.
    Actions close();
    // The chat button.
    Actions click();
    // A line from the remote side.
    Actions peerLine();
    // The mini chat is closing (by hand, or by `close`).
    void willClose();
    // The window showed or hid the mini chat.
    void setVisible(bool visible) { visible_ = visible; }

    bool visible() const { return visible_; }
    bool hasNewMessages() const { return hasNewMessages_; }

private:
    int32_t flavour_;
    bool visible_ = false;
    bool hasNewMessages_ = false;
};

// The language key of the name a remote user without a nickname goes by
// ("customer" is the request form's "customer number" label).
inline constexpr const char* kUnnamedPeerKey = "chat_peer_customer";

// A rectangle on the desktop, in pixels; signed, as screens may lie left of
// or above the primary one (the remote image's `FrameRect` is unsigned).
struct Frame {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Frame&) const = default;
};

// The mini chat's frame beside the session window `window`, its top level
// with the window's: right of the window when the window's left edge lies
// within 200 of `screen`'s left edge, else left of it. It is kept whole on
// `screen`, so that its send button can be seen: where that side has no
// room it lies over the window at the side's edge. `width` and `height`
// are the size it asks for, kept unless the screen is smaller.
Frame miniChatFrame(const Frame& window, const Frame& screen, int32_t width, int32_t height);

// The e-mail the request details may be saved with: not blank and valid
// once trimmed.
bool emailAcceptable(std::string_view email);

// A system-information text that marks the remote computer as Windows 8.
bool namesWindows8(std::string_view text);

}  // namespace chat_rules
}  // namespace viewer
