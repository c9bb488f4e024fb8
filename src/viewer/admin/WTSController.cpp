/*
 * Keeps the remote computer's terminal-session list and the selected session id, and turns menu
 * choices into requests to the agent. A list packet replaces the whole list. A session-changed
 * packet updates the selection and hides the switching notice that a switch request showed.
 * Sessions are matched by their id text read as an integer, and a request is sent only when its id
 * is in the current list. The window is locked at each use, so callbacks and sends are skipped
 * once it is gone.
 */
#include "viewer/admin/WTSController.h"

#include <array>
#include <utility>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/xml/TextScan.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "noxautils/xml/XmlElementTags.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Appended to a session's title for its connect state; shown as they stand.
constexpr std::array<const char*, 10> kStateTexts = {
    " - Active", "- Connected", "- Connect Query", "- Shadown", "- Disconnected",
    "- Idle",    "- Listen",    "- Reset",         "- Down",    "- Init"};
// Index of "- Disconnected" in kStateTexts.
constexpr int32_t kDisconnectedState = 4;

// True only for a present, non-empty text.
bool filled(const std::optional<std::string>& text) { return text && !text->empty(); }

// Only the first child of that name counts; later duplicates are ignored.
std::optional<std::string> childText(const platform::XmlElement& element, std::string_view name) {
    const auto children = element.elementsForName(name);
    if (children.empty()) return std::nullopt;
    return children.front().stringValue();
}

// For example, 3 gives "<SESSIONID>3</SESSIONID>".
std::string sessionIdMessage(int32_t sessionId) {
    return "<SESSIONID>" + std::to_string(sessionId) + "</SESSIONID>";
}

}  // namespace

int32_t WTSController::integerOf(const std::optional<std::string>& text) {
    return text ? noxa::scanInteger<int32_t>(*text).value_or(0) : 0;
}

void WTSController::ProcessWTSPacket(uint32_t type, noxa::ByteView data) {
    if (data.empty()) return;
    const std::string text = noxa::decodeText(data, noxa::TextEncoding::WindowsCP1252).value_or(std::string());
    if (type == kSessionChanged) {
        log::info("Received data change...");
        std::string value;
        // The text is lowered first so the tag is found in any case. A value that does not scan
        // selects session 0, and a missing tag keeps the old selection.
        if (noxa::VuSimpleXML::FindVariableString(noxa::asciiLower(text), "sessionid", value, "", false)) {
            lastSelectedID_ = noxa::scanInteger<int32_t>(value).value_or(0);
        }
        // The notice is hidden for every session-changed packet, whether or not it named an id.
        ChangeSwichingSessionVisibleStatus(false);
        return;
    }
    if (type == kSessionList) {
        log::info("Received WTS info...");
        ProcessWTSSessionsXML(text);
    }
}

void WTSController::ProcessWTSSessionsXML(const std::string& text) {
    if (text.empty()) return;
    // The old list is dropped before parsing, so an unreadable document leaves an empty list
    // rather than the previous one.
    WTSSessions_.emplace();
    const auto root = noxa::safe_elementFromXMLString(text, "-[WTSController ProcessWTSSessionsXML:]");
    if (!root) return;
    const auto window = viewer_.lock();
    for (const auto& element : root->elementsForName("WTSSession")) {
        // Checked before adding, so the list holds at most kMaxSessions entries.
        if (WTSSessions_->size() == kMaxSessions) {
            log::warning("WTSController::ProcessWTSSessionsXML - More than {} sessions; the rest are left out",
                         kMaxSessions);
            break;
        }
        WTSSession session{._id = childText(element, "id"),
                           .name = childText(element, "name"),
                           .state = childText(element, "state"),
                           .username = childText(element, "username"),
                           .desktopPath = childText(element, "desktop_path"),
                           .documentsPath = childText(element, "documents_path"),
                           .homePath = childText(element, "home_path")};
        // A missing desktop path counts as given; only an empty one does not.
        const bool console = session.name && noxa::asciiLower(*session.name) == "console";
        // The state must be exactly the text "0". Each console session that passes reports its
        // user, and a missing username reports an empty name.
        if (console && session.state == "0" && session.desktopPath != "") {
            log::info("Viewer - ProcessWtsSessionInfo - Console name: {}", session.name.value_or(""));
            log::info("Viewer - ProcessWtsSessionInfo - Console Desktop: {}", session.desktopPath.value_or(""));
            log::info("Viewer - ProcessWtsSessionInfo - Console Documents: {}", session.documentsPath.value_or(""));
            if (window) window->HandleRemoteUserReceived(session.username.value_or(""));
        }
        WTSSessions_->push_back(std::move(session));
    }
}

