#include "platform/net/NetworkThread.h"

#include "platform/net/NetworkCore.h"

namespace platform {

namespace {
// The core whose loop the calling thread runs, if any.
thread_local const NetworkThread::Core* tCurrentCore = nullptr;
}  // namespace

NetworkThread::NetworkThread(std::shared_ptr<Clock> clock) : core_(std::make_shared<Core>(std::move(clock))) {
    std::promise<void> started;
    auto ready = started.get_future();
    // The thread uses the core by plain pointer: this object holds it until
    // the thread has been joined.
    thread_ = std::thread([core = core_.get(), &started] {
        tCurrentCore = core;
        started.set_value();
        core->io.run();
        tCurrentCore = nullptr;
    });
    ready.wait();
}

NetworkThread::~NetworkThread() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopped = true;
    }
    // Everything posted before the flag was set is ahead of this in the
    // loop's queue and still runs; then every socket still open is closed,
    // also those that others still hold, and the loop runs out of work once
    // the handlers of their ended operations have run.
    asio::post(core_->io, [core = core_.get()] { core->closeSockets(); });
    core_->work.reset();
    thread_.join();
    core_->timeouts.reset();
}

void NetworkThread::post(Task task) { core_->post(std::move(task)); }

void NetworkThread::sync(const Task& task) { core_->sync(task); }

bool NetworkThread::isCurrent() const { return core_->isCurrent(); }

bool NetworkThread::Core::isCurrent() const { return tCurrentCore == this; }

bool NetworkThread::Core::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex);
        if (!stopped) {
            asio::post(io, std::move(fn));
            return true;
        }
    }
    // Dropped outside the lock: what it holds may be a socket's last owner.
    return false;
}

void NetworkThread::Core::track(const std::shared_ptr<StoppableSocket>& socket) {
    std::lock_guard lock(mutex);
    socket->trackedAt = sockets.insert(sockets.end(), socket);
}

void NetworkThread::Core::untrack(StoppableSocket& socket) {
    std::lock_guard lock(mutex);
    if (socket.trackedAt) sockets.erase(*socket.trackedAt);
    socket.trackedAt.reset();
}

void NetworkThread::Core::closeSockets() {
    // A socket whose last owner is letting go of it right now is skipped:
    // its destructor closes it.
    std::vector<std::shared_ptr<StoppableSocket>> open;
    {
        std::lock_guard lock(mutex);
        for (const auto& known : sockets) {
            if (auto socket = known.lock()) open.push_back(std::move(socket));
        }
    }
    for (const auto& socket : open) socket->closeForStop();
}

bool NetworkThread::Core::sync(const std::function<void()>& fn) {
    if (isCurrent()) {
        fn();
        return true;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    if (!post([&fn, &done] {
            fn();
            done.set_value();
        })) {
        return false;
    }
    finished.wait();
    return true;
}

void SocketCalls::run(NetworkThread::Core& core, std::shared_ptr<void> owner, Call call) {
    if (core.isCurrent()) {
        drain();
        call();
        return;
    }
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(call));
    if (waiting_.size() > 1) return;  // the drain on its way takes this one too
    // Held while posting, so that no drain can take the call before it is
    // known whether the drain was posted.
    if (!core.post([this, owner = std::move(owner)] { drain(); })) waiting_.clear();
}

bool SocketCalls::runAndWait(NetworkThread::Core& core, std::shared_ptr<void> owner, const Call& call) {
    if (core.isCurrent()) {
        drain();
        call();
        return true;
    }
    // The call holds the only reference to the promise: a dropped call
    // breaks it, which ends the wait.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    bool ran = false;
    run(core, std::move(owner), [&call, &ran, done = std::move(done)] {
        call();
        ran = true;
        done->set_value();
    });
    finished.wait();
    return ran;
}

void SocketCalls::drain() {
    for (;;) {
        Call next;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        next();
    }
}

SocketError socketErrorFrom(const std::error_code& error) {
    if (!error) return {};
    if (error == asio::error::eof) return {SocketErrorKind::ClosedByPeer, "Socket closed by remote peer"};
    if (error == asio::error::connection_refused) return {SocketErrorKind::ConnectionRefused, error.message()};
    return {SocketErrorKind::Other, error.message()};
}

}  // namespace platform
