// The request texts of the listings and the layout of the file-system
// commands, byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "viewer/files/RemoteListingRequests.h"
#include "viewer/files/VuFileCmds.h"

namespace {

using namespace viewer;

// One row per request: the agent platform, the folder asked for, and the exact text the request
// should carry.
struct ListingCase {
    int32_t platform;
    std::string path;
    std::string text;  // "" when nothing is sent
};

TEST(RemoteListingRequests, RequestTextPerPlatform) {
    const std::vector<ListingCase> cases = {
        {kRemoteWindows, "C:\\Users", "C:\\Users\\*.*"},
        {kRemoteWindows, "C:\\", "C:\\*.*"},
        // Only the agent's own separator counts as a trailing one.
        {kRemoteWindows, "C:\\Users/", "C:\\Users/\\*.*"},
        {kRemoteMac, "/Users", "/Users/*.*"},
        {kRemoteMac, "/", "/*.*"},
        {kRemoteLinux, "/home/x", "/home/x/*.*"},
        {kRemoteLinux, "/home\\", "/home\\/*.*"},
        {kRemoteWindows, "", ""},
        {kRemoteMac, " \t ", ""},
        {kRemoteLinux, "\t", ""},
    };
    // SCOPED_TRACE adds the path to any failure message, so a failing row can be told from the
    // others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RemoteListingRequests::requestText(c.path, c.platform), c.text);
    }
    // A non-blank path is kept as given, surrounding spaces included. A path of only blanks
    // becomes empty, which is why the blank rows above send nothing.
    EXPECT_EQ(RemoteListingRequests::getPath("  a "), "  a ");
    EXPECT_EQ(RemoteListingRequests::getPath(" \t"), "");
}

// RecordingSender stores each packet's type and bytes in order. The using-declaration brings back
// the base class's other sendPacketWithType overloads, which the override would otherwise hide.
class RecordingSender : public PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override { sent.push_back({type, std::move(data)}); }
    using PacketSender::sendPacketWithType;
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
    std::vector<std::pair<uint32_t, noxa::Bytes>> sent;
};

// The three requests with blank paths return false and send nothing, so only four packets are
// recorded. Comparing the whole byte range proves that no trailing NUL follows the text.
TEST(RemoteListingRequests, PacketsCarryTheTextWithoutTerminator) {
    RecordingSender sender;
    EXPECT_TRUE(RemoteListingRequests::RequestRemoteDrivers(sender));
    EXPECT_TRUE(RemoteListingRequests::RequestRemoteFolder(sender, "/Users", kRemoteMac));
    EXPECT_TRUE(RemoteListingRequests::RequestRemoteFiles(sender, "C:\\", kRemoteWindows));
    EXPECT_TRUE(RemoteListingRequests::RequestRemoteFilesAndFolders(sender, "/", kRemoteLinux));
    EXPECT_FALSE(RemoteListingRequests::RequestRemoteFolder(sender, " ", kRemoteMac));
    EXPECT_FALSE(RemoteListingRequests::RequestRemoteFiles(sender, "", kRemoteMac));
    EXPECT_FALSE(RemoteListingRequests::RequestRemoteFilesAndFolders(sender, "\t", kRemoteMac));
    // Types by request: 4 for drives, 5 for folders, 6 for files and 321 for files and folders
    // together. The drive request always carries "c:\".
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {4, "c:\\"}, {5, "/Users/*.*"}, {6, "C:\\*.*"}, {321, "/*.*"}};
    ASSERT_EQ(sender.sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sender.sent[i].first, expected[i].first);
        EXPECT_EQ(std::string(sender.sent[i].second.begin(), sender.sent[i].second.end()), expected[i].second);
    }
}

// The drive request is the same whatever the agent runs.
TEST(RemoteListingRequests, DriveRequestIsTheSameForEveryPlatform) {
    EXPECT_EQ(RemoteListingRequests::kDrivesRequest, "c:\\");
}

