/*
 * Checks that only one console runs per user, over a local socket. A later start connects, writes
 * its links and an "activate" line, and disconnects. The first start keeps a QLocalServer whose
 * connections are read line by line into the Events callbacks.
 */
#include "console/appui/SingleInstanceGuard.h"

#include <QLocalSocket>

#include <unistd.h>

#include "noxautils/log/Log.h"

namespace console {

// The user id in the name gives each user a separate socket.
QString SingleInstanceGuard::socketName() { return QStringLiteral("farlink-console-%1").arg(::getuid()); }

SingleInstanceGuard::SingleInstanceGuard(QString name) : name_(std::move(name)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (server_) server_->close();
}

bool SingleInstanceGuard::handOverToRunningInstance(const std::vector<std::string>& urls) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    // If no server answers within 2 s, the caller goes on as the running instance.
    if (!socket.waitForConnected(kHandOverTimeoutMs)) return false;
    QByteArray message;
    for (const auto& url : urls) {
        // A link holding CR or LF would split into extra protocol lines, so it is skipped.
        if (url.find_first_of("\r\n") != std::string::npos) continue;
        message += "url " + QByteArray::fromStdString(url) + "\n";
    }
    // "activate" is sent after the links, so they arrive before the console comes forward.
    message += "activate\n";
    socket.write(message);
    socket.waitForBytesWritten(kHandOverTimeoutMs);
    socket.disconnectFromServer();
    // Waits, at most 2 s, for the disconnect to complete before reporting the handover done.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kHandOverTimeoutMs);
    return true;
}

bool SingleInstanceGuard::listen(Events events) {
    events_ = std::move(events);
    server_ = std::make_unique<QLocalServer>();
    // Only this user may reach the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket left by an instance that crashed answers nobody.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) {
            noxa::log::error("Could not listen for other starts: {}", server_->errorString().toStdString());
            return false;
        }
    }
    // Drains every pending connection. Each socket deletes itself on disconnect and is read at
    // once, in case data came before the readyRead link existed.
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { readFrom(socket); });
            readFrom(socket);
        }
    });
    return true;
}

void SingleInstanceGuard::readFrom(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        // The read is capped, so a line whose newline does not fall within the cap is treated as
        // overlong.
        QByteArray line = socket->readLine(kMaxLine + 1);
        if (!line.endsWith('\n')) {
            noxa::log::warning("Another start sent an overlong line; closing its link");
            socket->abort();
            return;
        }
        line.chop(1);
        if (line == "activate") {
            if (events_.activate) events_.activate();
        } else if (line.startsWith("url ")) {
            if (events_.openURL) events_.openURL(line.mid(4).toStdString());
        }
    }
    // An unfinished line already past the limit cannot become valid, so the link is cut rather
    // than kept buffering.
    if (socket->bytesAvailable() > kMaxLine) {
        noxa::log::warning("Another start sent an overlong line; closing its link");
        socket->abort();
    }
}

}  // namespace console
