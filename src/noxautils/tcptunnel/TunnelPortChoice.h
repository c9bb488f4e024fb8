#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "noxautils/tcptunnel/TunnelRule.h"

namespace noxa {

// The range a rule without its own range listens in.
constexpr int64_t kTunnelDefaultLowPort = 30000;
constexpr int64_t kTunnelDefaultHighPort = 40000;

// The local port a rule listens on: the port it used before when that is
// still within its range and free, otherwise the first free port upwards
// from there (or from the bottom of the range); the port one above the
// range, untried, when none is free; the low port, untried, when the range
// is upside down. `canListen` tries one port. Nothing when the answer is not
// a usable port (1 to 65535): a range ending at 65535 with no free port, or
// stored bounds outside the port numbers.
std::optional<uint16_t> chooseTunnelPort(const TunnelRule& rule, const std::function<bool(uint16_t)>& canListen);

}  // namespace noxa
