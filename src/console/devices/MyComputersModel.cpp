/*
 * Keeps the signed-in user's device tree up to date by polling a web service, and answers searches
 * and lookups on that tree. getPCList registers a call in commSenders_ with its blocks, and post
 * sends it. The response callback takes the entry back out and runs its success, failure and final
 * blocks. A list answer either becomes a full tree that replaces root_ or a set of differences
 * merged into existing devices; the delegate is then told and the next poll is scheduled. Each
 * reschedule first cancels the pending timer, so at most one poll waits. searchGroupByID also
 * remembers its last hit for the path getters.
 */
#include "console/devices/MyComputersModel.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "console/common/NoxaLanguage.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "platform/MainQueue.h"
#include "platform/XmlElement.h"

namespace console {

namespace {

// The only retcode text that counts as success; any other value runs the failure block.
constexpr const char* kSuccess = "0x00000001";
// The URL loading system's code for a machine without a network.
constexpr int64_t kNotConnectedToInternet = -1009;

// A missing text and a text of only spaces and tabs both count as empty. Other whitespace, such as
// a newline, counts as content.
bool hasContent(const OptionalText& text) {
    return text && std::any_of(text->begin(), text->end(), [](char c) { return c != ' ' && c != '\t'; });
}

// Lower-cases byte by byte through std::tolower, so only single-byte letters change, following the
// current C locale.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<platform::XmlElement> firstChild(const platform::XmlElement& element, std::string_view name) {
    auto children = element.elementsForName(name);
    if (children.empty()) return std::nullopt;
    return std::move(children.front());
}

OptionalText firstChildText(const platform::XmlElement& element, std::string_view name) {
    const auto child = firstChild(element, name);
    if (!child) return std::nullopt;
    return child->stringValue();
}

std::string rootName() { return NoxaLocalizedStringWithAlter(MyComputersModel::kRootNameKey, ""); }

// The groups a walk has met; a second meeting is a cycle, which ends the
// walk there.
using Visited = std::set<const ComputerGroup*>;

bool firstVisit(Visited& visited, const ComputerGroup& group) {
    if (visited.insert(&group).second) return true;
    noxa::log::error("MyComputersModel - Stopped cyclic reference in the Tree: {}: {}", group.ID.value_or(""),
                     group.name.value_or(""));
    return false;
}

// The text must already be lower case. A matching subgroup is listed before the matches inside it,
// and a group's devices come after all results from its subgroups. The group passed in is not
// tested itself.
void searchIn(const ComputerGroup& group, const std::string& text, Visited& visited,
              std::vector<std::shared_ptr<NoxaServerBase>>& results) {
    if (!firstVisit(visited, group)) return;
    for (const auto& subgroup : group.SubGroups) {
        if (subgroup->name && lowered(*subgroup->name).find(text) != std::string::npos) results.push_back(subgroup);
        searchIn(*subgroup, text, visited, results);
    }
    for (const auto& server : group.Servers) {
        if (server->name && lowered(*server->name).find(text) != std::string::npos) results.push_back(server);
    }
}

template <typename Match>
std::shared_ptr<Computer> findDevice(const std::shared_ptr<ComputerGroup>& group, const Match& matches,
                                     Visited& visited) {
    // A group's own devices are tried before any subgroup, depth first.
    if (!group || !firstVisit(visited, *group)) return nullptr;
    for (const auto& server : group->Servers) {
        if (matches(*server)) return server;
    }
    for (const auto& subgroup : group->SubGroups) {
        if (auto found = findDevice(subgroup, matches, visited)) return found;
    }
    return nullptr;
}

// The devices by ID, each ID with the first device a search would meet
// (`findDevice`'s order), so that a list of differences finds its devices
// in one walk of the tree.
void indexDevicesById(const std::shared_ptr<ComputerGroup>& group,
                      std::unordered_map<std::string, std::shared_ptr<Computer>>& byId, Visited& visited) {
    if (!group || !firstVisit(visited, *group)) return;
    for (const auto& server : group->Servers) {
        // emplace keeps the first device met for an ID, which matches findDevice's order; devices
        // without an ID are left out.
        if (server->ID) byId.emplace(*server->ID, server);
    }
    for (const auto& subgroup : group->SubGroups) indexDevicesById(subgroup, byId, visited);
}

std::shared_ptr<ComputerGroup> findGroup(const std::string& id, const std::shared_ptr<ComputerGroup>& group,
                                         Visited& visited) {
    // Only descendants are searched, and the group passed in never matches itself, so callers
    // check the root separately.
    if (!group || !firstVisit(visited, *group)) return nullptr;
    for (const auto& subgroup : group->SubGroups) {
        if (subgroup->ID == id) return subgroup;
        if (auto found = findGroup(id, subgroup, visited)) return found;
    }
    return nullptr;
}

bool caseInsensitiveLess(const OptionalText& a, const OptionalText& b) {
    return lowered(a.value_or("")) < lowered(b.value_or(""));
}

}  // namespace

