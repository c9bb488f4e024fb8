#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace console {

// One entry of the classic window's sessions bar: a viewer launched from
// the window.
struct ConsoleSessionsBarCollectionViewObject {
    std::string name;
    std::string email;
    std::string requestID;
    bool selected = false;
};

// The parts of the classic window that its controller names.
enum class ConsoleElement {
    window,
    btnHome,
    btnHistory,
    btnAdminArea,
    btnInbox,
    btnChat,
    btnAppSwitch,
    btnLogoff,
    btnTabRequests,
    btnTabMyPcs,
    lblClock,
    lblAppSwitchApplications,
    miChangePassword,
    miSignInAutomatically,
    miOpenLogs,
    miNetworkStatus,
    miUploadSessionVideos,
    miConfigureVideoUpload,
    activeSessionsBox,
    splitView,
    webview,
    vAppSwitch,
};

// A sheet on the window: warning style, texts already looked up.
struct ConsoleAlert {
    std::string message;
    std::string details;
    // "InformationIcon.png" or "ErrorIcon.png".
    std::string icon;
    std::vector<std::string> buttons;
};

// The classic window as its controller drives it; the Qt window implements
// it, tests record it.
class ConsoleControllerView {
public:
    virtual ~ConsoleControllerView() = default;
    virtual void setText(ConsoleElement element, const std::string& text) = 0;
    virtual void setVisible(ConsoleElement element, bool visible) = 0;
    virtual void setEnabled(ConsoleElement element, bool enabled) = 0;
    // Buttons and menu items with a state: the tab buttons, the menu's
    // switches.
    virtual void setChecked(ConsoleElement element, bool checked) = 0;
    // The log-off button moves to the trailing edge (no switcher button).
    virtual void setLogOffAtEdge(bool atEdge) = 0;
    // Left: 0 requests, 1 devices. Right: 0 first tab, 2 request details.
    virtual void showLeftTab(int index) = 0;
    virtual void showRightTab(int index) = 0;
    virtual void showSessions(const std::vector<ConsoleSessionsBarCollectionViewObject>& sessions) = 0;
    // A sheet; `done` gets the index of the button that closed it.
    virtual void showAlert(const ConsoleAlert& alert, std::function<void(int button)> done) = 0;
    virtual void closeWindow() = 0;
    // A web address in the default browser (only http and https reach
    // here).
    virtual void openInBrowser(const std::string& url) = 0;
    virtual void openFolder(const std::filesystem::path& folder) = 0;
    // Loads the main web pane and shows it.
    virtual void loadWebView(const std::string& url) = 0;
    // Loads the application switcher's web view.
    virtual void loadAppSwitch(const std::string& url) = 0;
    // A chat window (the kit's web window) on `url`, titled `title`; when it
    // closes the view calls `ConsoleController::webWindowWillClose` with
    // `closeAddress`.
    virtual void openChatWindow(const std::string& url, const std::string& title, const std::string& closeAddress) = 0;
    virtual void showVideoUploaderSettings() = 0;
};

}  // namespace console
