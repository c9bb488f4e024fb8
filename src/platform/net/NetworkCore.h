#pragma once

// Internal to the socket layer: the event loop behind a network thread and
// the state of a TCP socket, shared by the socket and listener sources.

#include <asio.hpp>

#include <array>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/SerialQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpSocket.h"

namespace platform {

// What the network thread does to a socket that is still open when the
// thread stops: close it without a notice, which ends its pending
// operations, so that their handlers run and let go of it.
//
// A socket's state is tracked from its making until its destructor, which
// calls `NetworkThread::Core::untrack`.
class StoppableSocket {
public:
    virtual ~StoppableSocket() = default;
    // Network thread only.
    virtual void closeForStop() = 0;

private:
    friend struct NetworkThread::Core;
    std::optional<std::list<std::weak_ptr<StoppableSocket>>::iterator> trackedAt;
};

// Shared by the network thread and by every socket made on it, so that a
// socket dropped after its thread has gone (by a task of another queue, at
// shutdown) still finds the event loop its socket objects belong to.
//
// Threads: `post`, `sync` and `track` may be called from any thread; once
// the thread has stopped, `post` and `sync` drop the work and say so.
// `mutex` guards `stopped` and `sockets`.
struct NetworkThread::Core {
    explicit Core(std::shared_ptr<Clock> source)
        : clock(source ? std::move(source) : Clock::shared()),
          timeouts(std::make_unique<SerialQueue>("network_timeouts", clock)) {}

    // True on the network thread while its loop runs.
    bool isCurrent() const;
    // Queues `fn` on the loop; false, with `fn` dropped, once the thread has
    // stopped.
    bool post(std::function<void()> fn);
    // Runs `fn` on the network thread and waits for it; at once when there.
    // False when the thread has stopped and `fn` did not run.
    bool sync(const std::function<void()>& fn);
    // Remembers a new socket, to be closed when the thread stops, until it
    // is destroyed.
    void track(const std::shared_ptr<StoppableSocket>& socket);
    void untrack(StoppableSocket& socket);
    // Network thread only, as its last work: closes every socket still open.
    void closeSockets();

    // Runs `onExpiry` on the network thread after `delay`, unless the timer
    // is cancelled first. The expiry may still arrive after a cancel that
    // raced with it: callers check that the operation is still the same.
    // Network thread only.
    Timer armTimeout(Duration delay, std::function<void()> onExpiry) {
        return timeouts->after(delay, [this, onExpiry = std::move(onExpiry)]() mutable { post(std::move(onExpiry)); });
    }

    const std::shared_ptr<Clock> clock;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::mutex mutex;
    bool stopped = false;
    std::list<std::weak_ptr<StoppableSocket>> sockets;
    // Dropped by the network thread's owner once the loop has ended; its
    // last expiries then find `post` refusing them.
    std::unique_ptr<SerialQueue> timeouts;
};

// The calls made on one socket, run on its network thread in the order in
// which they were made, whichever threads made them. A call made on the
// network thread runs at once, after the calls that other threads made
// before it: a socket closed from a notice still sends what another thread
// queued on it first.
//
// Calls reach the socket's state by plain pointer; the owner handed to
// `run` (the state itself) stays alive until the queued calls have run.
// Threads: any; `mutex_` guards the waiting calls.
class SocketCalls {
public:
    using Call = std::function<void()>;

    void run(NetworkThread::Core& core, std::shared_ptr<void> owner, Call call);
    // Runs `call` and waits for it; false when it was dropped because the
    // network thread has stopped.
    bool runAndWait(NetworkThread::Core& core, std::shared_ptr<void> owner, const Call& call);

private:
    // Network thread only: runs the waiting calls, oldest first.
    void drain();

    std::mutex mutex_;
    // Not empty only while a drain is on its way to the network thread.
    std::deque<Call> waiting_;
};

SocketError socketErrorFrom(const std::error_code& error);

// Calls `notice` with the delegate and the owning socket when both still
// exist; `mutex` guards the two links.
template <typename Delegate, typename Owner, typename Notice>
void deliverNotice(std::mutex& mutex, const std::weak_ptr<Owner>& owner, const std::weak_ptr<Delegate>& delegate,
                   const Notice& notice) {
    std::shared_ptr<Owner> self;
    std::shared_ptr<Delegate> target;
    {
        std::lock_guard lock(mutex);
        self = owner.lock();
        target = delegate.lock();
    }
    if (self && target) notice(*target, *self);
}

// What the states of the listener and of the UDP socket share: their event
// loop, the bound port, the owner and delegate their notices go to, and the
// calls made on them.
template <typename Owner, typename Delegate>
struct OwnedSocketState : StoppableSocket {
    explicit OwnedSocketState(std::shared_ptr<NetworkThread::Core> network) : core(std::move(network)) {}
    ~OwnedSocketState() override { core->untrack(*this); }

    // Gives `state` its new `owner` and the delegate of its notices; the
    // network thread tracks the state from now on until its destructor.
    static std::shared_ptr<Owner> adopt(const std::shared_ptr<OwnedSocketState>& state, std::shared_ptr<Owner> owner,
                                        std::weak_ptr<Delegate> delegate) {
        state->core->track(state);
        std::lock_guard lock(state->mutex);
        state->owner = owner;
        state->delegate = std::move(delegate);
        return owner;
    }

    void deliver(const std::function<void(Delegate&, Owner&)>& notice) {
        deliverNotice(mutex, owner, delegate, notice);
    }

    // Declared first: the socket objects of the states belong to its event
    // loop.
    const std::shared_ptr<NetworkThread::Core> core;
    std::atomic<uint16_t> port{0};
    std::mutex mutex;  // guards the two fields below
    std::weak_ptr<Owner> owner;
    std::weak_ptr<Delegate> delegate;

    SocketCalls calls;
};

struct TcpSocket::State : StoppableSocket, std::enable_shared_from_this<TcpSocket::State> {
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

    State(std::shared_ptr<NetworkThread::Core> core, asio::ip::tcp::socket socket, Phase phase);
    ~State() override { core->untrack(*this); }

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
    void closeForStop() override { close({}, false); }
    // Bytes of the inbox that complete the read, or none yet; sets
    // `maxedOut` when a read up to a delimiter can no longer complete.
    std::optional<size_t> bytesFor(const ReadRequest& request, bool& maxedOut) const;
    // The bytes read ahead and not handed out yet.
    std::span<const uint8_t> unread() const {
        return std::span<const uint8_t>(inbox).subspan(inboxStart);
    }
    // Hands out the first `length` unread bytes.
    std::vector<uint8_t> takeUnread(size_t length);

    // Calls the delegate with the owning socket, when both still exist.
    void deliver(const std::function<void(TcpSocketDelegate&, TcpSocket&)>& notice);

    // Declared first: the socket objects below belong to its event loop.
    const std::shared_ptr<NetworkThread::Core> core;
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
    // Reads take their bytes from the front by moving `inboxStart`; the
    // consumed front is dropped only once it is at least as long as what is
    // left, so that each byte is moved a bounded number of times however
    // small the reads are.
    std::vector<uint8_t> inbox;
    size_t inboxStart = 0;
    std::array<uint8_t, 65536> chunk{};
    bool receiving = false;
    bool pumpingReads = false;
    bool readsChanged = false;
    OperationClock readClock;

    std::deque<WriteRequest> writes;
    bool writing = false;
    // Set by `disconnectAfterWriting`: the socket closes once the writes
    // queued before it have gone out.
    bool closeAfterWrites = false;
    OperationClock writeClock;

    SocketCalls calls;
};

}  // namespace platform
