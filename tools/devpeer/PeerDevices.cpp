/*
 * Simulates the technician web service's device tree, answering form posts and a chat page from an
 * in-memory list of groups and devices. `respond` decodes a request's form, takes the mutex and
 * hands the action code to `action`, which reads or changes `groups_` and `devices_` and builds
 * the reply's XML text. Changes bump `version_`, which `hash` turns into the list hash, so a
 * console with an older hash gets the full tree again while one with the current hash gets only
 * differences. Unknown actions and non-matching requests return nothing, so the next responder can
 * answer them.
 */
#include "PeerDevices.h"
#include "PeerIdentities.h"

#include <algorithm>

#include "fixtures/techws/FakeTechWebService.h"
#include "noxautils/strings/TextUtils.h"

namespace devpeer {

namespace {

// Each answer opens with this header and success code and leaves `<response>` open, so each caller
// appends its elements and the closing tag.
const std::string kOk = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";
// Every this many polls with a current hash, a device goes offline or
// comes back.
constexpr uint64_t kPollsPerChange = 3;
// The device that comes and goes.
constexpr const char* kFlickeringDevice = "UID-RECEPTION";

// The text is XML-escaped, but the tag name is written as given.
std::string element(const std::string& name, const std::string& text) {
    return "<" + name + ">" + noxa::xmlSimpleEscape(text) + "</" + name + ">";
}

// Writes one device as a `srv` element; the `lc` element appears only for limited devices, and the
// `sv` and `ls` elements are the same for every device.
std::string deviceXml(const PeerDevices::Device& device) {
    return "<srv>" + element("id", device.id) + element("n", device.name) + element("uid", device.uid) +
           element("st", device.online ? "1" : "0") + (device.limited ? element("lc", "1") : std::string()) +
           element("cn", device.customer) + element("cem", device.customerEmail) +
           element("cnr", device.customerNumber) + element("de", device.description) + element("cd", device.network) +
           element("sv", "12.4.1") + element("ls", "2026-12-14 09:12:00") + element("la", device.lastAccess) + "</srv>";
}

}  // namespace

PeerDevices::PeerDevices(std::string host, std::string agentServerId, std::string agentUid)
    : host_(std::move(host)), agentServerId_(std::move(agentServerId)), agentUid_(std::move(agentUid)) {
    // Both groups hang under the root "10", which is not an entry in `groups_`; `fullList` writes
    // it.
    groups_ = {{"11", "Office", "10"}, {"12", "Home", "10"}};
    // The first device carries the agent's uid passed to the constructor, and all the others use
    // fixed uids.
    devices_ = {
        {"1", agentUid_, kAgentComputer.computerName, "11", true, false, kAgentComputer.customerName,
         kAgentComputer.customerEmail, "C-1001", "The development agent's computer", kAgentComputer.computerDomain,
         "2026-12-13 16:40:00"},
        {"2", kFlickeringDevice, "Reception-PC", "11", true, false, "Front desk", "frontdesk@example.com", "C-1002",
         "Reception desk, ground floor", "OFFICE", "2026-12-11 10:05:00"},
        {"3", "UID-ACCOUNTS", "Accounts-Laptop", "11", false, false, "Alex Accounts", "alex@example.com", "C-1003",
         "Finance laptop", "OFFICE", "2026-12-02 14:30:00"},
        {"4", "UID-KIOSK", "Warehouse-Kiosk", "11", true, true, "Warehouse team", "warehouse@example.com", "C-1004",
         "Stock kiosk by the loading bay", "WAREHOUSE", "2026-11-27 07:55:00"},
        {"5", "UID-FAMILY", "Family-Desktop", "12", true, false, "Sam", "sam@example.com", "C-2001",
         "Family computer in the study", "HOME", "2026-12-12 19:20:00"},
        {"6", "UID-MEDIA", "Media-Server", "12", false, false, "Sam", "sam@example.com", "C-2002",
         "Media server under the stairs", "HOME", "2026-11-30 21:10:00"},
    };
}

// Linear search by uid that returns the first match, or nullptr; the pointer is valid only until
// `devices_` is resized or erased from.
PeerDevices::Device* PeerDevices::device(const std::string& uid) {
    const auto found = std::find_if(devices_.begin(), devices_.end(), [&](const Device& d) { return d.uid == uid; });
    return found == devices_.end() ? nullptr : &*found;
}

std::string PeerDevices::groupXml(const std::string& id) const {
    std::string content;
    // Builds a group's content recursively: first its subgroups, each with its own content nested
    // inside, then the devices directly in it.
    for (const Group& group : groups_) {
        if (group.parent != id) continue;
        content += "<group>" + element("id", group.id) + element("name", group.name) + "<group_content>" +
                   groupXml(group.id) + "</group_content></group>";
    }
    for (const Device& device : devices_) {
        if (device.group == id) content += deviceXml(device);
    }
    return content;
}

std::string PeerDevices::fullList() const {
    // `lf` 0 marks a full list, built from the root with id 10.
    return kOk + element("hash", hash()) + "<lf>0</lf><group_content><parent><id>10</id><name>ROOT</name></parent>" +
           groupXml("10") + "</group_content></response>";
}

std::string PeerDevices::listAnswer(const std::string& clientHash) {
    // Any hash other than the current one, an empty one included, gets the full tree.
    if (clientHash != hash()) return fullList();
    std::string changed;
    // Only polls with the current hash are counted, and every third one toggles the flickering
    // device and bumps the version: polls 1 and 2 answer no change, and poll 3 toggles it. If that
    // device has been removed, nothing changes.
    if (++polls_ % kPollsPerChange == 0) {
        if (Device* flickering = device(kFlickeringDevice)) {
            flickering->online = !flickering->online;
            changed = deviceXml(*flickering);
            ++version_;
        }
    }
    // The hash is read after any bump, so the console's next poll with it counts as current; `lf`
    // 1 marks a list of differences, which is empty when nothing changed.
    return kOk + element("hash", hash()) + "<lf>1</lf><srvs>" + changed + "</srvs></response>";
}

std::optional<std::string> PeerDevices::action(const std::string& code, const Fields& fields) {
    // Returns the first value sent under the name, or an empty string when the field is absent.
    const auto field = [&fields](const char* name) {
        const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& pair) { return pair.first == name; });
        return found == fields.end() ? std::string() : found->second;
    };
    // The device uid comes from `server_uniqueid`, or from `suid` when the first is absent or
    // empty.
    const std::string uid = field("server_uniqueid").empty() ? field("suid") : field("server_uniqueid");
    const auto groupWith = [this](const std::string& id) {
        return std::find_if(groups_.begin(), groups_.end(), [&](const Group& group) { return group.id == id; });
    };
    // Group "0" is the top of the tree, as the console's all-devices row says.
    const auto parentField = [&field](const char* name) { return field(name) == "0" ? std::string("10") : field(name); };
    // This action bumps the version only through `listAnswer` toggling a device.
    if (code == "0x00000102") return listAnswer(field("list_hash"));
    if (code == "0x0000010D") {
        // Request 1 of the queue is the agent's own computer too.
        return kOk + "<request>" + element("id", "1") + element("customername", kAgentComputer.customerName) +
               element("computername", kAgentComputer.computerName) +
               element("computerdomain", kAgentComputer.computerDomain) +
               element("serverid", agentServerId_) + element("requestkey", "devpeer-request-key") +
               element("requeststate", "1") + "</request></response>";
    }
    if (code == "0x00000700") {
        return kOk + element("chat_url", "https://" + host_ + "/chat/page?device=" + uid) +
               element("token", "devpeer-chat-token") + "</response>";
    }
    if (code == "0x00000105") {
        // New group ids count up from 100 and do not repeat within a run.
        const std::string id = std::to_string(nextId_++);
        groups_.push_back({id, field("group_name"), parentField("parent_groupid")});
        ++version_;
        return kOk + element("new_groupid", id) + "</response>";
    }
    if (code == "0x00000106") {
        const std::string id = field("groupid");
        // Removes the group and the devices directly in it.
        std::erase_if(groups_, [&](const Group& group) { return group.id == id; });
        std::erase_if(devices_, [&](const Device& d) { return d.group == id; });
    } else if (code == "0x0000010F") {
        // Rename and move change only an existing group; an unknown id is still answered with
        // success.
        if (auto group = groupWith(field("groupid")); group != groups_.end()) group->name = field("name");
    } else if (code == "0x00000104") {
        if (auto group = groupWith(field("groupid")); group != groups_.end()) group->parent = parentField("new_parent_groupid");
    } else if (code == "0x00000107") {
        // Device actions look the device up by the uid chosen above, and a missing device is still
        // answered with success.
        std::erase_if(devices_, [&](const Device& d) { return d.uid == uid; });
    } else if (code == "0x0000010E") {
        if (Device* found = device(uid)) found->name = field("name");
    } else if (code == "0x00000103") {
        if (Device* found = device(uid)) found->group = parentField("groupid");
    } else if (code == "0x00000110") {
        // All four customer fields are replaced together, so a field not sent becomes empty.
        if (Device* found = device(uid)) {
            found->customer = field("customer_name");
            found->customerEmail = field("customer_email");
            found->customerNumber = field("customer_number");
            found->description = field("computer_descr");
        }
    } else if (code == "0x0000010A") {
        // Fixed installer details built on `host_`, returned without touching the tree or the
        // version.
        return kOk + element("pin_number", "482 913") + element("install_link", "https://" + host_ + "/install/482913") +
               element("mailto_subject", "Your support installer") +
               element("mailto_body", "Install from https://" + host_ + "/install/482913") + "</response>";
    } else if (code == "0x00000115") {
        return kOk + element("tickets_url", "https://" + host_ + "/inbox") + "</response>";
    } else if (code != "0x00000111" && code != "0x00000112") {
        return std::nullopt;
    }
    // Every action that reaches here bumps the version, even one that changed nothing, so consoles
    // get the full list on their next poll.
    ++version_;
    return kOk + "</response>";
}

