/*
 * Delivers printf-style diagnostics to an optional sink. `Log` formats only while a sink is
 * installed, measuring the text first and then filling an exactly sized buffer.
 */
#include "ipc/CLogger.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace ipc {

class CLoggerImpl {
public:
    void Log(int level, const char* function, const char* format, va_list args) {
        // The acquire load pairs with the release store in `SetSink`, so the cheap check runs
        // without the lock.
        if (!initialised_.load(std::memory_order_acquire)) return;
        va_list copy;
        // Measuring consumes a `va_list`, so the measurement uses a copy and `args` stays intact
        // for the real formatting. For example, "errno: %d" with 2 measures 8 and gets a 9-byte
        // buffer.
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (length < 0) return;
        std::vector<char> text(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        std::lock_guard lock(mutex_);
        // The sink is checked again under the lock because it may have been cleared after the
        // first check.
        if (sink_) sink_(level, function, std::string(text.data(), size_t(length)));
    }

    void SetSink(LogSink sink) {
        std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
        initialised_.store(bool(sink_), std::memory_order_release);
    }

private:
    std::atomic<bool> initialised_{false};
    std::mutex mutex_;
    LogSink sink_;
};

CLogger::CLogger() : impl_(std::make_unique<CLoggerImpl>()) {}
CLogger::~CLogger() = default;

void CLogger::Log(int level, const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    impl_->Log(level, function, format, args);
    va_end(args);
}

void CLogger::SetSink(LogSink sink) { impl_->SetSink(std::move(sink)); }

CLogger& Logger() {
    // Never destroyed: threads of endpoints that outlive static destruction
    // may still log.
    static CLogger* logger = new CLogger;
    return *logger;
}

}  // namespace ipc
