/*
 * Builds device records from the back end's XML elements, turns their flag texts into a status,
 * and walks the group tree for device lists and name paths. Groups own their subgroups and devices
 * through shared pointers, while each record reaches its group through a weak parent. Every walk,
 * upward or downward, keeps a set of visited groups and stops with a log line at a group it meets
 * twice.
 */
#include "console/devices/DeviceRecords.h"

#include <cctype>
#include <set>
#include <typeinfo>

#include "noxautils/log/Log.h"
#include "platform/XmlElement.h"

namespace console {

namespace {

// Only the first child with that name counts. A child that is present but empty gives an empty
// text, which callers keep apart from a missing one.
OptionalText childText(const platform::XmlElement& element, std::string_view name) {
    const auto children = element.elementsForName(name);
    if (children.empty()) return std::nullopt;
    return children.front().stringValue();
}

// The date is read in the formatter's human-readable GMT form. A missing child gives no date and
// nothing is parsed.
std::optional<noxa::WallTime> childDate(const platform::XmlElement& element, std::string_view name) {
    const OptionalText text = childText(element, name);
    if (!text) return std::nullopt;
    return noxa::DateFormatter::humanReadableGMTFormatter().parse(*text);
}

void logCycle(const ComputerGroup& group) {
    noxa::log::error("ComputerGroup - Stopped cyclic reference in the Tree: {}: {}", group.ID.value_or(""),
                     group.name.value_or(""));
}

// The groups met on a walk; a second meeting is a cycle.
using Visited = std::set<const ComputerGroup*>;

// The walk is preorder: a group's own devices come before those of its subgroups, depth first. A
// group reached a second time, through a cycle or under two parents, adds nothing again.
void collectServers(const ComputerGroup& group, Visited& visited, std::vector<std::shared_ptr<Computer>>& into) {
    if (!visited.insert(&group).second) return logCycle(group);
    into.insert(into.end(), group.Servers.begin(), group.Servers.end());
    for (const auto& subgroup : group.SubGroups) collectServers(*subgroup, visited, into);
}

}  // namespace

// Example: "  -007" skips the blanks, the sign and both zeros, reads '7' and is true. "000" runs
// out of characters and is false, as is "no".
bool flagIsTrue(const OptionalText& text) {
    if (!text) return false;
    size_t at = 0;
    while (at < text->size() && std::isspace(static_cast<unsigned char>((*text)[at]))) ++at;
    if (at < text->size() && ((*text)[at] == '+' || (*text)[at] == '-')) ++at;
    while (at < text->size() && (*text)[at] == '0') ++at;
    if (at >= text->size()) return false;
    const char first = (*text)[at];
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

// typeid on a dereferenced polymorphic reference compares dynamic types, so a Computer and a
// ComputerGroup with the same ID stay unequal.
bool NoxaServerBase::isEqual(const NoxaServerBase& other) const {
    return typeid(*this) == typeid(other) && ID == other.ID;
}

std::shared_ptr<Computer> Computer::initWithXML(const platform::XmlElement& element) {
    auto computer = std::make_shared<Computer>();
    computer->ID = childText(element, "id");
    computer->name = childText(element, "n");
    computer->UID = childText(element, "uid");
    computer->CustomerName = childText(element, "cn");
    computer->CustomerNumber = childText(element, "cnr");
    computer->CustomerEmail = childText(element, "cem");
    computer->CustomerDescription = childText(element, "de");
    computer->ServerVersion = childText(element, "sv");
    computer->DomainName = childText(element, "cd");
    computer->LastSeen = childDate(element, "ls");
    computer->LastAccess = childDate(element, "la");
    computer->State = childText(element, "st");
    computer->lc = childText(element, "lc");
    return computer;
}

// State alone decides whether the device is online; lc only picks between the two online values.
// Example: State "1" with lc "0" gives 1, while State "0" gives 0 whatever lc holds.
int32_t Computer::status() const {
    if (!flagIsTrue(State)) return 0;
    return flagIsTrue(lc) ? 2 : 1;
}

std::string_view Computer::statusImage() const {
    switch (status()) {
        case 1:
            return "computer_online";
        case 2:
            return "computer_limited_connection";
        default:
            return "computer_offline";
    }
}

std::shared_ptr<ComputerGroup> ComputerGroup::init() {
    // The constructor is private, so std::make_shared cannot reach it; the pointer is built with
    // new inside the class instead.
    auto group = std::shared_ptr<ComputerGroup>(new ComputerGroup());
    group->ID = "0";
    group->name = "";
    return group;
}

std::shared_ptr<ComputerGroup> ComputerGroup::copy() const {
    auto group = std::shared_ptr<ComputerGroup>(new ComputerGroup());
    group->ID = ID;
    group->name = name;
    // The vectors are copied but their pointers are shared. The copy therefore holds the very same
    // device and subgroup records, and their parents still point to this group.
    group->Servers = Servers;
    group->SubGroups = SubGroups;
    return group;
}

void ComputerGroup::setParent(const std::shared_ptr<ComputerGroup>& group) {
    // Only the direct self-loop is refused here; longer cycles are caught by the walks.
    if (group.get() == this) return logCycle(*this);
    parent_ = group;
}

size_t ComputerGroup::totalServersCount() const { return allServers().size(); }

std::vector<std::shared_ptr<Computer>> ComputerGroup::allServers() const {
    std::vector<std::shared_ptr<Computer>> servers;
    Visited visited;
    collectServers(*this, visited, servers);
    return servers;
}

std::vector<std::shared_ptr<ComputerGroup>> ComputerGroup::getGroupPath() const {
    std::vector<std::shared_ptr<ComputerGroup>> path;
    // The set starts with this group, so a parent chain that leads back to it ends the walk.
    // Example: with root A, then B, then this group C, B is inserted first, A goes in front of it,
    // and C is appended, giving A, B, C. shared_from_this needs this group to be owned by a
    // shared_ptr.
    Visited visited{this};
    for (auto group = parent(); group; group = group->parent()) {
        if (!visited.insert(group.get()).second) {
            logCycle(*group);
            break;
        }
        path.insert(path.begin(), group);
    }
    path.push_back(std::const_pointer_cast<ComputerGroup>(shared_from_this()));
    return path;
}

std::string ComputerGroup::shownNamePath() const {
    std::string shown;
    for (const auto& group : getGroupPath()) {
        const std::string name = group->name.value_or("");
        // Nameless groups, such as a root made by init(), leave no empty segment and no doubled
        // slash.
        if (name.empty()) continue;
        if (!shown.empty()) shown += '/';
        shown += name;
    }
    return shown;
}

std::string ComputerGroup::getGroupNamePath() const {
    // The path is built from this group upward, with each parent's name put in front. Example:
    // names A, B, C give A\B\C\. A nameless parent still adds its backslash.
    std::string path = name.value_or("") + "\\";
    Visited visited{this};
    for (auto group = parent(); group; group = group->parent()) {
        if (!visited.insert(group.get()).second) {
            logCycle(*group);
            break;
        }
        path.insert(0, group->name.value_or("") + "\\");
    }
    return path;
}

}  // namespace console
