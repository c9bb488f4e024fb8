#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "noxautils/tcptunnel/TunnelRule.h"

namespace viewer {

// One port-forwarding rule of the computer in session: the tunnel server's
// part (local range, remote host and port, enable switch, port in use) plus
// whether it is remembered, the application to run for it and the
// technician's description. Equality is the tunnel server's: same local
// range, remote host and remote port.
class NoxaTunelSettingItem : public noxa::TunnelRule {
public:
    NoxaTunelSettingItem() = default;

    // A rule from its dictionary form; nothing when `object` is not a
    // dictionary. Missing entries give 0, false or no text: a dictionary
    // without "enable" gives a disabled rule.
    static std::shared_ptr<NoxaTunelSettingItem> initWithObject(const nlohmann::json& object);

    // The dictionary form; texts that were never set are left out.
    nlohmann::json serialize() const;

    bool remember = false;
    std::optional<std::string> runApplication;
    std::optional<std::string> runApplicationParams;
    std::optional<std::string> userDescription;
};

using NoxaTunelSettingItems = std::vector<std::shared_ptr<NoxaTunelSettingItem>>;

}  // namespace viewer