std::shared_ptr<NoxaComServerCommInfo> NoxaComServerCommInfo::serverCommInfoWithKey(
    std::string key, std::shared_ptr<VuComServerComm> comm, Block successBlock) {
    auto info = std::make_shared<NoxaComServerCommInfo>();
    info->key = std::move(key);
    info->comm = std::move(comm);
    info->successBlock = std::move(successBlock);
    return info;
}

MyComputersModel::MyComputersModel(std::shared_ptr<UserData> userData, std::weak_ptr<MyComputersModelDelegate> delegate)
    : userData_(std::move(userData)), delegate_(std::move(delegate)) {}

MyComputersModel::~MyComputersModel() {
    getPcListTimer_.cancel();
    for (const auto& info : commSenders_) info->comm->cancel();
}

// The first poll starts only after a shared_ptr owns the model. getPCList captures weak_from_this,
// which would be empty inside the constructor and leave every callback unable to lock.
std::shared_ptr<MyComputersModel> MyComputersModel::initWithData(std::shared_ptr<UserData> userData,
                                                                 std::weak_ptr<MyComputersModelDelegate> delegate) {
    auto model = std::shared_ptr<MyComputersModel>(new MyComputersModel(std::move(userData), std::move(delegate)));
    model->getPCList();
    return model;
}

std::shared_ptr<NoxaComServerCommInfo> MyComputersModel::createBaseComServerWithAction(
    const std::string& action, NoxaComServerCommInfo::Block successBlock) {
    auto comm = VuComServerComm::create(weak_from_this(), userData_);
    comm->addParam("lang", NoxaLanguage::getCurrentLanguage());
    comm->addParam("action", action);
    auto info = NoxaComServerCommInfo::serverCommInfoWithKey(action, std::move(comm), std::move(successBlock));
    // The entry is registered before posting, so the response can be matched back to it; the
    // action name also serves as the key in log lines.
    commSenders_.push_back(info);
    return info;
}

void MyComputersModel::post(const std::shared_ptr<NoxaComServerCommInfo>& info) {
    const auto url = noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL();
    // Without a web service address, the entry is dropped at once and none of its blocks runs.
    if (!url) {
        noxa::log::error("MyComputersModel::post - Failed to perform '{}' action with error: no console web service",
                         info->key);
        std::erase(commSenders_, info);
        return;
    }
    info->comm->callComServerURL(*url);
}

std::shared_ptr<NoxaComServerCommInfo> MyComputersModel::takeEntry(const VuComServerComm& call) {
    const auto found = std::find_if(commSenders_.begin(), commSenders_.end(),
                                    [&](const auto& info) { return info->comm.get() == &call; });
    if (found == commSenders_.end()) return nullptr;
    auto info = *found;
    commSenders_.erase(found);
    return info;
}

void MyComputersModel::VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) {
    const noxa::NoxaXMLReader reader(response);
    const std::string retcode = reader.stringValueForTag("retcode", "");
    // The entry leaves the list before its blocks run: a block may start
    // another request.
    const auto info = takeEntry(call);
    if (!info) {
        noxa::log::error("MyComputersModel::VuComServerComm - Can't find given comServer");
        return;
    }
    // Only the success retcode runs successBlock; any other value, an empty one included, runs
    // failedBlock when one is set. finalBlock runs in both cases.
    if (retcode == kSuccess) {
        if (info->successBlock) info->successBlock(reader);
    } else if (info->failedBlock) {
        noxa::log::info("MyComputersModel::VuComServerComm - Calling failedBlock for action '{}'", info->key);
        info->failedBlock(reader);
    }
    if (info->finalBlock) info->finalBlock();
}

