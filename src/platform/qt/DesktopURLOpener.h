#pragma once

namespace platform {

// Installs the desktop's browser (through the desktop's URL handler) as the
// process's `URLOpener`.
void installDesktopURLOpener();

}  // namespace platform
