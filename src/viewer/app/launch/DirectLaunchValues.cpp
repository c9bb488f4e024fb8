/*
 * Applies one name/value pair of a launch text to a delegate's fields through the references the
 * struct holds, or reports the name as unknown so the caller can try its own names.
 */
#include "viewer/app/launch/DirectLaunchValues.h"

#include <algorithm>

#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

bool DirectLaunchValues::apply(const std::string& token, const std::string& value,
                               noxa::NoxaEndpointsManager& endpoints, std::span<const std::string_view> languages) const {
    if (token == "-s") {
        serverId = value;
    } else if (token == "-suid") {
        endpoints.setRegion(NoxaServerUIDDecoder::regionFromServerUID(value));
    } else if (token == "-bu") {
        username = value;
    } else if (token == "-bl") {
        loginKey = value;
    } else if (token == "-bk") {
        requestKey = value;
    } else if (token == "-bid") {
        reqId = value;
    } else if (token == "-l") {
        // A language outside the flavour's list is ignored and the current one is kept; the pair
        // still counts as taken.
        if (std::find(languages.begin(), languages.end(), value) != languages.end()) VuLanguage::setLanguage(value);
    } else {
        return false;
    }
    return true;
}

}  // namespace viewer
