#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Why a socket closed, as its close notice tells it.
enum class SocketErrorKind {
    None,               // closed by its owner
    ConnectTimeout,     // no connection within the connect time-out
    ReadTimeout,        // a read did not complete within its time-out
    WriteTimeout,       // a write (or a datagram send) did not complete within its time-out
    ReadMaxedOut,       // a read up to a delimiter reached its maximum length first
    ConnectionRefused,  // the peer refused the connection
    ClosedByPeer,       // the peer closed its end
    Other,              // any other transport error; the message tells which
};

struct SocketError {
    SocketErrorKind kind = SocketErrorKind::None;
    std::string message;

    explicit operator bool() const { return kind != SocketErrorKind::None; }
};

// Which operation a time-out question is about.
enum class SocketOperation { Read, Write };

}  // namespace platform
