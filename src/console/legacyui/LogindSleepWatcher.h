#pragma once

#include <QObject>

#include <functional>

namespace console {

// Tells its owner when the computer is about to sleep: logind's
// "PrepareForSleep" signal on the system bus, with true. Without a system
// bus nothing is told (logged once).
//
// Threads: main thread only.
class LogindSleepWatcher final : public QObject {
    Q_OBJECT

public:
    LogindSleepWatcher(std::function<void()> willSleep, QObject* parent);

public slots:
    void prepareForSleep(bool start);

private:
    std::function<void()> willSleep_;
};

}  // namespace console
