/*
 * Builds the views of the web tabs. Each tab takes its page address from the session data and
 * combines it with the current language. It hands the address to the injected view maker, and the
 * history tab also sends new-window requests to the system browser. makeWebTab picks the subclass
 * from a tab tag.
 */
#include "console/appui/NoxaWebTabController.h"

#include "console/app/TabPlan.h"
#include "console/app/WebAddresses.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/log/Log.h"
#include "platform/URLOpener.h"

namespace console {

std::string NoxaWebTabController::prepareURL() const {
    return prepareWebTabUrl(baseUrl(), NoxaLanguage::getCurrentLanguage());
}

std::unique_ptr<QWidget> NoxaWebTabController::loadView() {
    const std::string address = prepareURL();
    // A non-web address gets the plain tab view, and only its scheme and host are logged.
    if (!isWebAddress(address)) {
        noxa::log::warning("Web tab: not a web address ({})", schemeAndHost(address));
        return NoxaMainViewTabController::loadView();
    }
    // With no maker, or a maker that returns null, the tab falls back to the plain base view.
    auto view = pages_ ? pages_(address, isHistoryPage()) : nullptr;
    return view ? std::move(view) : NoxaMainViewTabController::loadView();
}

std::string NoxaHistoryTabController::baseUrl() const {
    // With no session data the base address is empty.
    const auto data = userData();
    return data ? data->SessionHistoryURL : std::string();
}

bool NoxaHistoryTabController::openNewWindowRequest(const std::string& address) {
    // Both checks must pass; a false return leaves the request unhandled by this tab.
    if (!isVideoDownloadAddress(address) || !isWebAddress(address)) return false;
    return platform::URLOpener::open(address);
}

std::string NoxaInboxTabController::baseUrl() const {
    const auto data = userData();
    return data ? data->TicketInboxURL : std::string();
}

std::string NoxaTechListController::baseUrl() const {
    const auto data = userData();
    return data ? data->onlineTechnitiansURL : std::string();
}

std::unique_ptr<NoxaMainViewTabController> makeWebTab(int64_t tag, WebPageViewMaker pages) {
    switch (tag) {
        case kHistoryTab: return std::make_unique<NoxaHistoryTabController>(std::move(pages));
        case kInboxTab: return std::make_unique<NoxaInboxTabController>(std::move(pages));
        case kTechListTab: return std::make_unique<NoxaTechListController>(std::move(pages));
        // Unknown tags give null, which the caller has to check.
        default: return nullptr;
    }
}

}  // namespace console
