#include "viewer/screenui/QtLocalScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace viewer {

std::vector<LocalScreen> QtLocalScreens::screens() {
    std::vector<LocalScreen> result;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread()) return result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Sizes in device-independent points, like the geometry.
        const QRect geometry = screen->geometry();
        result.push_back({screen->name().toStdString(), geometry.width(), geometry.height(), geometry.x(),
                          geometry.y(), screen == primary});
    }
    return result;
}

}  // namespace viewer
