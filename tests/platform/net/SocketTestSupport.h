/*
 * Provides thread-safe recorders for the socket tests. Each delegate callback, from whatever
 * thread calls it, appends a line to an EventLog guarded by a mutex. The log's condition variable
 * wakes a test waiting until a line has appeared the required number of times or the limit passes.
 * TcpRecorder also forwards reads to an optional hook, totals partially written bytes and answers
 * time-out queries from a queue of extensions, while ListenerRecorder keeps the accepted sockets
 * alive.
 */
#pragma once

// Recording delegates for the socket tests: every notice becomes one line of
// text, and a test waits (bounded) for the lines it expects.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/TcpListener.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"

namespace sockettest {

using namespace std::chrono_literals;

// Byte-for-byte conversions between text and byte vectors, so test data and logged reads stay
// readable strings.
inline std::string text(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }
inline std::vector<uint8_t> bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Short names used in the close lines; "?" is returned for a value outside the listed cases.
inline const char* kindName(platform::SocketErrorKind kind) {
    using K = platform::SocketErrorKind;
    switch (kind) {
    case K::None: return "none";
    case K::ConnectTimeout: return "connect-timeout";
    case K::ReadTimeout: return "read-timeout";
    case K::WriteTimeout: return "write-timeout";
    case K::ReadMaxedOut: return "read-maxed-out";
    case K::ConnectionRefused: return "refused";
    case K::ClosedByPeer: return "closed-by-peer";
    case K::Other: return "other";
    }
    return "?";
}

class EventLog {
public:
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Takes the lock itself and then calls the private count, which expects the lock to be held.
    bool contains(const std::string& line) const {
        std::lock_guard lock(mutex_);
        return count(line) > 0;
    }
    // Waits until `line` has been logged `times` times.
    bool waitFor(const std::string& line, size_t times = 1, std::chrono::milliseconds limit = 5000ms) const {
        std::unique_lock lock(mutex_);
        // The predicate is checked under the lock before waiting and after every notify, so lines
        // added before the wait began still count.
        return changed_.wait_for(lock, limit, [&] { return count(line) >= times; });
    }

private:
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const auto& l : lines_) n += l == line;
        return n;
    }
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
};

class TcpRecorder : public platform::TcpSocketDelegate {
public:
    void socketDidConnect(platform::TcpSocket&) override { log.add("connect"); }
    void socketDidRead(platform::TcpSocket& socket, std::vector<uint8_t> data, int64_t tag) override {
        log.add("read " + std::to_string(tag) + " " + text(data));
        // The hook runs after logging, so the line for this read is already in the log when the
        // hook acts.
        if (onRead) onRead(socket, data, tag);
    }
    void socketDidWrite(platform::TcpSocket&, int64_t tag, size_t length) override {
        log.add("write " + std::to_string(tag) + " " + std::to_string(length));
    }
    void socketDidWritePartial(platform::TcpSocket&, int64_t tag, size_t length) override {
        {
            std::lock_guard lock(mutex);
            // Only the byte total is guarded here; the log line carries just the tag.
            partialBytes += length;
        }
        log.add("partial " + std::to_string(tag));
    }
    platform::Duration socketShouldTimeout(platform::TcpSocket&, platform::SocketOperation operation, int64_t tag,
                                           platform::Duration elapsed) override {
        // Elapsed time is truncated to whole seconds in the log line, so 2.9 s logs as 2s.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
        log.add(std::string(operation == platform::SocketOperation::Read ? "read" : "write") + "-timeout? " +
                std::to_string(tag) + " after " + std::to_string(seconds) + "s");
        std::lock_guard lock(mutex);
        // With no extension queued it returns zero; queued extensions are handed out one per
        // query, in order.
        if (extensions.empty()) return platform::Duration::zero();
        const auto next = extensions.front();
        extensions.erase(extensions.begin());
        return next;
    }
    void socketDidDisconnect(platform::TcpSocket&, const platform::SocketError& error) override {
        log.add(std::string("close ") + kindName(error.kind));
    }

    EventLog log;
    std::function<void(platform::TcpSocket&, const std::vector<uint8_t>&, int64_t)> onRead;
    std::mutex mutex;
    std::vector<platform::Duration> extensions;
    size_t partialBytes = 0;
};

class ListenerRecorder : public platform::TcpListenerDelegate {
public:
    // Holding each accepted socket here keeps it alive, so a test that wants it released must
    // clear this vector.
    void listenerDidAccept(platform::TcpListener&, std::shared_ptr<platform::TcpSocket> socket) override {
        {
            std::lock_guard lock(mutex);
            accepted.push_back(std::move(socket));
        }
        log.add("accept");
    }
    std::shared_ptr<platform::TcpSocket> socket(size_t index) {
        std::lock_guard lock(mutex);
        // Returns null when fewer than index+1 sockets were accepted, so a test can poll without
        // going out of range.
        return index < accepted.size() ? accepted[index] : nullptr;
    }

    EventLog log;
    std::mutex mutex;
    std::vector<std::shared_ptr<platform::TcpSocket>> accepted;
};

}  // namespace sockettest
