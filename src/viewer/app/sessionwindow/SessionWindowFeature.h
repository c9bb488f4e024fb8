#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/app/sessionwindow/PrivilegesElevationForm.h"

class QMenu;
class QWidget;

namespace viewer {

class NoxaWindowController;
class PacketRegistry;
class PacketSender;

// The window's built-in tabs, as `SessionTabEntry::builtInTab` and
// `SessionWindowFeature::tabSelected` number them.
namespace SessionBuiltInTab {
inline constexpr int32_t kRemoteDesktop = 0;
inline constexpr int32_t kCommandLine = 1;
inline constexpr int32_t kFileTransfer = 2;
inline constexpr int32_t kSystemInfo = 3;
inline constexpr int32_t kRemoteRegistry = 4;
}  // namespace SessionBuiltInTab

// A tab a feature adds to the session window: a button in the top bar
// beside the built-in tabs, and the page it shows. An entry named after one
// of the window's own tabs below fills that tab's page instead.
struct SessionTabEntry {
    // Names the entry for the window and for tests; unique per window.
    std::string identifier;
    // The button's text, already translated.
    std::string title;
    // Makes the tab's page with `parent` as its parent; the window owns
    // it from then on. Called once per window.
    std::function<QWidget*(QWidget* parent)> makePage;
    // The built-in tab (0-4, as the window numbers them) whose page this
    // entry fills, keeping that tab's button, permissions and overlay; -1
    // adds a tab of its own.
    int32_t builtInTab = -1;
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
inline constexpr const char* kVoipCallMenuEntry = "voip_call";
inline constexpr const char* kRemoteAudioMenuEntry = "remote_audio";
inline constexpr const char* kRemoteAudioEndpointMenuEntry = "remote_audio_endpoint";

// The top bar's system-information button, offered to the features as a
// popover operation: the feature with the brief panel answers it.
inline constexpr std::string_view kSystemInfoButtonOperation = "system_info_button";

// A document the remote computer sent for printing, downloaded into the
// file tab's print folder.
struct RemotePrintJob {
    std::string localPath;
    std::string remotePath;
    std::string printFolder;
    // The technician's default printer for remote printing; empty for none.
    std::string defaultPrinterName;
    // The session window the job's dialogs hang on.
    QWidget* window = nullptr;
    // Deletes the job file on the remote computer.
    std::function<void(const std::string& remotePath)> deleteRemoteFile;
};

// The interactions menu's entry whose submenu a feature may fill.
inline constexpr const char* kLocalDefaultPrinterEntry = "local default printer";

// What the session window knows of the session when its interface is
// built.
struct SessionWindowContext {
    // The launch flavour (`CommunicationManager::SessionType`).
    int32_t flavour = 0;
    // The remote platform (`ServerSessionData::sessionType`).
    int32_t platform = 0;
    // Where the feature's packets go; gone once the session ends.
    std::weak_ptr<PacketSender> sender;
    // Where the feature registers the packets it receives.
    std::weak_ptr<PacketRegistry> packets;
};

// What the end-of-session survey's web window reports: each page it
// loaded, a page that failed to load, and its closing.
struct SurveyWindowEvents {
    std::function<void(const std::string& url)> didNavigate;
    std::function<void()> didFailToNavigate;
    std::function<void()> willClose;
};

// Makes the survey's web window: `url` in a window of `width` x `height`
// points that the technician cannot close, minimise or resize, reporting
// to `events`. The program installs it with `setSurveyWindowMaker`, so that
// only what shows web pages links the web engine; without one no survey
// window opens.
using SurveyWindowMaker = std::function<std::shared_ptr<NoxaWindowController>(
    const std::string& url, double width, double height, SurveyWindowEvents events)>;
void setSurveyWindowMaker(SurveyWindowMaker maker);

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
    // A tab of the window was chosen: 0-4 the built-in tabs, 256 the chat.
    virtual void tabSelected(int32_t /*tab*/) {}

    // The tabs and toolbar buttons the feature offers; asked once the
    // session interface is built.
    virtual std::vector<SessionTabEntry> tabEntries() const { return {}; }
    virtual std::vector<SessionToolbarEntry> toolbarEntries() const { return {}; }
    // An entry of the window's toolbar popovers that the feature carries
    // out; false when the operation is not the feature's.
    virtual bool popoverOperation(std::string_view /*operation*/, std::string_view /*argument*/) { return false; }
    // The session-options items the feature answers for; asked each time
    // one is chosen or shown.
    virtual std::vector<SessionMenuEntry> menuEntries() const { return {}; }
    // The submenu of a popover entry (`kLocalDefaultPrinterEntry`), made
    // with `parent`; null when the entry is not the feature's.
    virtual QMenu* popoverSubmenu(std::string_view /*entry*/, QWidget* /*parent*/) { return nullptr; }
    // The administrator-rights form, from the feature that offers one.
    virtual std::shared_ptr<PrivilegesElevationForm> makePrivilegesElevationForm(
        const PrivilegesElevationSetup& /*setup*/) {
        return nullptr;
    }
    // A print job arrived; false when the feature does not print.
    virtual bool showRemotePrinting(const RemotePrintJob& /*job*/) { return false; }
};

}  // namespace viewer
