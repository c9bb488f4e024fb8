#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/VuComServerComm.h"
#include "console/maintenance/UpdateRules.h"
#include "console/maintenance/Updater.h"

namespace platform {
class UserDefaults;
}

namespace console {

// The windows and the process around a self-update: the offer and the
// progress sheet over the sign-in window, the failure alert, and the end
// of the process. Texts arrive translated.
class LoginUpdateHost {
public:
    virtual ~LoginUpdateHost() = default;
    // An information alert with three buttons; `chosen` gets the index.
    virtual void showOffer(const std::string& message, const std::string& informative,
                           const std::vector<std::string>& buttons, std::function<void(int index)> chosen) = 0;
    // The progress sheet, its bar from 0 to `maximum` at 0.
    virtual void showProgress(int64_t maximum, const std::string& status) = 0;
    virtual void appendToProgress(int64_t count) = 0;
    virtual void setProgressValue(int64_t value) = 0;
    virtual void setStatus(const std::string& status) = 0;
    virtual void endSheet() = 0;
    // A warning alert with one button.
    virtual void showFailure(const std::string& text) = 0;
    virtual void setSignInEnabled(bool enabled) = 0;
    // Ends the console; `program` starts once this process has ended.
    virtual void quitAndRestart(const std::filesystem::path& program) = 0;
};

// The self-update of the older sign-in window: asks the back end for a
// newer console, offers it, downloads it with a progress sheet and has
// `Updater` install it, then restarts. Nothing in the running console
// makes one: the older sign-in window that would is not used.
//
// Threads: main thread only (the calls answer there).
class LoginUpdateController final : public VuComServerCommDelegate,
                                    public UpdaterDelegate,
                                    public std::enable_shared_from_this<LoginUpdateController> {
public:
    static constexpr const char* kCheckPage = "mac_osx_console_update_check.php";
    static constexpr auto kRestartDelay = std::chrono::milliseconds(100);

    LoginUpdateController(std::shared_ptr<LoginUpdateHost> host, platform::UserDefaults& defaults);

    // Whether the window's load should start a check (see UpdateRules::mayCheck).
    bool shouldCheckForUpdates() const;
    void checkForUpdates();
    void downloadNewVersionAndUpdateFromLink(const std::string& url, int64_t size);

    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;
    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommFileReceived(VuComServerComm& call, const noxa::Bytes& file) override;
    void VuComServerCommReceivedBytesCount(VuComServerComm& call, size_t count) override;

    void updateDone(const std::string& bundleName) override;
    void updateFailed() override;
    void closeSheetAndRestartConsole(const std::string& bundleName);

    const std::string& macConsoleVersion() const { return macConsoleVersion_; }
    int64_t downloadUpdateFileSize() const { return downloadUpdateFileSize_; }

private:
    void processUpdateResponse(const std::string& response);
    void chooseOffer(int index, const UpdateRules::UpdateAnswer& answer);
    void showUpdateFailure();

    std::shared_ptr<LoginUpdateHost> host_;
    platform::UserDefaults& defaults_;
    std::string macConsoleVersion_;
    int64_t downloadUpdateFileSize_ = 0;
    std::shared_ptr<VuComServerComm> checkForUpdatesHttpClient_;
    std::shared_ptr<VuComServerComm> downloadConsoleFromCommServer_;
    std::unique_ptr<Updater> consoleUpdater_;
};

// Starts a program once this process has ended, without a shell: the
// console's restart after it replaced itself.
namespace RestartAfterExit {
void schedule(const std::filesystem::path& program);
std::optional<std::filesystem::path> scheduled();
// Starts the program now, in a session of its own, with this process's
// environment; its process id, or 0 when it did not start.
pid_t start(const std::filesystem::path& program);
}  // namespace RestartAfterExit

}  // namespace console
