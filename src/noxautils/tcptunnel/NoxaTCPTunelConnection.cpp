/*
 * Wraps one accepted local socket for the tunnel. Reads pile up in dataRead_ until a main-thread
 * flush hands them to the delegate. A flush is forced when kFlushLimit is reached, and comes after
 * kSendWait of quiet otherwise. Writes are counted, so a requested close waits for the last one to
 * finish. keepAlive_ makes the object own itself from initWithSocket until socketDidDisconnect or
 * abandon takes that reference.
 */
#include "noxautils/tcptunnel/NoxaTCPTunelConnection.h"

#include "platform/MainQueue.h"

namespace noxa {

namespace {

// Tags are echoed back in socket notices, but the notices here ignore them.
constexpr int64_t kReadTag = 0;
constexpr int64_t kWriteTag = 0;

}  // namespace

NoxaTCPTunelConnection::NoxaTCPTunelConnection(std::shared_ptr<platform::TcpSocket> socket, std::string magicId,
                                               std::weak_ptr<NoxaTCPTunelConnectionDelegate> delegate)
    : socket_(std::move(socket)),
      magicId_(std::move(magicId)),
      host_(socket_->connectedHost()),
      port_(socket_->connectedPort()),
      delegate_(std::move(delegate)) {}

std::shared_ptr<NoxaTCPTunelConnection> NoxaTCPTunelConnection::initWithSocket(
    std::shared_ptr<platform::TcpSocket> socket, std::string magicId,
    std::weak_ptr<NoxaTCPTunelConnectionDelegate> delegate) {
    // The constructor is private, so make_shared cannot reach it.
    auto connection = std::shared_ptr<NoxaTCPTunelConnection>(
        new NoxaTCPTunelConnection(std::move(socket), std::move(magicId), std::move(delegate)));
    // The self-reference is set before the first read, so the connection outlives whoever called
    // this until the socket closes.
    connection->keepAlive_ = connection;
    connection->socket_->setDelegate(connection);
    // This comes after setDelegate, so the first read notice arrives here.
    connection->readNext();
    return connection;
}

void NoxaTCPTunelConnection::readNext() { socket_->read(std::nullopt, kReadTag); }

bool NoxaTCPTunelConnection::writeData(Bytes data) {
    if (!socket_->isConnected()) return false;
    // Empty data is never handed to the socket, so no write notice comes for it and writesPending_
    // stays balanced.
    if (data.empty()) return true;
    {
        std::lock_guard lock(mutex_);
        ++writesPending_;
    }
    socket_->write(std::move(data), kWriteTimeout, kWriteTag);
    return true;
}

void NoxaTCPTunelConnection::disconect() {
    if (!socket_->isConnected()) return;
    {
        std::lock_guard lock(mutex_);
        closeRequested_ = true;
        // While writes are pending, socketDidWrite disconnects once the count drops to zero.
        if (writesPending_ > 0) return;
    }
    socket_->disconnect();
}

void NoxaTCPTunelConnection::abandon() {
    // The delegate is cleared first, so no socketDidDisconnect follows and nothing is reported.
    socket_->setDelegate({});
    socket_->disconnect();
    // self is declared before the lock, so the guard unlocks first and the object, which owns the
    // mutex, is freed afterwards.
    std::shared_ptr<NoxaTCPTunelConnection> self;
    std::lock_guard lock(mutex_);
    self.swap(keepAlive_);
}

void NoxaTCPTunelConnection::socketDidRead(platform::TcpSocket& /*socket*/, std::vector<uint8_t> data,
                                           int64_t /*tag*/) {
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        dataRead_.insert(dataRead_.end(), data.begin(), data.end());
        full = dataRead_.size() >= kFlushLimit;
        // Reading stops here and flush resumes it, so the buffer grows past kFlushLimit by at most
        // one read.
        readPaused_ = full;
    }
    auto self = weak_from_this();
    if (full) {
        platform::MainQueue::shared().async([self] {
            if (auto connection = self.lock()) connection->flush();
        });
        return;
    }
    readNext();
    // Each read restarts the wait. Reads at 0, 30 and 60 ms bring one flush at about 105 ms.
    waitAndSend();
}

void NoxaTCPTunelConnection::socketDidWrite(platform::TcpSocket& /*socket*/, int64_t /*tag*/, size_t /*length*/) {
    {
        std::lock_guard lock(mutex_);
        // The guard keeps the count from wrapping below zero.
        if (writesPending_ > 0) --writesPending_;
        if (!closeRequested_ || writesPending_ > 0) return;
    }
    socket_->disconnect();
}

void NoxaTCPTunelConnection::socketDidDisconnect(platform::TcpSocket& /*socket*/,
                                                 const platform::SocketError& /*error*/) {
    std::shared_ptr<NoxaTCPTunelConnection> self;
    {
        std::lock_guard lock(mutex_);
        self = std::move(keepAlive_);
    }
    // The reference is already gone after abandon or an earlier notice, so the close is reported
    // once.
    if (!self) return;
    // On the main thread, after any flush already queued there, so that the
    // last bytes read go out before the close.
    platform::MainQueue::shared().async([self] {
        self->flush();
        if (auto delegate = self->delegate_.lock()) delegate->onDisconnect(*self);
    });
}

void NoxaTCPTunelConnection::waitAndSend() {
    // The timer may only be touched on the main thread, so arming it is posted there. The weak
    // capture lets a dead connection drop the task.
    platform::MainQueue::shared().async([self = weak_from_this()] {
        auto connection = self.lock();
        if (!connection) return;
        connection->sendWaitTimer_.cancel();
        connection->sendWaitTimer_ = platform::MainQueue::shared().after(kSendWait, [self] {
            if (auto target = self.lock()) target->flush();
        });
    });
}

void NoxaTCPTunelConnection::flush() {
    // A flush forced by the limit or by disconnect cancels the pending quiet-period flush.
    sendWaitTimer_.cancel();
    Bytes data;
    bool resume = false;
    {
        std::lock_guard lock(mutex_);
        // The buffer is taken under the lock and handed on outside it, so the delegate never runs
        // with the mutex held.
        data.swap(dataRead_);
        resume = readPaused_;
        readPaused_ = false;
    }
    if (!data.empty()) {
        if (auto delegate = delegate_.lock()) delegate->onDataAvailable(*this, std::move(data));
    }
    // Reading resumes only when the limit paused it; otherwise socketDidRead already asked for the
    // next read.
    if (resume && socket_->isConnected()) readNext();
}

}  // namespace noxa
