#include "viewer/app/launch/ViewerApplication.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QScreen>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkThread.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QuitRequests.h"
#include "viewer/app/launch/AppDelegate.h"
#include "viewer/app/launch/QtAppPlatform.h"
#include "viewer/app/launch/ViewerUsage.h"
#include "viewer/backend/SessionEventsStats.h"

namespace viewer {

int runViewerApplication(int argc, char* argv[]) {
    // The arguments exactly as the process got them, before the application
    // object takes its own options out.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Help needs no display and starts nothing.
    if (ViewerUsage::asksForHelp(arguments)) {
        std::fputs(ViewerUsage::text(argc > 0 ? argv[0] : "").c_str(), stdout);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName("farlink-viewer");
    // Alerts and the session window do not end the application when they
    // close; the application ends when the launch or the session says so.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::UserDefaults::setApplicationName("farlink-viewer");
    platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&application));
    // The session's summary names this computer's screen and keyboard
    // language; Qt answers only on the main thread, elsewhere they stay
    // unknown.
    SessionEventsStats::setLocalSystem(
        {[]() -> std::optional<std::pair<int32_t, int32_t>> {
             const QScreen* screen = QGuiApplication::primaryScreen();
             if (!platform::MainQueue::shared().isCurrent() || !screen) return std::nullopt;
             return std::pair<int32_t, int32_t>{screen->size().width(), screen->size().height()};
         },
         []() -> std::string {
             if (!platform::MainQueue::shared().isCurrent()) return {};
             const QLocale locale = QGuiApplication::inputMethod()->locale();
             return QLocale::languageToString(locale.language()).toStdString();
         }});

    int status = 0;
    {
        platform::NetworkThread network;
        QtAppPlatform platform(network);
        AppDelegate delegate(platform);
        AppDelegate::installCrashHandlers();
        const platform::QuitRequests quitRequests(
            application, [&delegate] { return delegate.applicationShouldTerminate(); },
            [&delegate] { delegate.applicationMustTerminate(); });
        delegate.applicationWillFinishLaunching(arguments);
        noxa::log::info("runViewerApplication - configuration:\n{}", noxa::Configuration::shared().describe());
        status = QApplication::exec();
    }
    SessionEventsStats::setLocalSystem({});
    // The back-end client's thread ends before the process does.
    platform::HttpClient::install(nullptr);
    platform::MainQueue::install(nullptr);
    return status;
}

}  // namespace viewer
