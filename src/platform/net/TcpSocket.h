#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/net/SocketError.h"

namespace platform {

class NetworkThread;
class TcpSocket;

// Notices of one TCP socket, all delivered on its network thread. Every
// operation has an empty default, so a delegate takes only what it needs.
class TcpSocketDelegate {
public:
    virtual ~TcpSocketDelegate() = default;

    virtual void socketDidConnect(TcpSocket& /*socket*/) {}
    // One queued read completed; `tag` is the read's own.
    virtual void socketDidRead(TcpSocket& /*socket*/, std::vector<uint8_t> /*data*/, int64_t /*tag*/) {}
    // One queued write went out whole: `length` bytes.
    virtual void socketDidWrite(TcpSocket& /*socket*/, int64_t /*tag*/, size_t /*length*/) {}
    // Part of the current write went out: `length` bytes this time.
    virtual void socketDidWritePartial(TcpSocket& /*socket*/, int64_t /*tag*/, size_t /*length*/) {}
    // The current read or write ran out of time after `elapsed`. Answering a
    // positive duration extends it by that much (and the question comes
    // again when the extension runs out); zero lets it time out, which
    // closes the socket.
    virtual Duration socketShouldTimeout(TcpSocket& /*socket*/, SocketOperation /*operation*/, int64_t /*tag*/,
                                         Duration /*elapsed*/) {
        return Duration::zero();
    }
    // The socket closed; sent once, and nothing follows it. Not sent when the
    // socket closes because its last owner dropped it.
    virtual void socketDidDisconnect(TcpSocket& /*socket*/, const SocketError& /*error*/) {}
};

// One asynchronous TCP connection: the stand-in for the socket library's TCP
// socket. Reads and writes are queued and served in order, each with a tag
// and an optional time-out; a read takes exactly N bytes, everything up to
// and including a delimiter, or whatever has arrived. Operations may be
// called from any thread (reads and writes may be queued before the connect
// completes); the work and every notice run on the network thread.
//
// Dropping the last reference closes the socket without a notice.
// Thread safety: every member may be called from any thread.
class TcpSocket {
public:
    static std::shared_ptr<TcpSocket> create(NetworkThread& network, std::weak_ptr<TcpSocketDelegate> delegate = {});
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    void setDelegate(std::weak_ptr<TcpSocketDelegate> delegate);

    // Starts connecting to a host name or address. False at once when the
    // host is empty, the port 0 or the socket was connected before; every
    // later failure, the time-out included, comes as the close notice.
    bool connect(const std::string& host, uint16_t port, Duration timeout);

    void readExactly(size_t length, std::optional<Duration> timeout, int64_t tag);
    // Reads up to and including `delimiter`; when `maxLength` bytes have
    // arrived without it, the socket closes with `ReadMaxedOut`.
    void readUntil(std::vector<uint8_t> delimiter, size_t maxLength, std::optional<Duration> timeout, int64_t tag);
    // Reads whatever has arrived (at least one byte).
    void read(std::optional<Duration> timeout, int64_t tag);
    void write(std::vector<uint8_t> data, std::optional<Duration> timeout, int64_t tag);

    // Closes now; pending reads and writes are dropped and the close notice
    // follows with `SocketErrorKind::None`.
    void disconnect();
    // Closes once every write queued before this call has gone out whole
    // (at once when none is pending); reads are dropped then, and the close
    // notice follows with `SocketErrorKind::None`. A write queued after
    // this call is not sent.
    void disconnectAfterWriting();
    // Switches Nagle's algorithm off (TCP no-delay on) or back on. False
    // when the socket is not connected or the system refused.
    bool setNoDelay(bool on);

    bool isConnected() const;
    // The peer's address and port, and our own port, once connected; they
    // stay readable after the close.
    std::string connectedHost() const;
    uint16_t connectedPort() const;
    uint16_t localPort() const;

    struct State;

private:
    friend class TcpListener;
    explicit TcpSocket(std::shared_ptr<State> state);
    static std::shared_ptr<TcpSocket> wrap(std::shared_ptr<State> state);
    // Runs `call` on the network thread, after the calls made before it.
    void onNetworkThread(std::function<void(State&)> call);

    std::shared_ptr<State> state_;
};

}  // namespace platform
