#pragma once

#include <functional>
#include <string>

#include "platform/URLOpener.h"

namespace console {

// What a technician's click asks the desktop to open.
enum class DesktopItem { page, passwordPage, logFolder, mailMessage };

// What the technician is told when the desktop opened nothing for a click:
// what could not be opened, and why, in the console's language. Only a
// folder's path is shown; web and mail addresses may carry keys, tokens and
// the customer's data.
struct UnopenedNotice {
    std::string title;
    std::string message;
    std::string button;
};
UnopenedNotice unopenedNotice(DesktopItem item, const std::string& folder = {});

using TellUnopened = std::function<void(const UnopenedNotice& notice)>;

// The opener's "not opened" step for `item`: logs the failure and hands
// `tell` the notice.
platform::URLOpener::NotOpened tellingUnopened(DesktopItem item, std::string folder, TellUnopened tell);

// Opens `address` through the platform's opener (for a folder its file
// address, `folder` its path). When nothing takes it, `tell` gets the
// notice, once.
void openOnDesktop(DesktopItem item, const std::string& address, TellUnopened tell, std::string folder = {});

}  // namespace console
