#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "viewer/vault/CredentialInjection.h"

namespace viewer {

// What the session window offers the vault and the password manager: system
// commands to the remote agent, and the injection of credentials into the
// remote login (or into a sign-in form of this viewer that is open).
class YelmSystemCommandsExecutor {
public:
    virtual ~YelmSystemCommandsExecutor() = default;

    // Sends a system command with the force-close flag off.
    virtual void executeSysCmdEx(uint32_t command, const std::string& data) = 0;
    // Injects the user name and password (see `CredentialInjection`): into
    // the administrator-rights form while it is open, else sealed under the
    // agent's injection key; what became of them.
    virtual InjectionStatus unlockWithUsername(CredentialRoad road, std::string_view username,
                                               std::string_view password, std::optional<noxa::ByteView> key) = 0;
    // The agent's injection key at the moment of the call.
    virtual std::optional<noxa::Bytes> getCredentialInjectionKey() = 0;
    // Records a session event.
    virtual void addEvent(int32_t type, const std::string& text, int32_t intValue, double doubleValue,
                          std::chrono::system_clock::time_point date) = 0;
};

}  // namespace viewer