// Parses pairs of hex digits and skips spaces before each pair. For example, "0a00 ff" gives
// {0x0a, 0x00, 0xff}; a lone final digit is ignored.
noxa::Bytes hex(const std::string& text) {
    noxa::Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        while (text[i] == ' ') ++i;
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The header is made of little-endian 32-bit fields: the code, the first text's byte length, the
// second text's byte length and, when given, the value. A 4-byte CRC follows, then both texts in
// UTF-16LE, each ending in a 2-byte NUL. Example: "C:\a" has 4 characters, so 8 bytes plus 2 gives
// 0x0a.
struct CommandCase {
    const char* name;
    uint32_t code;
    std::string first;
    std::string second;
    std::optional<uint64_t> value;
    std::string header;  // hex, CRC field excluded
    std::string texts;   // hex
};

TEST(VuFileCmds, PacketLayout) {
    const std::vector<CommandCase> cases = {
        {"delete file", 1, "C:\\a", "", std::nullopt, "01000000 0a000000 02000000",
         "4300 3a00 5c00 6100 0000 0000"},
        {"rename", 2, "/a", "/b", std::nullopt, "02000000 06000000 06000000", "2f00 6100 0000 2f00 6200 0000"},
        {"set attributes", 7, "x", "", 0x10003, "07000000 04000000 02000000 03000100", "7800 0000 0000"},
        {"move", 9, "/a", "/d/a", 2, "09000000 06000000 0a000000 02000000",
         "2f00 6100 0000 2f00 6400 2f00 6100 0000"},
        // Only the value's low 32 bits go out.
        {"wide value", 7, "y", "", 0x1'0000'0005ull, "07000000 04000000 02000000 05000000", "7900 0000 0000"},
        // A character outside the BMP takes a surrogate pair.
        {"emoji", 3, "\xF0\x9F\x98\x80", "", std::nullopt, "03000000 06000000 02000000", "3dd8 00de 0000 0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is passed by pointer, and a null pointer means the packet has no value field.
        const auto packet = VuFileCmds::BuildFileCmd(c.code, c.first, c.second, c.value ? &*c.value : nullptr);
        ASSERT_TRUE(packet);
        const auto header = hex(c.header);
        const size_t crcAt = header.size();
        // The CRC sits right after the header: at byte 16 when there is a value, at byte 12 when
        // there is not.
        ASSERT_EQ(crcAt, c.value ? 16u : 12u);
        ASSERT_EQ(packet->size(), crcAt + 4 + hex(c.texts).size());
        EXPECT_EQ(noxa::Bytes(packet->begin(), packet->begin() + crcAt), header);
        EXPECT_EQ(noxa::Bytes(packet->begin() + crcAt + 4, packet->end()), hex(c.texts));
        // The CRC is checked by zeroing its own field in a copy and computing the CRC32 of the
        // whole packet, then comparing it to the little-endian word stored there.
        noxa::Bytes zeroed = *packet;
        noxa::storeLE32(zeroed.data() + crcAt, 0);
        EXPECT_EQ(noxa::loadLE32(packet->data() + crcAt), noxa::VuCRC32::CRC32(zeroed));
    }
}

TEST(VuFileCmds, RefusesPathsItCannotCarry) {
    // Invalid UTF-8 is refused. The length limit is inclusive: exactly kMaxPathBytes is accepted,
    // and one byte more is refused.
    EXPECT_FALSE(VuFileCmds::BuildFileCmd(1, std::string("\xC3\x28"), "", nullptr));  // not UTF-8
    EXPECT_FALSE(VuFileCmds::BuildFileCmd(1, std::string(VuFileCmds::kMaxPathBytes + 1, 'a'), "", nullptr));
    EXPECT_TRUE(VuFileCmds::BuildFileCmd(1, std::string(VuFileCmds::kMaxPathBytes, 'a'), "", nullptr));
}

// Each command goes out as packet type 7 whose body is exactly what BuildFileCmd produces.
TEST(VuFileCmds, ExecuteSendsTypeSevenWhileTheSessionLives) {
    auto sender = std::make_shared<RecordingSender>();
    auto commands = VuFileCmds::initWithVuConnection(sender);
    EXPECT_TRUE(commands->ExecuteFileCmd(5, "/x", "", nullptr));
    ASSERT_EQ(sender->sent.size(), 1u);
    EXPECT_EQ(sender->sent[0].first, 7u);
    EXPECT_EQ(sender->sent[0].second, *VuFileCmds::BuildFileCmd(5, "/x", "", nullptr));
    // Once the test drops its only reference to the sender, ExecuteFileCmd returns false.
    sender.reset();
    EXPECT_FALSE(commands->ExecuteFileCmd(5, "/x", "", nullptr));
}

// Fewer than 4 bytes gives no result. Otherwise the first 4 bytes are read as a little-endian
// value and any later bytes are ignored, so {2, 1, 0, 0} gives 0x102.
TEST(VuFileCmds, ReplyResult) {
    EXPECT_EQ(VuFileCmds::ReplyResult(noxa::Bytes{}), std::nullopt);
    EXPECT_EQ(VuFileCmds::ReplyResult(noxa::Bytes{1, 0, 0}), std::nullopt);
    EXPECT_EQ(VuFileCmds::ReplyResult(noxa::Bytes{1, 0, 0, 0}), 1u);
    EXPECT_EQ(VuFileCmds::ReplyResult(noxa::Bytes{0, 0, 0, 0, 9, 9}), 0u);
    EXPECT_EQ(VuFileCmds::ReplyResult(noxa::Bytes{2, 1, 0, 0}), 0x102u);
}

}  // namespace
