#pragma once

#include <span>
#include <string>
#include <string_view>

#include "noxautils/endpoints/NoxaEndpointsManager.h"

namespace viewer {

// The names and values that the console's and the end user's launch texts
// share: the computer ("-s"), the back end's region from a server UID
// ("-suid"), the sign-in and request values ("-bu", "-bl", "-bk", "-bid")
// and the interface language ("-l", one of the flavour's `languages`).
// Each delegate keeps the values in its own fields; this names them.
struct DirectLaunchValues {
    std::string& serverId;
    std::string& username;
    std::string& loginKey;
    std::string& requestKey;
    std::string& reqId;

    // Takes one name and the piece after it; false when the name is not one
    // of the shared ones.
    bool apply(const std::string& token, const std::string& value, noxa::NoxaEndpointsManager& endpoints,
               std::span<const std::string_view> languages) const;
};

}  // namespace viewer
