// The technician console: signs a technician in, shows devices and the
// support-request queue, and launches viewers.

#include <QApplication>
#include <QMainWindow>

#include <memory>

#include <spdlog/spdlog.h>

#include "console/common/ConfigIniManager.h"
#include "noxautils/config/Configuration.h"
#include "platform/UserDefaults.h"
#include "platform/qt/KeychainSecretStore.h"
#include "platform/qt/QtMainQueue.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("farlink-console");
    platform::UserDefaults::setApplicationName("farlink-console");
    platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&application));

    spdlog::info("farlink-console starting; configuration:\n{}", noxa::Configuration::shared().describe());
    console::ConfigIniManager::install({platform::openSecretStore("farlink-console"), nullptr, nullptr});

    QMainWindow window;
    window.setWindowTitle("Farlink");
    window.resize(1024, 700);
    window.show();

    const int status = QApplication::exec();
    platform::MainQueue::install(nullptr);
    return status;
}