void MyComputersModel::VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) {
    if (const auto info = takeEntry(call)) {
        noxa::log::error("MyComputersModel::VuComServerComm - Failed to perform '{}' action with error: {}", info->key,
                         error.description);
    } else {
        noxa::log::error("MyComputersModel::VuComServerComm - Failed to perform unknown action with error: {}",
                         error.description);
    }
    // A machine without a network is not polled again from here; every other failure schedules the
    // next poll.
    if (error.code != kNotConnectedToInternet) resumeGetPcsList();
}

void MyComputersModel::onPostError(const noxa::NoxaXMLReader& reader) {
    const std::string message = reader.stringValueForTag("errormsg", "");
    if (hasContent(message)) {
        noxa::log::error("MyComputersModel::onPostError - Error: {}", message);
    } else {
        noxa::log::error("MyComputersModel::onPostError - Unknown error: {}", reader.xmlString());
    }
    // The delegate gets the server's message, or "Unknown error" when the message is blank.
    if (const auto delegate = delegate_.lock()) delegate->computersModelError(hasContent(message) ? message : "Unknown error");
    resumeGetPcsList();
}

void MyComputersModel::getPCList(bool force) {
    // Clearing the hash leaves list_hash out of the request, so a full list comes back instead of
    // differences.
    if (force) hashOfCurrentList_ = std::string();
    const auto info = createBaseComServerWithAction(kListAction, nullptr);
    // The answer's text is needed whole: the reader keeps it.
    info->successBlock = [weak = weak_from_this()](const noxa::NoxaXMLReader& reader) {
        if (const auto self = weak.lock()) self->processListAnswer(reader.xmlString());
    };
    // Runs after the success or failure block. Together with processGetPCListResponse it can
    // reschedule twice; resumeGetPcsList absorbs this by cancelling the earlier timer.
    info->finalBlock = [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->resumeGetPcsList();
    };
    info->comm->addParam("version", kListVersion);
    info->comm->addParam("recursive", "true");
    info->comm->addParam("include_groups", "true");
    if (hasContent(hashOfCurrentList_)) info->comm->addParam("list_hash", *hashOfCurrentList_);
    post(info);
}

void MyComputersModel::processListAnswer(const std::string& answer) {
    processGetPCListResponse(noxa::NoxaXMLReader(answer), answer);
}

void MyComputersModel::processGetPCListResponse(const noxa::NoxaXMLReader& reader, const std::string& answer) {
    // A value of "lf" other than 0 marks a difference list. A missing tag reads as 0 and means a
    // full list.
    const int64_t differences = reader.integerValueForTag("lf", 0);
    const auto top = platform::XmlElement::parse(answer);
    if (!top) {
        // Storing this answer's hash would have the next polls send only
        // differences against a tree we never read: keep both as they are.
        noxa::log::error("MyComputersModel::processGetPCListResponse - Unreadable device list; the tree is kept");
    } else {
        // A blank hash keeps the previous one.
        if (const std::string hash = reader.stringValueForTag("hash", ""); hasContent(hash)) hashOfCurrentList_ = hash;
        if (differences != 0) {
            noxa::log::info("MyComputersModel::processGetPCListResponse - Received Differences...");
            parseDifferencesXML(*top);
        } else {
            noxa::log::info("MyComputersModel::processGetPCListResponse - Received Full List");
            auto group = parseFullPCListXML(*top, true);
            // Either field without content replaces both. Example: a root named "Office" but
            // without an ID is renamed to the localized root name and given ID "0".
            if (!hasContent(group->name) || !hasContent(group->ID)) {
                group->name = rootName();
                group->ID = "0";
            }
            root_ = std::move(group);
        }
    }
    // The delegate is told and the poll rescheduled even when the answer could not be read.
    if (const auto delegate = delegate_.lock()) delegate->computersModelChanged();
    resumeGetPcsList();
}

std::shared_ptr<ComputerGroup> MyComputersModel::parseFullPCListXML(const platform::XmlElement& element, bool isRoot) {
    auto group = ComputerGroup::init();
    group->ID = firstChildText(element, "id");
    group->name = firstChildText(element, "name");
    const auto content = firstChild(element, "group_content");
    // Only the top group borrows a name and ID from group_content's parent element, and only for a
    // field without content. A parent named "ROOT" becomes the localized root name.
    if (isRoot && content) {
        const auto parent = firstChild(*content, "parent");
        if (!hasContent(group->name) && parent) {
            const OptionalText parentName = firstChildText(*parent, "name");
            group->name = parentName == "ROOT" ? OptionalText(rootName()) : parentName;
        }
        if (!hasContent(group->ID) && parent) group->ID = firstChildText(*parent, "id");
    }
    if (!content) return group;
    // Subgroups are parsed recursively and placed before the devices. Each child gets the group
    // being built as its weak parent.
    for (const auto& child : content->elementsForName("group")) {
        auto subgroup = parseFullPCListXML(child, false);
        subgroup->setParent(group);
        group->SubGroups.push_back(std::move(subgroup));
    }
    for (const auto& child : content->elementsForName("srv")) {
        auto computer = Computer::initWithXML(child);
        computer->setParent(group);
        group->Servers.push_back(std::move(computer));
    }
    return group;
}

