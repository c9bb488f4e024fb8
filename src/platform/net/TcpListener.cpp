/*
 * Accepts TCP connections on the network thread for a handle that any thread may use. listen
 * checks the address on the calling thread, then opens, binds and listens on the network thread
 * while the caller waits. On success it starts a chain in which each accepted peer becomes a
 * connected TcpSocket, offered to the delegate before the next accept is queued. close and the
 * destructor both close the acceptor through the same ordered call queue, which ends the chain.
 */
#include "platform/net/TcpListener.h"

#include "platform/net/NetworkCore.h"

namespace platform {

struct TcpListener::State : OwnedSocketState<TcpListener, TcpListenerDelegate>,
                            std::enable_shared_from_this<TcpListener::State> {
    explicit State(std::shared_ptr<NetworkThread::Core> network)
        : OwnedSocketState(std::move(network)), acceptor(core->io) {}

    void acceptNext() {
        // The handler holds the state by shared pointer, so the state stays alive while an accept
        // is pending, even after the handle is gone. A failed accept, or one that completes after
        // the acceptor closed, ends the chain: nothing is delivered and no accept follows.
        acceptor.async_accept([self = shared_from_this()](const std::error_code& error, asio::ip::tcp::socket peer) {
            if (error || !self->acceptor.is_open()) return;
            auto socketState = std::make_shared<TcpSocket::State>(self->core, std::move(peer),
                                                                  TcpSocket::State::Phase::Idle);
            // Marking the connect as requested makes a later connect on the accepted socket return
            // false.
            socketState->connectRequested = true;
            socketState->markConnected();
            auto accepted = TcpSocket::wrap(std::move(socketState));
            self->deliver([&](TcpListenerDelegate& target, TcpListener& listener) {
                target.listenerDidAccept(listener, std::move(accepted));
            });
            // The next accept is queued only after the notice has returned, so connections are
            // handed over one at a time, in the order accepted.
            self->acceptNext();
        });
    }

    void closeForStop() override { close(); }

    void close() {
        std::error_code ignored;
        acceptor.close(ignored);
    }

    asio::ip::tcp::acceptor acceptor;
};

std::shared_ptr<TcpListener> TcpListener::create(NetworkThread& network, std::weak_ptr<TcpListenerDelegate> delegate) {
    auto state = std::make_shared<State>(network.core());
    return State::adopt(state, std::shared_ptr<TcpListener>(new TcpListener(state)), std::move(delegate));
}

TcpListener::~TcpListener() {
    // Passing state_ as the owner keeps the state alive until the queued close has run on the
    // network thread.
    state_->calls.run(*state_->core, state_, [state = state_.get()] { state->close(); });
}

bool TcpListener::listen(uint16_t port, std::string* error) {
    return listen(asio::ip::address_v4::any().to_string(), port, error);
}

bool TcpListener::listen(const std::string& address, uint16_t port, std::string* error) {
    std::error_code failure;
    const auto interfaceAddress = asio::ip::make_address_v4(address, failure);
    if (failure) {
        if (error) *error = failure.message();
        return false;
    }
    // This stays set when the network thread has stopped: the call is then dropped and never
    // clears it, so listen reports it.
    failure = asio::error::shut_down;
    state_->calls.runAndWait(*state_->core, state_, [&] {
        failure = {};
        auto& acceptor = state_->acceptor;
        if (acceptor.is_open()) {
            failure = asio::error::already_open;
            return;
        }
        const asio::ip::tcp::endpoint endpoint(interfaceAddress, port);
        acceptor.open(endpoint.protocol(), failure);
        if (!failure) acceptor.set_option(asio::socket_base::reuse_address(true), failure);
        if (!failure) acceptor.bind(endpoint, failure);
        if (!failure) acceptor.listen(asio::socket_base::max_listen_connections, failure);
        if (failure) {
            // Closing after a failed step leaves the acceptor closed, so a later listen can try
            // again.
            state_->close();
            return;
        }
        // The port is read back because 0 asks the system to pick one.
        state_->port = acceptor.local_endpoint(failure).port();
        state_->acceptNext();
    });
    if (failure && error) *error = failure.message();
    return !failure;
}

uint16_t TcpListener::localPort() const { return state_->port; }

void TcpListener::close() {
    state_->calls.run(*state_->core, state_, [state = state_.get()] { state->close(); });
}

}  // namespace platform
