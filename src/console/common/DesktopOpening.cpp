/*
 * Turns a technician's click into a desktop open request. When no program takes the request, it
 * logs the failure and builds a localized notice for the caller. textsOf maps each item to its
 * language keys and log label, and unopenedNotice localizes those keys. tellingUnopened wraps both
 * into the opener's failure callback, which openOnDesktop passes along with the address.
 */
#include "console/common/DesktopOpening.h"

#include "console/common/NoxaLanguage.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

struct ItemTexts {
    const char* what;  // the notice's title
    const char* why;   // its message
    const char* logged;
};

ItemTexts textsOf(DesktopItem item) {
    switch (item) {
        case DesktopItem::page: return {"desktop_page_not_opened", "desktop_no_browser", "page"};
        case DesktopItem::passwordPage:
            return {"desktop_password_page_not_opened", "desktop_no_browser", "password page"};
        case DesktopItem::logFolder: return {"desktop_log_folder_not_opened", "desktop_no_file_manager", "log folder"};
        case DesktopItem::mailMessage: return {"desktop_mail_not_opened", "desktop_no_mail_program", "new e-mail"};
    }
    // Reached only for a value outside the four listed items, which falls back to the page texts.
    return {"desktop_page_not_opened", "desktop_no_browser", "page"};
}

}  // namespace

UnopenedNotice unopenedNotice(DesktopItem item, const std::string& folder) {
    const ItemTexts texts = textsOf(item);
    UnopenedNotice notice{NoxaLocalizedString(texts.what), NoxaLocalizedString(texts.why), NoxaLocalizedString("ok")};
    // Only a log folder gets its path appended on a second line; web and mail addresses are never
    // put into the notice.
    if (item == DesktopItem::logFolder && !folder.empty()) notice.message += "\n" + folder;
    return notice;
}

platform::URLOpener::NotOpened tellingUnopened(DesktopItem item, std::string folder, TellUnopened tell) {
    return [item, folder = std::move(folder), tell = std::move(tell)] {
        // Logs the item's plain label and never the address.
        noxa::log::warning("The desktop opened no {}: no program took it", textsOf(item).logged);
        if (tell) tell(unopenedNotice(item, folder));
    };
}

void openOnDesktop(DesktopItem item, const std::string& address, TellUnopened tell, std::string folder) {
    platform::URLOpener::open(address, tellingUnopened(item, std::move(folder), std::move(tell)));
}

}  // namespace console
