/*
 * Tests the tunnel port-forwarding rules: a single rule's defaults, its JSON dictionary form and
 * its equality; TunelSettingsPreferences, which stores the rule text in user defaults under a key
 * derived from a computer uid; and NoxaTunelSettingsManager, which saves remembered rules through
 * a storage, reloads them and queries the tunnel server again. The fixture gives the manager an
 * in-memory storage and a server whose send block records packets instead of sending them, so
 * saving can be checked by its stored text and its outgoing packets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"
#include "platform/net/NetworkThread.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "viewer/portforwarding/NoxaTunelSettingItem.h"
#include "viewer/portforwarding/NoxaTunelSettingsManager.h"
#include "viewer/portforwarding/TunelSettingsStorage.h"

using nlohmann::json;
using viewer::NoxaTunelSettingItem;
using viewer::NoxaTunelSettingsManager;
using viewer::TunelSettingsPreferences;

namespace {

// Builds a rule from its forwarding fields and remember flag; every other field keeps its default.
std::shared_ptr<NoxaTunelSettingItem> rule(int64_t low, int64_t high, const std::string& host, int64_t remotePort,
                                           bool remember) {
    auto item = std::make_shared<NoxaTunelSettingItem>();
    item->localLowPort = low;
    item->localHighPort = high;
    item->remoteHost = host;
    item->remotePort = remotePort;
    item->remember = remember;
    return item;
}

// Keeps the stored text in memory, as the session coordinator would in the
// viewer preferences.
struct MemoryStorage : viewer::TunelSettingsStorage {
    // An empty optional means nothing is stored. Saving overwrites without any filtering, unlike
    // TunelSettingsPreferences, which ignores blank text.
    std::optional<std::string> text;
    std::optional<std::string> readTunelSettingsFromSettings() override { return text; }
    void saveTunelInSettings(const std::string& saved) override { text = saved; }
};

struct SentPacket {
    uint32_t type;
    std::string payload;
};

// Members are constructed in declaration order, and server takes network while manager takes
// server, so this order must be kept.
class TunelSettingsManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // Records each outgoing packet's type and payload as text, so tests can compare payloads
        // with string literals.
        server.setSendBlock([this](uint32_t type, noxa::Bytes payload) {
            sent.push_back({type, std::string(payload.begin(), payload.end())});
        });
        // The manager reads and saves through this storage. Without it, as the orphan test shows,
        // nothing is read or stored.
        manager.setViewer(storage);
    }

    platform::NetworkThread network;
    noxa::NoxaTcpTunelServer server{network};
    NoxaTunelSettingsManager manager{server};
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::vector<SentPacket> sent;
};

}  // namespace

TEST(NoxaTunelSettingItem, PlainRuleHasTheDefaults) {
    const NoxaTunelSettingItem item;
    EXPECT_FALSE(item.remember);
    EXPECT_TRUE(item.enable);
    EXPECT_EQ(item.localPort, 0);
    EXPECT_EQ(item.remoteHost, "127.0.0.1");
    EXPECT_FALSE(item.runApplication);
}

// serialize writes runApplication only when it is set. Reading the form back and serializing again
// gives the identical dictionary.
TEST(NoxaTunelSettingItem, DictionaryFormRoundTripsAndLeavesOutUnsetTexts) {
    auto item = rule(8000, 8010, "10.0.0.5", 3389, true);
    item->localPort = 8003;
    item->enable = false;
    item->userDescription = "desk";
    const json form = item->serialize();
    EXPECT_EQ(form, json::parse(R"({"localPort":8003,"localLowPort":8000,"localHighPort":8010,
        "remoteHost":"10.0.0.5","remotePort":3389,"remember":true,"enable":false,"userDescription":"desk"})"));
    EXPECT_FALSE(form.contains("runApplication"));

    const auto back = NoxaTunelSettingItem::initWithObject(form);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->serialize(), form);
    EXPECT_FALSE(back->runApplication);
}

TEST(NoxaTunelSettingItem, ReadingADictionaryUsesNoDefaults) {
    const auto item = NoxaTunelSettingItem::initWithObject(json::parse(R"({"remember":true,"localLowPort":80.0})"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->remember);
    EXPECT_FALSE(item->enable);  // no listener for it
    EXPECT_FALSE(item->remoteHost);
    EXPECT_EQ(item->localLowPort, 80);

    // Entries of the wrong kind read as missing; a huge number as 0.
    const auto odd = NoxaTunelSettingItem::initWithObject(
        json::parse(R"({"remoteHost":5,"remotePort":"22","localPort":1e300,"enable":1})"));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->remoteHost);
    EXPECT_EQ(odd->remotePort, 0);
    EXPECT_EQ(odd->localPort, 0);
    EXPECT_TRUE(odd->enable);

    EXPECT_FALSE(NoxaTunelSettingItem::initWithObject(json::array()));
    EXPECT_FALSE(NoxaTunelSettingItem::initWithObject(json("text")));
}

// Only the port range, remote host and remote port decide equality. remember, userDescription,
// localPort and enable are ignored.
TEST(NoxaTunelSettingItem, EqualityIsTheForwardingNotTheSwitchesOrTexts) {
    auto a = rule(80, 90, "host", 22, true);
    auto b = rule(80, 90, "host", 22, false);
    b->userDescription = "other";
    b->localPort = 85;
    b->enable = false;
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *rule(80, 90, "other-host", 22, true));
    EXPECT_FALSE(*a == *rule(80, 91, "host", 22, true));
    EXPECT_FALSE(*a == *rule(80, 90, "host", 23, true));
}

// The key is "tcptunel" followed by the upper-case hex digest of the uid. An empty uid gives the
// bare prefix.
TEST(TunelSettingsPreferences, KeyIsTheUpperCaseMd5OfTheServerUid) {
    EXPECT_EQ(TunelSettingsPreferences::composeTunelKey("abc"), "tcptunel900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(TunelSettingsPreferences::composeTunelKey(""), "tcptunel");
}

TEST(TunelSettingsPreferences, StoresTextWithContentForAKnownComputerOnly) {
    // A fixed temp file is removed before and after the test, so a leftover from an earlier run
    // cannot affect the reads.
    const auto file = std::filesystem::temp_directory_path() / "farlink-tunel-prefs-test.json";
    std::filesystem::remove(file);
    platform::UserDefaults preferences(file, 0);

    TunelSettingsPreferences computer(preferences, "uid-1");
    EXPECT_FALSE(computer.readTunelSettingsFromSettings());
    computer.saveTunelInSettings("[{}]");
    EXPECT_EQ(computer.readTunelSettingsFromSettings(), "[{}]");
    EXPECT_EQ(preferences.string(TunelSettingsPreferences::composeTunelKey("uid-1")), "[{}]");
    // Saving blank text leaves the earlier text in place. Another uid reads from its own key and
    // finds nothing.
    computer.saveTunelInSettings(" \t");
    EXPECT_EQ(computer.readTunelSettingsFromSettings(), "[{}]");
    EXPECT_FALSE(TunelSettingsPreferences(preferences, "uid-2").readTunelSettingsFromSettings());

    // With an empty uid nothing is ever written, not even under the bare "tcptunel" key, and
    // reading returns nothing.
    TunelSettingsPreferences noComputer(preferences, "");
    noComputer.saveTunelInSettings("[]");
    EXPECT_FALSE(preferences.contains("tcptunel"));
    EXPECT_FALSE(noComputer.readTunelSettingsFromSettings());
    std::filesystem::remove(file);
}

// Saving stores only the remembered rules, in their order, as compact JSON. It also sends one
// query packet asking whether TCP tunnelling is allowed, which restarts listening with all rules.
TEST_F(TunelSettingsManagerTest, SavesRememberedRulesInOrderAndRestartsListeningWithAll) {
    manager.setPortFowardItems({rule(80, 80, "a", 1, true), rule(81, 81, "b", 2, false), rule(82, 82, "c", 3, true)});
    manager.saveSettings();

    ASSERT_TRUE(storage->text);
    const json stored = json::parse(*storage->text);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["remoteHost"], "a");
    EXPECT_EQ(stored[1]["remoteHost"], "c");
    EXPECT_EQ(storage->text->find(' '), std::string::npos);  // compact

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, noxa::NoxaTcpTunelServer::kPacketQuery);
    EXPECT_EQ(sent[0].payload, "<query>is_tcp_tunnel_allowed</query>");

    // The next session's load keeps only the remembered rules.
    manager.loadSettings();
    const auto loaded = manager.portFowardItems();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(*loaded[0] == *rule(80, 80, "a", 1, true));
    EXPECT_TRUE(*loaded[1] == *rule(82, 82, "c", 3, true));
}

namespace {

struct StoredCase {
    const char* name;
    std::optional<std::string> stored;
    size_t rules;
    // A stored text that is no list of rules is logged as an error;
    // nothing stored is not.
    bool error = false;
};

// Makes gtest print a case by its name.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredRules : public TunelSettingsManagerTest, public testing::WithParamInterface<StoredCase> {};

}  // namespace

// The earlier rule is replaced even when nothing valid is stored. Non-dictionary elements are
// skipped, so "{"remoteHost":"h"}" and "{}" give two rules.
TEST_P(StoredRules, LoadingKeepsOnlyDictionariesOfAStoredArray) {
    manager.setPortFowardItems({rule(1, 1, "old", 1, false)});
    storage->text = GetParam().stored;
    LogCapture log;
    manager.loadSettings();
    EXPECT_EQ(manager.portFowardItems().size(), GetParam().rules);
    EXPECT_EQ(log.contains("Error deserialization settings to JSON"), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(StoredTexts, StoredRules,
                         testing::Values(StoredCase{"NothingStored", std::nullopt, 0}, StoredCase{"EmptyArray", "[]", 0},
                                         StoredCase{"NotJson", "[{", 0, true},
                                         StoredCase{"NotAnArray", R"({"remember":true})", 0, true},
                                         StoredCase{"OtherElementsSkipped",
                                                    R"([1,"x",{"remoteHost":"h"},null,{}])", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A manager that never got a storage still sends the query packet when saving. Loading clears its
// list instead of keeping the rule set before.
TEST_F(TunelSettingsManagerTest, WithoutAStorageNothingIsReadOrStoredButListeningRestarts) {
    NoxaTunelSettingsManager orphan(server);
    orphan.setPortFowardItems({rule(80, 80, "a", 1, true)});
    orphan.saveSettings();
    EXPECT_EQ(sent.size(), 1u);
    orphan.loadSettings();
    EXPECT_TRUE(orphan.portFowardItems().empty());
}
