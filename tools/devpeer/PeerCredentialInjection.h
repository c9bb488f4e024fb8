#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "noxautils/Bytes.h"

namespace devpeer {

// The development agent's side of credential injection: it gives the viewer
// a key for sealing injected credentials in its session information, and
// opens each injection command (system command 20 in packet 8) with it.
class PeerCredentialInjection {
public:
    // The agent's key for this run (its bytes; the session information
    // carries their base64).
    static constexpr const char* kKey = "devpeer-credential-injection-key";

    // The session-information tag that hands the viewer the key.
    static std::string sessionInformation();

    // For an injection command: one line for the console naming the user
    // name it carried (never the password), or why it could not be opened.
    // Nothing for other packets.
    static std::optional<std::string> describe(uint32_t type, noxa::ByteView body);
};

}  // namespace devpeer
