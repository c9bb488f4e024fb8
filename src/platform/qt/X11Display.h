#pragma once

struct _XDisplay;

namespace platform {

// The display of Qt's own X11 connection; null where the application does
// not run on X11. Grabs and properties go through it, so that their events
// reach the connection Qt reads.
_XDisplay* qtX11Display();

}  // namespace platform
