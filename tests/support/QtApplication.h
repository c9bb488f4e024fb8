#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QInputDevice>

#include <functional>

namespace farlink::test {

// The one application object that widget tests need, made on first use on
// the test's main thread and kept for the rest of the program.
inline QApplication& qtApplication() {
    // Qt lists its input devices in a global of its own, made the first
    // time an input event needs it. Made after the application, it would
    // be gone before it at exit, where the application's destructor still
    // reaches it; made first, it goes last.
    // The same holds for the cache of theme icons, which the application
    // empties when it goes: a first lookup makes it.
    static const bool devicesFirst = [] {
        QInputDevice::devices();
        QIcon::fromTheme(QStringLiteral("farlink-no-such-icon"));
        return true;
    }();
    (void)devicesFirst;
    static int argc = 1;
    static char name[] = "farlink-tests";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

// Runs the Qt event loop until `done` or a few seconds have passed;
// answers whether `done` became true.
inline bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

}  // namespace farlink::test
