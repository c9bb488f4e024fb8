#pragma once

#include <QObject>
#include <QPointer>

#include "platform/MainQueue.h"

namespace platform {

// The main queue of the programs: work and timers run on Qt's event loop in
// the thread that owns the application object. Timers follow the system
// clock.
class QtMainQueue final : public MainQueue {
public:
    // `context` lives on the main thread; work posted after it is gone is
    // dropped.
    explicit QtMainQueue(QObject* context);

    void async(Task task) override;
    Timer after(Duration delay, Task task) override;
    Timer every(Duration interval, Task task) override;
    bool isCurrent() const override;

private:
    Timer schedule(Duration delay, Task task, bool repeat);

    QPointer<QObject> context_;
};

}  // namespace platform
