#pragma once

#include "fixtures/lockwell/LockwellService.h"

namespace devpeer {

// The contents of the development password-manager account: two clients,
// folders nested three deep, and 250 passwords (so that the picker fetches
// three pages), with a few non-Latin names and notes to search for.
class PeerLockwellAccount {
public:
    static fixtures::LockwellService::Contents contents();
    // One line for the start-up notes.
    static const char* summary();
};

}  // namespace devpeer
