// The device and group actions of the device model: one request each, and
// the local update of the tree after a success answer.

#include <algorithm>

#include "console/devices/MyComputersModel.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "platform/URLOpener.h"

namespace console {

namespace {

constexpr const char* kActionVersion = "3.99.99";

// True only when the text is present and holds at least one character other than a space or a tab:
// nullopt, "" and " \t " all count as empty, while a newline counts as content.
bool filled(const OptionalText& text) {
    return text && std::any_of(text->begin(), text->end(), [](char c) { return c != ' ' && c != '\t'; });
}

// Checks the arguments in order and stops at the first empty one, so `why` is logged once however
// many are empty. A true result means the caller must return without posting anything. Pointers
// are taken so that the optional texts themselves are not copied into the list.
bool refused(std::initializer_list<const OptionalText*> arguments, const char* why) {
    for (const OptionalText* argument : arguments) {
        if (!filled(*argument)) {
            noxa::log::error("MyComputersModel - {}", why);
            return true;
        }
    }
    return false;
}

// The walks of the actions stop where a group would be visited twice.
using Seen = std::vector<const ComputerGroup*>;
// Records the group by address and answers false on a second visit, so a group reachable twice, or
// a cycle of parent links, cannot make a walk loop. The lookup is linear in the groups seen so
// far.
bool enter(Seen& seen, const ComputerGroup& group) {
    if (std::find(seen.begin(), seen.end(), &group) != seen.end()) return false;
    seen.push_back(&group);
    return true;
}

// Depth first and pre-order: the first group whose ID equals `parentId` gets the new group, and
// any_of stops there, so only one group receives it even if IDs repeat. The parent link is set
// before the group joins the list. Nothing is added when no group matches.
bool addNewGroupToGroup(const std::string& id, const std::string& name, const std::string& parentId,
                        const std::shared_ptr<ComputerGroup>& group, Seen& seen) {
    if (!group || !enter(seen, *group)) return false;
    if (group->ID == parentId) {
        auto added = ComputerGroup::init();
        added->name = name;
        added->ID = id;
        added->setParent(group);
        group->SubGroups.push_back(std::move(added));
        return true;
    }
    return std::any_of(group->SubGroups.begin(), group->SubGroups.end(),
                       [&](const auto& subgroup) { return addNewGroupToGroup(id, name, parentId, subgroup, seen); });
}

// The first subgroup (depth first) with this ID, taken out of its list
// when `remove` is set.
std::shared_ptr<ComputerGroup> getGroupFromList(const std::string& id, const std::shared_ptr<ComputerGroup>& group,
                                                bool remove, Seen& seen) {
    // Only subgroups are compared, never the group the walk starts from, so the root itself can
    // never be found here. With `remove`, the match is copied out before erase invalidates the
    // iterator.
    if (!group || !enter(seen, *group)) return nullptr;
    for (auto it = group->SubGroups.begin(); it != group->SubGroups.end(); ++it) {
        if ((*it)->ID == id) {
            auto found = *it;
            if (remove) group->SubGroups.erase(it);
            return found;
        }
        if (auto found = getGroupFromList(id, *it, remove, seen)) return found;
    }
    return nullptr;
}

// Only attaches: the moved group must already have been taken out of its old list by the caller,
// or it would sit in two lists.
bool moveGroupTo(const std::shared_ptr<ComputerGroup>& moved, const std::string& parentId,
                 const std::shared_ptr<ComputerGroup>& group, Seen& seen) {
    if (!group || !enter(seen, *group)) return false;
    if (group->ID == parentId) {
        moved->setParent(group);
        group->SubGroups.push_back(moved);
        return true;
    }
    return std::any_of(group->SubGroups.begin(), group->SubGroups.end(),
                       [&](const auto& subgroup) { return moveGroupTo(moved, parentId, subgroup, seen); });
}

// Always takes the matching device out of its group's Servers, checking a group's own devices
// before its subgroups. Deleting and moving devices both rely on this. The removed device keeps
// its old parent link.
std::shared_ptr<Computer> getComputerFromList(const std::string& uid, const std::shared_ptr<ComputerGroup>& group,
                                              Seen& seen) {
    if (!group || !enter(seen, *group)) return nullptr;
    const auto found = std::find_if(group->Servers.begin(), group->Servers.end(),
                                    [&](const auto& server) { return server->UID == uid; });
    if (found != group->Servers.end()) {
        auto device = *found;
        group->Servers.erase(found);
        return device;
    }
    for (const auto& subgroup : group->SubGroups) {
        if (auto device = getComputerFromList(uid, subgroup, seen)) return device;
    }
    return nullptr;
}

// Attaches the device to the first group with this ID, depth first. It does not remove the device
// from anywhere, so callers detach it first.
bool moveDeviceTo(const std::shared_ptr<Computer>& device, const std::string& groupId,
                  const std::shared_ptr<ComputerGroup>& group, Seen& seen) {
    if (!group || !enter(seen, *group)) return false;
    if (group->ID == groupId) {
        device->setParent(group);
        group->Servers.push_back(device);
        return true;
    }
    return std::any_of(group->SubGroups.begin(), group->SubGroups.end(),
                       [&](const auto& subgroup) { return moveDeviceTo(device, groupId, subgroup, seen); });
}

// The name and ID are copied before the visit check, so a group met a second time shows up as an
// empty copy rather than being dropped. Only devices whose status() is 1 are kept, and the target
// is skipped. Each kept device is a fresh record carrying just its name, ID and UID, so changes to
// the copy never reach the model's tree.
std::shared_ptr<ComputerGroup> onlineCopy(const ComputerGroup& source, const OptionalText& targetUid, Seen& seen) {
    auto copy = ComputerGroup::init();
    copy->name = source.name;
    copy->ID = source.ID;
    if (!enter(seen, source)) return copy;
    for (const auto& subgroup : source.SubGroups) {
        auto child = onlineCopy(*subgroup, targetUid, seen);
        child->setParent(copy);
        copy->SubGroups.push_back(std::move(child));
    }
    for (const auto& server : source.Servers) {
        if (server->status() != 1 || server->UID == targetUid) continue;
        auto host = std::make_shared<Computer>();
        host->name = server->name;
        host->ID = server->ID;
        host->UID = server->UID;
        host->setParent(copy);
        copy->Servers.push_back(std::move(host));
    }
    return copy;
}

}  // namespace

// Both blocks hold the model weakly: an answer that arrives after the model is gone is ignored.
// weak_from_this is empty unless the model is owned by a shared_ptr, as initWithData arranges, and
// without that neither block would ever run.
std::shared_ptr<NoxaComServerCommInfo> MyComputersModel::action(
    const std::string& code, std::function<void(MyComputersModel&, const noxa::NoxaXMLReader&)> done) {
    const auto info = createBaseComServerWithAction(
        code, [weak = weak_from_this(), done = std::move(done)](const noxa::NoxaXMLReader& reader) {
            if (const auto self = weak.lock()) done(*self, reader);
        });
    info->failedBlock = [weak = weak_from_this()](const noxa::NoxaXMLReader& reader) {
        if (const auto self = weak.lock()) self->onPostError(reader);
    };
    return info;
}

void MyComputersModel::notifyChanged() {
    if (const auto delegate = delegate_.lock()) delegate->computersModelChanged();
}

void MyComputersModel::createNewGroup(const OptionalText& parentId, const OptionalText& name) {
    if (refused({&parentId, &name}, "parent_group_id or parent_group_id doesn't have content")) return;
    // The name and parent are captured by value at call time. A new_groupid of "-1" changes
    // nothing and tells no one. A missing tag reads as "", and then the tree is left alone but the
    // delegate is still told.
    const auto info = action("0x00000105", [parent = *parentId, name = *name](MyComputersModel& self,
                                                                              const noxa::NoxaXMLReader& reader) {
        const std::string id = reader.stringValueForTag("new_groupid", "");
        noxa::log::info("MyComputersModel::processaddNewGroupResponse - New Group created with id: {}", id);
        if (id == "-1") return;
        if (filled(id) && filled(name) && filled(parent)) {
            Seen seen;
            addNewGroupToGroup(id, name, parent, self.root_, seen);
        }
        self.notifyChanged();
    });
    // The parameters are added after `action` has built the request and before `post` sends it;
    // posting first would send the request without them.
    info->comm->addParam("parent_groupid", *parentId);
    info->comm->addParam("group_name", *name);
    post(info);
}

void MyComputersModel::deleteGroup(const OptionalText& groupId) {
    if (refused({&groupId}, "groupID is empty")) return;
    // The parent is looked up first because getGroupFromList never matches the group it starts
    // from. For example, deleting group "7" under a root with ID "0" gives parentId "0", so the
    // group is erased straight from the root's list. erase_if drops every subgroup with that ID.
    // When nothing was removed, the delegate is not told and the poll is not resumed.
    const auto info = action("0x00000106", [id = *groupId](MyComputersModel& self, const noxa::NoxaXMLReader&) {
        const std::string parentId = self.getParentIDOfGroup(id);
        bool removed = false;
        if (filled(parentId)) {
            Seen seen;
            if (self.root_ && self.root_->ID == parentId) {
                removed = std::erase_if(self.root_->SubGroups, [&](const auto& group) { return group->ID == id; }) > 0;
            } else if (const auto parent = getGroupFromList(parentId, self.root_, false, seen)) {
                removed = std::erase_if(parent->SubGroups, [&](const auto& group) { return group->ID == id; }) > 0;
            }
        }
        noxa::log::info("MyComputersModel::processDeleteGroupResponse - Group deleted successfully");
        if (!removed) return;
        self.notifyChanged();
        self.resumeGetPcsList();
    });
    info->comm->addParam("groupid", *groupId);
    post(info);
}

void MyComputersModel::renameGroup(const OptionalText& groupId, const OptionalText& name) {
    if (refused({&groupId, &name}, "group_id or new_name is empty")) return;
    // The root cannot be renamed locally, because getGroupFromList skips it. Unlike a delete or a
    // move, a rename does not resume the poll.
    const auto info = action("0x0000010F", [id = *groupId, name = *name](MyComputersModel& self,
                                                                           const noxa::NoxaXMLReader&) {
        Seen seen;
        const auto group = getGroupFromList(id, self.root_, false, seen);
        if (group) group->name = name;
        noxa::log::info("MyComputersModel::processRenameGroupResponse - Group renamed successfully");
        if (group) self.notifyChanged();
    });
    info->comm->addParam("groupid", *groupId);
    info->comm->addParam("name", *name);
    post(info);
}

void MyComputersModel::moveGroup(const OptionalText& groupId, const OptionalText& newParentId) {
    if (refused({&groupId, &newParentId}, "groupID or new_parent_id is empty")) return;
    const auto info = action("0x00000104", [id = *groupId, parent = *newParentId](MyComputersModel& self,
                                                                                    const noxa::NoxaXMLReader&) {
        // Two separate visit lists are needed because the detaching walk has already marked groups
        // that the attaching walk must visit again. When no group has the new parent's ID, the
        // group also stays detached, yet the delegate is still told and the poll is still resumed.
        Seen detach;
        const auto group = getGroupFromList(id, self.root_, true, detach);
        if (group) {
            // Searched from the root, which the detached group is no longer
            // below: a group moved into its own subtree stays detached.
            Seen attach;
            moveGroupTo(group, parent, self.root_, attach);
        }
        noxa::log::info("MyComputersModel::processMoveGroupResponse - Group moved successfully");
        if (!group) return;
        self.notifyChanged();
        self.resumeGetPcsList();
    });
    info->comm->addParam("groupid", *groupId);
    info->comm->addParam("new_parent_groupid", *newParentId);
    post(info);
}

void MyComputersModel::deleteServer(const OptionalText& uid) {
    if (refused({&uid}, "serverID is empty")) return;
    // The lookup itself removes the device, so finding it and deleting it are the same step.
    const auto info = action("0x00000107", [uid = *uid](MyComputersModel& self, const noxa::NoxaXMLReader&) {
        Seen seen;
        const bool removed = getComputerFromList(uid, self.root_, seen) != nullptr;
        noxa::log::info("MyComputersModel::processDeleteServerResponse - Device deleted successfully");
        if (!removed) return;
        self.notifyChanged();
        self.resumeGetPcsList();
    });
    info->comm->addParam("server_uniqueid", *uid);
    post(info);
}

void MyComputersModel::renameServer(const OptionalText& uid, const OptionalText& name) {
    if (refused({&uid, &name}, "server_unique_id or name is empty")) return;
    // The device is found by UID, depth first, with a group's own devices checked before its
    // subgroups'.
    const auto info = action("0x0000010E", [uid = *uid, name = *name](MyComputersModel& self,
                                                                        const noxa::NoxaXMLReader&) {
        const auto device = self.editDeviceOnGroupByUID(uid, self.root_);
        if (device) device->name = name;
        noxa::log::info("MyComputersModel::processRenameServerResponse - Device renamed successfully");
        if (device) self.notifyChanged();
    });
    info->comm->addParam("server_uniqueid", *uid);
    info->comm->addParam("name", *name);
    post(info);
}

void MyComputersModel::moveServer(const OptionalText& uid, const OptionalText& groupId) {
    if (refused({&uid, &groupId}, "serverUID or groupID is empty")) return;
    const auto info = action("0x00000103", [uid = *uid, groupId = *groupId](MyComputersModel& self,
                                                                              const noxa::NoxaXMLReader&) {
        // The device is removed before its target is searched, so when no group has `groupId` the
        // device drops out of the local tree, nothing is told, and the success log is skipped.
        Seen detach, attach;
        const auto device = getComputerFromList(uid, self.root_, detach);
        if (!device || !moveDeviceTo(device, groupId, self.root_, attach)) return;
        self.notifyChanged();
        self.resumeGetPcsList();
        noxa::log::info("MyComputersModel::processMoveServerResponse - Device moved successfully");
    });
    info->comm->addParam("server_uniqueid", *uid);
    info->comm->addParam("groupid", *groupId);
    post(info);
}

void MyComputersModel::savePCDetails(const Details& details, const OptionalText& uid) {
    if (!filled(uid) || details.empty()) {
        noxa::log::error("MyComputersModel - serverUniqueID or data is empty");
        return;
    }
    // A key missing from `details` gives nullopt rather than "", so the merge can tell an absent
    // field from a cleared one.
    const auto value = [&](const char* key) -> OptionalText {
        const auto found = details.find(key);
        return found == details.end() ? std::nullopt : OptionalText(found->second);
    };
    // What the save changes locally: the four customer fields, and the
    // limited-connection flag, which the merge always takes.
    Computer update;
    update.UID = uid;
    update.CustomerName = value("customer_name");
    update.CustomerEmail = value("customer_email");
    update.CustomerNumber = value("customer_number");
    update.CustomerDescription = value("computer_descr");
    // The delegate hears of the save before the merge, so a delegate that reads the tree in its
    // handler still sees the old values.
    const auto info = action("0x00000110", [uid = *uid, update](MyComputersModel& self, const noxa::NoxaXMLReader&) {
        noxa::log::info("MyComputersModel::savePCDetails - Save details successfully...");
        if (const auto delegate = self.delegate_.lock()) delegate->handleSavePCDetails();
        if (const auto device = self.editDeviceOnGroupByUID(uid, self.root_)) editComputer(*device, update);
    });
    info->comm->addParam("version", kActionVersion);
    info->comm->addParam("suid", *uid);
    // Exactly these four keys are sent, whatever `details` holds. For example, {"customer_name":
    // "A", "x": "y"} sends customer_name "A", the other three as "", and drops "x".
    for (const char* key : {"customer_name", "customer_email", "customer_number", "computer_descr"}) {
        // A key the caller left out goes as the empty text.
        info->comm->addParam(key, value(key).value_or(""));
    }
    post(info);
}

void MyComputersModel::addServerWithParams(const Details& params) {
    // Nothing is checked here: every entry of `params` is sent after the version. Each missing
    // answer field reaches the delegate as "".
    const auto info = action("0x0000010A", [](MyComputersModel& self, const noxa::NoxaXMLReader& reader) {
        if (const auto delegate = self.delegate_.lock()) {
            delegate->computerWasAddedWithPin(
                reader.stringValueForTag("pin_number", ""), reader.stringValueForTag("install_link", ""),
                reader.stringValueForTag("mailto_subject", ""), reader.stringValueForTag("mailto_body", ""));
        }
    });
    info->comm->addParam("version", kActionVersion);
    for (const auto& [key, value] : params) info->comm->addParam(key, value);
    post(info);
}

void MyComputersModel::restartRemoteService(const OptionalText& uid) {
    if (refused({&uid}, "server_unique_id is empty")) return;
    const auto info = action("0x00000111", [](MyComputersModel& self, const noxa::NoxaXMLReader&) {
        noxa::log::info("MyComputersModel::restartRemoteService - Restarted remote service successfully...");
        if (const auto delegate = self.delegate_.lock()) delegate->handleRestartRemoteServiceSuccess();
        // A plain, unforced list request follows the success, so the device's new state can come
        // back with the next answer.
        self.getPCList();
    });
    info->comm->addParam("suid", *uid);
    post(info);
}

void MyComputersModel::sendWakeOnLan(const OptionalText& hostUid, const OptionalText& targetUid) {
    if (refused({&hostUid, &targetUid}, "hostUID or targetUID is empty")) return;
    const auto info = action("0x00000112", [](MyComputersModel& self, const noxa::NoxaXMLReader&) {
        noxa::log::info("MyComputersModel::sendWakeOnLan - WOL sent successfully...");
        if (const auto delegate = self.delegate_.lock()) delegate->handleWOLSentSuccess();
        self.resumeGetPcsList();
    });
    info->comm->addParam("suid_host", *hostUid);
    info->comm->addParam("suid_trgt", *targetUid);
    post(info);
}

void MyComputersModel::createTicketLinkForServerUID(const OptionalText& uid) {
    // No UID check is made: a missing UID is sent as the empty text.
    const auto info = action("0x00000115", [](MyComputersModel&, const noxa::NoxaXMLReader& reader) {
        const std::string link = reader.stringValueForTag("tickets_url", "");
        if (!filled(link)) {
            noxa::log::error("MyComputersModel::processCreateTicketLinkData - Empty tickets_url");
            return;
        }
        const std::string url = noxa::xmlSimpleUnescape(link);
        // Only a web page opens: the answer may not start other programs.
        if (!url.starts_with("https://") && !url.starts_with("http://")) {
            noxa::log::error("MyComputersModel::processCreateTicketLinkData - Refused tickets_url that is no web page");
            return;
        }
        platform::URLOpener::open(url);
    });
    info->comm->addParam("suid", uid.value_or(""));
    post(info);
}

std::shared_ptr<ComputerGroup> MyComputersModel::getGroupsAndOnlinePCsAndExcludeServerWithUID(
    const OptionalText& targetUid) const {
    // Without a tree, callers still get a group rather than null: one with no ID, no name and no
    // content.
    if (!root_) {
        auto empty = ComputerGroup::init();
        empty->ID.reset();
        empty->name.reset();
        return empty;
    }
    Seen seen;
    return onlineCopy(*root_, targetUid, seen);
}

}  // namespace console
