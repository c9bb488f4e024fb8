/*
 * Carries the link over a single stream socket. `Connect` reads the link name as a local socket
 * path or an IPv4 address and port, then either binds and listens (server) or only makes a
 * non-blocking client socket (client). On the server `ReadReady` accepts the one connection and
 * closes the listener; on the client `WriteReady` drives the non-blocking connect to completion,
 * retrying on fresh sockets. Both sides then read and write through `connectedFd_`, which
 * `GetState` also reads from other threads. `CloseAll` releases every descriptor and removes the
 * socket file only if it is still the one this server bound.
 */
#include "ipc/CSockets.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "ipc/CLogger.h"

namespace ipc {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// The whole text must be decimal digits giving 1 to 65535: "8080" gives 8080, while "", "0",
// "70000", "80x" and " 80" all fail, and a number too big for `unsigned` fails through
// `from_chars`' range error.
bool ParsePort(const std::string& text, uint16_t& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return false;
    port = uint16_t(value);
    return true;
}

// Copies the path without its terminator; the zeroed struct supplies the terminator when the path
// is shorter than `sun_path`, and `Connect` caps the path at `kMaxPathLength` first.
sockaddr_un LocalAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

}  // namespace

int ParseIpcAddress(const std::string& name, std::string& address, std::string& port) {
    // Cleared first, so the early path returns leave both outputs empty.
    address.clear();
    port.clear();
    // Any character outside digits, "." and ":" makes a path: "/tmp/link" and "localhost:80" are
    // both paths.
    if (name.find_first_not_of("0123456789.:") != std::string::npos) return kLocalPath;
    // ":5000" gives port "5000" and kind 0; ":abc" never gets here, because its letters already
    // made it a path.
    if (name.find('.') == std::string::npos && !name.empty() && name[0] == ':') {
        port = name.substr(1);
        return kPortOnly;
    }
    const size_t colon = name.find(':');
    if (colon == std::string::npos) return kLocalPath;
    in_addr parsed{};
    // `inet_pton` accepts only a full dotted quad, so "1.2.3:80" and "5000" (no colon) fall back
    // to a path.
    if (inet_pton(AF_INET, name.substr(0, colon).c_str(), &parsed) != 1) return kLocalPath;
    address = name.substr(0, colon);
    port = name.substr(colon + 1);
    return port.empty() ? kLocalPath : kAddressAndPort;
}

CSockets::CSockets(bool secure, int bufferSize) : CIpc(secure, bufferSize) {}

// The descriptors close only after `StopThreads`, since the transport runs on the link's threads.
CSockets::~CSockets() {
    StopThreads();
    CloseAll();
}

// Does nothing for a negative descriptor, and resets it to -1, so closing twice is harmless.
// `shutdown` on a listening socket fails (not connected); the failure is only logged.
void CSockets::CloseSocket(int& fd) {
    if (fd < 0) return;
    if (shutdown(fd, SHUT_RDWR) != 0) IPC_LOG(kDebug, "Error shutting down socket (errno %d)", errno);
    if (close(fd) != 0) {
        IPC_LOG(kDebug, "Error closing socket (errno %d)", errno);
    } else {
        IPC_LOG(kDebug, "Socket closed.");
    }
    fd = -1;
}

