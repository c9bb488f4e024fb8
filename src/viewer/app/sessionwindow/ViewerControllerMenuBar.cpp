// The session window controller's menu-bar side: the view ticks, the
// shortcut switch and the entries that act on the session.

#include "noxautils/log/Log.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/feature/SystemCommandRecord.h"
#include "viewer/screen/MonitorsModel.h"

namespace viewer {

namespace log = noxa::log;

// Passes the session's application name to the view so it can translate the main menu; with no
// communication manager the view gets an empty name, and with no view nothing happens.
void ViewerController::translateMainMenu() {
    const auto manager = communicationManager();
    if (view_) view_->translateMainMenu(manager ? manager->appNameBySession() : std::string());
}

// Reads the stored size and colour mode from the hub and lets MenuBarRules::viewTicks decide which
// View entries carry a tick, then applies each decision to the view's menu bar.
void ViewerController::updateViewMenuShortcuts() {
    if (!view_) return;
    const auto hub = viewer();
    // With no hub both reads fall back to the "nothing stored" values, which become std::nullopt
    // below, so viewTicks receives no size and no colour mode rather than a sentinel number.
    const int64_t size = hub ? hub->readSizeFromSettings() : ConfigFileModel::kNoStoredValue;
    const int32_t color = hub ? hub->readColorModeFromSettings() : ConfigFileModel::kNoColorMode;
    const auto ticks = MenuBarRules::viewTicks(
        size == ConfigFileModel::kNoStoredValue ? std::nullopt : std::optional<int64_t>(size),
        color == ConfigFileModel::kNoColorMode ? std::nullopt : std::optional<int32_t>(color));
    // Each (entry, on) pair from viewTicks sets one menu item's tick state; entries absent from
    // the result keep their state.
    for (const auto& [entry, on] : ticks) view_->setMenuBarItemState(entry, on);
}

// Each call inverts the flag, so two calls restore it; the flag changes even when there is no view
// to tell.
void ViewerController::HandleShortcutsChange() {
    shortcuts_enable_ = !shortcuts_enable_;
    log::info("ViewerController::HandleShortcutsChange - Shortcuts {}", shortcuts_enable_ ? "enabled" : "disabled");
    if (view_) view_->setMenuBarShortcutsEnabled(shortcuts_enable_);
}

void ViewerController::showViewerShortcuts() {
    if (!view_) return;
    const auto session = sessionData();
    // The help link is empty when there is no session data or the session has no online help URL.
    view_->showViewerShortcuts(session ? session->lookup()->ViewerOnlineHelpURL.value_or("") : "");
}

// Asks the connection for a fresh image in the current screen format; nothing is requested unless
// both a connection and a format exist.
void ViewerController::requestNewImage() {
    const auto connection = getVuConn();
    const auto format = screenImageFormat();
    // No format change, so no event.
    if (connection && format) connection->requestNewImageFormat(*format, {});
}

void ViewerController::NextMonitor() {
    // The model leaves the mouse's virtual-desktop mapping when the
    // monitor changes.
    if (const auto monitors = monitorsModel()) monitors->SwitchToNextMonitor();
}

// Routes one menu-bar handler to the controller part that acts on it; every case returns, and
// handlers this switch does not name fall to the default and do nothing.
void ViewerController::handleMenuBarShortcut(MenuBarRules::Handler handler) {
    using H = MenuBarRules::Handler;
    const auto hub = viewer();
    // Looked up once before the switch; it is null when there is no hub or the hub has no
    // clipboard manager, and the clipboard cases check it.
    const auto clipboard = hub ? hub->clipboardManager() : nullptr;
    switch (handler) {
        case H::RefreshImage:
            requestNewImage();
            return;
        case H::CycleMonitors:
            NextMonitor();
            return;
        case H::ViewOnly:
            mainMenuHost()->mainMenuViewControllerDidSelectAction(276);
            return;
        case H::Size100Percent:
            mainMenuHost()->handleSizeChangeAction(4354);
            return;
        case H::AlwaysFitToWindow:
            mainMenuHost()->handleSizeChangeAction(4360);
            return;
        case H::LowColor:
            mainMenuHost()->handleColorChangeAction(4369);
            return;
        case H::MediumColor:
            mainMenuHost()->handleColorChangeAction(4370);
            return;
        case H::HighColor:
            mainMenuHost()->handleColorChangeAction(4371);
            return;
        case H::TrueColor:
            mainMenuHost()->handleColorChangeAction(4372);
            return;
        case H::ShowRemoteCursor:
            mainMenuHost()->toggleShowRemoteCursor();
            return;
        case H::Fullscreen:
            btnFullscreenClick();
            return;
        case H::CtrlAltDel:
            handleCtrlAltDelShortcut();
            return;
        case H::LockWorkstation:
            // The lock goes through the command controller as a system command record, not through
            // the main menu host.
            commandController().executeCommand(SystemCommandRecord::kLockWorkstation);
            return;
        case H::StartRecord:
            // As the record button: a recording the launch made automatic
            // is not the technician's to stop.
            didRecordButtonClick();
            return;
        case H::TakeScreenshot:
            // The screenshot is taken by the view, so without one this entry does nothing.
            if (view_) view_->takeScreenshot();
            return;
        case H::Blank:
            toggleBlankScreen();
            return;
        case H::BlockRemoteKeyboard:
            toggleKeyboardBlock();
            return;
        case H::RestartShutdown:
            showRestartShutdownPanel();
            return;
        case H::OpenSecureNotes:
            openSecretNotes();
            return;
        // The clipboard entries need the shared clipboard; without one
        // they do nothing.
        case H::GetRemoteClipboard:
            if (clipboard) clipboard->HandleGetRemoteClipboard();
            return;
        case H::SendLocalClipboard:
            if (clipboard) clipboard->HandleSendLocalClipboard();
            return;
        case H::InsertCopiedPasswd:
            if (clipboard) clipboard->InsertCopiedPassword();
            return;
        // Only the running mode changes; the saved one stays for the next
        // session.
        case H::SharedClipboardDisable:
            if (clipboard) clipboard->setClipboardStatus(ClipboardManager::kStatusOff);
            return;
        case H::SharedClipboardBidireccional:
            if (clipboard) clipboard->setClipboardStatus(ClipboardManager::kStatusBoth);
            return;
        case H::ToggleShortcuts:
            HandleShortcutsChange();
            return;
        case H::StartVoIP:
            // The call entry is chosen only when the connection reports support, as SupportsVoIP
            // checks below.
            if (SupportsVoIP()) windowFeatures_.chooseMenuEntry(kVoipCallMenuEntry);
            return;
        // The window's own entries and the file-transfer tab's.
        default:
            return;
    }
}

// False when there is no hub or the hub has no connection; otherwise it is the connection's own
// answer.
bool ViewerController::SupportsVoIP() const {
    const auto hub = viewer_.get();
    const auto connection = hub ? hub->vuConnection() : nullptr;
    return connection && connection->SupportsVoIP();
}

}  // namespace viewer
