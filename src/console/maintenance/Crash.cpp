/*
 * Fills the shared crash record from the caller's texts, then sets the console's full version in
 * place of the shared one and empties the application type.
 */
#include "console/maintenance/Crash.h"

#include "noxautils/files/Bundle.h"

namespace console {

void Crash::InitializeCrash(std::string_view techId, std::string_view techName, std::string_view serverId,
                            std::string_view sessionId, std::string_view errorDesc, std::string_view errorReason,
                            std::string_view errorLine) {
    noxa::Crash::InitializeCrash(techId, techName, serverId, sessionId, errorDesc, errorReason, errorLine);
    app_version = noxa::Bundle::appFullVersion();
    appType.clear();
}

}  // namespace console
