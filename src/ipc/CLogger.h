#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ipc {

// Levels of the link's diagnostics: TRACE, DEBUG, INFO, WARNING, ERROR,
// CRITICAL.
enum LogLevel : int { kTrace = 0, kDebug = 1, kInfo = 2, kWarning = 3, kError = 4, kCritical = 5 };

// Where lines go once the logger is switched on: the level, the calling
// function's name and the formatted text.
using LogSink = std::function<void(int level, const char* function, const std::string& text)>;

class CLoggerImpl;

// The process-wide diagnostic logger of the link library. Nothing in the
// products switches it on, so every message is dropped before it is
// formatted; tests install a sink to read what the library says.
//
// Threads: `Log` may run on any thread at any time; `SetSink` swaps the sink
// under a lock, and a message being delivered finishes with the old one.
class CLogger {
public:
    CLogger();
    ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // printf-style; the arguments are formatted only when a sink is set.
    void Log(int level, const char* function, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // Switches the logger on with the sink, or off again with an empty one.
    void SetSink(LogSink sink);

private:
    std::unique_ptr<CLoggerImpl> impl_;
};

// The one instance.
CLogger& Logger();

}  // namespace ipc

// The calling function's name comes along with every message.
#define IPC_LOG(level, ...) ::ipc::Logger().Log((level), __func__, __VA_ARGS__)
