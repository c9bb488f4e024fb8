/*
 * Runs one end of a packet link on top of a transport subclass. `Init` resets the codecs, queues
 * and keys, clears the stop signal, installs the start-up keys on secure links, calls `Connect`
 * and starts the read/write thread. That thread polls `ReadReady` and `WriteReady` until both are
 * ready, runs the hello, and in queued mode becomes the reader and starts the writing thread.
 * `Send` and `Receive` either use those queues or, in direct mode, encode and decode under the
 * write and read locks themselves. `ReadFully` and `WriteFully` hold the non-blocking loops the
 * transports share.
 */
#include "ipc/CIpc.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "ipc/CLogger.h"
#include "ipc/CPipes.h"
#include "ipc/CSockets.h"
#include "ipc/IpcFixedKeys.h"

namespace ipc {

namespace {

// The pause between two connection attempts while the peer is not there.
constexpr int kConnectRetryMs = 10;

void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

std::unique_ptr<CIpc> CreateIpc(int type, int bufferSize, bool secure, int cipherImplementation) {
    // Every implementation of the key stream gives the same bytes; the
    // choice only matters to `Init`.
    (void)cipherImplementation;
    switch (type) {
        case 1:
            IPC_LOG(kTrace, "Creating IPC object based on Named Pipes.");
            return std::make_unique<CPipes>(secure, bufferSize);
        case 0:
            IPC_LOG(kTrace, "Creating IPC object based on Sockets.");
            return std::make_unique<CSockets>(secure, bufferSize);
        default:
            IPC_LOG(kError, "Unknown communication type.");
            return nullptr;
    }
}

// A link without security has no hello to run, so it counts as agreed from the start. The eventfd
// is non-blocking so that the draining read in `Init` returns at once when no stop is pending. If
// creating it fails, it stays -1, and `Init` reports that.
CIpc::CIpc(bool secure, int bufferSize)
    : handshakeDone_(!secure), secure_(secure), bufferSize_(bufferSize) {
    stopEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CIpc::~CIpc() {
    StopThreads();
    if (stopEvent_ >= 0) close(stopEvent_);
}

uint32_t CIpc::GetState() {
    if (!running_) return kStopped;
    return handshakeDone_ ? kConnected : kConnecting;
}

void CIpc::Halt() {
    // The flag drops first, so a wait woken by the eventfd sees the link stopped. The eventfd
    // counter stays non-zero until `Init` reads it, so every later `Await` on either thread also
    // returns stopped at once.
    running_.store(false);
    if (stopEvent_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopEvent_, &one, sizeof one);
    }
}

void CIpc::StopThreads() {
    Halt();
    // The read/write thread starts the writing thread: its handle is only
    // looked at once that thread is gone.
    if (readWriteThread_.joinable()) readWriteThread_.join();
    if (writeThread_.joinable()) writeThread_.join();
}

CIpc::Wait CIpc::Await(int fd, short events, int timeoutMs) {
    // The deadline is fixed once and the remaining time is recomputed on each pass, so a poll cut
    // short by a signal does not restart the full timeout. With 10 ms and an interruption after 4
    // ms, the next poll waits about 6 ms. A deadline that has passed becomes a zero-wait poll.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!running_) return kWaitStopped;
        pollfd fds[2] = {{stopEvent_, POLLIN, 0}, {fd, events, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        const int result = poll(fds, fd >= 0 ? 2 : 1, int(std::max<int64_t>(0, left.count())));
        if (result < 0) {
            if (errno == EINTR) continue;
            return kWaitFailed;
        }
        if (fds[0].revents != 0 || !running_) return kWaitStopped;
        if (result == 0) return kWaitTimedOut;
        return kWaitReady;
    }
}

CIpc::Transfer CIpc::ReadFully(int fd, std::vector<uint8_t>& data, int waitMs, ReadSome readSome) {
    const size_t wanted = data.size();
    size_t done = 0;
    while (done < wanted) {
        if (!Running()) {
            data.clear();
            return kTransferIdle;
        }
        const ssize_t count = readSome(fd, data.data() + done, wanted - done);
        if (count > 0) {
            done += size_t(count);
            continue;
        }
        if (count == 0) {
            data.clear();  // the peer closed its end
            return kTransferClosed;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            data.clear();
            return kTransferBroken;
        }
        // On a stop the loop goes round again and the `Running` check reports idle. A timeout with
        // nothing read is idle, but once some bytes have come the read keeps waiting, so a frame
        // already begun is not cut in two.
        switch (Await(fd, POLLIN, waitMs)) {
            case kWaitReady:
            case kWaitStopped: break;
            case kWaitFailed: data.clear(); return kTransferWaitFailed;
            case kWaitTimedOut:
                if (done == 0) {
                    data.clear();
                    return kTransferIdle;
                }
                break;
        }
    }
    return kTransferDone;
}

CIpc::Transfer CIpc::WriteFully(int fd, noxa::ByteView data, int waitMs, bool timeoutFails, WriteSome writeSome) {
    size_t done = 0;
    while (done < data.size() && Running()) {
        const ssize_t count = writeSome(fd, data.data() + done, data.size() - done);
        if (count > 0) {
            done += size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kTransferBroken;
        // No room yet: wait for it (or the stop) instead of trying again at
        // once.
        const Wait wait = Await(fd, POLLOUT, waitMs);
        // Without `timeoutFails`, a timed-out wait simply loops back and tries the write again.
        if (wait == kWaitFailed || (wait == kWaitTimedOut && timeoutFails)) return kTransferWaitFailed;
    }
    return kTransferDone;
}

bool CIpc::Init(const std::string& name, uint32_t mode, bool client, int cipherImplementation) {
    // The old threads are joined first so that none of them touches the codecs, queues or keys
    // while they are reset below.
    StopThreads();

    // A restarted link begins as a new one: no queued packets, counters from
    // 0, no keys of the last run, and the stop signal taken back.
    outgoing_.Clear();
    incoming_.Clear();
    out_ = OutgoingCodec{};
    in_ = IncomingCodec{};
    keys_.Reset();
    signer_.reset();
    checker_.reset();
    handshakeDone_ = !secure_;
    if (stopEvent_ >= 0) {
        uint64_t count = 0;
        // Reading the eventfd sets its counter back to zero, so the last `Halt` no longer wakes
        // the waits of the new run.
        [[maybe_unused]] const ssize_t drained = read(stopEvent_, &count, sizeof count);
    } else {
        IPC_LOG(kError, "Error creating the stop event (errno: %d).", errno);
        return false;
    }

    name_ = name;
    mode_ = mode;
    cipherImplementation_ = cipherImplementation;
    // This is set before `Connect` and the thread start, because `Await` and the thread loop
    // return at once while it is false. Each failure below lowers it again, so `GetState` reads
    // stopped.
    running_ = true;
    server_ = !client;

    if (secure_ && !InstallFixedKeys(!client)) {
        running_ = false;
        return false;
    }
    if (!Connect(!client)) {
        running_ = false;
        return false;
    }
    StartReadWriteThread();
    return true;
}

bool CIpc::InstallFixedKeys(bool server) {
    // The roles mirror each other. The material the server sends with is the material the client
    // receives with, and each side's local signing key is the other side's remote checking key.
    const auto& sending = server ? kServerToClientMaterial : kClientToServerMaterial;
    const auto& receiving = server ? kClientToServerMaterial : kServerToClientMaterial;
    if (!InitEncryption(out_, sending) || !InitDecryption(in_, receiving)) return false;
    keys_.SetKey(KeyAgreement::kLocalAuth, server ? kServerSigningKey : kClientSigningKey);
    keys_.SetKey(KeyAgreement::kRemoteAuth, server ? kClientSigningKey : kServerSigningKey);
    RebuildAuthenticators();
    return true;
}

void CIpc::RebuildAuthenticators() {
    signer_.emplace(keys_.Key(KeyAgreement::kLocalAuth));
    checker_.emplace(keys_.Key(KeyAgreement::kRemoteAuth));
}

void CIpc::StartReadWriteThread() { readWriteThread_ = std::thread([this] { ThreadReadWrite(); }); }

void CIpc::StartWriteThread() { writeThread_ = std::thread([this] { ThreadWrite(); }); }

bool CIpc::Send(noxa::ByteView data, uint32_t type, uint32_t flags) {
    if (!running_) return false;
    // Only typed packets carry the header: 100 bytes of data make 116 with a non-zero type and 100
    // with type 0.
    const size_t packetSize = data.size() + (type != 0 ? kPacketHeaderSize : 0);
    if (packetSize > kMaxPacketSize) {
        IPC_LOG(kError, "Packet too big to send (0x%08zX bytes).", packetSize);
        return false;
    }
    if (packetSize == 0) {
        IPC_LOG(kError, "An empty packet without a header cannot be sent.");
        return false;
    }
    switch (mode_.load()) {
        case kDirect: {
            // Before the hello the outgoing codec still carries the fixed
            // keys and belongs to the read/write thread.
            if (!handshakeDone_) {
                IPC_LOG(kError, "The link is not connected yet; nothing sent.");
                return false;
            }
            std::lock_guard lock(writeLock_);
            // Encoding and writing under one lock keeps the sequence numbers and the key stream in
            // the order the frames reach the wire.
            return WriteDirect(EncodePacket(out_, type, flags, data));
        }
        case kQueued:
            // Numbered and enciphered by the writing thread, which starts
            // once the keys are agreed.
            outgoing_.Push(OutgoingPacket{type, flags, std::vector<uint8_t>(data.begin(), data.end())});
            return true;
        default:
            IPC_LOG(kError, "Unknown way of communication set.");
            return false;
    }
}

bool CIpc::Receive(std::vector<uint8_t>& data, uint32_t& type, uint32_t& flags) {
    if (!running_) return false;
    std::vector<uint8_t> packet;
    switch (mode_.load()) {
        case kDirect: {
            // Until the hello is done the transport and the incoming codec
            // are the read/write thread's: nothing came yet.
            if (!handshakeDone_) {
                // The caller is held for the queue's pop wait, cut short by a stop, so a polling
                // caller does not spin before the hello. The result tells whether the link is
                // still running.
                Await(-1, 0, int(incoming_.kPopWait.count()));
                type = 0;
                data.clear();
                return running_;
            }
            std::lock_guard lock(readLock_);
            if (!ReadDirect(packet)) return false;
            if (packet.empty() || !DecodePacket(in_, packet, data, &type, &flags)) {
                type = 0;
                data.clear();
            }
            return true;
        }
        case kQueued: {
            std::lock_guard lock(readLock_);
            incoming_.Pop(packet);
            // An empty packet, or one too short for its header, gives type 0 and empty data. The
            // read lock keeps the incoming key stream in the order the packets are decoded.
            if (packet.empty() || !DecodePacket(in_, packet, data, &type, &flags)) {
                type = 0;
                data.clear();
            }
            return true;
        }
        default:
            IPC_LOG(kError, "Unknown way of communication set.");
            return false;
    }
}

void CIpc::ThreadReadWrite() {
    NameThisThread("NeskIPC-RW");
    int readSide = kNotYet;
    int writeSide = kNotYet;
    for (;;) {
        if (!running_) {
            IPC_LOG(kInfo, "Read/Write thread ends (externally asked to).");
            return;
        }
        if (readSide == kNotYet) readSide = ReadReady();
        if (writeSide == kNotYet) writeSide = WriteReady();
        // A failed side halts the whole link, so `GetState` reads stopped.
        if (readSide == kFailed || writeSide == kFailed) {
            Halt();
            IPC_LOG(kTrace, "Read/Write thread ends.");
            return;
        }
        if (readSide == kReady && writeSide == kReady) break;
        // The peer has not come yet: nothing to watch but the stop.
        Await(-1, 0, kConnectRetryMs);
    }
    IPC_LOG(kTrace, "Read/Write thread connected.");

    if (secure_ && !RunHandshake()) {
        Halt();
        IPC_LOG(kTrace, "Read/Write thread ends.");
        return;
    }
    handshakeDone_ = true;

    if (mode_ == kQueued) {
        NameThisThread("NeskIPC-Read");
        // The writing thread starts only now, so packets queued before the hello are enciphered
        // under the agreed keys and not the start-up ones.
        StartWriteThread();
        while (running_) {
            std::vector<uint8_t> packet;
            // A failed read stops the link, which ends this loop. Empty packets, meaning nothing
            // came, are not queued.
            if (ReadDirect(packet) && !packet.empty()) incoming_.Push(std::move(packet));
        }
    }
    IPC_LOG(kTrace, "Read/Write thread ends.");
}

void CIpc::ThreadWrite() {
    IPC_LOG(kTrace, "Connecting writing thread.");
    NameThisThread("NeskIPC-Write");
    while (running_) {
        OutgoingPacket packet;
        // The flag is checked again after the pop, so no packet goes out once a stop arrived while
        // the thread was waiting.
        if (outgoing_.Pop(packet) && running_) WriteDirect(EncodePacket(out_, packet.type, packet.flags, packet.data));
    }
    IPC_LOG(kTrace, "Writing thread ends.");
}

}  // namespace ipc
