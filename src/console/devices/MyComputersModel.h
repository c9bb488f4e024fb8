#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/ConnectToPcRequest.h"
#include "console/backend/VuComServerComm.h"
#include "console/devices/DeviceRecords.h"
#include "platform/Timer.h"

namespace noxa {
class NoxaXMLReader;
}

namespace console {

struct UserData;

// What the device model tells its screen.
class MyComputersModelDelegate {
public:
    virtual ~MyComputersModelDelegate() = default;
    // The tree may have changed.
    virtual void computersModelChanged() = 0;
    virtual void handleRestartRemoteServiceSuccess() = 0;
    virtual void handleWOLSentSuccess() = 0;
    virtual void handleSavePCDetails() = 0;
    virtual void computersModelError(const std::string& message) = 0;
    virtual void computerWasAddedWithPin(const std::string& pin, const std::string& installLink,
                                         const std::string& mailtoSubject, const std::string& mailtoBody) = 0;
    virtual void newChatRequestForURL(const std::string& url, const std::string& serverName,
                                      const std::string& chatToken) = 0;
};

// One pending back-end request of the model, matched to its answer by the
// client that carries it.
struct NoxaComServerCommInfo {
    using Block = std::function<void(const noxa::NoxaXMLReader& reader)>;

    static std::shared_ptr<NoxaComServerCommInfo> serverCommInfoWithKey(std::string key,
                                                                        std::shared_ptr<VuComServerComm> comm,
                                                                        Block successBlock);

