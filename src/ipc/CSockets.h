// The transport overrides below repeat those of CPipes.h: both transports implement the same CIpc interface.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <atomic>
#include <string>

#include "ipc/CIpc.h"

namespace ipc {

// Forms of a socket link name.
enum IpcAddressKind : int { kPortOnly = 0, kAddressAndPort = 1, kLocalPath = 2 };

// ":port" (no "." anywhere) is 0; a dotted IPv4 address, ":" and a
// non-empty port is 1 (with the address in `address`); anything else,
// including a name with a character other than digits, "." and ":", is a
// local-domain socket path (2). `port` gets the text after the ":".
int ParseIpcAddress(const std::string& name, std::string& address, std::string& port);

// The link over one stream socket: a local-domain socket at a path, or TCP
// on the loopback address or the address the name gives. The server accepts
// exactly one connection. Sockets are non-blocking and every wait is a poll
// that also watches the stop.
//
// Threads: the transport runs on the link's threads (see CIpc); the
// connected socket is atomic for `GetState`.
class CSockets : public CIpc {
public:
    CSockets(bool secure, int bufferSize);
    ~CSockets() override;

    uint32_t GetState() override;

    // The longest local socket path taken.
    static constexpr size_t kMaxPathLength = 104;
    // Connection failures other than a refusal or a missing path tolerated.
    static constexpr uint32_t kMaxConnectErrors = 3;

protected:
    bool Connect(bool server) override;
    int ReadReady() override;
    int WriteReady() override;
    bool Read(std::vector<uint8_t>& data) override;
    bool Write(noxa::ByteView data) override;

private:
    bool MakeClientSocket();
    bool Bind(int fd);
    void SetBufferSizes(int fd);
    void CloseAll();
    static void CloseSocket(int& fd);

    int listenFd_ = -1;
    int clientFd_ = -1;
    std::atomic<int> connectedFd_{-1};
    bool connecting_ = false;
    uint32_t connectErrors_ = 0;
    bool tcp_ = false;
    sockaddr_in target_{};
    std::string path_;
    // The socket file this server bound, the only one it removes.
    bool boundPath_ = false;
    ino_t boundInode_ = 0;
};

}  // namespace ipc
