#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "viewer/app/sessionwindow/SessionWindowFeature.h"
#include "viewer/session/SessionRecords.h"
#include "viewer/sysinfo/SystemInfoChannel.h"
#include "viewer/sysinfo/SystemTabLogic.h"
#include "viewer/sysinfoui/NoxaSystemInfoViewController.h"

namespace viewer {

// What the System tab needs of the session it runs in; the program fills
// it from the session window's controller.
struct SystemInfoTabHost {
    // The current connection's system-information channel; null between
    // connections.
    std::function<std::shared_ptr<SystemInfoChannel>()> channel;
    std::function<SessionPermissions()> permissions;
    // The session's request id, which names its exports.
    std::function<std::string()> requestId;
    // Whether the agent can set a service to start automatically, delayed.
    std::function<bool()> autoStartDelayedAllowed;
    // Records a session event of the viewed category; any thread.
    std::function<void(const std::string& text)> addCategoryEvent;
    // Creates a monitoring check of the named process or service (the
    // session hub's); the result comes as a sheet on the session window.
    std::function<void(const std::string& name)> handleTovanProcChecks;
    std::function<void(const std::string& name)> handleTovanSrvChecks;
    // Writes an export through the session's text export, over `window`.
    NoxaSystemInfoViewController::ExportHandler exportText;
    // The language table.
    SystemInfoTexts texts;
};

// The System tab on the session window: it fills the window's built-in
// System tab with the category outline and tables, answers the tab's
// questions about the session (which data types the agent has, the
// permissions, the request id), sends category requests and service and
// process commands through the connection's channel, hands monitoring
// checks to the session hub and takes the replies to the main queue. Leaving
// for another tab stops the periodic refreshes.
//
// Threads: main thread, except the channel's replies, which arrive on the
// "sysinfo" queue and are posted to the main queue.
class SystemInfoTabFeature final : public SessionWindowFeature,
                                   public NoxaSystemInfoViewControllerDelegate,
                                   public SystemInfoChannelListener,
                                   public std::enable_shared_from_this<SystemInfoTabFeature> {
public:
    // The built-in tab the page fills.
    static constexpr int32_t kSystemInfoTab = SessionBuiltInTab::kSystemInfo;
    static constexpr int32_t kRegistryTab = SessionBuiltInTab::kRemoteRegistry;
    static constexpr uint32_t kCategoryViewedEvent = 1281;

    explicit SystemInfoTabFeature(SystemInfoTabHost host);

    const std::shared_ptr<SystemTabLogic>& logic() const { return logic_; }
    NoxaSystemInfoViewController* page() const { return page_; }

    // SessionWindowFeature
    void sessionInterfaceBuilt(const SessionWindowContext& context) override;
    void connectionFlushed() override;
    void tabSelected(int32_t tab) override;
    std::vector<SessionTabEntry> tabEntries() const override;

    // NoxaSystemInfoViewControllerDelegate
    bool shouldSupportDataType(int64_t dataType) override;
    SessionPermissions systemInfoViewControllerPermissions() override;
    std::string sessionIdentifierForSystemInfoViewControllerSession() override;
    void requestUpdateCategoryWithIdentifier(const std::string& requestName) override;
    void didEmitEventWithDescription(const std::string& text) override;
    // Monitoring checks go to the session hub, every other command to the
    // agent as a command packet.
    void didRequestCommandExecution(const NoxaSystemInfoCommand& command, const std::string& parameters) override;

    // SystemInfoChannelListener
    void ProcessSystemInfo(const SystemInfoReply& reply) override;
    void HandleSystemInfoCommandResponse(const std::string& text) override;

private:
    SystemInfoTabHost host_;
    std::shared_ptr<SystemTabLogic> logic_;
    std::weak_ptr<SystemInfoChannel> channel_;
    int32_t platform_ = 0;
    bool built_ = false;
    QPointer<NoxaSystemInfoViewController> page_;
};

}  // namespace viewer