void MyComputersModel::parseDifferencesXML(const platform::XmlElement& top) {
    const auto servers = firstChild(top, "srvs");
    if (!servers) return;
    std::unordered_map<std::string, std::shared_ptr<Computer>> byId;
    Visited visited;
    // The tree is indexed once, so each update costs a lookup rather than a walk. With no tree
    // yet, the index is empty and every update is ignored.
    indexDevicesById(root_, byId, visited);
    for (const auto& child : servers->elementsForName("srv")) {
        const auto update = Computer::initWithXML(child);
        if (!update->ID) continue;
        // Only existing devices change: an ID not in the tree adds no device, and updates without
        // an ID are skipped.
        if (const auto existing = byId.find(*update->ID); existing != byId.end()) editComputer(*existing->second, *update);
    }
}

std::shared_ptr<Computer> MyComputersModel::editDeviceOnGroup(const std::string& id,
                                                              const std::shared_ptr<ComputerGroup>& group) const {
    Visited visited;
    return findDevice(group, [&](const Computer& computer) { return computer.ID == id; }, visited);
}

std::shared_ptr<Computer> MyComputersModel::editDeviceOnGroupByUID(const std::string& uid,
                                                                   const std::shared_ptr<ComputerGroup>& group) const {
    Visited visited;
    return findDevice(group, [&](const Computer& computer) { return computer.UID == uid; }, visited);
}

void MyComputersModel::editComputer(Computer& existing, const Computer& update) {
    // A missing or blank text leaves the old value in place, so a difference list need not repeat
    // it.
    const auto withContent = [](OptionalText& field, const OptionalText& value) {
        if (hasContent(value)) field = value;
    };
    // Any present value replaces the old one, including an empty customer text.
    const auto withValue = [](auto& field, const auto& value) {
        if (value) field = value;
    };
    withContent(existing.name, update.name);
    withContent(existing.ServerVersion, update.ServerVersion);
    withContent(existing.DomainName, update.DomainName);
    withValue(existing.CustomerName, update.CustomerName);
    withValue(existing.CustomerNumber, update.CustomerNumber);
    withValue(existing.CustomerEmail, update.CustomerEmail);
    withValue(existing.CustomerDescription, update.CustomerDescription);
    withContent(existing.State, update.State);
    // lc is replaced as it stands, so an update without lc leaves the device with none. Example:
    // State "1" with lc missing then gives status 1.
    existing.lc = update.lc;
    withValue(existing.LastAccess, update.LastAccess);
    withValue(existing.LastSeen, update.LastSeen);
}

void MyComputersModel::resumeGetPcsList() {
    // Stopping first keeps a single timer pending. With no main queue, nothing is scheduled and
    // polling ends.
    stopGetPcsList();
    const auto main = platform::MainQueue::current();
    if (!main) return;
    getPcListTimer_ = main->after(kPollInterval, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->getPCList();
    });
    noxa::log::info("MyComputersModel::resumeGetPcsList - Reschedule timer for next: {:.2f}",
                    std::chrono::duration<double>(kPollInterval).count());
}

void MyComputersModel::stopGetPcsList() {
    // An invalid timer means nothing is pending; in that case nothing is cancelled or logged.
    if (!getPcListTimer_.isValid()) return;
    getPcListTimer_.cancel();
    getPcListTimer_ = {};
    noxa::log::info("MyComputersModel::stopGetPcsList - Stopped pc timer...");
}

std::vector<std::shared_ptr<NoxaServerBase>> MyComputersModel::getSearchResult(const std::string& text) const {
    std::vector<std::shared_ptr<NoxaServerBase>> results;
    // An empty text and a missing tree both give no results.
    if (text.empty() || !root_) return results;
    return searchTree(*root_, text);
}

