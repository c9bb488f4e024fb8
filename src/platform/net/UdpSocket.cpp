/*
 * Wraps an asio IPv4 UDP socket in a shared `State` that the public `UdpSocket` handle forwards
 * each request to through `calls`, together with `core`. `State` opens and binds the socket lazily
 * in `ensureOpen`, and every send, receive and option change goes through that first. Pending
 * sends and the receive loop capture `shared_from_this()`, so the state outlives the handle until
 * they complete. The `closed` flag turns every later completion into a no-op. Results reach the
 * delegate through `deliver` as sent, not-sent, received and closed notices.
 */
#include "platform/net/UdpSocket.h"

#include "platform/net/NetworkCore.h"

namespace platform {

// Holds the socket, the endpoint and buffer that each receive fills, and the flags that keep
// opening, receiving and closing to one time each.
struct UdpSocket::State : OwnedSocketState<UdpSocket, UdpSocketDelegate>,
                          std::enable_shared_from_this<UdpSocket::State> {
    explicit State(std::shared_ptr<NetworkThread::Core> network)
        : OwnedSocketState(std::move(network)), socket(core->io) {}

    // Opens and binds the socket on first use.
    std::error_code ensureOpen() {
        // A closed state never reopens: sends after `close` report not-sent, and `beginReceiving`
        // and `enableBroadcast` return false.
        if (closed) return asio::error::bad_descriptor;
        std::error_code error;
        // Already open means nothing to do, so repeated calls return an empty error and keep the
        // same port.
        if (socket.is_open()) return error;
        socket.open(asio::ip::udp::v4(), error);
        // Binding to port 0 on any address lets the system pick a free port, which the next line
        // reads back into `port`.
        if (!error) socket.bind(asio::ip::udp::endpoint(asio::ip::udp::v4(), 0), error);
        if (!error) port = socket.local_endpoint(error).port();
        // Any failure along open, bind or `local_endpoint` leaves the socket shut, so the next
        // call starts from scratch.
        if (error) socket.close();
        return error;
    }

    void send(std::vector<uint8_t> data, const std::string& host, uint16_t toPort, std::optional<Duration> timeout,
              int64_t tag) {
        std::error_code error;
        // The host must be a dotted IPv4 address, since no name lookup is done. Anything else
        // fails here and is reported as not-sent before the socket is even opened.
        const auto address = asio::ip::make_address_v4(host, error);
        if (!error) error = ensureOpen();
        if (error) {
            const SocketError failure = socketErrorFrom(error);
            deliver([&](UdpSocketDelegate& d, UdpSocket& s) { d.udpSocketDidNotSend(s, tag, failure); });
            return;
        }
        // Each send settles once: by its completion or by its time-out.
        auto settled = std::make_shared<bool>(false);
        // The completion and the timer share `settled`, and whichever runs first notifies. For
        // example, with a 2 s timeout and a completion after 3 s, the timer reports WriteTimeout
        // and the completion stays silent.
        Timer timer;
        if (timeout) {
            // The timer holds only a weak reference, so a pending timeout does not keep the state
            // alive; a gone state means no notice.
            std::weak_ptr<State> weak = weak_from_this();
            timer = core->armTimeout(*timeout, [weak, settled, tag] {
                auto self = weak.lock();
                if (!self || *settled) return;
                *settled = true;
                self->deliver([tag](UdpSocketDelegate& d, UdpSocket& s) {
                    d.udpSocketDidNotSend(s, tag, {SocketErrorKind::WriteTimeout, "Send operation timed out"});
                });
            });
        }
        // asio does not copy the buffer, so the bytes live on the heap and are captured by the
        // completion until `async_send_to` finishes.
        auto payload = std::make_shared<std::vector<uint8_t>>(std::move(data));
        socket.async_send_to(asio::buffer(*payload), asio::ip::udp::endpoint(address, toPort),
                             [self = shared_from_this(), payload, settled, timer, tag](const std::error_code& failure,
                                                                                       size_t) mutable {
                                 timer.cancel();
                                 // After `close`, a send that completes (including one aborted by
                                 // the close) produces no notice.
                                 if (*settled || self->closed) return;
                                 *settled = true;
                                 if (failure) {
                                     const SocketError reason = socketErrorFrom(failure);
                                     self->deliver([&](UdpSocketDelegate& d, UdpSocket& s) {
                                         d.udpSocketDidNotSend(s, tag, reason);
                                     });
                                 } else {
                                     self->deliver([tag](UdpSocketDelegate& d, UdpSocket& s) { d.udpSocketDidSend(s, tag); });
                                 }
                             });
    }

    // Only one receive is outstanding at a time, because each shares `datagram` and `sender`. The
    // next receive starts only after the current datagram has been copied out.
    void receiveNext() {
        socket.async_receive_from(asio::buffer(datagram), sender,
                                  [self = shared_from_this()](const std::error_code& error, size_t count) {
                                      if (self->closed) return;
                                      if (error) {
                                          // Any receive error ends the socket with a close notice,
                                          // which also stops the loop.
                                          self->close(socketErrorFrom(error), true);
                                          return;
                                      }
                                      const auto address = self->sender.address();
                                      // A sender that is not IPv4 is passed on with an empty host.
                                      const std::string host = address.is_v4() ? address.to_string() : "";
                                      std::vector<uint8_t> data(self->datagram.begin(),
                                                                self->datagram.begin() + static_cast<std::ptrdiff_t>(count));
                                      const uint16_t fromPort = self->sender.port();
                                      self->deliver([&](UdpSocketDelegate& d, UdpSocket& s) {
                                          d.udpSocketDidReceive(s, std::move(data), host, fromPort);
                                      });
                                      self->receiveNext();
                                  });
    }

    // The stop path closes without a notice to the delegate.
    void closeForStop() override { close({}, false); }

    // `closed` makes this idempotent. Closing the socket cancels pending operations, whose
    // handlers then see `closed` and return.
    void close(SocketError error, bool notify) {
        if (closed) return;
        closed = true;
        std::error_code ignored;
        socket.close(ignored);
        if (notify) deliver([&error](UdpSocketDelegate& d, UdpSocket& s) { d.udpSocketDidClose(s, error); });
    }

    asio::ip::udp::socket socket;
    asio::ip::udp::endpoint sender;
    // Large enough for any IPv4 datagram.
    std::array<uint8_t, 65536> datagram{};
    // Guards against a second `beginReceiving` starting a second receive loop on the same buffer.
    bool receiving = false;
    bool closed = false;
};

std::shared_ptr<UdpSocket> UdpSocket::create(NetworkThread& network, std::weak_ptr<UdpSocketDelegate> delegate) {
    auto state = std::make_shared<State>(network.core());
    return State::adopt(state, std::shared_ptr<UdpSocket>(new UdpSocket(state)), std::move(delegate));
}

// Dropping the handle closes the socket without a close notice, as the delegate's contract says.
UdpSocket::~UdpSocket() {
    state_->calls.run(*state_->core, state_, [state = state_.get()] { state->close({}, false); });
}

bool UdpSocket::enableBroadcast(bool on, std::string* error) {
    std::error_code failure = asio::error::shut_down;
    // If the lambda never runs, `failure` keeps `shut_down`, so the call returns false with that
    // reason.
    state_->calls.runAndWait(*state_->core, state_, [&] {
        failure = state_->ensureOpen();
        if (!failure) state_->socket.set_option(asio::socket_base::broadcast(on), failure);
    });
    if (failure && error) *error = failure.message();
    return !failure;
}

void UdpSocket::sendTo(std::vector<uint8_t> data, const std::string& host, uint16_t port,
                       std::optional<Duration> timeout, int64_t tag) {
    state_->calls.run(*state_->core, state_,
                      [state = state_.get(), data = std::move(data), host, port, timeout, tag]() mutable {
                          state->send(std::move(data), host, port, timeout, tag);
                      });
}

bool UdpSocket::beginReceiving(std::string* error) {
    std::error_code failure = asio::error::shut_down;
    state_->calls.runAndWait(*state_->core, state_, [&] {
        failure = state_->ensureOpen();
        // A second call on an open, receiving socket does nothing and returns true.
        if (failure || state_->receiving) return;
        state_->receiving = true;
        state_->receiveNext();
    });
    if (failure && error) *error = failure.message();
    return !failure;
}

void UdpSocket::close() {
    state_->calls.run(*state_->core, state_, [state = state_.get()] { state->close({}, true); });
}

// Reads `port` directly; it is set by the first successful `ensureOpen`.
uint16_t UdpSocket::localPort() const { return state_->port; }

}  // namespace platform
