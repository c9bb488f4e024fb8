/*
 * Connects the session window to its system-information panel. The window reports its launch
 * flavour and remote platform, a button click or popover operation opens the panel, and quick
 * dashboards arriving on any thread are posted to the main queue. The panel is made on first need
 * and held through a QPointer, so if the window destroys it, a later call makes a new one. The
 * latest record is kept so that each click shows it again, marked for the platform.
 */
#include "viewer/sysinfoui/BriefSystemInfoFeature.h"

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Launch flavours (`CommunicationManager::SessionType`) with request details.
constexpr int32_t kStandaloneFlavour = 1;
constexpr int32_t kReservedFlavour = 4;
constexpr int32_t kSecondBrandFlavour = 7;

}  // namespace

BriefSystemInfoFeature::BriefSystemInfoFeature(BriefSystemInfoHost host) : host_(std::move(host)) {}

bool BriefSystemInfoFeature::requestDetailsEnabledFor(int32_t flavour) {
    // Only flavours 1, 4 and 7 keep the request-details tab; any other value, including the
    // default 0, drops it.
    return flavour == kStandaloneFlavour || flavour == kReservedFlavour || flavour == kSecondBrandFlavour;
}

std::shared_ptr<const QuickDashboard> BriefSystemInfoFeature::markedForPlatform(
    const std::shared_ptr<const QuickDashboard>& record, int32_t platform) {
    if (!record) return nullptr;
    // The record is const and may be shared, so the platform flag goes on a fresh copy.
    auto marked = std::make_shared<QuickDashboard>(*record);
    marked->isMacOS = platform == kMacPlatform;
    return marked;
}

void BriefSystemInfoFeature::sessionInterfaceBuilt(const SessionWindowContext& context) {
    flavour_ = context.flavour;
    platform_ = context.platform;
}

bool BriefSystemInfoFeature::popoverOperation(std::string_view operation, std::string_view /*argument*/) {
    if (operation != kSystemInfoButtonOperation) return false;
    systemInfoButtonClicked();
    return true;
}

NoxaBriefSystemInfoViewController& BriefSystemInfoFeature::ensurePanel() {
    if (!panel_) {
        // The flavour is read only here, so a panel made before sessionInterfaceBuilt has no
        // request-details tab. The save callback holds a weak reference because the panel is the
        // window's child and can outlive this feature.
        panel_ = new NoxaBriefSystemInfoViewController(
            requestDetailsEnabledFor(flavour_), host_.texts,
            [weak = weak_from_this()](const RequestDetailsModel& model) {
                const auto self = weak.lock();
                if (self && self->host_.saveRequestDetails) self->host_.saveRequestDetails(model);
            },
            host_.window ? host_.window() : nullptr);
    }
    return *panel_;
}

void BriefSystemInfoFeature::systemInfoButtonClicked() {
    auto& panel = ensurePanel();
    panel.showBelow(host_.anchor ? host_.anchor() : nullptr);
    panel.setQuickDashboardModel(markedForPlatform(latest_, platform_));
    // Without a callback the panel gets nullopt and shows an empty form.
    panel.setRequestDetailsModel(host_.requestDetails ? host_.requestDetails() : std::nullopt);
}

void BriefSystemInfoFeature::didUpdateQuickDashboardModel(std::shared_ptr<const QuickDashboard> record) {
    platform::MainQueue::shared().async([weak = weak_from_this(), record = std::move(record)] {
        const auto self = weak.lock();
        if (!self) return;
        self->latest_ = record;
        self->ensurePanel().setQuickDashboardModel(markedForPlatform(record, self->platform_));
    });
}

}  // namespace viewer
