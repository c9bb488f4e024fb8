// The session hub's window-facing side: the remote cursor packets handed to
// the window, the input gates, the remote system commands it sends, and the
// settings it reads and writes for the window, globally and per computer.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/FakeAgent.h"
#include "noxautils/ByteOrder.h"
#include "platform/net/TcpSocket.h"
#include "support/Hex.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/screen/RemoteCursor.h"

using namespace std::chrono_literals;
using namespace viewertest;
using noxa::Bytes;
using viewer::CommunicationManager;
using viewer::ConfigFileModel;
using viewer::RemoteCursor;
using viewer::Viewer;

namespace {

// The upper-case MD5 of "abc", as the per-computer keys end.
constexpr const char* kAbcDigest = "900150983CD24FB0D6963F7D28E17F72";

// A cursor packet at (x, y) whose bitmap file holds `pixels` (four bytes
// each) under the stated width and height; `extra` bytes follow the pixels
// inside the bitmap.
Bytes cursorPacket(int32_t x, int32_t y, int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                   uint32_t transparent, size_t extra = 0) {
    // The bitmap length is the headers' size plus four bytes per pixel plus extra. It is written
    // at offset 12, and the packet is sized to the header plus exactly that length. Two pixels
    // with no extra give kBitmapHeadersSize + 8.
    const uint32_t length = uint32_t(RemoteCursor::kBitmapHeadersSize + pixels.size() * 4 + extra);
    Bytes packet(RemoteCursor::kHeaderSize + length, 0);
    noxa::storeLE32(packet.data(), uint32_t(x));
    noxa::storeLE32(packet.data() + 4, uint32_t(y));
    noxa::storeLE32(packet.data() + 8, 7);  // shape, not read
    noxa::storeLE32(packet.data() + 12, length);
    // The values 1 and 2 at offsets 16 and 20 come back as the image's hotspotX and hotspotY in
    // the cursor test.
    noxa::storeLE32(packet.data() + 16, 1);
    noxa::storeLE32(packet.data() + 20, 2);
    noxa::storeLE32(packet.data() + 24, transparent);
    // The bitmap file starts at offset 32 with "BM". Width and height sit 18 and 22 bytes into it
    // (50 and 54), and pixels begin after its 54 header bytes (86), as in the BMP layout.
    packet[32] = 'B';
    packet[33] = 'M';
    noxa::storeLE32(packet.data() + 50, uint32_t(width));
    noxa::storeLE32(packet.data() + 54, uint32_t(height));
    for (size_t i = 0; i < pixels.size(); ++i) noxa::storeLE32(packet.data() + 86 + i * 4, pixels[i]);
    return packet;
}

// A zeroed packet with only the position and a stated bitmap length. Any nonzero length is
// therefore either mismatched with the real size or filled with zero headers.
Bytes positionOnly(int32_t x, int32_t y, uint32_t length = 0, size_t size = 32) {
    Bytes packet(size, 0);
    noxa::storeLE32(packet.data(), uint32_t(x));
    noxa::storeLE32(packet.data() + 4, uint32_t(y));
    noxa::storeLE32(packet.data() + 12, length);
    return packet;
}

class ViewerHubTest : public ViewerTestBase {
protected:
    // The value the settings file holds for `key`, read as another process
    // would.
    std::optional<std::string> stored(const std::string& key) {
        // A fresh UserDefaults reads the file itself, so a value only shows up once the viewer has
        // written it to disk.
        return platform::UserDefaults(settingsFile, 0).string(key);
    }
    void setServerUID(const std::string& uid) {
        // The server UID is set through the session's launch values; the per-computer keys depend
        // on it.
        viewer->sessionData()->updateLaunch([&uid](viewer::LaunchValues& values) { values.serverUID = uid; });
    }
};

// MARK: - The remote cursor

TEST_F(ViewerHubTest, MouseFeedbackMovesTheCursorAndShowsWholeImagesOnly) {
    struct Case {
        const char* name;
        Bytes packet;
        bool moved;
        std::optional<Bytes> image;  // the pixels shown, when an image is
    };
    // Two pixels: the first has the transparent colour's low 24 bits under
    // another high byte, the second differs in one bit and keeps a zero
    // fourth byte.
    const std::vector<uint32_t> twoPixels = {0x00102030, 0x00102031};
    // Each pixel is shown in little-endian byte order. The first gets a fourth byte of 0 because
    // its low 24 bits match the transparent colour; the second gets 255.
    const Bytes shownPixels = {0x30, 0x20, 0x10, 0, 0x31, 0x20, 0x10, 255};
    // One byte is appended after the stated bitmap, so the packet is longer than header plus
    // length. The case expects a move but no image.
    Bytes longer = cursorPacket(-3, 9, 2, 1, twoPixels, 0xFF102030);
    longer.push_back(0);
    // Packets whose length disagrees with the stated bitmap length still move the cursor. Packets
    // whose length agrees but whose content is invalid (too short, zero width, too few pixels,
    // negative height) move nothing.
    const Case cases[] = {
        {"header only", positionOnly(-3, 9), true, std::nullopt},
        {"image of another length", positionOnly(-3, 9, 60, 40), true, std::nullopt},
        {"bitmap longer than its packet", longer, true, std::nullopt},
        {"whole image", cursorPacket(-3, 9, 2, 1, twoPixels, 0xFF102030), true, shownPixels},
        {"trailing bytes of no whole pixel", cursorPacket(-3, 9, 2, 1, twoPixels, 0xFF102030, 3), true, shownPixels},
        {"shorter than the header", positionOnly(-3, 9, 0, 31), false, std::nullopt},
        {"bitmap shorter than its headers", positionOnly(-3, 9, 20, 52), false, std::nullopt},
        {"zero width", cursorPacket(-3, 9, 0, 1, twoPixels, 0), false, std::nullopt},
        {"more pixels than follow", cursorPacket(-3, 9, 2, 2, twoPixels, 0), false, std::nullopt},
        {"negative height", cursorPacket(-3, 9, 2, -1, twoPixels, 0), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window and viewer for each case keep the shown lists from earlier cases out of
        // the counts.
        window = std::make_shared<FakeWindow>();
        makeViewer(CommunicationManager::kStandalone);
        viewer->ProcessMouseFeedback(112, c.packet);
        const auto moves = window->mouseMovesShown();
        const auto images = window->mouseImagesShown();
        EXPECT_EQ(moves.size(), c.moved ? 1u : 0u);
        if (!moves.empty()) {
            // The position arrives as doubles, with the negative x kept.
            EXPECT_EQ(moves.front(), std::make_pair(-3.0, 9.0));
        }
        EXPECT_EQ(images.size(), c.image ? 1u : 0u);
        if (c.image && !images.empty()) {
            const auto& image = images.front();
            EXPECT_EQ(test::toHex(image.pixels), test::toHex(*c.image));
            EXPECT_EQ(image.width, 2);
            EXPECT_EQ(image.height, 1);
            EXPECT_EQ(image.hotspotX, 1);
            EXPECT_EQ(image.hotspotY, 2);
        }
    }
}

// Keeps only the last registration. The receiver is held weakly, so the test can see what happens
// once the viewer is gone.
struct CapturingRegistry : viewer::PacketRegistry {
    void registerPackets(const std::string& name, const std::vector<viewer::PacketRoute>& rows,
                         std::weak_ptr<viewer::PacketReceiver> held) override {
        feature = name;
        routes = rows;
        receiver = std::move(held);
    }
    std::string feature;
    std::vector<viewer::PacketRoute> routes;
    std::weak_ptr<viewer::PacketReceiver> receiver;
};

TEST_F(ViewerHubTest, CursorPacketsAreTakenOnlyWhileTheWindowShowsTheRemoteCursor) {
    makeViewer(CommunicationManager::kStandalone);
    CapturingRegistry registry;
    viewer->registerMouseFeedback(registry);
    EXPECT_EQ(registry.feature, "mouse_feedback");
    ASSERT_EQ(registry.routes.size(), 1u);
    EXPECT_EQ(registry.routes[0].first, 112u);
    EXPECT_EQ(registry.routes[0].last, 114u);
    // One route covers packet types 112 to 114 on the mouse-feedback queue.
    EXPECT_EQ(registry.routes[0].queue, viewer::PacketQueue::MouseFeedback);

    const auto receiver = registry.receiver.lock();
    ASSERT_TRUE(receiver);
    // Refused while the window's remoteCursorShown flag is false; setting the flag alone makes the
    // same receiver accept.
    EXPECT_FALSE(receiver->acceptsPacket(112));
    window->remoteCursorShown = true;
    EXPECT_TRUE(receiver->acceptsPacket(113));
    // Type 114 lies inside the route, so it is handled as mouse feedback and moves the cursor.
    receiver->receivePacket(114, positionOnly(4, 5));
    EXPECT_EQ(window->mouseMovesShown().size(), 1u);

    // A hub that is gone takes nothing.
    viewer.reset();
    // The locked receiver outlives the viewer. Afterwards it refuses every packet, and a packet
    // pushed in anyway shows nothing, so the move count stays 1.
    EXPECT_FALSE(receiver->acceptsPacket(112));
    receiver->receivePacket(112, positionOnly(4, 5));
    EXPECT_EQ(window->mouseMovesShown().size(), 1u);
}

// MARK: - Input gates

TEST(ViewerInputGates, KeysAndMouseOrdersFollowTheFlavourAndThePlatform) {
    struct Case {
        int64_t flavour;
        int64_t platform;  // 0 Windows, 1 macOS, 2 Linux
        bool privileges;
        bool keys, mouse;
    };
    // Each row gives a flavour, a platform and whether privileges are settled, together with the
    // expected keyboard and mouse answers.
    const Case cases[] = {
        // The management, end-user and monitoring flavours send both.
        {CommunicationManager::kDeviceManagement, 0, false, true, true},
        {CommunicationManager::kEndUser, 2, false, true, true},
        {CommunicationManager::kDeviceManagementStaging, 0, false, true, true},
        {CommunicationManager::kMonitoring, 0, false, true, true},
        {CommunicationManager::kDeviceManagementLegacy, 2, false, true, true},
        // The others need a macOS computer or settled administrator rights;
        // the second brand only for the mouse.
        {CommunicationManager::kReserved, 0, false, false, false},
        {CommunicationManager::kStandalone, 2, false, false, false},
        {CommunicationManager::kStandalone, 1, false, true, true},
        {CommunicationManager::kReserved, 0, true, true, true},
        {CommunicationManager::kSecondBrand, 0, false, true, false},
        {CommunicationManager::kSecondBrand, 1, false, true, true},
        {CommunicationManager::kSecondBrand, 2, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flavour << "/" << c.platform << "/" << c.privileges);
        // The static forms take all three inputs explicitly; the instance form below reads them
        // from the session.
        EXPECT_EQ(Viewer::canSendKeyboardEvent(c.flavour, c.platform, c.privileges), c.keys);
        EXPECT_EQ(Viewer::canSendMouseOrder(c.flavour, c.platform, c.privileges), c.mouse);
    }
}

TEST_F(ViewerHubTest, TheKeyboardGateReadsTheSessionsAgent) {
    makeViewer(CommunicationManager::kReserved);
    // Reserved flavour without privileges: keys are refused.
    EXPECT_FALSE(viewer->canSendKeyboardEvent());
    viewer->sessionData()->updateAgent([](viewer::AgentValues& agent) { agent.RequestedPrivileges = true; });
    EXPECT_TRUE(viewer->canSendKeyboardEvent());
    viewer->sessionData()->updateAgent([](viewer::AgentValues& agent) {
        agent.RequestedPrivileges = false;
        agent.sessionType = 1;
    });
    // Without privileges, a sessionType of 1 opens the keyboard gate for the reserved flavour.
    EXPECT_TRUE(viewer->canSendKeyboardEvent());
}

// MARK: - Remote system commands

TEST(ViewerSystemCommand, TheExtendedRecordCarriesItsChecksumAndWindows1252Text) {
    struct Case {
        uint32_t code;
        std::string text;
        bool forceClose;
        const char* hex;
    };
    // Worked out by hand from the record's layout and the checksum's
    // definition; "é" is one Windows-1252 byte with its high bit set.
    const Case cases[] = {
        {16, "", false, "1000000000000000a64126d300000000"},
        {17, "", true, "110000000100000083329c4a00000000"},
        {11, "caf\u00e9", true, "0b000000010000000a6e04d404000000636166e9"},
        // Text the code page cannot hold goes out empty.
        {16, "\u65e5\u672c", false, "1000000000000000a64126d300000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(test::toHex(Viewer::systemCommandRecordEx(c.code, c.text, c.forceClose)), c.hex);
    }
}

TEST_F(ViewerHubTest, CommandsGoToTheAgentAsPacket8) {
    makeViewer(CommunicationManager::kStandalone);
    auto events = std::make_shared<RecordedEvents>();
    window->events = events;
    // A session events dispatcher is created so event numbers reach the window's recorded events.
    viewer->makeSessionEventsDispatcher("tech", "77", "key");
    // Without a connection nothing goes anywhere.
    viewer->SendSystemCommandEx(16, "", false);

    auto agent = fixtures::FakeAgent::listen(*network, *main);
    ASSERT_TRUE(agent);
    auto socket = platform::TcpSocket::create(*network);
    ASSERT_TRUE(socket->connect("127.0.0.1", agent->port(), 2s));
    ASSERT_TRUE(agent->waitForViewer());
    // A gateway client for server "S" hands the connected socket to the viewer, which then has a
    // connection to the fake agent.
    auto client = viewer::VuViewerGWTCPCom::initWithServerID("S", viewer, {}, "", "", "", "", *network);
    viewer->onGatewayPeerConnectionEstablished(*client, socket, false);
    ASSERT_TRUE(viewer->vuConnection());

    // A missing or empty computer name is refused with false, and nothing is sent.
    EXPECT_FALSE(viewer->SendAddToMyPCsRequest(std::nullopt, 0));
    EXPECT_FALSE(viewer->SendAddToMyPCsRequest("", 0));
    // An agent without remote printing is not asked.
    viewer->HandleRemotePrintingStatusChanged(true);
    // HandleRemotePrintingStatusChanged produces no event while the agent does not support remote
    // printing.
    EXPECT_TRUE(events->numbers.empty());

    // The name mixes XML-special characters with a non-ASCII letter, to check escaping and
    // encoding together.
    EXPECT_TRUE(viewer->SendAddToMyPCsRequest("A&B '<\u00e9>", 0));
    viewer->sessionData()->updateAgent([](viewer::AgentValues& agent) { agent.SupportsRemotePrinting = true; });
    viewer->HandleRemotePrintingStatusChanged(true);
    viewer->HandleRemotePrintingStatusChanged(false);
    // Switching printing on and then off gives two different events, in call order.
    EXPECT_EQ(events->numbers, (std::vector<uint32_t>{4865, 4866}));

    ASSERT_TRUE(agent->waitUntil(
        [](const auto& packets) {
            // The first system command went out before there was a connection, so three type-8
            // packets are expected: the add request and one command for each printing-status
            // change.
            return std::count_if(packets.begin(), packets.end(), [](const auto& p) { return p.type == 8; }) >= 3;
        },
        main.get()));
    // The name stays text inside the agent's XML.
    const std::string addText =
        "<COMPUTERNAME>A&amp;B &#x27;&lt;\xe9&gt;</COMPUTERNAME><COMPUTERGROUPID>0</COMPUTERGROUPID>";
    std::vector<std::string> bodies;
    for (const auto& packet : agent->receivedOfType(8)) bodies.push_back(test::toHex(packet.data));
    EXPECT_EQ(bodies, (std::vector<std::string>{
                          "0600000000000000024acc1658000000" + test::toHex(noxa::bytesOf(addText)),
                          "1000000000000000a64126d300000000",
                          "110000000000000053cc04bf00000000",
                      }));

    // Teardown order: the viewer, then the window's hold on the connection, a drain of the queued
    // work, the socket, and finally the agent.
    viewer.reset();
    window->connection.reset();
    main->drain();
    socket.reset();
    agent.reset();
}

// MARK: - Settings

TEST_F(ViewerHubTest, WithoutASettingsStoreEveryReadIsUnsetAndNothingIsSaved) {
    // With no settings store, every save below is dropped.
    settings.reset();
    makeViewer(CommunicationManager::kStandalone);
    setServerUID("abc");
    viewer->saveSettingsWithKey("sysshelltheme", "2");
    viewer->saveColorModeInSettings(5);
    viewer->saveClipboardStatus(1);
    viewer->togglePreferencesWithMainMenuItemType(48);
    viewer->didKeyboardControlModeChanged(2);
    // Unset reads give an empty string, −1, LLONG_MAX, LLONG_MAX and false, and the settings file
    // is never created.
    EXPECT_EQ(viewer->getSettingsWithKey("sysshelltheme"), "");
    EXPECT_EQ(viewer->readColorModeFromSettings(), -1);
    EXPECT_EQ(viewer->readSizeFromSettings(), LLONG_MAX);
    EXPECT_EQ(viewer->readClipboardStatus(), LLONG_MAX);
    EXPECT_FALSE(viewer->readPreferencesWithMainMenuItemType(48));
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
    // The window still hears of the new control mode.
    EXPECT_EQ(window->count("handleControlModeChanged(2)"), 1u);
}

TEST_F(ViewerHubTest, PerComputerSettingsAreKeyedByTheServerUIDsDigest) {
    makeViewer(CommunicationManager::kStandalone);
    // Without a server UID nothing is saved and every read is unset.
    viewer->saveColorModeInSettings(5);
    viewer->saveSizeInSettings(4353);
    viewer->saveClipboardStatus(2);
    EXPECT_EQ(viewer->readColorModeFromSettings(), -1);
    EXPECT_EQ(viewer->readSizeFromSettings(), LLONG_MAX);
    // Only the clipboard read falls back to a global default, 3, instead of an unset value.
    EXPECT_EQ(viewer->readClipboardStatus(), 3);  // the global default
    EXPECT_FALSE(std::filesystem::exists(settingsFile));

    setServerUID("abc");
    // The default clipboard status is stored under a plain global key and read back while no
    // per-computer value exists.
    viewer->saveDefaultClipboardStatus(1);
    EXPECT_EQ(stored("default_clipboard_status"), "1");
    EXPECT_EQ(viewer->readClipboardStatus(), 1);

    viewer->saveColorModeInSettings(5);
    viewer->saveSizeInSettings(4353);
    viewer->saveClipboardStatus(2);
    viewer->saveClearClipboardOnEndMode(4945);
    viewer->saveStartSessionTabInSettings(801);
    // Each is in the file at once.
    const std::pair<const char*, const char*> keys[] = {
        {"colormode", "5"},
        {"size", "4353"},
        {"clipboard_status", "2"},
        {"clear_clipboard_on_end", "4945"},
        {"start_session_tab", "801"},
    };
    // Each per-computer key is the setting's name followed by the upper-case MD5 of the server
    // UID.
    for (const auto& [name, value] : keys) EXPECT_EQ(stored(name + std::string(kAbcDigest)), value) << name;
    EXPECT_EQ(viewer->readColorModeFromSettings(), 5);
    EXPECT_EQ(viewer->readSizeFromSettings(), 4353);
    EXPECT_EQ(viewer->readClipboardStatus(), 2);
}

TEST_F(ViewerHubTest, GlobalSettingsAndPreferenceSwitches) {
    makeViewer(CommunicationManager::kStandalone);
    viewer->saveSettingsWithKey("sysshelltheme", "2");
    EXPECT_EQ(stored("sysshelltheme"), "2");
    EXPECT_EQ(viewer->getSettingsWithKey("sysshelltheme"), "2");

    // A control-mode change both reaches the window and is stored under "control_mode".
    viewer->didKeyboardControlModeChanged(3);
    EXPECT_EQ(window->count("handleControlModeChanged(3)"), 1u);
    EXPECT_EQ(stored("control_mode"), "3");

    const std::pair<int64_t, const char*> switches[] = {
        {48, "preferences_always_top"},
        {49, "preferences_auto_hide_bars"},
        {54, "pref_open_system_details"},
        {55, "pref_confirm_session_end"},
    };
    // Each toggle flips the stored value between "1" and "0", and the read follows it.
    for (const auto& [type, key] : switches) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(viewer->readPreferencesWithMainMenuItemType(type));
        viewer->togglePreferencesWithMainMenuItemType(type);
        EXPECT_EQ(stored(key), "1");
        EXPECT_TRUE(viewer->readPreferencesWithMainMenuItemType(type));
        viewer->togglePreferencesWithMainMenuItemType(type);
        EXPECT_EQ(stored(key), "0");
        EXPECT_FALSE(viewer->readPreferencesWithMainMenuItemType(type));
    }
    // Stored texts read as the platform's booleans.
    settingsStore->set("preferences_always_top", " +0Yes");
    EXPECT_TRUE(viewer->readPreferencesWithMainMenuItemType(48));
    settingsStore->set("preferences_always_top", "no");
    EXPECT_FALSE(viewer->readPreferencesWithMainMenuItemType(48));

    // Other menu items have no switch.
    const auto fileText = [this] {
        std::ifstream text(settingsFile);
        return std::string((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    };
    const std::string before = fileText();
    // Type 50 has no switch: toggling leaves the file byte-for-byte unchanged, and reading gives
    // false.
    viewer->togglePreferencesWithMainMenuItemType(50);
    EXPECT_FALSE(viewer->readPreferencesWithMainMenuItemType(50));
    EXPECT_EQ(fileText(), before);
}

}  // namespace
