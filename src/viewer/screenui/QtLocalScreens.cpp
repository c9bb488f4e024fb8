#include "viewer/screenui/QtLocalScreens.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>

#include <mutex>

namespace viewer {

struct QtLocalScreens::Snapshot {
    std::mutex mutex;
    std::vector<LocalScreen> screens;  // guarded by mutex

    // Main thread only. `gone` is a screen on its way out, left out in case
    // Qt still lists it.
    void refresh(const QScreen* gone = nullptr) {
        std::vector<LocalScreen> fresh;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen == gone) continue;
            // Sizes in device-independent points, like the geometry.
            const QRect geometry = screen->geometry();
            fresh.push_back({screen->name().toStdString(), geometry.width(), geometry.height(), geometry.x(),
                             geometry.y(), screen == primary});
        }
        std::lock_guard lock(mutex);
        screens = std::move(fresh);
    }
};

QtLocalScreens::QtLocalScreens() : snapshot_(std::make_shared<Snapshot>()), context_(std::make_unique<QObject>()) {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return;
    // The connections hold the snapshot, not this object, and end with
    // `context_`; a removed screen's own connection ends with the screen.
    QObject* context = context_.get();
    const auto refresh = [snapshot = snapshot_] { snapshot->refresh(); };
    const auto watch = [context, refresh](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, refresh);
    };
    QObject::connect(application, &QGuiApplication::screenAdded, context, [watch, refresh](QScreen* screen) {
        watch(screen);
        refresh();
    });
    QObject::connect(application, &QGuiApplication::screenRemoved, context,
                     [snapshot = snapshot_](QScreen* screen) { snapshot->refresh(screen); });
    QObject::connect(application, &QGuiApplication::primaryScreenChanged, context, refresh);
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    snapshot_->refresh();
}

QtLocalScreens::~QtLocalScreens() = default;

std::vector<LocalScreen> QtLocalScreens::screens() {
    std::lock_guard lock(snapshot_->mutex);
    return snapshot_->screens;
}

}  // namespace viewer
