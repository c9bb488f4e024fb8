#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "MemoryIpc.h"
#include "ipc/CIpc.h"

namespace ipctest {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `limit` has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms);

// A link name no other test of this run, nor another run, uses.
std::string UniqueLinkName();

// Collects what the library logs while it lives.
class LogCapture {
public:
    struct Entry {
        int level;
        std::string function;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    bool Contains(const std::string& text) const;
    // Waits for a line with `text` to be logged.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 5000ms) const;
    std::vector<Entry> Entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The far end of a named-pipe link played by the test with raw descriptors,
// so that it can put any bytes on the wire. The frames it writes are made
// by a `MemoryIpc` of the peer's role, which also runs the peer's half of
// the hello.
class RawPeer {
public:
    // `server` is the role of the raw peer.
    RawPeer(std::string name, bool server);
    ~RawPeer();

    // Creates the pipe it writes and opens both, exchanging the zero bytes.
    bool Open(std::chrono::milliseconds limit = 5000ms);
    // Reads one whole frame of the endpoint (length, packet, signature).
    bool ReadFrame(std::vector<uint8_t>& frame, std::chrono::milliseconds limit = 5000ms);
    bool WriteBytes(noxa::ByteView bytes, std::chrono::milliseconds limit = 5000ms);

    // Plays the client's half of the hello against a server endpoint.
    bool AnswerServerHello();

    ipcfixture::MemoryIpc& Codec() { return codec_; }
    int WriteFd() const { return writeFd_; }

private:
    std::string readPath_, writePath_;
    bool server_;
    int readFd_ = -1;
    int writeFd_ = -1;
    ipcfixture::MemoryIpc codec_{true};
};

}  // namespace ipctest
