#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/feature/PacketSender.h"

namespace viewer {

// One terminal session of the remote computer as the agent lists it. Each
// field is the text of its element, exactly as sent; a missing element
// leaves it empty-handed.
struct WTSSession {
    std::optional<std::string> _id{};
    std::optional<std::string> name{};
    // The Windows connect state as a decimal number (0 active, 4
    // disconnected, ...).
    std::optional<std::string> state{};
    std::optional<std::string> username{};
    std::optional<std::string> desktopPath{};
    std::optional<std::string> documentsPath{};
    std::optional<std::string> homePath{};
};

// What the terminal-session controller needs of the session window.
class WTSSessionWindow {
public:
    virtual ~WTSSessionWindow() = default;
    // The session's connection; none between connections.
    virtual std::shared_ptr<PacketSender> getVuConn() = 0;
    // The remote screen's "switching session" notice shown or hidden.
    virtual void ChangeVisibleStatusSwitchingSession(bool visible) = 0;
    // The user of the active console session.
    virtual void HandleRemoteUserReceived(const std::string& name) = 0;
};

// The remote computer's terminal sessions: the agent's list (89) and its
// notice of the session the remote screen shows (91); the requests to
// switch the screen to another session (88) or to log one off (90). The
// session menu is built from `WTSSessions` and `getPrettyName`.
//
// The session window is held weakly: it owns the hub that owns this.
//
// Threads: main thread only; packets reach it on the main queue.
class WTSController {
public:
    static constexpr uint32_t kChangeSession = 88;
    static constexpr uint32_t kSessionList = 89;
    static constexpr uint32_t kLogoutSession = 90;
    static constexpr uint32_t kSessionChanged = 91;
    // The most sessions kept of one list; a terminal server with more is
    // listed up to this many.
    static constexpr size_t kMaxSessions = 512;
    static constexpr int32_t kNoSelection = -1;

    explicit WTSController(std::weak_ptr<WTSSessionWindow> viewer) : viewer_(std::move(viewer)) {}

    void ProcessWTSPacket(uint32_t type, noxa::ByteView data);
    // Replaces the list with the sessions of a list document; an empty text
    // keeps the old list, an unreadable one leaves it empty.
    void ProcessWTSSessionsXML(const std::string& text);

    // The menu title of a session; empty for a session the menu leaves out.
    static std::string getPrettyName(const WTSSession* session);
    // A session id or state read as an integer, clamped to 32 bits; 0 when
    // no digits start it.
    static int32_t integerOf(const std::optional<std::string>& text);

    // The selected session's id; while none is known, the first session
    // named "Console" becomes the selection.
    int32_t getLastSelectedID();
    bool SessionIsDisconnected(int32_t sessionId) const;
    std::optional<WTSSession> GetSelectedSession() const;

    // Asks the agent to show the session on the remote screen, and shows
    // the switching notice until it confirms.
    void HandleChangeWTSSession(int32_t sessionId);
    void LogoutSessionByID(int32_t sessionId);
    void ChangeSwichingSessionVisibleStatus(bool visible);

    // What choosing a session in the menu does.
    enum class MenuChoice { Nothing, AskToLogOff, Switch };
    MenuChoice menuChoice(int32_t sessionId);

    int32_t lastSelectedID() const { return lastSelectedID_; }
    const std::optional<std::vector<WTSSession>>& WTSSessions() const { return WTSSessions_; }

private:
    const WTSSession* sessionWithId(int32_t sessionId) const;
    void sendForListedSession(uint32_t type, int32_t sessionId);

    std::weak_ptr<WTSSessionWindow> viewer_;
    int32_t lastSelectedID_ = kNoSelection;
    std::optional<std::vector<WTSSession>> WTSSessions_;
};

}  // namespace viewer
