#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/app/ConsoleStartup.h"
#include "console/app/NoxaConsoleAppController.h"
#include "console/appui/NoxaMainWindowController.h"

namespace console {

class ConfigIniManager;

// The console's process shell: keeps it to one instance per user, fixes the
// order of start-up (log, banner, staging switch, application controller,
// sign-in window, power-off notice, recordings uploader) and of the end.
//
// Threads: main thread only.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Makes the recordings uploader; none leaves it off.
    using VideoUploaderFactory = std::function<std::unique_ptr<VideoUploaderControl>()>;

    // The program: the single-instance hand-over, start-up, the event loop
    // and the end, the main window's tabs made by `tabs`. Answers the exit
    // status.
    static int runApplication(int argc, char* argv[], NoxaMainWindowController::TabFactories tabs);

    AppDelegate(ConfigIniManager& settings, NoxaConsoleAppController::Services services,
                VideoUploaderFactory uploaders = {});
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // A link handed to the console (arguments or a later start): logged by
    // scheme and host only, since links may carry keys.
    void getUrl(const std::string& url);
    // Brings the console's window to the front (a second start).
    void activate();

    void startVideoUploader();
    void stopVideoUploader();
    void launchedApplicationsNotification(const std::any& count);

    bool isShutingDown() const { return isShutingDown_; }
    const std::shared_ptr<NoxaConsoleAppController>& consoleAppController() const { return consoleAppController_; }

public slots:
    // logind's notice before the computer powers off.
    void receivePowerOffNotification(bool start);

private:
    void startLogger();
    void logInitialInfo();
    void fileNotifications();

    ConfigIniManager& settings_;
    NoxaConsoleAppController::Services services_;
    VideoUploaderFactory uploaders_;
    bool isShutingDown_ = false;
    bool isUpdate_ = false;
    std::unique_ptr<VideoUploaderControl> videoUploader_;
    std::shared_ptr<NoxaConsoleAppController> consoleAppController_;
};

}  // namespace console
