// The viewer: connects to one remote computer's agent and runs one session.

#include <QApplication>

#include <memory>

#include <spdlog/spdlog.h>

#include "noxautils/config/Configuration.h"
#include "platform/UserDefaults.h"
#include "platform/qt/QtMainQueue.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("farlink-viewer");
    platform::UserDefaults::setApplicationName("farlink-viewer");
    platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&application));

    spdlog::info("farlink-viewer starting; configuration:\n{}", noxa::Configuration::shared().describe());

    // A session needs launch values from the console or a launch link; with
    // none there is nothing to connect to.
    if (QApplication::arguments().size() <= 1) {
        spdlog::info("farlink-viewer: no launch values given; nothing to do");
        platform::MainQueue::shared().async([] { QApplication::quit(); });
    }
    const int status = QApplication::exec();
    platform::MainQueue::install(nullptr);
    return status;
}
