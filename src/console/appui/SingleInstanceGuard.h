#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace console {

// Keeps the console to one instance per user: the first start listens on a
// local socket of the user's own; a later start finds it, hands over its
// links with "activate" and ends without a window.
//
// Lines on the socket: "activate" brings the running console to the front;
// "url <link>" hands it a link. Nothing else is read, and each line is
// bounded.
//
// Threads: main thread only.
class SingleInstanceGuard {
public:
    static constexpr qsizetype kMaxLine = 4096;
    static constexpr int kHandOverTimeoutMs = 2000;

    // The socket name of this user's console.
    static QString socketName();

    struct Events {
        std::function<void()> activate;
        std::function<void(const std::string& url)> openURL;
    };

    explicit SingleInstanceGuard(QString name = socketName());
    ~SingleInstanceGuard();

    // True when another instance runs and took the links: the caller ends.
    bool handOverToRunningInstance(const std::vector<std::string>& urls);
    // Starts listening; false (logged) when the socket cannot be made.
    bool listen(Events events);

private:
    void readFrom(class QLocalSocket* socket);

    QString name_;
    Events events_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace console
