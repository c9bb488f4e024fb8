#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ipc/IpcCipher.h"
#include "ipc/KeyAgreement.h"
#include "ipc/SafeQueue.h"
#include "noxautils/Bytes.h"
#include "noxautils/security/HMac_Sh256.h"

namespace ipc {

// Frame on the byte stream, one per packet:
//
//   offset 0      4 bytes   packet length N, little-endian, 1..kMaxPacketSize
//   offset 4      N bytes   the packet, enciphered once the direction has keys
//   offset 4 + N  32 bytes  HMAC-SHA256 of the N bytes as sent (secure links)
//
// Packet, before encipherment (type 0 has no header: the packet is the data):
//
//   offset 0   sequence number, per direction from 0     (u32 little-endian)
//   offset 4   type, not 0                               (u32 little-endian)
//   offset 8   data length (not read by the receiver)     (u32 little-endian)
//   offset 12  flags, passed through untouched            (u32 little-endian)
//   offset 16  data
inline constexpr uint32_t kMaxPacketSize = 0x800000;
inline constexpr size_t kPacketHeaderSize = 16;
inline constexpr size_t kSignatureSize = 32;
// The library's own packet type: the hello messages (flags 2).
inline constexpr uint32_t kHelloType = 16;
inline constexpr uint32_t kHelloFlags = 2;

// One direction's packet protection.
struct OutgoingCodec {
    uint32_t sequence = 0;
    std::unique_ptr<TAESCTREncrypt> cipher;
    bool enabled = false;
};
struct IncomingCodec {
    std::unique_ptr<TAESCTRDecrypt> cipher;
    bool enabled = false;
};

// A packet a caller handed to a queued link, not yet numbered or
// enciphered: the writing thread encodes it when it takes it out.
struct OutgoingPacket {
    uint32_t type = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> data;
};

// One end of a local link to a helper process: length-prefixed, signed and
// enciphered packets over a byte transport that a subclass supplies (named
// pipes or a stream socket). `Init` starts the link in the background; the
// read/write thread waits for the peer, runs the hello exchange that agrees
// on per-run keys, and then, in queued mode, reads into the incoming queue
// while a writing thread drains the outgoing one. Callers poll `GetState`
// until it is 0, then `Send` and `Receive` (type 0 from `Receive` means
// nothing came).
//
// Every wait of the link, on the transport or between connection attempts,
// also watches a stop signal, so stopping (`Init` again, or destruction)
// returns at once whether the peer is connected, silent or never came.
//
// Only the hello ever travels under the fixed start-up keys. A queued link
// takes packets from the moment `Init` returns and holds them until the
// hello is done; a direct link refuses them until then, and reads nothing
// for its callers before it either.
//
// Threads: `Send`, `Receive` and `GetState` from any thread. The codec
// states and keys belong to the read/write thread until the hello is done.
// After it, the outgoing codec belongs to the writing thread in queued mode
// (which numbers and enciphers each packet in the order it was queued) and
// to the write lock's holder in direct mode; the incoming codec to the read
// lock's holder. The flags are atomic.
class CIpc {
public:
    enum Mode : uint32_t { kQueued = 0, kDirect = 1 };
    enum State : uint32_t { kConnected = 0, kConnecting = 1, kStopped = 2 };
    // Results of one connection attempt of a direction.
    enum Readiness : int { kReady = 0, kNotYet = 1, kFailed = 2 };

    virtual ~CIpc();
    CIpc(const CIpc&) = delete;
    CIpc& operator=(const CIpc&) = delete;

    // 0 connected and keys agreed, 1 connecting, 2 stopped.
    virtual uint32_t GetState();

    // Starts the link under `name` in `mode`, as the client or the server;
    // true when it is under way, false when the transport or the keys could
    // not be prepared. A second call stops the first run and starts afresh.
    // `cipherImplementation` chooses how the key stream is computed; every
    // value gives the same bytes on the wire.
    bool Init(const std::string& name, uint32_t mode, bool client, int cipherImplementation = 0);
    // Sends one packet of `type` (16 is the library's own) with `flags`.
    // False, with nothing sent, while the link is not running, for a packet
    // longer than kMaxPacketSize, for empty data of type 0 (which would
    // make a frame the peer takes for a dead link), and in direct mode
    // before the hello is done. A queued link holds what it is given before
    // the hello and sends it, in order, once the keys are agreed.
    bool Send(noxa::ByteView data, uint32_t type, uint32_t flags);
    // The next packet; type 0 with empty data (flags untouched) when none
    // came in time, as before the hello is done. False while the link is
    // not running.
    bool Receive(std::vector<uint8_t>& data, uint32_t& type, uint32_t& flags);

    // The frame and packet layer, used by the threads, the direct mode and
    // the hello.
    bool WriteDirect(noxa::ByteView packet);
    // True with a packet, true with an empty packet when nothing came, false
    // when the link failed (it is then stopped).
    bool ReadDirect(std::vector<uint8_t>& packet);
    static std::vector<uint8_t> EncodePacket(OutgoingCodec& codec, uint32_t type, uint32_t flags, noxa::ByteView data);
    // Deciphers `packet` in place and splits it; with `type` null the whole
    // packet is the data. False for a packet shorter than its header.
    static bool DecodePacket(IncomingCodec& codec, std::vector<uint8_t>& packet, std::vector<uint8_t>& data,
                             uint32_t* type, uint32_t* flags);
    static bool InitEncryption(OutgoingCodec& codec, noxa::ByteView material);
    static bool InitDecryption(IncomingCodec& codec, noxa::ByteView material);
    // HMAC-SHA256 of `packet` under the local (signing) or remote (checking)
    // authentication key.
    bool ComputeSignature(noxa::ByteView packet, bool local, std::array<uint8_t, kSignatureSize>& signature);