// `connectedFd_` is swapped to -1 before any close, so `GetState` stops reporting a connection
// first. On a client it equals `clientFd_` (set in `WriteReady`), so it is closed once, through
// `clientFd_`; on a server it is the accepted socket and is closed here.
void CSockets::CloseAll() {
    IPC_LOG(kDebug, "Closing Listen socket. (%d)", listenFd_);
    CloseSocket(listenFd_);
    int connected = connectedFd_.exchange(-1);
    if (connected != clientFd_) CloseSocket(connected);
    IPC_LOG(kDebug, "Closing Client socket. (%d)", clientFd_);
    CloseSocket(clientFd_);
    if (boundPath_) {
        // Only the socket file this server made goes, never one that took
        // its place since.
        struct stat status {};
        // The file is removed only while it is still a socket with the inode recorded at bind; a
        // file that has gone or been replaced is left alone.
        if (lstat(path_.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_ino == boundInode_) {
            IPC_LOG(kDebug, "Unlink the address (%s) as a master.", path_.c_str());
            unlink(path_.c_str());
        }
        boundPath_ = false;
    }
}

uint32_t CSockets::GetState() {
    if (!Running()) return kStopped;
    // Connected needs both a socket and a finished handshake; until then a running link reports
    // connecting.
    return connectedFd_ >= 0 && HandshakeDone() ? kConnected : kConnecting;
}

bool CSockets::Connect(bool server) {
    // Each call starts from nothing, so `Connect` may be called again after a failure.
    CloseAll();
    connecting_ = false;
    connectErrors_ = 0;
    std::string address, port;
    const int kind = ParseIpcAddress(Name(), address, port);
    tcp_ = kind != kLocalPath;
    target_ = sockaddr_in{};
    if (tcp_) {
        // A port alone means the loopback address on both sides: the link
        // never listens on every interface.
        if (kind == kPortOnly) address = kLoopback;
        uint16_t number = 0;
        // The port is checked here, not in `ParseIpcAddress`, so ":0" and ":99999" are refused
        // before any socket exists.
        if (!ParsePort(port, number) || inet_pton(AF_INET, address.c_str(), &target_.sin_addr) != 1) {
            IPC_LOG(kError, "Wrong socket address \"%s\".", Name().c_str());
            return false;
        }
        target_.sin_family = AF_INET;
        target_.sin_port = htons(number);
    } else {
        path_ = Name();
        // An empty path, or one longer than 104 bytes, is refused before `LocalAddress` copies it.
        if (path_.empty() || path_.size() > kMaxPathLength) {
            IPC_LOG(kError, "Wrong socket path \"%s\".", path_.c_str());
            return false;
        }
    }

    // A client only gets its socket here; the connect itself happens in `WriteReady`.
    if (!server) return MakeClientSocket();

    // Non-blocking, so `accept4` in `ReadReady` returns at once when no one is connecting.
    listenFd_ = socket(tcp_ ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        if (tcp_) {
            IPC_LOG(kWarning, "Error creating remote socket.");
        } else {
            IPC_LOG(kWarning, "Error creating local socket.");
        }
        return false;
    }
    if (!Bind(listenFd_)) {
        CloseSocket(listenFd_);
        return false;
    }
    IPC_LOG(kTrace, "Local socket bind successful - waiting for incoming connections.");
    // A backlog of 1 matches the single connection the server takes.
    if (listen(listenFd_, 1) != 0) {
        IPC_LOG(kDebug, "Closing Listen socket. (%d)", listenFd_);
        CloseSocket(listenFd_);
        IPC_LOG(kError, "Failed to start listening on socket.");
        return false;
    }
    return true;
}

bool CSockets::Bind(int fd) {
    if (tcp_) {
        const int reuse = 1;
        // `SO_REUSEADDR` lets a restarted server bind a port still held by connections of its
        // earlier run.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&target_), sizeof target_) != 0) {
            IPC_LOG(kError, "Remote socket bind failed (errno: %d).", errno);
            return false;
        }
        return true;
    }
    const sockaddr_un address = LocalAddress(path_);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // `errno` is saved before `lstat`, which may overwrite it.
        const int error = errno;
        struct stat status {};
        // Nothing at the path that `lstat` can see: the first bind error is final.
        if (lstat(path_.c_str(), &status) != 0) {
            IPC_LOG(kError, "Local socket bind failed (errno: %d).", error);
            return false;
        }
        // A socket of this user left from an earlier run is replaced;
        // anything else at the path stays and the link fails.
        if (!S_ISSOCK(status.st_mode) || status.st_uid != geteuid() || unlink(path_.c_str()) != 0) {
            IPC_LOG(kError, "Cannot unlink address being re-used.");
            return false;
        }
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            IPC_LOG(kError, "Local socket bind failed after unlink (errno: %d).", errno);
            return false;
        }
    }
    // Records the inode of the file just bound, for `CloseAll`; if `lstat` fails, `boundPath_`
    // stays false and the file is never removed.
    struct stat status {};
    if (lstat(path_.c_str(), &status) == 0) {
        boundPath_ = true;
        boundInode_ = status.st_ino;
    }
    return true;
}

