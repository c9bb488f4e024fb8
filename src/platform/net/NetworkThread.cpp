#include "platform/net/NetworkThread.h"

#include "platform/net/NetworkCore.h"

namespace platform {

NetworkThread::NetworkThread(std::shared_ptr<Clock> clock) : core_(std::make_unique<Core>(std::move(clock))) {
    std::promise<void> started;
    auto ready = started.get_future();
    thread_ = std::thread([core = core_.get(), &started] {
        core->threadId = std::this_thread::get_id();
        started.set_value();
        core->io.run();
    });
    ready.wait();
}

NetworkThread::~NetworkThread() {
    // With every socket dropped, the loop runs out of work once their closes
    // and the aborted operations have run, and returns.
    core_->work.reset();
    thread_.join();
}

void NetworkThread::post(Task task) { asio::post(core_->io, std::move(task)); }

void NetworkThread::sync(const Task& task) { core_->sync(task); }

void NetworkThread::Core::sync(const std::function<void()>& fn) {
    if (std::this_thread::get_id() == threadId) {
        fn();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    asio::post(io, [&fn, &done] {
        fn();
        done.set_value();
    });
    finished.wait();
}

bool NetworkThread::isCurrent() const { return std::this_thread::get_id() == core_->threadId; }

SocketError socketErrorFrom(const std::error_code& error) {
    if (!error) return {};
    if (error == asio::error::eof) return {SocketErrorKind::ClosedByPeer, "Socket closed by remote peer"};
    if (error == asio::error::connection_refused) return {SocketErrorKind::ConnectionRefused, error.message()};
    return {SocketErrorKind::Other, error.message()};
}

}  // namespace platform
