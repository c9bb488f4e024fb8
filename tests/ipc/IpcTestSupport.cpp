/*
 * Supplies the IPC tests with polling waits, unique link names, a capture of the ipc logger, and
 * RawPeer, which plays one end of a pipe link by hand. A LogCapture swaps its own sink into the
 * logger for its lifetime and stores entries under a mutex, so tests can read them while endpoint
 * threads log. RawPeer is built with a side and started codec, Open must succeed before any read
 * or write, and AnswerServerHello, which expects the endpoint to be the server, moves its codec to
 * the agreed keys. The destructor unlinks both pipe paths, whichever side made them.
 */
#include "IpcTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "ipc/CLogger.h"
#include "ipc/CPipes.h"
#include "noxautils/ByteOrder.h"

namespace ipctest {

// The condition is evaluated at least once even with a zero limit, then rechecked every 2ms until
// it holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::string UniqueLinkName() {
    static std::atomic<int> counter{0};
    // The process id separates concurrent test processes and the atomic counter separates calls
    // within one. The trailing "-" makes it a prefix: PipePath and the tests append a digit,
    // "sock" or "target".
    return "test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-";
}

LogCapture::LogCapture() {
    // Replaces any sink already set, so only the latest LogCapture receives entries.
    ipc::Logger().SetSink([this](int level, const char* function, const std::string& text) {
        std::lock_guard lock(mutex_);
        entries_.push_back({level, function, text});
    });
}

// Clears the sink before the entries it writes into are destroyed.
LogCapture::~LogCapture() { ipc::Logger().SetSink({}); }

// Matches whole text only, not level or function, and not substrings.
bool LogCapture::Contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry.text == text) return true;
    }
    return false;
}

bool LogCapture::WaitFor(const std::string& text, std::chrono::milliseconds limit) const {
    return WaitUntil([&] { return Contains(text); }, limit);
}

std::vector<LogCapture::Entry> LogCapture::Entries() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so callers can inspect it while logging goes on.
    return entries_;
}

// The server reads pipe 1 and writes pipe 2, the client the reverse, matching the endpoint's own
// layout.
RawPeer::RawPeer(std::string name, bool server)
    : readPath_(ipc::CPipes::PipePath(name, server ? '1' : '2')),
      writePath_(ipc::CPipes::PipePath(name, server ? '2' : '1')),
      server_(server) {
    codec_.Start(server);
}

RawPeer::~RawPeer() {
    if (readFd_ >= 0) close(readFd_);
    if (writeFd_ >= 0) close(writeFd_);
    unlink(readPath_.c_str());
    unlink(writePath_.c_str());
}

bool RawPeer::Open(std::chrono::milliseconds limit) {
    // Creates the pipe this peer writes; a pipe already there from the endpoint is used as is.
    if (mkfifo(writePath_.c_str(), 0600) != 0 && errno != EEXIST) return false;
    // The endpoint opens our pipe for reading once it exists; its own pipe
    // may not exist yet either.
    const bool opened = WaitUntil(
        [&] {
            // A nonblocking read open fails while the FIFO does not exist yet.
            if (readFd_ < 0) readFd_ = open(readPath_.c_str(), O_RDONLY | O_NONBLOCK);
            // A nonblocking write open of a FIFO fails with ENXIO until someone has it open for
            // reading, so the loop retries until the endpoint opens it.
            if (writeFd_ < 0) writeFd_ = open(writePath_.c_str(), O_WRONLY | O_NONBLOCK);
            return readFd_ >= 0 && writeFd_ >= 0;
        },
        limit);
    if (!opened) return false;
    const uint8_t zero = 0;
    // One zero byte each way serves as a sync: success needs the endpoint's byte to be read back,
    // and read keeps failing with EAGAIN or 0 until it arrives.
    if (!WriteBytes(noxa::ByteView(&zero, 1), limit)) return false;
    std::vector<uint8_t> sync(1);
    return WaitUntil([&] { return read(readFd_, sync.data(), 1) == 1; }, limit);
}

bool RawPeer::WriteBytes(noxa::ByteView bytes, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t done = 0;
    while (done < bytes.size()) {
        // The deadline covers the whole write, not each chunk.
        const ssize_t count = ipc::WriteWithoutSigpipe(writeFd_, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += size_t(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{writeFd_, POLLOUT, 0};
        // Waits for room for at most the remaining time, then retries the write.
        poll(&entry, 1, int(left.count()));
    }
    return true;
}

bool RawPeer::ReadFrame(std::vector<uint8_t>& frame, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Appends exactly `count` bytes to `frame`. It fails on end of file (the writer has closed),
    // on any error other than EAGAIN, or at the shared deadline.
    auto readExactly = [&](size_t count) {
        const size_t start = frame.size();
        frame.resize(start + count);
        size_t done = 0;
        while (done < count) {
            const ssize_t got = read(readFd_, frame.data() + start + done, count - done);
            if (got > 0) {
                done += size_t(got);
                continue;
            }
            if (got == 0 || errno != EAGAIN) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd entry{readFd_, POLLIN, 0};
            poll(&entry, 1, int(left.count()));
        }
        return true;
    };
    frame.clear();
    if (!readExactly(4)) return false;
    // The length prefix counts neither itself nor the signature: a prefix of 20 means 20 +
    // kSignatureSize more bytes, giving a frame of 24 + kSignatureSize bytes.
    return readExactly(noxa::loadLE32(frame.data()) + ipc::kSignatureSize);
}

bool RawPeer::AnswerServerHello() {
    std::vector<uint8_t> frame;
    if (!ReadFrame(frame)) return false;
    codec_.Feed(frame);
    std::vector<uint8_t> hello;
    uint32_t type = 0, flags = 0;
    // Fails unless the first frame decodes under the codec's starting keys as a hello.
    if (!codec_.ReadPacket(hello, type, flags) || type != ipc::kHelloType) return false;
    const std::string answer = codec_.FormClientHello();
    if (!codec_.WritePacket(ipc::kHelloType, ipc::kHelloFlags, noxa::bytesOf(answer))) return false;
    if (!WriteBytes(codec_.TakeWritten())) return false;
    // The server's hello is parsed only after the answer is written, and its result is the
    // outcome; the codec's keys are then the agreed ones that AfterHello cases use.
    return codec_.ParseServerHello(std::string_view(reinterpret_cast<const char*>(hello.data()), hello.size()));
}

}  // namespace ipctest
