#include "platform/qt/QtMainQueue.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace platform {

QtMainQueue::QtMainQueue(QObject* context) : context_(context) {}

void QtMainQueue::async(Task task) {
    QObject* context = context_.data();
    if (context == nullptr) return;
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

bool QtMainQueue::isCurrent() const {
    const QObject* context = context_.data();
    return context != nullptr && QThread::currentThread() == context->thread();
}

Timer QtMainQueue::after(Duration delay, Task task) { return schedule(delay, std::move(task), false); }

Timer QtMainQueue::every(Duration interval, Task task) { return schedule(interval, std::move(task), true); }

Timer QtMainQueue::schedule(Duration delay, Task task, bool repeat) {
    auto state = std::make_shared<detail::TimerState>();
    const auto milliseconds =
        std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(delay).count());
    // QTimer must be created on the thread whose event loop runs it.
    async([context = context_, state, task = std::move(task), repeat, milliseconds] {
        if (context.isNull() || state->cancelled) {
            state->finished = true;
            return;
        }
        auto* timer = new QTimer(context.data());
        timer->setSingleShot(!repeat);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, state, task, repeat] {
            if (state->cancelled) {
                state->finished = true;
                timer->deleteLater();
                return;
            }
            if (!repeat) {
                state->finished = true;
                timer->deleteLater();
            }
            task();
        });
        timer->start(static_cast<int>(std::min<int64_t>(milliseconds, INT32_MAX)));
    });
    return Timer(state);
}

}  // namespace platform
