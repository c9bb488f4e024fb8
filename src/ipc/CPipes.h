// The transport overrides below repeat those of CSockets.h: both transports implement the same CIpc interface.
#pragma once

#include <atomic>
#include <string>

#include "ipc/CIpc.h"

namespace ipc {

// The link over a pair of named pipes under /tmp, one per direction:
// "/tmp/noxa-ipc-pipe-" + name + "1" carries the client's frames, "...2" the
// server's. Each side creates the pipe it writes, then opens both and writes
// one zero byte on its own so that the other side knows it is there.
//
// Both pipes live in a folder every user shares, so a pipe is used only
// when it is a FIFO of this user that no one else may open (created 0600,
// never followed through a link, checked on the open descriptor); a path
// someone else made first fails the link. Descriptors are non-blocking and
// every wait is a poll that also watches the stop.
//
// Threads: the transport runs on the link's threads (see CIpc); the
// descriptors and the synchronised flag are atomic for `GetState`.
class CPipes : public CIpc {
public:
    CPipes(bool secure, int bufferSize);
    ~CPipes() override;

    uint32_t GetState() override;

    // The pipe path of `name` with its direction digit.
    static std::string PipePath(const std::string& name, char digit);

    // How long a read waits for data, and a write for room.
    static constexpr int kReadWaitMs = 1000;
    static constexpr int kWriteWaitMs = 3000;

protected:
    bool Connect(bool server) override;
    int ReadReady() override;
    int WriteReady() override;
    bool Read(std::vector<uint8_t>& data) override;
    bool Write(noxa::ByteView data) override;

private:
    void CloseAndRemove();

    std::string writePath_;
    std::string readPath_;
    std::atomic<int> writeFd_{-1};
    std::atomic<int> readFd_{-1};
    std::atomic<bool> readSynchronised_{false};
};

// Writes without the process receiving SIGPIPE when the reading end has
// gone (the write then fails with EPIPE).
ssize_t WriteWithoutSigpipe(int fd, const void* data, size_t size);

}  // namespace ipc