std::optional<fixtures::ScriptedAnswer> PeerDevices::respond(const fixtures::ReceivedRequest& request) {
    // Serves the chat page for any target that starts with /chat/page, whatever its query, without
    // taking the lock.
    if (request.target.rfind("/chat/page", 0) == 0) {
        return fixtures::ScriptedAnswer{200, {{"Content-Type", "text/html; charset=utf-8"}},
                                        "<!doctype html><html><body style=\"font-family:sans-serif\"><h2>Chat</h2>"
                                        "<p>Dana Developer is online.</p><p><a href=\"#close\">Close</a></p>"
                                        "</body></html>"};
    }
    // Only posts to the service page are handled; a body that is not a form, or that has no action
    // field, passes to the next responder.
    if (request.target.find(fixtures::FakeTechWebService::kPage) == std::string::npos) return std::nullopt;
    const auto fields = fixtures::FakeTechWebService::decodeForm(request.body);
    if (!fields) return std::nullopt;
    const auto code = std::find_if(fields->begin(), fields->end(), [](const auto& pair) { return pair.first == "action"; });
    if (code == fields->end()) return std::nullopt;
    // Held for the whole action, so a change to the tree and the hash it produces are read
    // together.
    std::lock_guard lock(mutex_);
    const auto body = action(code->second, Fields(fields->begin(), fields->end()));
    if (!body) return std::nullopt;
    return fixtures::answer(*body);
}

}  // namespace devpeer
