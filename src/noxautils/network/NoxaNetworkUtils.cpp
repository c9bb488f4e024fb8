/*
 * Finds this machine's IPv4 and hardware addresses through the platform interface functions and
 * filters them by interface name prefix. readInterfaces and chosenInterface fetch the system list
 * and pick one interface. The list overloads hold the logic so it can run on any given list.
 * Nothing is cached: each public call reads the system again.
 */
#include "noxautils/network/NoxaNetworkUtils.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "noxautils/log/Log.h"

namespace noxa {

namespace {

// "en" is macOS's wired and Wi-Fi prefix and also starts Linux's
// predictable names ("enp3s0", "eno1", "ens33"); the others are Linux's
// classic wired name and its wireless names.
constexpr std::array<std::string_view, 4> kInterfacePrefixes = {"en", "eth", "wlan", "wlp"};

std::optional<std::vector<platform::InterfaceAddress>> readInterfaces() {
    auto entries = platform::ipv4InterfaceAddresses();
    // Only the failure is logged here; IPAddressesMap calls the platform directly and logs
    // nothing.
    if (!entries) log::info("NoxaNetworkUtils::iterateNetworkInterfaces - Unable to get interfaces info...");
    return entries;
}

std::optional<platform::InterfaceAddress> chosenInterface() {
    const auto entries = readInterfaces();
    return entries ? NoxaNetworkUtils::chooseInterface(*entries) : std::nullopt;
}

}  // namespace

bool NoxaNetworkUtils::isWiredOrWirelessInterface(std::string_view name) {
    return std::any_of(kInterfacePrefixes.begin(), kInterfacePrefixes.end(),
                       [name](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; });
}

void NoxaNetworkUtils::iterateNetworkInterfaces(const InterfaceVisitor& visitor) {
    if (const auto entries = readInterfaces()) iterateNetworkInterfaces(*entries, visitor);
}

void NoxaNetworkUtils::iterateNetworkInterfaces(const std::vector<platform::InterfaceAddress>& entries,
                                                const InterfaceVisitor& visitor) {
    for (const auto& entry : entries) {
        // Entries without a broadcast address, such as point-to-point links, are skipped even when
        // they have an address.
        if (!isWiredOrWirelessInterface(entry.name) || entry.address.empty() || entry.broadcast.empty()) continue;
        visitor(entry.name, entry.address, entry.broadcast);
    }
}

std::optional<platform::InterfaceAddress> NoxaNetworkUtils::chooseInterface(
    const std::vector<platform::InterfaceAddress>& entries) {
    std::optional<platform::InterfaceAddress> chosen;
    iterateNetworkInterfaces(entries, [&chosen](const std::string& name, const std::string& address,
                                                const std::string& broadcast) {
        // The strict comparison keeps the first entry among equal names. Names compare as plain
        // text, so "en10" beats "en2" and "en0" beats "eth0".
        if (!chosen || chosen->name > name) chosen = platform::InterfaceAddress{name, address, broadcast, true};
    });
    return chosen;
}

std::string NoxaNetworkUtils::IPAddress() {
    // IPAddress and broadcastAddress each read the list again, so two calls can see different
    // interfaces if the system changes between them.
    const auto chosen = chosenInterface();
    return chosen ? chosen->address : std::string();
}

std::string NoxaNetworkUtils::broadcastAddress() {
    const auto chosen = chosenInterface();
    return chosen ? chosen->broadcast : std::string();
}

std::map<std::string, std::string> NoxaNetworkUtils::IPAddressesMap() {
    const auto entries = platform::ipv4InterfaceAddresses();
    return entries ? IPAddressesMap(*entries) : std::map<std::string, std::string>();
}

std::map<std::string, std::string> NoxaNetworkUtils::IPAddressesMap(
    const std::vector<platform::InterfaceAddress>& entries) {
    std::map<std::string, std::string> map;
    for (const auto& entry : entries) {
        if (!entry.up || entry.address.empty()) continue;
        // Everything cuts at the first ":", so "eth0:1" maps under "eth0"; a name without ":" is
        // kept whole, because find returns npos. No prefix filter applies here.
        map[entry.name.substr(0, entry.name.find(':'))] = entry.address;
    }
    return map;
}

std::string NoxaNetworkUtils::macAddressForInterface(const std::string& name) {
    std::string failure;
    const auto address = platform::hardwareAddress(name, failure);
    if (!address) {
        log::error("NoxaNetworkUtils::macAddressForInterface - Can't read MAC address: {}", failure);
        return {};
    }
    const auto& a = *address;
    // Six bytes as uppercase hex pairs, for example "00:1A:2B:3C:4D:5E".
    return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", a[0], a[1], a[2], a[3], a[4], a[5]);
}

std::string NoxaNetworkUtils::macAddress() {
    std::vector<std::string> names = platform::interfaceNames();
    std::erase_if(names, [](const std::string& name) { return !isWiredOrWirelessInterface(name); });
    // Sorting makes the result stable across runs. An interface whose address cannot be read is
    // logged in macAddressForInterface and skipped.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::string text = macAddressForInterface(name);
        if (!text.empty()) return text;
    }
    return {};
}

std::string NoxaNetworkUtils::cipherString(int cipher) {
    switch (cipher) {
        case 1: return "AES-128";
        case 2: return "AES-192";
        case 3: return "AES-256";
        default: return "Secure";
    }
}

}  // namespace noxa
