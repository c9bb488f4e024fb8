// A peer that writes whatever bytes it likes into the pipes: every frame
// the link must refuse stops it with its log line, and the largest frame
// allowed still arrives.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "IpcTestSupport.h"
#include "noxautils/ByteOrder.h"

namespace {

using ipcfixture::MemoryIpc;
using ipctest::LogCapture;
using ipctest::RawPeer;
using ipctest::WaitUntil;
using namespace std::chrono_literals;

// Chooses the point in the hello at which the raw peer writes a case's bytes, and which side the
// raw peer plays.
enum class Stage {
    // The raw peer plays a well-behaved client until the keys are agreed,
    // then writes the case's bytes.
    AfterHello,
    // The raw peer answers the server's hello with the case's bytes.
    ClientAnswer,
    // The raw peer is the server and opens with the case's bytes.
    ServerHello,
};

// One parameter row: the test name suffix, the stage, how the bytes are built, and the expected
// stop line.
struct HostileCase {
    const char* name;
    Stage stage;
    // Called only after the stage setup, so a builder that uses the peer's codec encodes with the
    // keys the codec holds at that moment.
    std::function<std::vector<uint8_t>(RawPeer&)> bytes;
    // The line the endpoint logs as it stops; none for a frame it takes.
    const char* line;
};

// Only the 4-byte little-endian length prefix, so the endpoint has to judge the frame from its
// length alone; LengthOnly(0) gives four zero bytes.
std::vector<uint8_t> LengthOnly(uint32_t length) {
    std::vector<uint8_t> bytes(4);
    noxa::storeLE32(bytes.data(), length);
    return bytes;
}

// Encodes one packet with the codec's current keys and removes the resulting bytes from the
// codec's output.
std::vector<uint8_t> Frame(MemoryIpc& codec, uint32_t type, uint32_t flags, std::string_view text) {
    codec.WritePacket(type, flags, noxa::bytesOf(text));
    return codec.TakeWritten();
}

// The type the test waits for in the one case that must be accepted.
constexpr uint32_t kLargestType = 4200;

const HostileCase kHostileCases[] = {
    {"LargestFrameArrives", Stage::AfterHello,
     [](RawPeer& peer) {
         // kMaxPacketSize - 16 bytes is the largest payload Send accepts, as IpcLifecycle's
         // boundary check shows.
         peer.Codec().WritePacket(kLargestType, 0, std::vector<uint8_t>(ipc::kMaxPacketSize - 16, 0x5A));
         return peer.Codec().TakeWritten();
     },
     nullptr},
    {"OneByteTooLong", Stage::AfterHello, [](RawPeer&) { return LengthOnly(ipc::kMaxPacketSize + 1); },
     "Wrong packet size (too big - 0x00800001) came in."},
    {"ZeroLength", Stage::AfterHello, [](RawPeer&) { return LengthOnly(0); },
     "Packet size of 0 bytes came in - endpoint is probably dead."},
    {"ChangedSignatureByte", Stage::AfterHello,
     [](RawPeer& peer) {
         auto frame = Frame(peer.Codec(), 4100, 0, "payload");
         // Flips the lowest bit of the last byte of an otherwise valid frame.
         frame.back() ^= 0x01;
         return frame;
     },
     "Data signature mismatch."},
    {"StartingKeysAfterHello", Stage::AfterHello,
     [](RawPeer&) {
         // A fresh codec started as a client that never took part in the hello, so its frame is
         // not made with the keys the link agreed.
         MemoryIpc stale(true);
         stale.Start(false);
         return Frame(stale, 4100, 0, "payload");
     },
     "Data signature mismatch."},
    {"AnswerWithoutKey", Stage::ClientAnswer,
     [](RawPeer& peer) { return Frame(peer.Codec(), ipc::kHelloType, ipc::kHelloFlags, "<hello/>"); },
     "Error parsing client's hello message."},
    {"AnswerOfAnotherType", Stage::ClientAnswer,
     [](RawPeer& peer) {
         // A well-formed client answer sent under the wrong type.
         return Frame(peer.Codec(), ipc::kHelloType + 1, ipc::kHelloFlags, peer.Codec().FormClientHello());
     },
     "Error parsing client's hello message."},
    {"ServerHelloWithoutR2", Stage::ServerHello,
     [](RawPeer& peer) {
         std::string hello = peer.Codec().FormServerHello();
         const size_t start = hello.find("<r2>");
         // Cuts from "<r2>" through the end of "</r2>", 5 characters long: with "<r2>" at 10 and
         // "</r2>" at 30, characters 10 through 34 go.
         hello.erase(start, hello.find("</r2>") + 5 - start);
         return Frame(peer.Codec(), ipc::kHelloType, ipc::kHelloFlags, hello);
     },
     "Corrupted or incomplete hello message."},
};

class IpcHostilePeer : public testing::TestWithParam<HostileCase> {};

// Sets the roles, brings the link to the case's stage, writes the hostile bytes, then checks for
// either the accepted largest frame or the logged stop followed by a dead link.
TEST_P(IpcHostilePeer, RefusedFramesStopTheLinkWithTheirLine) {
    const HostileCase& c = GetParam();
    LogCapture log;
    const std::string name = ipctest::UniqueLinkName();
    // Only in the ServerHello stage is the endpoint the client, facing a raw server.
    const bool endpointIsServer = c.stage != Stage::ServerHello;
    auto endpoint = ipc::CreateIpc(1, 65536, true);
    // Init's third argument is true for a client, so this is the opposite of endpointIsServer.
    ASSERT_TRUE(endpoint->Init(name, ipc::CIpc::kQueued, !endpointIsServer));
    RawPeer peer(name, !endpointIsServer);
    ASSERT_TRUE(peer.Open());

    if (c.stage == Stage::AfterHello) {
        ASSERT_TRUE(peer.AnswerServerHello());
        ASSERT_TRUE(WaitUntil([&] { return endpoint->GetState() == ipc::CIpc::kConnected; }));
    } else if (c.stage == Stage::ClientAnswer) {
        std::vector<uint8_t> hello;
        // The server's hello is read and dropped, so the case's bytes arrive where the client's
        // answer belongs.
        ASSERT_TRUE(peer.ReadFrame(hello));
    }
    // The largest frame can exceed what the pipe holds at once, so the write waits for the
    // endpoint to drain it.
    ASSERT_TRUE(peer.WriteBytes(c.bytes(peer), 10s));

    if (c.line == nullptr) {
        std::vector<uint8_t> data;
        uint32_t type = 0, flags = 0;
        ASSERT_TRUE(WaitUntil([&] { return endpoint->Receive(data, type, flags) && type == kLargestType; }, 10s));
        EXPECT_EQ(data.size(), ipc::kMaxPacketSize - 16);
        EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0x5A; }));
        EXPECT_EQ(endpoint->GetState(), ipc::CIpc::kConnected);
        return;
    }
    // The message is streamed alongside the assertion to show which line was missing.
    EXPECT_TRUE(log.WaitFor(c.line)) << c.line;
    EXPECT_TRUE(WaitUntil([&] { return endpoint->GetState() == ipc::CIpc::kStopped; }));
    std::vector<uint8_t> data;
    uint32_t type = 0, flags = 0;
    EXPECT_FALSE(endpoint->Receive(data, type, flags));
    // Once stopped, the endpoint refuses both calls instead of reporting "nothing came".
    EXPECT_FALSE(endpoint->Send(noxa::bytesOf("late"), 4100, 0));
}

// Each case's name becomes the test name suffix, so names must stay unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Frames, IpcHostilePeer, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
