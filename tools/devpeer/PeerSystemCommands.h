#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "noxautils/Bytes.h"

namespace devpeer {

// The development agent's answer to a system command (packet 8), such as
// the request for administrator rights: every command succeeds. The answer
// is an 8-byte status record {1, 0} (a record that does not read right
// gets {0, 0x57}); `said` gets one line for the console
// naming the command (never the account's password).
std::optional<noxa::Bytes> answerSystemCommand(uint32_t type, noxa::ByteView body, std::string* said = nullptr);

}  // namespace devpeer
