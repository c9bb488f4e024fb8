#include "viewer/app/ViewerApplication.h"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkThread.h"
#include "platform/qt/QtMainQueue.h"
#include "viewer/app/AppDelegate.h"
#include "viewer/app/QtAppPlatform.h"

namespace viewer {

int runViewerApplication(int argc, char* argv[]) {
    // The arguments exactly as the process got them, before the application
    // object takes its own options out.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

    QApplication application(argc, argv);
    QApplication::setApplicationName("farlink-viewer");
    // Alerts and the session window do not end the application when they
    // close; the application ends when the launch or the session says so.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::UserDefaults::setApplicationName("farlink-viewer");
    platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&application));

    int status = 0;
    {
        platform::NetworkThread network;
        QtAppPlatform platform(network);
        AppDelegate delegate(platform);
        AppDelegate::installCrashHandlers();
        delegate.applicationWillFinishLaunching(arguments);
        noxa::log::info("runViewerApplication - configuration:\n{}", noxa::Configuration::shared().describe());
        status = QApplication::exec();
    }
    // The back-end client's thread ends before the process does.
    platform::HttpClient::install(nullptr);
    platform::MainQueue::install(nullptr);
    return status;
}

}  // namespace viewer