    std::string key;
    std::shared_ptr<VuComServerComm> comm;
    Block successBlock;
    Block failedBlock;
    std::function<void()> finalBlock;
};

// The console's device model: the tree of groups and devices from the
// technician web service, kept current by a one-shot poll 45 s after each
// answer (full lists, or the differences since the hash it last got), and
// the lookups the device screens ask of it. Every device screen owns one.
//
// Threads: main thread only (answers and the timer arrive there).
class MyComputersModel final : public VuComServerCommDelegate,
                               public std::enable_shared_from_this<MyComputersModel> {
public:
    static constexpr auto kPollInterval = std::chrono::seconds(45);
    static constexpr const char* kListAction = "0x00000102";
    static constexpr const char* kListVersion = "6.77.46";
    static constexpr const char* kRootNameKey = "MIVO_CONSOLE_TEXT_MY_COMPUTERS_ROOT_GROUP_NAME";

    // The model, whose first list request leaves at once.
    static std::shared_ptr<MyComputersModel> initWithData(std::shared_ptr<UserData> userData,
                                                          std::weak_ptr<MyComputersModelDelegate> delegate);
    ~MyComputersModel() override;

    void getPCList(bool force = false);
    // A list answer's text into the tree: a full list replaces it,
    // differences merge into it; the delegate is told and the poll re-armed.
    void processListAnswer(const std::string& answer);
    void resumeGetPcsList();
    void stopGetPcsList();
    bool isPolling() const { return getPcListTimer_.isValid(); }

    std::shared_ptr<ComputerGroup> root() const { return root_; }
    const OptionalText& hashOfCurrentList() const { return hashOfCurrentList_; }
    const std::shared_ptr<UserData>& userData() const { return userData_; }
    std::weak_ptr<MyComputersModelDelegate> delegate() const { return delegate_; }

    // A pending request for the action with its success block; the author
    // adds parameters and blocks, then posts it with `post`.
    std::shared_ptr<NoxaComServerCommInfo> createBaseComServerWithAction(const std::string& action,
                                                                         NoxaComServerCommInfo::Block successBlock);
    void post(const std::shared_ptr<NoxaComServerCommInfo>& info);
    // The failed block of every action: the back end's message to the
    // delegate, and the poll re-armed.
    void onPostError(const noxa::NoxaXMLReader& reader);
    size_t pendingRequests() const { return commSenders_.size(); }

    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

    // Lookups on the current tree.
    std::vector<std::shared_ptr<NoxaServerBase>> getSearchResult(const std::string& text) const;
    // The groups and devices below `root` whose names hold `text`, any case.
    static std::vector<std::shared_ptr<NoxaServerBase>> searchTree(const ComputerGroup& root, const std::string& text);
    std::vector<std::shared_ptr<ComputerGroup>> getAllGroups() const;
    std::shared_ptr<ComputerGroup> getGroupDataByID(const OptionalText& id);
    std::shared_ptr<ComputerGroup> searchGroupByID(const OptionalText& id, const std::shared_ptr<ComputerGroup>& group);
    std::string getParentIDOfGroup(const OptionalText& id) const;
    std::string searchForParentIdOfGroup(const OptionalText& id, const std::shared_ptr<ComputerGroup>& group) const;
    std::string getGroupNamePath() const;
    std::vector<std::shared_ptr<ComputerGroup>> getGroupPath() const;
    const std::shared_ptr<ComputerGroup>& foundGroupObject() const { return foundGroupObject_; }
    // The classic list's rows of a group: "[To Parent Group]" (ID "-1")
    // unless the group's ID is "0", its subgroups by name, then its devices
    // online first and by name. Sorts the group's own lists.
    std::optional<std::vector<std::shared_ptr<NoxaServerBase>>> getGroupByID(const OptionalText& id);
    std::optional<std::vector<std::shared_ptr<NoxaServerBase>>> getListToDraw(
        const std::shared_ptr<ComputerGroup>& group) const;

    // The device and group actions: each checks its arguments, posts one
    // request and, after a success answer, updates the tree and tells the
    // delegate (failures go to `onPostError`).
    using Details = std::map<std::string, std::string>;
    void createNewGroup(const OptionalText& parentId, const OptionalText& name);
    void deleteGroup(const OptionalText& groupId);
    void renameGroup(const OptionalText& groupId, const OptionalText& name);
    void moveGroup(const OptionalText& groupId, const OptionalText& newParentId);
    void deleteServer(const OptionalText& uid);
    void renameServer(const OptionalText& uid, const OptionalText& name);
    void moveServer(const OptionalText& uid, const OptionalText& groupId);
    void savePCDetails(const Details& details, const OptionalText& uid);
    void addServerWithParams(const Details& params);
    void restartRemoteService(const OptionalText& uid);
    void sendWakeOnLan(const OptionalText& hostUid, const OptionalText& targetUid);
    void createTicketLinkForServerUID(const OptionalText& uid);
    // A remote session on the device, or a chat with its user: both ask the
    // technician web service. A connect answer becomes a launch record for
    // the launcher (the application controller, which starts the viewer or
    // brings the running one forward); one without a request id launches
    // nothing and the delegate hears why. A chat answer's page and token go
    // to the delegate. Neither checks the UID.
    void connectToPC(const std::string& uid);
    void chatToPC(const std::string& uid, const std::string& severName);
    // The viewer argument text of a launch, for the log: "-is_noxa -cd"
    // and the base64 of the plain arguments, the login and request keys
    // among them unless `hideKeys`.
    std::string CreateNewSessionArguments(const ConnectToPcRequest& record, bool hideKeys = true) const;
    // What the technician is told when a connect answer names no request
    // (nothing can be launched): that the session could not be started,
    // and the back end's "errormsg" on a line of its own when it has one.
    static std::string sessionNotStartedMessage(const std::string& answer);
    // The launch record a connect answer describes, for the device `uid`.
    static LaunchRequest readConnectAnswer(const std::string& answer, const std::string& uid);
    // A chat answer's page address and token (empty when missing); none
    // without a page.
    struct ChatAnswer {
        std::string url;
        std::string token;
    };
    static std::optional<ChatAnswer> readChatAnswer(const std::string& answer);
    // The launch record of the last connect answer.
    const LaunchRequest& request() const { return request_; }
    const std::string& lastServerUID() const { return lastServerUID_; }
    void setLauncher(std::function<void(const LaunchRequest&)> launcher) { launcher_ = std::move(launcher); }

    // The wake-on-LAN windows' hosts: a copy of the tree with every group
    // and only the online devices other than the target, each carrying
    // its name, ID and UID alone.
    std::shared_ptr<ComputerGroup> getGroupsAndOnlinePCsAndExcludeServerWithUID(const OptionalText& targetUid) const;

    // The device with this ID (or UID) in the tree, depth first, a group's
    // own devices before its subgroups'.
    std::shared_ptr<Computer> editDeviceOnGroup(const std::string& id, const std::shared_ptr<ComputerGroup>& group) const;
    std::shared_ptr<Computer> editDeviceOnGroupByUID(const std::string& uid,
                                                     const std::shared_ptr<ComputerGroup>& group) const;
    // Merges a device's new values into the record the tree holds.
    static void editComputer(Computer& existing, const Computer& update);
    // A group and its content from a group element; `isRoot` lets the root
    // take its name and ID from the content's "parent".
    static std::shared_ptr<ComputerGroup> parseFullPCListXML(const platform::XmlElement& element, bool isRoot);

private:
    MyComputersModel(std::shared_ptr<UserData> userData, std::weak_ptr<MyComputersModelDelegate> delegate);
    void processGetPCListResponse(const noxa::NoxaXMLReader& reader, const std::string& answer);
    void parseDifferencesXML(const platform::XmlElement& top);
    std::shared_ptr<NoxaComServerCommInfo> takeEntry(const VuComServerComm& call);
    // Builds an action's request with `onPostError` as its failed block.
    std::shared_ptr<NoxaComServerCommInfo> action(const std::string& code,
                                                  std::function<void(MyComputersModel&, const noxa::NoxaXMLReader&)> done);
    void notifyChanged();
    std::shared_ptr<NoxaComServerCommInfo> deviceRequest(const std::string& code, const std::string& uid,
                                                         NoxaComServerCommInfo::Block done);
    void processConnectToServerResponse(const std::string& answer, const std::string& uid);
    void processChatToPCResponse(const std::string& answer, const std::string& severName);

    OptionalText hashOfCurrentList_;
    std::shared_ptr<ComputerGroup> foundGroupObject_;
    std::shared_ptr<UserData> userData_;
    platform::Timer getPcListTimer_;
    std::shared_ptr<ComputerGroup> root_;
    std::weak_ptr<MyComputersModelDelegate> delegate_;
    std::vector<std::shared_ptr<NoxaComServerCommInfo>> commSenders_;
    std::string lastServerUID_;
    LaunchRequest request_;
    std::function<void(const LaunchRequest&)> launcher_;
};

}  // namespace console
