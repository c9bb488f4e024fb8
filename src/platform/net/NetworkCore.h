#pragma once

// Internal to the socket layer: the event loop behind a network thread and
// the state of a TCP socket, shared by the socket and listener sources.

#include <asio.hpp>

#include <array>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

#include "platform/SerialQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpSocket.h"

namespace platform {

struct NetworkThread::Core {
    explicit Core(std::shared_ptr<Clock> source)
        : clock(source ? std::move(source) : Clock::shared()), timeouts("network_timeouts", clock) {}

    // Runs `onExpiry` on the network thread after `delay`, unless the timer
    // is cancelled first. The expiry may still arrive after a cancel that
    // raced with it: callers check that the operation is still the same.
    Timer armTimeout(Duration delay, std::function<void()> onExpiry) {
        return timeouts.after(delay, [this, onExpiry = std::move(onExpiry)]() mutable {
            asio::post(io, std::move(onExpiry));
        });
    }

    // Runs `fn` on the network thread and waits for it; at once when there.
    void sync(const std::function<void()>& fn);

    const std::shared_ptr<Clock> clock;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread::id threadId;
    // Destroyed before the event loop: its last expiries still find it.
    SerialQueue timeouts;
};

// Runs `fn` on the network thread: at once when already there, else posted.
inline void onNetworkThread(NetworkThread::Core& core, std::function<void()> fn) {
    if (std::this_thread::get_id() == core.threadId) {
        fn();
    } else {
        asio::post(core.io, std::move(fn));
    }
}

SocketError socketErrorFrom(const std::error_code& error);

struct TcpSocket::State : std::enable_shared_from_this<TcpSocket::State> {
    enum class Phase { Idle, Connecting, Connected, Closed };
    enum class ReadKind { Exactly, Until, Available };

    struct ReadRequest {
        ReadKind kind;
        size_t length = 0;  // Exactly: the count; Until: the maximum
        std::vector<uint8_t> delimiter;
        std::optional<Duration> timeout;
        int64_t tag = 0;
    };
    struct WriteRequest {
        std::vector<uint8_t> data;
        size_t done = 0;
        std::optional<Duration> timeout;
        int64_t tag = 0;
    };
    // The time-out of the current read or write.
    struct OperationClock {
        Timer timer;
        uint64_t serial = 0;  // changes whenever the current operation does
        SteadyTime started{};
        bool running = false;
    };

    State(NetworkThread::Core& core, asio::ip::tcp::socket socket, Phase phase);

    // Network thread only.
    void startConnect(std::string host, uint16_t port, Duration timeout);
    void queueRead(ReadRequest request);
    void queueWrite(WriteRequest request);
    void pumpReads();
    void pumpWrites();
    void startReceiving();
    void armOperation(OperationClock& clock, SocketOperation operation, Duration delay);
    void onOperationExpired(SocketOperation operation, uint64_t serial);
    void finishOperation(OperationClock& clock);
    void markConnected();
    void close(SocketError error, bool notify);
    // Bytes of the inbox that complete the read, or none yet; sets
    // `maxedOut` when a read up to a delimiter can no longer complete.
    std::optional<size_t> bytesFor(const ReadRequest& request, bool& maxedOut) const;

    // Calls the delegate with the owning socket, when both still exist.
    void deliver(const std::function<void(TcpSocketDelegate&, TcpSocket&)>& notice);

    NetworkThread::Core& core;
    asio::ip::tcp::socket socket;
    asio::ip::tcp::resolver resolver;
    Phase phase;
    std::atomic<bool> connected{false};
    std::atomic<bool> connectRequested{false};

    mutable std::mutex mutex;  // guards the four fields below
    std::weak_ptr<TcpSocketDelegate> delegate;
    std::weak_ptr<TcpSocket> owner;
    std::string peerHost;
    uint16_t peerPort = 0;
    uint16_t ownPort = 0;

    Timer connectTimer;
    std::deque<ReadRequest> reads;
    std::vector<uint8_t> inbox;
    std::array<uint8_t, 65536> chunk{};
    bool receiving = false;
    bool pumpingReads = false;
    bool readsChanged = false;
    OperationClock readClock;

    std::deque<WriteRequest> writes;
    bool writing = false;
    OperationClock writeClock;
};

}  // namespace platform
