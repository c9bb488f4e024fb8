#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace viewer {

class PacketSender;

// A tab a feature adds to the session window: a button in the top bar
// beside the built-in tabs, and the page it shows.
struct SessionTabEntry {
    // Names the entry for the window and for tests; unique per window.
    std::string identifier;
    // The button's text, already translated.
    std::string title;
    // Makes the tab's page with `parent` as its parent; the window owns
    // it from then on. Called once per window.
    std::function<QWidget*(QWidget* parent)> makePage;
};

// A button a feature adds to the session window's top bar, which usually
// opens the feature's own window.
struct SessionToolbarEntry {
    std::string identifier;
    std::string title;
    std::function<void()> onClick;
};

// An item of the session-options menu that a feature answers for. The menu
// knows its items by identifier; choosing one runs `onChoose`, and `isOn`
// tells which of its two titles it shows.
struct SessionMenuEntry {
    std::string identifier;
    std::function<void()> onChoose;
    std::function<bool()> isOn;
};

// The session-options items that features may answer for.
inline constexpr const char* kVideoChatMenuEntry = "video_chat";

// What the session window knows of the session when its interface is
// built.
struct SessionWindowContext {
    // The launch flavour (`CommunicationManager::SessionType`).
    int32_t flavour = 0;
    // The remote platform (`ServerSessionData::sessionType`).
    int32_t platform = 0;
    // Where the feature's packets go; gone once the session ends.
    std::weak_ptr<PacketSender> sender;
};

// One feature of the session window: a tab, a toolbar entry or a window of
// its own. The session window composes its features and tells each one
// about the session's stages; a feature needs no member of the window's
// controller, the hub or the window itself.
//
// Threads: every member is called on the main thread.
class SessionWindowFeature {
public:
    virtual ~SessionWindowFeature() = default;

    // The session interface was built for a (new) connection.
    virtual void sessionInterfaceBuilt(const SessionWindowContext& /*context*/) {}
    // The connection ended and its pending data was flushed.
    virtual void connectionFlushed() {}
    // The session window became the key window (it takes the keyboard) or
    // the main window.
    virtual void windowDidBecomeKey() {}
    virtual void windowDidBecomeMain() {}

    // The tabs and toolbar buttons the feature offers; asked once the
    // session interface is built.
    virtual std::vector<SessionTabEntry> tabEntries() const { return {}; }
    virtual std::vector<SessionToolbarEntry> toolbarEntries() const { return {}; }
    // The session-options items the feature answers for; asked each time
    // one is chosen or shown.
    virtual std::vector<SessionMenuEntry> menuEntries() const { return {}; }
};

}  // namespace viewer
