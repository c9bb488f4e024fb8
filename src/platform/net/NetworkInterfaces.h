#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The machine's network interfaces as the system lists them: the stand-in
// for the interface address list, the interface flag requests and the
// link-level address queries of the platform the products were first
// written for.
//
// Thread safety: stateless; each call opens and releases its own resources.

// One IPv4 address of one interface.
struct InterfaceAddress {
    std::string name;       // the interface name, or an alias label such as "eth0:1"
    std::string address;    // dotted IPv4
    std::string broadcast;  // dotted IPv4; empty when the interface has none
    bool up = false;
};

// Every IPv4 address of every interface, in the system's order; nothing
// when the list cannot be read.
std::optional<std::vector<InterfaceAddress>> ipv4InterfaceAddresses();

// The names of the system's interfaces, in the system's order.
std::vector<std::string> interfaceNames();

using HardwareAddress = std::array<uint8_t, 6>;

// The six-byte link-level (MAC) address of an interface; nothing, with the
// failing step's text in `failure`, when it has none or cannot be read.
std::optional<HardwareAddress> hardwareAddress(const std::string& interfaceName, std::string& failure);

}  // namespace platform