std::string WTSController::getPrettyName(const WTSSession* session) {
    if (!session || !session->_id || !session->state) return {};
    if (!session->username && !session->name) return {};
    // A session is listed only with an id, a state and a non-empty username or name.
    if (!filled(session->name) && !filled(session->username)) return {};
    // For example, id "2", username "bob", name "RDP-Tcp#0" and state "4" give "#2 - bob [
    // RDP-Tcp#0 ]- Disconnected". A state outside 0 to 9 adds no suffix.
    std::string title = "#" + *session->_id + " - ";
    if (filled(session->username)) title += *session->username + " ";
    if (filled(session->name)) title += "[ " + *session->name + " ]";
    const int32_t state = integerOf(session->state);
    if (state >= 0 && state < static_cast<int32_t>(kStateTexts.size())) title += kStateTexts[size_t(state)];
    return title;
}

int32_t WTSController::getLastSelectedID() {
    // The fallback runs only while nothing is selected and a list exists. The match is a
    // case-sensitive substring, and when no name matches, the selection stays kNoSelection.
    if (lastSelectedID_ == kNoSelection && WTSSessions_) {
        for (const auto& session : *WTSSessions_) {
            if (session.name && session.name->find("Console") != std::string::npos) {
                lastSelectedID_ = integerOf(session._id);
                break;
            }
        }
    }
    return lastSelectedID_;
}

const WTSSession* WTSController::sessionWithId(int32_t sessionId) const {
    if (!WTSSessions_) return nullptr;
    for (const auto& session : *WTSSessions_) {
        // An id that does not scan compares as 0, and with duplicate ids the first wins. The
        // pointer refers into WTSSessions_ and goes stale when a new list replaces it.
        if (integerOf(session._id) == sessionId) return &session;
    }
    return nullptr;
}

bool WTSController::SessionIsDisconnected(int32_t sessionId) const {
    const WTSSession* session = sessionWithId(sessionId);
    return session && integerOf(session->state) == kDisconnectedState;
}

std::optional<WTSSession> WTSController::GetSelectedSession() const {
    const WTSSession* session = sessionWithId(lastSelectedID_);
    if (!session) return std::nullopt;
    // Returned as a copy, so the caller's value outlives a later list.
    return *session;
}

void WTSController::sendForListedSession(uint32_t type, int32_t sessionId) {
    if (!sessionWithId(sessionId)) return;
    const auto window = viewer_.lock();
    const auto connection = window ? window->getVuConn() : nullptr;
    // Without a window or a connection, nothing is sent and no notice is shown.
    if (!connection) return;
    connection->sendPacketWithType(type, sessionIdMessage(sessionId));
    if (type == kChangeSession) {
        log::info("Selected session: {}", sessionId);
        // The notice stays until the agent confirms the switch.
        ChangeSwichingSessionVisibleStatus(true);
    } else {
        log::info("SessionID: {}", sessionId);
    }
}

void WTSController::HandleChangeWTSSession(int32_t sessionId) {
    log::info("WTSController::HandleChangeWTSSession - called...");
    sendForListedSession(kChangeSession, sessionId);
}

void WTSController::LogoutSessionByID(int32_t sessionId) {
    log::info("PCK_WTS_SESSION_LOGOUT - called...");
    sendForListedSession(kLogoutSession, sessionId);
}

void WTSController::ChangeSwichingSessionVisibleStatus(bool visible) {
    if (const auto window = viewer_.lock()) window->ChangeVisibleStatusSwitchingSession(visible);
}

WTSController::MenuChoice WTSController::menuChoice(int32_t sessionId) {
    // getLastSelectedID may itself pick the console session as the selection before the
    // comparison.
    if (sessionId == getLastSelectedID()) return MenuChoice::Nothing;
    return SessionIsDisconnected(sessionId) ? MenuChoice::AskToLogOff : MenuChoice::Switch;
}

}  // namespace viewer
