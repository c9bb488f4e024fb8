/*
 * Tests NoxaNetworkUtils against hand-built interface lists and this machine's own interfaces. The
 * list-driven tests fix how the local address and broadcast are picked: only wired or wireless
 * names with a broadcast address qualify, the name that sorts first as text wins, and the first
 * address of that name is used. They also fix the order of the walk, the name-to-address map of up
 * interfaces with aliases cut, the cipher labels, and MAC lookup failures with their log lines.
 */
#include "noxautils/network/NoxaNetworkUtils.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "support/LogCapture.h"

using noxa::NoxaNetworkUtils;
using platform::InterfaceAddress;

namespace {

// inet_pton returns 1 only for valid dotted IPv4 text.
bool isDotted(const std::string& text) {
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// "XX:XX:XX:XX:XX:XX" in upper-case hex.
bool isMacText(const std::string& text) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Positions 2, 5, 8, 11 and 14 (i % 3 == 2) must be colons; all others must be upper-case
        // hex digits.
        const bool ok = i % 3 == 2 ? c == ':' : ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
        if (!ok) return false;
    }
    return true;
}

// up defaults to true, so only the map test has to mark an interface down.
InterfaceAddress entry(std::string name, std::string address, std::string broadcast, bool up = true) {
    return {std::move(name), std::move(address), std::move(broadcast), up};
}

}  // namespace

TEST(NoxaNetworkUtils, CipherLabels) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "AES-128"}, {2, "AES-192"}, {3, "AES-256"}, {0, "Secure"}, {4, "Secure"}, {-1, "Secure"}};
    for (const auto& [cipher, label] : cases) EXPECT_EQ(NoxaNetworkUtils::cipherString(cipher), label) << cipher;
}

TEST(NoxaNetworkUtils, ChoosesTheSmallestWiredOrWirelessNameThatHasABroadcastAddress) {
    struct Case {
        std::string what;
        std::vector<InterfaceAddress> entries;
        std::string address;  // "" when nothing is chosen
        std::string broadcast;
    };
    // Names compare as text, so en10 sorts between en1 and en2 and enp3s0 before wlp2s0. lo, tun0
    // and docker0 never qualify, even with a broadcast address, and of eth0's two entries the
    // first one wins.
    const std::vector<Case> cases = {
        {"loopback and tunnel only",
         {entry("lo", "127.0.0.1", ""), entry("tun0", "10.8.0.2", "10.8.0.255")},
         "",
         ""},
        {"en0 before en1", {entry("en1", "10.0.1.5", "10.0.1.255"), entry("en0", "10.0.0.5", "10.0.0.255")},
         "10.0.0.5", "10.0.0.255"},
        {"text order: en1 before en10", {entry("en10", "10.0.10.5", "10.0.10.255"), entry("en1", "10.0.1.5", "10.0.1.255")},
         "10.0.1.5", "10.0.1.255"},
        {"text order: en10 before en2", {entry("en2", "10.0.2.5", "10.0.2.255"), entry("en10", "10.0.10.5", "10.0.10.255")},
         "10.0.10.5", "10.0.10.255"},
        {"no broadcast address is skipped",
         {entry("en0", "10.0.0.5", ""), entry("wlan0", "192.168.1.7", "192.168.1.255")},
         "192.168.1.7", "192.168.1.255"},
        {"first address of one interface wins",
         {entry("eth0", "10.1.0.5", "10.1.0.255"), entry("eth0:1", "10.2.0.5", "10.2.0.255"),
          entry("eth0", "10.3.0.5", "10.3.0.255")},
         "10.1.0.5", "10.1.0.255"},
        {"Linux names", {entry("wlp2s0", "192.168.1.7", "192.168.1.255"), entry("enp3s0", "10.0.0.9", "10.0.0.255")},
         "10.0.0.9", "10.0.0.255"},
        {"docker bridge is not a local network interface", {entry("docker0", "172.17.0.1", "172.17.255.255")}, "", ""},
    };
    for (const auto& c : cases) {
        const auto chosen = NoxaNetworkUtils::chooseInterface(c.entries);
        // Empty strings stand for no choice, matching the "" rows.
        EXPECT_EQ(chosen ? chosen->address : "", c.address) << c.what;
        EXPECT_EQ(chosen ? chosen->broadcast : "", c.broadcast) << c.what;
    }
}

TEST(NoxaNetworkUtils, WalkVisitsEveryQualifyingAddressInListOrder) {
    std::vector<std::string> visited;
    // lo and this eth0 have no broadcast address, so only en1 and en0 are visited, in list order
    // rather than name order.
    NoxaNetworkUtils::iterateNetworkInterfaces(
        {entry("en1", "10.0.1.5", "10.0.1.255"), entry("lo", "127.0.0.1", ""), entry("eth0", "10.0.0.5", ""),
         entry("en0", "10.0.0.6", "10.0.0.255")},
        [&](const std::string& name, const std::string& address, const std::string& broadcast) {
            visited.push_back(name + " " + address + " " + broadcast);
        });
    EXPECT_EQ(visited, (std::vector<std::string>{"en1 10.0.1.5 10.0.1.255", "en0 10.0.0.6 10.0.0.255"}));
}

TEST(NoxaNetworkUtils, AddressMapHoldsInterfacesThatAreUpWithAliasesCut) {
    // eth0:1 is cut to eth0 and, coming later, replaces eth0's address; eth1 is down and left out;
    // lo is kept, though the chooser skips it.
    const auto map = NoxaNetworkUtils::IPAddressesMap({entry("lo", "127.0.0.1", ""), entry("eth0", "10.0.0.5", "x"),
                                                       entry("eth0:1", "10.0.0.6", "x"),
                                                       entry("eth1", "10.0.1.5", "x", false)});
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"lo", "127.0.0.1"}, {"eth0", "10.0.0.6"}}));
}

TEST(NoxaNetworkUtils, MachineAddressesAreDottedOrEmpty) {
    // This machine's own interfaces: whatever it has, the answers agree.
    const std::string address = NoxaNetworkUtils::IPAddress();
    const std::string broadcast = NoxaNetworkUtils::broadcastAddress();
    EXPECT_EQ(address.empty(), broadcast.empty());
    if (!address.empty()) {
        EXPECT_TRUE(isDotted(address)) << address;
        EXPECT_TRUE(isDotted(broadcast)) << broadcast;
    }
    // The test machine is expected to have a loopback interface named lo.
    EXPECT_EQ(NoxaNetworkUtils::IPAddressesMap().count("lo"), 1u);
    const std::string mac = NoxaNetworkUtils::macAddress();
    // The MAC may be empty when no interface yields one.
    EXPECT_TRUE(mac.empty() || isMacText(mac)) << mac;
}

TEST(NoxaNetworkUtils, MacAddressOfAMissingOrLinklessInterfaceIsEmptyAndLogged) {
    LogCapture logs;
    // A name with no interface index fails at if_nametoindex; lo exists but has no link-level
    // address, and each case logs its own line.
    EXPECT_EQ(NoxaNetworkUtils::macAddressForInterface("nosuchif9"), "");
    EXPECT_TRUE(logs.contains("Can't read MAC address: if_nametoindex failure"));
    EXPECT_EQ(NoxaNetworkUtils::macAddressForInterface("lo"), "");
    EXPECT_TRUE(logs.contains("Can't read MAC address: no link-level address"));
}
