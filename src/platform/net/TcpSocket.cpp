/*
 * Runs one TCP connection on the network thread. Each public call goes through the state's call
 * queue and runs there in call order, while the peer address, the ports and the delegate sit under
 * the state's mutex for other threads. The state moves from Idle through Connecting and Connected
 * to Closed; startConnect resolves, connects and only then serves the operations queued meanwhile.
 * Reads are served from an inbox that a single outstanding receive fills ahead. Writes go out one
 * at a time, and each kind has a clock whose expiry asks the delegate before closing.
 */
#include "platform/net/TcpSocket.h"

#include <algorithm>

#include "platform/net/NetworkCore.h"

namespace platform {

namespace {

// Bytes read ahead of the queued reads. Reading ahead lets a close by the
// peer be noticed while no read is queued; the cap keeps a peer that sends
// without being read from filling memory.
constexpr size_t kMaxReadAhead = 1 << 20;

}  // namespace

// The resolver takes the io context through the member, since the parameter has already been moved
// from.
TcpSocket::State::State(std::shared_ptr<NetworkThread::Core> core, asio::ip::tcp::socket socket, Phase phase)
    : core(std::move(core)), socket(std::move(socket)), resolver(this->core->io), phase(phase) {}

void TcpSocket::State::deliver(const std::function<void(TcpSocketDelegate&, TcpSocket&)>& notice) {
    deliverNotice(mutex, owner, delegate, notice);
}

void TcpSocket::State::startConnect(std::string host, uint16_t port, Duration timeout) {
    if (phase != Phase::Idle) return;
    phase = Phase::Connecting;
    std::weak_ptr<State> weak = weak_from_this();
    // The timer holds the state weakly, so it does not keep a dropped socket alive. It closes only
    // while the socket is still connecting, so a connect that completed first wins.
    connectTimer = core->armTimeout(timeout, [weak] {
        auto self = weak.lock();
        if (self && self->phase == Phase::Connecting) {
            self->close({SocketErrorKind::ConnectTimeout, "Attempt to connect to host timed out"}, true);
        }
    });
    resolver.async_resolve(
        host, std::to_string(port), [self = shared_from_this()](const std::error_code& error, auto results) {
            // Each step holds the state strongly and checks the phase, since a time-out, a
            // disconnect or a drop of the owner may have closed the socket meanwhile.
            if (self->phase != Phase::Connecting) return;
            if (error) {
                self->close(socketErrorFrom(error), true);
                return;
            }
            asio::async_connect(self->socket, results, [self](const std::error_code& failure, const auto&) {
                if (self->phase != Phase::Connecting) return;
                if (failure) {
                    self->close(socketErrorFrom(failure), true);
                    return;
                }
                self->connectTimer.cancel();
                self->markConnected();
                self->deliver([](TcpSocketDelegate& d, TcpSocket& s) { d.socketDidConnect(s); });
                // Writes and reads queued before the connect completed are served now. Writes go
                // first, so a pending disconnectAfterWriting with nothing to write closes before
                // any read starts.
                self->pumpWrites();
                self->pumpReads();
            });
        });
}

void TcpSocket::State::markConnected() {
    phase = Phase::Connected;
    connected = true;
    // Endpoint lookups that fail leave default endpoints. The results are written under the mutex
    // because the accessors read them from other threads.
    std::error_code ignored;
    const auto remote = socket.remote_endpoint(ignored);
    const auto local = socket.local_endpoint(ignored);
    std::lock_guard lock(mutex);
    peerHost = remote.address().to_string();
    peerPort = remote.port();
    ownPort = local.port();
}

void TcpSocket::State::queueRead(ReadRequest request) {
    // Requests on a closed socket are dropped without a notice. Before the connect they wait,
    // since pumpReads serves only while connected.
    if (phase == Phase::Closed) return;
    reads.push_back(std::move(request));
    pumpReads();
}

void TcpSocket::State::queueWrite(WriteRequest request) {
    if (phase == Phase::Closed || closeAfterWrites) return;
    writes.push_back(std::move(request));
    pumpWrites();
}

// Returns the bytes to hand over, or nothing to wait for more. For Until, with delimiter \r\n and
// maximum 10, pending abc\r\n gives 5. The same bytes with maximum 4 set maxedOut, and so do ten
// bytes without the delimiter. Exactly with length 0 completes at once with no data.
std::optional<size_t> TcpSocket::State::bytesFor(const ReadRequest& request, bool& maxedOut) const {
    const auto pending = unread();
    switch (request.kind) {
    case ReadKind::Exactly:
        if (pending.size() >= request.length) return request.length;
        return std::nullopt;
    case ReadKind::Available:
        if (!pending.empty()) return pending.size();
        return std::nullopt;
    case ReadKind::Until: {
        const auto found =
            std::search(pending.begin(), pending.end(), request.delimiter.begin(), request.delimiter.end());
        if (found != pending.end()) {
            const size_t length = static_cast<size_t>(found - pending.begin()) + request.delimiter.size();
            if (length <= request.length) return length;
            maxedOut = true;
        } else if (pending.size() >= request.length) {
            maxedOut = true;
        }
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::vector<uint8_t> TcpSocket::State::takeUnread(size_t length) {
    // Consumed bytes stay before inboxStart until they are at least as many as those left: with
    // 100 bytes and inboxStart at 60 after the take, the 60 are erased and inboxStart returns to
    // 0. length must not exceed the unread count.
    const auto first = inbox.begin() + static_cast<std::ptrdiff_t>(inboxStart);
    std::vector<uint8_t> data(first, first + static_cast<std::ptrdiff_t>(length));
    inboxStart += length;
    if (inboxStart == inbox.size()) {
        inbox.clear();
        inboxStart = 0;
    } else if (inboxStart >= inbox.size() - inboxStart) {
        inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(inboxStart));
        inboxStart = 0;
    }
    return data;
}

void TcpSocket::State::pumpReads() {
    // A notice may queue the next read, which comes back here: that call
    // only marks the queue as changed, and this loop serves it, so that a
    // long run of reads served from the inbox does not nest.
    if (pumpingReads) {
        readsChanged = true;
        return;
    }
    pumpingReads = true;
    do {
        readsChanged = false;
        while (phase == Phase::Connected && !reads.empty()) {
            ReadRequest& current = reads.front();
            // The time-out counts from when a read reaches the front of the queue, not from when
            // it was queued.
            if (!readClock.running && current.timeout) armOperation(readClock, SocketOperation::Read, *current.timeout);
            bool maxedOut = false;
            const auto length = bytesFor(current, maxedOut);
            if (maxedOut) {
                close({SocketErrorKind::ReadMaxedOut, "Read operation reached set maximum length"}, true);
                // The close has already dropped every queued read and sent the close notice.
                break;
            }
            if (!length) break;
            std::vector<uint8_t> data = takeUnread(*length);
            const int64_t tag = current.tag;
            // The read leaves the queue and its clock stops before the notice, so a read queued by
            // the notice starts a fresh clock.
            reads.pop_front();
            finishOperation(readClock);
            deliver([&data, tag](TcpSocketDelegate& d, TcpSocket& s) { d.socketDidRead(s, std::move(data), tag); });
        }
    } while (readsChanged && phase == Phase::Connected);
    pumpingReads = false;
    // Read-ahead resumes here, after the served reads may have freed room in the inbox.
    startReceiving();
}

void TcpSocket::State::startReceiving() {
    if (phase != Phase::Connected || receiving) return;
    size_t wanted = kMaxReadAhead;
    // The cap grows to the front read's length, so a readExactly or readUntil asking for more than
    // 1 MiB can still fill: for 3 MiB, receiving goes on until 3 MiB are unread.
    if (!reads.empty() && reads.front().kind != ReadKind::Available) wanted = std::max(wanted, reads.front().length);
    if (unread().size() >= wanted) return;
    receiving = true;
    // The one chunk buffer serves every receive, which the receiving flag limits to one at a time.
    // An end of stream from the peer closes the socket with ClosedByPeer.
    socket.async_read_some(asio::buffer(chunk), [self = shared_from_this()](const std::error_code& error, size_t count) {
        self->receiving = false;
        if (self->phase != Phase::Connected) return;
        if (error) {
            self->close(socketErrorFrom(error), true);
            return;
        }
        self->inbox.insert(self->inbox.end(), self->chunk.begin(), self->chunk.begin() + static_cast<std::ptrdiff_t>(count));
        self->pumpReads();
    });
}

void TcpSocket::State::pumpWrites() {
    if (phase != Phase::Connected || writing) return;
    if (writes.empty()) {
        // Once the queue is empty, a requested close after writing happens, with a notice of kind
        // None.
        if (closeAfterWrites) close({}, true);
        return;
    }
    WriteRequest& current = writes.front();
    if (!writeClock.running && current.timeout) armOperation(writeClock, SocketOperation::Write, *current.timeout);
    writing = true;
    // Sending starts from done, so a write that went out only in part resumes where it stopped.
    socket.async_write_some(asio::buffer(current.data.data() + current.done, current.data.size() - current.done),
                            [self = shared_from_this()](const std::error_code& error, size_t count) {
                                self->writing = false;
                                if (self->phase != Phase::Connected) return;
                                if (error) {
                                    self->close(socketErrorFrom(error), true);
                                    return;
                                }
                                // The front is still the write that was sent. Writes leave the
                                // queue only below or in close, and after a close the phase check
                                // above has already returned.
                                WriteRequest& written = self->writes.front();
                                written.done += count;
                                const int64_t tag = written.tag;
                                // The write clock keeps running across the parts, so its time-out
                                // covers the whole write.
                                if (written.done < written.data.size()) {
                                    self->deliver([tag, count](TcpSocketDelegate& d, TcpSocket& s) {
                                        d.socketDidWritePartial(s, tag, count);
                                    });
                                } else {
                                    const size_t length = written.data.size();
                                    self->writes.pop_front();
                                    self->finishOperation(self->writeClock);
                                    self->deliver([tag, length](TcpSocketDelegate& d, TcpSocket& s) {
                                        d.socketDidWrite(s, tag, length);
                                    });
                                }
                                self->pumpWrites();
                            });
}

void TcpSocket::State::armOperation(OperationClock& clock, SocketOperation operation, Duration delay) {
    if (!clock.running) {
        clock.running = true;
        // started is set only on the first arming, so the elapsed time in the question counts from
        // the operation's start across extensions: a 5 s time-out and then a 3 s extension ask
        // again at 8 s.
        clock.started = core->clock->now();
    }
    const uint64_t serial = clock.serial;
    std::weak_ptr<State> weak = weak_from_this();
    clock.timer = core->armTimeout(delay, [weak, operation, serial] {
        if (auto self = weak.lock()) self->onOperationExpired(operation, serial);
    });
}

void TcpSocket::State::finishOperation(OperationClock& clock) {
    clock.timer.cancel();
    clock.running = false;
    // Raising the serial makes any callback of the old timer that still arrives do nothing.
    ++clock.serial;
}

void TcpSocket::State::onOperationExpired(SocketOperation operation, uint64_t serial) {
    OperationClock& clock = operation == SocketOperation::Read ? readClock : writeClock;
    if (phase != Phase::Connected || !clock.running || clock.serial != serial) return;
    // A running clock means its queue has a front: clocks start only for the front request and
    // stop whenever it leaves or the queues are cleared.
    const int64_t tag = operation == SocketOperation::Read ? reads.front().tag : writes.front().tag;
    const Duration elapsed = core->clock->now() - clock.started;
    Duration extension = Duration::zero();
    // extension stays zero when the notice is not delivered, so the operation then times out.
    deliver([&](TcpSocketDelegate& d, TcpSocket& s) { extension = d.socketShouldTimeout(s, operation, tag, elapsed); });
    // The question may have closed the socket or finished the operation.
    if (phase != Phase::Connected || clock.serial != serial) return;
    if (extension > Duration::zero()) {
        armOperation(clock, operation, extension);
        return;
    }
    if (operation == SocketOperation::Read) {
        close({SocketErrorKind::ReadTimeout, "Read operation timed out"}, true);
    } else {
        close({SocketErrorKind::WriteTimeout, "Write operation timed out"}, true);
    }
}

void TcpSocket::State::close(SocketError error, bool notify) {
    if (phase == Phase::Closed) return;
    // The phase is set first, so the handlers of operations ended by the close return at their
    // phase check. Pending reads and writes go without notices; the peer's address and the ports
    // stay readable.
    phase = Phase::Closed;
    connected = false;
    connectTimer.cancel();
    finishOperation(readClock);
    finishOperation(writeClock);
    resolver.cancel();
    std::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    reads.clear();
    writes.clear();
    inbox.clear();
    inboxStart = 0;
    if (notify) deliver([&error](TcpSocketDelegate& d, TcpSocket& s) { d.socketDidDisconnect(s, error); });
}

TcpSocket::TcpSocket(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::shared_ptr<TcpSocket> TcpSocket::wrap(std::shared_ptr<State> state) {
    // Tracking lets the network thread's destruction close this socket even while others hold it.
    state->core->track(state);
    auto socket = std::shared_ptr<TcpSocket>(new TcpSocket(state));
    std::lock_guard lock(state->mutex);
    state->owner = socket;
    return socket;
}

std::shared_ptr<TcpSocket> TcpSocket::create(NetworkThread& network, std::weak_ptr<TcpSocketDelegate> delegate) {
    const auto& core = network.core();
    auto socket = wrap(std::make_shared<State>(core, asio::ip::tcp::socket(core->io), State::Phase::Idle));
    socket->setDelegate(std::move(delegate));
    return socket;
}

TcpSocket::~TcpSocket() {
    // Closes without a notice; the queued call's owner keeps the state alive until it has run.
    onNetworkThread([](State& state) { state.close({}, false); });
}

void TcpSocket::onNetworkThread(std::function<void(State&)> call) {
    state_->calls.run(*state_->core, state_, [state = state_.get(), call = std::move(call)] { call(*state); });
}

void TcpSocket::setDelegate(std::weak_ptr<TcpSocketDelegate> delegate) {
    {
        std::lock_guard lock(state_->mutex);
        state_->delegate = std::move(delegate);
    }
    // An accepted socket starts reading ahead once it has someone to tell
    // that its peer closed.
    onNetworkThread([](State& state) { state.startReceiving(); });
}

bool TcpSocket::connect(const std::string& host, uint16_t port, Duration timeout) {
    // exchange lets only the first call through, even when threads race; rejected calls change
    // nothing.
    if (host.empty() || port == 0 || state_->connectRequested.exchange(true)) return false;
    onNetworkThread([host, port, timeout](State& state) { state.startConnect(host, port, timeout); });
    return true;
}

void TcpSocket::readExactly(size_t length, std::optional<Duration> timeout, int64_t tag) {
    onNetworkThread([length, timeout, tag](State& state) {
        state.queueRead({State::ReadKind::Exactly, length, {}, timeout, tag});
    });
}

void TcpSocket::readUntil(std::vector<uint8_t> delimiter, size_t maxLength, std::optional<Duration> timeout,
                          int64_t tag) {
    onNetworkThread([delimiter = std::move(delimiter), maxLength, timeout, tag](State& state) mutable {
        state.queueRead({State::ReadKind::Until, maxLength, std::move(delimiter), timeout, tag});
    });
}

void TcpSocket::read(std::optional<Duration> timeout, int64_t tag) {
    onNetworkThread([timeout, tag](State& state) {
        state.queueRead({State::ReadKind::Available, 0, {}, timeout, tag});
    });
}

void TcpSocket::write(std::vector<uint8_t> data, std::optional<Duration> timeout, int64_t tag) {
    onNetworkThread([data = std::move(data), timeout, tag](State& state) mutable {
        state.queueWrite({std::move(data), 0, timeout, tag});
    });
}

void TcpSocket::disconnect() {
    onNetworkThread([](State& state) { state.close({}, true); });
}

void TcpSocket::disconnectAfterWriting() {
    onNetworkThread([](State& state) {
        state.closeAfterWrites = true;
        // Before the connection is made, the close waits for it and the
        // writes queued until then.
        state.pumpWrites();
    });
}

bool TcpSocket::setNoDelay(bool on) {
    bool done = false;
    // done stays false when the network thread has stopped, since the dropped call never runs.
    state_->calls.runAndWait(*state_->core, state_, [&] {
        if (state_->phase != State::Phase::Connected) return;
        std::error_code error;
        state_->socket.set_option(asio::ip::tcp::no_delay(on), error);
        done = !error;
    });
    return done;
}

bool TcpSocket::isConnected() const { return state_->connected; }

std::string TcpSocket::connectedHost() const {
    std::lock_guard lock(state_->mutex);
    return state_->peerHost;
}

uint16_t TcpSocket::connectedPort() const {
    std::lock_guard lock(state_->mutex);
    return state_->peerPort;
}

uint16_t TcpSocket::localPort() const {
    std::lock_guard lock(state_->mutex);
    return state_->ownPort;
}

}  // namespace platform