std::vector<std::shared_ptr<NoxaServerBase>> MyComputersModel::searchTree(const ComputerGroup& root,
                                                                         const std::string& text) {
    std::vector<std::shared_ptr<NoxaServerBase>> results;
    if (text.empty()) return results;
    Visited visited;
    // The text is lower-cased once here, as searchIn expects.
    searchIn(root, lowered(text), visited, results);
    return results;
}

std::vector<std::shared_ptr<ComputerGroup>> MyComputersModel::getAllGroups() const {
    if (!root_) return {};
    // Only the root is listed; its subgroups are reached through it.
    return {root_};
}

std::shared_ptr<ComputerGroup> MyComputersModel::searchGroupByID(const OptionalText& id,
                                                                 const std::shared_ptr<ComputerGroup>& group) {
    if (!group || !hasContent(id)) return nullptr;
    Visited visited;
    auto found = findGroup(*id, group, visited);
    // A miss leaves the remembered group unchanged; getGroupNamePath and getGroupPath read
    // whatever was found last.
    if (found) foundGroupObject_ = found;
    return found;
}

std::shared_ptr<ComputerGroup> MyComputersModel::getGroupDataByID(const OptionalText& id) {
    if (!hasContent(id)) return nullptr;
    // findGroup never tests the group it starts from, so the root is matched here instead.
    if (root_ && root_->ID == id) return root_;
    return searchGroupByID(id, root_);
}

std::string MyComputersModel::searchForParentIdOfGroup(const OptionalText& id,
                                                       const std::shared_ptr<ComputerGroup>& group) const {
    if (!hasContent(id) || !group) return {};
    Visited visited;
    const auto found = findGroup(*id, group, visited);
    if (!found) return {};
    const auto parent = found->parent();
    // Both the root and an unknown ID give the empty text.
    return parent ? parent->ID.value_or("") : std::string();
}

std::string MyComputersModel::getParentIDOfGroup(const OptionalText& id) const {
    if (!hasContent(id)) return {};
    return searchForParentIdOfGroup(id, root_);
}

std::string MyComputersModel::getGroupNamePath() const {
    // When no group is remembered, the path of the top is returned.
    return foundGroupObject_ ? foundGroupObject_->getGroupNamePath() : "ROOT\\";
}

std::vector<std::shared_ptr<ComputerGroup>> MyComputersModel::getGroupPath() const {
    return foundGroupObject_ ? foundGroupObject_->getGroupPath() : std::vector<std::shared_ptr<ComputerGroup>>{};
}

std::optional<std::vector<std::shared_ptr<NoxaServerBase>>> MyComputersModel::getListToDraw(
    const std::shared_ptr<ComputerGroup>& group) const {
    if (!group) return std::nullopt;
    std::vector<std::shared_ptr<NoxaServerBase>> rows;
    // Any group whose ID is not "0" gets a first row with ID "-1" that leads to its parent.
    if (group->ID != "0") {
        auto up = ComputerGroup::init();
        up->name = "[To Parent Group]";
        up->ID = "-1";
        rows.push_back(std::move(up));
    }
    // The sorts reorder the group's own lists in place, so the tree keeps this order afterwards.
    std::stable_sort(group->SubGroups.begin(), group->SubGroups.end(),
                     [](const auto& a, const auto& b) { return caseInsensitiveLess(a->name, b->name); });
    rows.insert(rows.end(), group->SubGroups.begin(), group->SubGroups.end());
    std::stable_sort(group->Servers.begin(), group->Servers.end(), [](const auto& a, const auto& b) {
        const std::string stateA = lowered(a->State.value_or("")), stateB = lowered(b->State.value_or(""));
        // Devices are ordered by their lower-cased State text from high to low, then by name.
        // Example: a device with State "1" comes before one with State "0", whatever their names.
        if (stateA != stateB) return stateA > stateB;
        return caseInsensitiveLess(a->name, b->name);
    });
    rows.insert(rows.end(), group->Servers.begin(), group->Servers.end());
    return rows;
}

std::optional<std::vector<std::shared_ptr<NoxaServerBase>>> MyComputersModel::getGroupByID(const OptionalText& id) {
    // An empty ID or the root's ID shows the root, but only a root ID with content forgets the
    // remembered group. An unknown ID gives no list.
    if (hasContent(id) && !(root_ && root_->ID == id)) return getListToDraw(searchGroupByID(id, root_));
    if (hasContent(id)) foundGroupObject_.reset();
    return getListToDraw(root_);
}

}  // namespace console
