/*
 * Reads the machine's network interfaces through the system's C calls: getifaddrs for IPv4
 * addresses, if_nameindex for names, and an SIOCGIFHWADDR ioctl on a short-lived datagram socket
 * for the link-level address. Each function gets and frees its own list or socket before
 * returning, so the calls share no state and need no order.
 */
#include "platform/net/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace platform {

namespace {

// Gives empty text for a null or non-IPv4 address, so a missing broadcast address becomes an empty
// field instead of a failure.
std::string dottedText(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* inet = reinterpret_cast<const sockaddr_in*>(address);
    if (inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text) == nullptr) return {};
    return text;
}

}  // namespace

std::optional<std::vector<InterfaceAddress>> ipv4InterfaceAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    // Frees the list on every return path, including a throw from push_back.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    std::vector<InterfaceAddress> result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        InterfaceAddress item;
        item.name = entry->ifa_name;
        item.address = dottedText(entry->ifa_addr);
        // Broadcast is read only when the flag says the field holds one.
        if ((entry->ifa_flags & IFF_BROADCAST) != 0) item.broadcast = dottedText(entry->ifa_broadaddr);
        item.up = (entry->ifa_flags & IFF_UP) != 0;
        result.push_back(std::move(item));
    }
    return result;
}

std::vector<std::string> interfaceNames() {
    std::vector<std::string> names;
    struct if_nameindex* list = if_nameindex();
    if (list == nullptr) return names;
    // The system ends the array with an entry whose index is zero.
    for (const struct if_nameindex* entry = list; entry->if_index != 0 && entry->if_name != nullptr; ++entry) {
        names.emplace_back(entry->if_name);
    }
    if_freenameindex(list);
    return names;
}

std::optional<HardwareAddress> hardwareAddress(const std::string& interfaceName, std::string& failure) {
    if (if_nametoindex(interfaceName.c_str()) == 0) {
        failure = "if_nametoindex failure";
        return std::nullopt;
    }
    ifreq request{};
    // The name must leave room for the terminating zero that the zeroed request already holds, so
    // a name as long as the field is refused.
    if (interfaceName.size() >= sizeof request.ifr_name) {
        failure = "interface name too long";
        return std::nullopt;
    }
    std::memcpy(request.ifr_name, interfaceName.data(), interfaceName.size());
    // The socket serves only to carry the ioctl.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        failure = "socket failure";
        return std::nullopt;
    }
    const int status = ioctl(probe, SIOCGIFHWADDR, &request);
    // Closed before the status check, so a failed ioctl does not leak the descriptor.
    close(probe);
    if (status != 0) {
        failure = "ioctl SIOCGIFHWADDR failure";
        return std::nullopt;
    }
    // Only Ethernet-style interfaces (wired and wireless) carry a six-byte
    // address; loopback and tunnels have none.
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER) {
        failure = "no link-level address";
        return std::nullopt;
    }
    HardwareAddress address{};
    std::memcpy(address.data(), request.ifr_hwaddr.sa_data, address.size());
    return address;
}

}  // namespace platform
