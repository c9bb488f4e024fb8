/*
 * Connects the System tab's logic to the session window and the connection. The logic is created
 * once with the feature and outlives connections; sessionInterfaceBuilt, called for each new
 * session interface, attaches it to the current channel, permissions and delegate. Requests and
 * commands from the logic go out through the channel, which is held weakly and dropped when it is
 * gone; replies from the channel are posted to the main queue before they reach the logic. The
 * page widget is created lazily by the tab entry and tracked through a QPointer.
 */
#include "viewer/sysinfoui/SystemInfoTabFeature.h"

#include "platform/MainQueue.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"

namespace viewer {

// The logic is built from host_.texts, not from host, because host has already been moved into
// host_ by the time logic_ is initialised.
SystemInfoTabFeature::SystemInfoTabFeature(SystemInfoTabHost host)
    : host_(std::move(host)), logic_(SystemTabLogic::create(host_.texts)) {}

// Each build picks up the current channel, which may be null between connections. The channel gets
// a weak listener, so it never keeps the feature alive; a missing autoStartDelayedAllowed function
// counts as false, and the check permissions are read once per build.
void SystemInfoTabFeature::sessionInterfaceBuilt(const SessionWindowContext& context) {
    platform_ = context.platform;
    built_ = true;
    const auto channel = host_.channel ? host_.channel() : nullptr;
    channel_ = channel;
    if (channel) channel->setListener(weak_from_this());
    logic_->setServiceAutoStartDelayedAllowed(host_.autoStartDelayedAllowed && host_.autoStartDelayedAllowed());
    const SessionPermissions permissions = systemInfoViewControllerPermissions();
    logic_->setTovanProcChecksAllowed(permissions.IsProcCheckActive);
    logic_->setTovanServChecksAllowed(permissions.IsServCheckActive);
    // The agent may differ from the last connection's: the outline follows.
    logic_->setDelegate(weak_from_this());
}

// A flushed connection can no longer answer, so the periodic category refreshes stop.
void SystemInfoTabFeature::connectionFlushed() { logic_->stopAutoUpdates(); }

void SystemInfoTabFeature::tabSelected(int32_t tab) {
    // Every change of tab, the System tab's own included, starts without a
    // periodic refresh; the registry editor leaves it running.
    if (tab == kRegistryTab) return;
    logic_->stopAutoUpdates();
}

// No tab is offered before the session interface is built. The page factory holds the feature
// weakly and returns null once it is gone; const_pointer_cast is needed because weak_from_this in
// a const method yields a pointer to const, while the factory stores the new page in page_.
std::vector<SessionTabEntry> SystemInfoTabFeature::tabEntries() const {
    if (!built_) return {};
    std::weak_ptr<const SystemInfoTabFeature> weak = weak_from_this();
    return {SessionTabEntry{
        .identifier = "systeminfo",
        .title = host_.texts ? host_.texts("system_info") : "system_info",
        .makePage =
            [weak](QWidget* parent) -> QWidget* {
                const auto self = std::const_pointer_cast<SystemInfoTabFeature>(weak.lock());
                if (!self) return nullptr;
                self->page_ = new NoxaSystemInfoViewController(self->logic_, self->host_.texts,
                                                               self->host_.exportText, parent);
                return self->page_;
            },
        .builtInTab = kSystemInfoTab}};
}

// platform_ stays 0 until sessionInterfaceBuilt has run.
bool SystemInfoTabFeature::shouldSupportDataType(int64_t dataType) {
    return isSystemInfoDataTypeSupported(dataType, platform_);
}

SessionPermissions SystemInfoTabFeature::systemInfoViewControllerPermissions() {
    return host_.permissions ? host_.permissions() : SessionPermissions{};
}

std::string SystemInfoTabFeature::sessionIdentifierForSystemInfoViewControllerSession() {
    return host_.requestId ? host_.requestId() : std::string();
}

// A request made while there is no live channel is dropped without notice.
void SystemInfoTabFeature::requestUpdateCategoryWithIdentifier(const std::string& requestName) {
    if (const auto channel = channel_.lock()) channel->RequestInfoCategory(requestName);
}

void SystemInfoTabFeature::didEmitEventWithDescription(const std::string& text) {
    if (host_.addCategoryEvent) host_.addCategoryEvent(text);
}

// The two check commands are never sent to the agent, even when their host handler is missing; in
// that case they are simply dropped.
void SystemInfoTabFeature::didRequestCommandExecution(const NoxaSystemInfoCommand& command,
                                                      const std::string& parameters) {
    if (command.name() == NoxaSystemInfoCommand::kProcessCheck) {
        if (host_.handleTovanProcChecks) host_.handleTovanProcChecks(parameters);
    } else if (command.name() == NoxaSystemInfoCommand::kServiceCheck) {
        if (host_.handleTovanSrvChecks) host_.handleTovanSrvChecks(parameters);
    } else if (const auto channel = channel_.lock()) {
        channel->SendSysInfoCmd(command.name(), parameters);
    }
}

// Called on the channel's queue. The reply is copied into the task, so it stays valid after the
// channel's own copy goes away; if the feature is destroyed before the main queue runs the task,
// the reply is discarded.
void SystemInfoTabFeature::ProcessSystemInfo(const SystemInfoReply& reply) {
    std::weak_ptr<SystemInfoTabFeature> weak = weak_from_this();
    platform::MainQueue::shared().async([weak, reply] {
        if (const auto self = weak.lock()) self->logic_->processSystemInfoResponse(&reply);
    });
}

void SystemInfoTabFeature::HandleSystemInfoCommandResponse(const std::string& text) {
    // Already on the main queue.
    logic_->processSystemInfoCmdResponse(text);
}

}  // namespace viewer
