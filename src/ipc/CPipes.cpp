/*
 * Carries the link over two FIFOs per name, one for each direction. Each side creates only the
 * FIFO it writes, opens both ends non-blocking, and announces itself with one marker byte. The
 * read side counts as ready only once that byte has arrived from the peer.
 */
#include "ipc/CPipes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ipc/CLogger.h"

namespace ipc {

namespace {

constexpr const char* kPipePrefix = "/tmp/noxa-ipc-pipe-";

// A FIFO only this user can open.
bool IsPrivateFifo(const struct stat& status) {
    // Only a FIFO owned by the effective user with no group or other permission bits passes, such
    // as one made by `mkfifo` with 0600.
    return S_ISFIFO(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool PathIsPrivateFifo(const std::string& path) {
    struct stat status {};
    // `lstat` does not follow a symbolic link, so a link at the path never counts as the FIFO.
    return lstat(path.c_str(), &status) == 0 && IsPrivateFifo(status);
}

bool DescriptorIsPrivateFifo(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && IsPrivateFifo(status);
}

}  // namespace

// Writes with SIGPIPE blocked, so a pipe with no reader fails with EPIPE instead of ending the
// process. A SIGPIPE already pending before the write is left pending, and errno survives the
// restoring of the mask.
ssize_t WriteWithoutSigpipe(int fd, const void* data, size_t size) {
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        // Take back the signal this write raised on this thread.
        const timespec none{};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

CPipes::CPipes(bool secure, int bufferSize) : CIpc(secure, bufferSize) {}

CPipes::~CPipes() {
    StopThreads();
    CloseAndRemove();
}

std::string CPipes::PipePath(const std::string& name, char digit) { return kPipePrefix + name + digit; }

void CPipes::CloseAndRemove() {
    for (auto* fd : {&readFd_, &writeFd_}) {
        // `exchange` hands each descriptor out once, so none is closed twice.
        const int open = fd->exchange(-1);
        if (open >= 0) close(open);
    }
    // Only pipes of this user's own making go; anything else at a path is
    // not ours to remove.
    for (const auto* path : {&writePath_, &readPath_}) {
        if (!path->empty() && PathIsPrivateFifo(*path)) unlink(path->c_str());
    }
}

bool CPipes::Connect(bool server) {
    CloseAndRemove();
    readSynchronised_ = false;
    // Each side reads the FIFO the other writes. The server reads the name with '1' and writes the
    // name with '2', and the client does the reverse.
    readPath_ = PipePath(Name(), server ? '1' : '2');
    writePath_ = PipePath(Name(), server ? '2' : '1');
    if (mkfifo(writePath_.c_str(), 0600) != 0) {
        const int error = errno;
        // A pipe left from an earlier run is used again, if it is ours.
        if (error != EEXIST || !PathIsPrivateFifo(writePath_)) {
            IPC_LOG(kError, "Error creating a write pipe (errno: %d).", error);
            writePath_.clear();
            return false;
        }
    }
    return true;
}

int CPipes::ReadReady() {
    if (readFd_ < 0) {
        // A non-blocking open for reading succeeds without a writer. It fails with ENOENT until
        // the peer has made the FIFO.
        const int fd = open(readPath_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return kNotYet;  // the peer has not made it yet
            IPC_LOG(kError, "Error connecting to read pipe \"%s\" (errno: %d).", readPath_.c_str(), errno);
            return kFailed;
        }
        if (!DescriptorIsPrivateFifo(fd)) {
            IPC_LOG(kError, "Read pipe \"%s\" is not a private pipe of this user.", readPath_.c_str());
            close(fd);
            return kFailed;
        }
        readFd_ = fd;
    }
    uint8_t byte = 0;
    // The byte is the peer's marker from `WriteReady`; until it arrives this side stays not ready.
    const ssize_t count = read(readFd_, &byte, 1);
    if (count == 1) {
        readSynchronised_ = true;
        return kReady;
    }
    // No writer yet (end of file) or nothing written yet.
    if (count == 0 || errno == EAGAIN || errno == EINTR) return kNotYet;
    IPC_LOG(kError, "Error reading from read pipe \"%s\" (errno: %d).", readPath_.c_str(), errno);
    return kFailed;
}

int CPipes::WriteReady() {
    if (writeFd_ < 0) {
        // A non-blocking open for writing fails with ENXIO while no reader has the FIFO open.
        const int fd = open(writePath_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENXIO) return kNotYet;  // no reader yet
            IPC_LOG(kError, "Error connecting to write pipe \"%s\".", writePath_.c_str());
            return kFailed;
        }
        if (!DescriptorIsPrivateFifo(fd)) {
            IPC_LOG(kError, "Error connecting to write pipe \"%s\".", writePath_.c_str());
            close(fd);
            return kFailed;
        }
        const uint8_t zero = 0;
        // This is the marker byte that the peer's `ReadReady` waits for.
        if (WriteWithoutSigpipe(fd, &zero, 1) != 1) {
            close(fd);
            return kFailed;
        }
        writeFd_ = fd;
    }
    return kReady;
}

uint32_t CPipes::GetState() {
    if (!Running()) return kStopped;
    return readFd_ >= 0 && writeFd_ >= 0 && readSynchronised_ && HandshakeDone() ? kConnected : kConnecting;
}

bool CPipes::Read(std::vector<uint8_t>& data) {
    return Succeeded(ReadFully(readFd_, data, kReadWaitMs, ::read));
}

bool CPipes::Write(noxa::ByteView data) {
    // A write that finds no room within `kWriteWaitMs` fails rather than waiting on a stalled
    // reader.
    return Succeeded(WriteFully(writeFd_, data, kWriteWaitMs, true, WriteWithoutSigpipe));
}

}  // namespace ipc
