#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "noxautils/Bytes.h"
#include "platform/Timer.h"
#include "platform/net/TcpSocket.h"

namespace noxa {

class NoxaTCPTunelConnection;

// Told what a tunnel connection reads and when it closes; on the main
// thread.
class NoxaTCPTunelConnectionDelegate {
public:
    virtual ~NoxaTCPTunelConnectionDelegate() = default;
    virtual void onDataAvailable(NoxaTCPTunelConnection& connection, Bytes data) = 0;
    virtual void onDisconnect(NoxaTCPTunelConnection& connection) = 0;
};

// One forwarded local connection. What it reads is collected and handed to
// its delegate once no new bytes came for 45 ms, or at once when 64 KiB are
// waiting (reading then pauses until they are handed on, so the buffer
// stays bounded); what the remote side sends for it is written to the local
// application, each write given 45 s.
//
// The connection keeps itself alive while its socket is open, so that a
// close asked for by the remote side still reports back once the socket is
// closed. Before reporting a close it hands on what it has read.
//
// Threads: socket notices arrive on the network thread; the flush timer,
// the hand-over and the close report run on the main thread. The read buffer
// and the close state are guarded by one mutex.
class NoxaTCPTunelConnection final : public platform::TcpSocketDelegate,
                                     public std::enable_shared_from_this<NoxaTCPTunelConnection> {
public:
    static constexpr std::chrono::milliseconds kSendWait{45};
    static constexpr size_t kFlushLimit = 64 * 1024;
    static constexpr std::chrono::seconds kWriteTimeout{45};

    // Takes over an accepted socket and starts reading from it.
    static std::shared_ptr<NoxaTCPTunelConnection> initWithSocket(
        std::shared_ptr<platform::TcpSocket> socket, std::string magicId,
        std::weak_ptr<NoxaTCPTunelConnectionDelegate> delegate);

    const std::string& magicId() const { return magicId_; }
    const std::string& host() const { return host_; }
    uint16_t port() const { return port_; }

    // Queues bytes for the local application; false, and the bytes dropped,
    // when the socket is no longer connected.
    bool writeData(Bytes data);
    // Closes the socket once the bytes already queued for it are written.
    void disconect();
    // Closes the socket now, reporting nothing.
    void abandon();

    void socketDidRead(platform::TcpSocket& socket, std::vector<uint8_t> data, int64_t tag) override;
    void socketDidWrite(platform::TcpSocket& socket, int64_t tag, size_t length) override;
    void socketDidDisconnect(platform::TcpSocket& socket, const platform::SocketError& error) override;

private:
    NoxaTCPTunelConnection(std::shared_ptr<platform::TcpSocket> socket, std::string magicId,
                           std::weak_ptr<NoxaTCPTunelConnectionDelegate> delegate);

    void readNext();
    // (Re)arms the flush timer; main thread.
    void waitAndSend();
    // Hands everything read so far to the delegate; main thread.
    void flush();

    const std::shared_ptr<platform::TcpSocket> socket_;
    const std::string magicId_;
    const std::string host_;
    const uint16_t port_;
    const std::weak_ptr<NoxaTCPTunelConnectionDelegate> delegate_;

    std::mutex mutex_;  // guards the fields below
    Bytes dataRead_;
    bool readPaused_ = false;
    size_t writesPending_ = 0;
    bool closeRequested_ = false;
    std::shared_ptr<NoxaTCPTunelConnection> keepAlive_;

    platform::Timer sendWaitTimer_;  // main thread only
};

}  // namespace noxa