    // The hello's base64: standard, with each "=" among the last three
    // characters written "-".
    static std::string EncodeBase64(noxa::ByteView bytes);
    // The bytes; nothing for a text that is not base64.
    static std::vector<uint8_t> DecodeBase64(std::string_view text);
    // The decoded content of the first <tag>...</tag> of `text`; false when
    // either tag is missing.
    static bool FindAndDecode(std::string_view text, std::string_view tag, std::vector<uint8_t>& bytes);

    bool IsSecure() const { return secure_; }

protected:
    CIpc(bool secure, int bufferSize);

    // The transport.
    virtual bool Connect(bool server) = 0;
    virtual int ReadReady() = 0;
    virtual int WriteReady() = 0;
    virtual void StartWriteThread();
    virtual void StartReadWriteThread();
    // Fills all of `data` (its size is the count wanted). True with `data`
    // emptied when nothing came yet or the link is stopping; false on a
    // transport failure.
    virtual bool Read(std::vector<uint8_t>& data) = 0;
    virtual bool Write(noxa::ByteView data) = 0;

    // Results of `Await`.
    enum Wait { kWaitReady, kWaitTimedOut, kWaitStopped, kWaitFailed };
    // Waits up to `timeoutMs` for `events` on `fd` (-1: only for the stop).
    Wait Await(int fd, short events, int timeoutMs);

    // The loops of the transports' `Read` and `Write` over a non-blocking
    // descriptor; the transports differ in the call that moves the bytes
    // (which answers as read(2) and write(2) do) and in their waits.
    using ReadSome = ssize_t (*)(int fd, void* at, size_t count);
    using WriteSome = ssize_t (*)(int fd, const void* at, size_t count);
    // How a transfer ended. Done and idle are what `Read` and `Write` report
    // as true; after `kTransferBroken` errno tells the call's failure.
    enum Transfer { kTransferDone, kTransferIdle, kTransferClosed, kTransferBroken, kTransferWaitFailed };
    static bool Succeeded(Transfer transfer) { return transfer == kTransferDone || transfer == kTransferIdle; }
    // Fills all of `data` as `Read` says, waiting up to `waitMs` at a time
    // for more: idle with `data` emptied when nothing came within a wait or
    // the link is stopping; `data` is emptied on a failure too.
    Transfer ReadFully(int fd, std::vector<uint8_t>& data, int waitMs, ReadSome readSome);
    // Writes all of `data` unless the link stops first, waiting up to
    // `waitMs` at a time for room; a wait that times out fails the write
    // when `timeoutFails`, else the write waits again.
    Transfer WriteFully(int fd, noxa::ByteView data, int waitMs, bool timeoutFails, WriteSome writeSome);
    // Clears the running flag and wakes every wait of the link.
    void Halt();
    // Halts and joins both threads: every transport's destructor calls it
    // before it closes what the threads use.
    void StopThreads();

    bool Running() const { return running_.load(); }
    bool IsServer() const { return server_.load(); }
    bool HandshakeDone() const { return handshakeDone_.load(); }
    uint32_t GetMode() const { return mode_.load(); }
    const std::string& Name() const { return name_; }
    int BufferSize() const { return bufferSize_; }

    // The steps of the hello, each logging its own failure.
    std::string FormServerHello();
    bool ParseClientHello(uint32_t type, noxa::ByteView data);
    std::string FormClientHello();
    bool ParseServerHello(std::string_view text);
    // Installs the keys every secure link starts with, for the role.
    bool InstallFixedKeys(bool server);

    OutgoingCodec out_;
    IncomingCodec in_;
    KeyAgreement keys_;

private:
    void ThreadReadWrite();
    void ThreadWrite();
    bool RunHandshake();
    // Waits for the peer's first packet of the hello.
    bool AwaitHello(std::vector<uint8_t>& data, uint32_t& type);
    void RebuildAuthenticators();

    std::atomic<bool> running_{false};
    std::thread writeThread_;
    std::thread readWriteThread_;
    SafeQueue<OutgoingPacket> outgoing_;
    SafeQueue<std::vector<uint8_t>> incoming_;
    std::string name_;
    std::atomic<uint32_t> mode_{kQueued};
    std::mutex readLock_;
    std::mutex writeLock_;
    std::atomic<bool> server_{true};
    std::atomic<bool> handshakeDone_;
    const bool secure_;
    const int bufferSize_;
    int cipherImplementation_ = 0;
    std::optional<noxa::HmacSha256> signer_;
    std::optional<noxa::HmacSha256> checker_;
    // Signalled by `Halt`; drained by `Init` once the threads are gone.
    int stopEvent_ = -1;
};

// A new endpoint, not started: type 1 named pipes, 0 a stream socket
// (`bufferSize` then sizes its buffers); nothing for any other type.
std::unique_ptr<CIpc> CreateIpc(int type, int bufferSize, bool secure, int cipherImplementation = 0);

}  // namespace ipc
