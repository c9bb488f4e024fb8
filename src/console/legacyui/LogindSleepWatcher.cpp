/*
 * Connects logind's PrepareForSleep signal on the system bus to prepareForSleep, which calls the
 * owner's callback; a missing bus or a failed connection is only logged.
 */
#include "console/legacyui/LogindSleepWatcher.h"

#include <QDBusConnection>

#include "noxautils/log/Log.h"

namespace console {

LogindSleepWatcher::LogindSleepWatcher(std::function<void()> willSleep, QObject* parent)
    : QObject(parent), willSleep_(std::move(willSleep)) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() ||
        !bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                     "PrepareForSleep", this, SLOT(prepareForSleep(bool)))) {
        noxa::log::info("LogindSleepWatcher - No system bus: sleep is not watched");
    }
}

void LogindSleepWatcher::prepareForSleep(bool start) {
    // True means sleep is starting; false, sent on waking, is ignored.
    if (start && willSleep_) willSleep_();
}

}  // namespace console
