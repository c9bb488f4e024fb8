#include "platform/qt/QuitRequests.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

namespace platform {

namespace {

// The write end of the running instance's pipe; a signal handler may only
// write to it.
volatile std::sig_atomic_t signalPipe = -1;

constexpr int kSignals[] = {SIGTERM, SIGINT};

void onSignal(int number) {
    const int fd = signalPipe;
    if (fd < 0) return;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

}  // namespace

QuitRequests::QuitRequests(QGuiApplication& application, std::function<bool()> onRequest,
                           std::function<void()> onOrder)
    : QObject(&application), onRequest_(std::move(onRequest)), onOrder_(std::move(onOrder)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipe_) != 0) {
        spdlog::error("QuitRequests - No pipe for the quit signals; they end the program at once");
    } else {
        signalPipe = pipe_[1];
        notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            ssize_t count = 0;
            int number = 0;
            while ((count = ::read(pipe_[0], bytes, sizeof bytes)) > 0) number = bytes[count - 1];
            spdlog::info("QuitRequests - {} ends the program", number == SIGINT ? "SIGINT" : "SIGTERM");
            if (onOrder_) onOrder_();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int number : kSignals) ::sigaction(number, &action, nullptr);
    }
#ifndef QT_NO_SESSIONMANAGER
    // The end of the desktop session: the program may still cancel it.
    connect(&application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!manager.allowsInteraction()) return;
        spdlog::info("QuitRequests - The desktop session ends");
        const bool mayEnd = onRequest_ && onRequest_();
        manager.release();
        if (!mayEnd) manager.cancel();
    });
#endif
}

QuitRequests::~QuitRequests() {
    if (signalPipe == pipe_[1]) {
        for (const int number : kSignals) ::signal(number, SIG_DFL);
        signalPipe = -1;
    }
    delete notifier_;
    for (const int fd : pipe_) {
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace platform
