#pragma once

#include <string_view>

#include "noxautils/faultsweep/Crash.h"

namespace console {

// One crash of the console: the seventeen texts of the shared record (the
// record's application type is not used: the console's reports always
// carry its own code), with the console's full version ("6.9.15 (1234)")
// and a snapshot of this computer taken as the viewer takes it.
//
// Thread safety: a plain value, filled on one thread.
struct Crash : noxa::Crash {
    Crash() { LOGS_ENABLED = 1; }

    // Every text emptied.
    void InitializeCrash() { noxa::Crash::InitializeCrash(); }
    // The caller's texts, the system and console versions, the local time
    // and the snapshot (screen, disk, processor, memory, model).
    void InitializeCrash(std::string_view techId, std::string_view techName, std::string_view serverId,
                         std::string_view sessionId, std::string_view errorDesc, std::string_view errorReason,
                         std::string_view errorLine);
};

}  // namespace console
