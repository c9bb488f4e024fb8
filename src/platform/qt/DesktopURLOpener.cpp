#include "platform/qt/DesktopURLOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/URLOpener.h"

namespace platform {

void installDesktopURLOpener() {
    URLOpener::install([](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    });
}

}  // namespace platform
