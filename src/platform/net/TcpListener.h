// Repeats the factory and copy bans of UdpSocket.h: both are handles to a state on the network thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class NetworkThread;
class TcpListener;
class TcpSocket;

class TcpListenerDelegate {
public:
    virtual ~TcpListenerDelegate() = default;
    // A connection was accepted, on the network thread. The new socket has
    // no delegate and reads nothing until its new owner gives it one.
    virtual void listenerDidAccept(TcpListener& listener, std::shared_ptr<TcpSocket> socket) = 0;
};

// A listening TCP socket on all local interfaces or one of them: the stand-in for the
// socket library's accepting socket. Dropping the last reference closes it.
// Thread safety: every member may be called from any thread.
class TcpListener {
public:
    static std::shared_ptr<TcpListener> create(NetworkThread& network, std::weak_ptr<TcpListenerDelegate> delegate);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Binds the port (0 lets the system choose) on all local IPv4 interfaces
    // and starts accepting. False with the reason in `error` when the port
    // cannot be bound or the listener listened before.
    bool listen(uint16_t port, std::string* error = nullptr);
    // The same on one local IPv4 address only ("127.0.0.1" takes connections
    // from this computer alone). False also when `address` is not one.
    bool listen(const std::string& address, uint16_t port, std::string* error = nullptr);
    // The bound port; 0 before `listen`.
    uint16_t localPort() const;
    // Stops accepting; connections accepted before stay open.
    void close();

    struct State;

private:
    explicit TcpListener(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace platform
