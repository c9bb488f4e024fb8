#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NetworkInterfaces.h"

namespace noxa {

// The local machine's network identity: the IPv4 address and broadcast
// address of its wired or wireless interface, a map of interface addresses,
// the hardware (MAC) address as text, and the display label of a session
// cipher.
//
// Only wired and wireless interfaces count for the address and MAC
// operations: names beginning with "en" (macOS, and Linux's predictable
// names such as "enp3s0"), "eth", "wlan" or "wlp".
//
// Thread safety: stateless; every operation may be called from any thread.
class NoxaNetworkUtils {
public:
    using InterfaceVisitor =
        std::function<void(const std::string& name, const std::string& address, const std::string& broadcast)>;

    // Calls `visitor` once for every IPv4 address of a wired or wireless
    // interface that has both an address and a broadcast address, in the
    // system's order; nothing (logged) when the list cannot be read.
    static void iterateNetworkInterfaces(const InterfaceVisitor& visitor);
    // The same walk over a given list.
    static void iterateNetworkInterfaces(const std::vector<platform::InterfaceAddress>& entries,
                                         const InterfaceVisitor& visitor);

    // The entry of that walk whose interface name is smallest in plain text
    // order ("en10" before "en2"); among one interface's addresses the first
    // listed. Nothing when the walk visits none.
    static std::optional<platform::InterfaceAddress> chooseInterface(
        const std::vector<platform::InterfaceAddress>& entries);

    // Dotted IPv4 address and broadcast address of the chosen interface; the
    // empty text when there is none.
    static std::string IPAddress();
    static std::string broadcastAddress();

    // Interface name (alias labels cut at ":") to dotted IPv4 address, for
    // every interface that is up; a later address of one name replaces an
    // earlier one. Empty when the list cannot be read.
    static std::map<std::string, std::string> IPAddressesMap();
    static std::map<std::string, std::string> IPAddressesMap(const std::vector<platform::InterfaceAddress>& entries);

    // "%02X:%02X:%02X:%02X:%02X:%02X" of the interface's hardware address;
    // the empty text, logged with the failing step, when it cannot be read.
    static std::string macAddressForInterface(const std::string& name);
    // The MAC address of the first wired or wireless interface, in name
    // order, that has one; the empty text when none has.
    static std::string macAddress();

    // 1 "AES-128", 2 "AES-192", 3 "AES-256"; any other number "Secure".
    static std::string cipherString(int cipher);

    static bool isWiredOrWirelessInterface(std::string_view name);
};

}  // namespace noxa
