#pragma once

#include <QUrl>

#include "platform/URLOpener.h"

namespace platform {

// Hands the address to the desktop's opener, xdg-open, whose exit status
// tells whether a program took it (it starts fine and then fails on a
// desktop without a browser, mail program or file manager for it); without
// xdg-open, to the toolkit's own opener. `notOpened` runs at most once, on
// the main thread, when nothing took the address.
void openOnDesktop(const QUrl& url, URLOpener::NotOpened notOpened);

// Installs `openOnDesktop` as the process's `URLOpener`.
void installDesktopURLOpener();

}  // namespace platform