// A socket whose connect has failed is not reused: each retry gets a new one.
bool CSockets::MakeClientSocket() {
    CloseSocket(clientFd_);
    connecting_ = false;
    clientFd_ = socket(tcp_ ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (clientFd_ < 0) {
        IPC_LOG(kError, "Error creating client socket.");
        return false;
    }
    return true;
}

void CSockets::SetBufferSizes(int fd) {
    const int size = BufferSize();
    // A size of 0 keeps the system's buffer sizes; otherwise both directions get the same size.
    if (size == 0) return;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

int CSockets::ReadReady() {
    // A client is ready to read only once `WriteReady` has set `connectedFd_`.
    if (!IsServer()) return connectedFd_ >= 0 ? kReady : kNotYet;
    if (connectedFd_ >= 0) return kReady;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // No connection waiting yet (or an interrupted call): report not ready so the caller asks
        // again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kNotYet;
        IPC_LOG(kError, "Error accepting connection (errno: %d).", errno);
        CloseSocket(listenFd_);
        return kFailed;
    }
    SetBufferSizes(fd);
    connectedFd_ = fd;
    IPC_LOG(kDebug, "Closing listening socket. (%d)", listenFd_);
    // The listener closes as soon as one connection is taken, so no second client is ever
    // accepted.
    CloseSocket(listenFd_);
    return kReady;
}

int CSockets::WriteReady() {
    if (IsServer()) return connectedFd_ >= 0 ? kReady : kNotYet;
    if (connectedFd_ >= 0) return kReady;
    int error = 0;
    // First call: `connect` is started. Later calls: a zero-timeout poll for writability, then
    // `SO_ERROR` gives the outcome of the pending connect.
    if (connecting_) {
        pollfd entry{clientFd_, POLLOUT, 0};
        const int result = poll(&entry, 1, 0);
        if (result < 0) {
            IPC_LOG(kDebug, "Closing Client socket. (%d)", clientFd_);
            CloseSocket(clientFd_);
            return kFailed;
        }
        if (result == 0) return kNotYet;
        socklen_t length = sizeof error;
        getsockopt(clientFd_, SOL_SOCKET, SO_ERROR, &error, &length);
        connecting_ = false;
    } else {
        const sockaddr_un local = LocalAddress(path_);
        const int result = tcp_ ? connect(clientFd_, reinterpret_cast<const sockaddr*>(&target_), sizeof target_)
                                : connect(clientFd_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        // A connect that completes at once, as a local socket may, gives error 0 and goes straight
        // to ready.
        error = result == 0 ? 0 : errno;
        if (error == EINPROGRESS || error == EALREADY) {
            connecting_ = true;
            return kNotYet;
        }
    }
    if (error == 0) {
        SetBufferSizes(clientFd_);
        connectedFd_ = clientFd_;
        return kReady;
    }
    // The server is not there yet: try again on a fresh socket.
    if (error == ECONNREFUSED || error == ENOENT) return MakeClientSocket() ? kNotYet : kFailed;
    // Other errors count: the first and second get a fresh socket, and the third
    // (`kMaxConnectErrors` is 3) closes the socket and fails.
    if (++connectErrors_ >= kMaxConnectErrors) {
        IPC_LOG(kError, "Error connecting to socket (errno: %d).", error);
        IPC_LOG(kDebug, "Closing Client socket. (%d)", clientFd_);
        CloseSocket(clientFd_);
        return kFailed;
    }
    IPC_LOG(kDebug, "Re-trying connection - attempt no. %d.", int(connectErrors_));
    return MakeClientSocket() ? kNotYet : kFailed;
}

bool CSockets::Read(std::vector<uint8_t>& data) {
    const Transfer result = ReadFully(connectedFd_, data, 1000, [](int fd, void* at, size_t count) {
        // `MSG_DONTWAIT` keeps each `recv` from blocking, whatever the socket's flags.
        return recv(fd, at, count, MSG_DONTWAIT);
    });
    if (result == kTransferClosed) IPC_LOG(kDebug, "Reading part of socket disconnected.");
    if (result == kTransferBroken) IPC_LOG(kDebug, "Error reading data (errno: %d)", errno);
    return Succeeded(result);
}

bool CSockets::Write(noxa::ByteView data) {
    // A wait that times out waits again.
    const Transfer result = WriteFully(connectedFd_, data, 1000, false, [](int fd, const void* at, size_t count) {
        // `MSG_NOSIGNAL` turns a write to a peer that has gone into an `EPIPE` failure, so the
        // process receives no `SIGPIPE`.
        return send(fd, at, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    });
    if (result == kTransferBroken) IPC_LOG(kError, "IPC - Error writing data (errno %d).", errno);
    return Succeeded(result);
}

}  // namespace ipc
