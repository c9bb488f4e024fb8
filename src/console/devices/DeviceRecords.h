#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/dates/DateFormatter.h"

namespace platform {
class XmlElement;
}

namespace console {

class ComputerGroup;

// A text of the back end that may be missing: a missing element and an
// empty one differ throughout the device records and their merge rules.
using OptionalText = std::optional<std::string>;

// Whether a flag text reads true: after leading blanks, a sign and leading
// zeros, its first character is Y, y, T, t or 1-9. No text is false.
bool flagIsTrue(const OptionalText& text);

// What device and group records share: identifier, name and the group that
// holds the record (weak: the tree is owned from the root down).
//
// Threads: main thread only.
class NoxaServerBase {
public:
    virtual ~NoxaServerBase() = default;

    // The same class (a device never equals a group) and the same ID, or
    // both without one; nothing else counts.
    bool isEqual(const NoxaServerBase& other) const;

    OptionalText ID;
    OptionalText name;

    std::shared_ptr<ComputerGroup> parent() const { return parent_.lock(); }

protected:
    std::weak_ptr<ComputerGroup> parent_;
};

// One device with the agent installed.
class Computer final : public NoxaServerBase {
public:
    // A device from a device element ("srv"): each field from its child,
    // missing children leaving the field without a value.
    static std::shared_ptr<Computer> initWithXML(const platform::XmlElement& element);

    // 0 offline, 1 online, 2 limited connection.
    int32_t status() const;
    // The name of the status picture.
    std::string_view statusImage() const;

    void setParent(const std::shared_ptr<ComputerGroup>& group) { parent_ = group; }

    OptionalText UID;
    OptionalText ServerVersion;
    OptionalText DomainName;
    std::optional<noxa::WallTime> LastSeen;
    std::optional<noxa::WallTime> LastAccess;
    OptionalText State;
    OptionalText lc;
    OptionalText CustomerName;
    OptionalText CustomerNumber;
    OptionalText CustomerEmail;
    OptionalText CustomerDescription;
};

// One group of devices: its devices and its subgroups, in the answer's
// order. The walks below follow the tree and stop, with a log line, where
// a group would be visited twice, so a tree with a cycle cannot hang them.
class ComputerGroup final : public NoxaServerBase, public std::enable_shared_from_this<ComputerGroup> {
public:
    // ID "0", the empty name, no devices or subgroups.
    static std::shared_ptr<ComputerGroup> init();
    // Same ID and name, new lists holding the same records, no parent.
    std::shared_ptr<ComputerGroup> copy() const;

    // Refuses the group itself as its parent (logged).
    void setParent(const std::shared_ptr<ComputerGroup>& group);

    // The devices of the group and of all its descendants.
    size_t totalServersCount() const;
    std::vector<std::shared_ptr<Computer>> allServers() const;
    // From the root down to this group.
    std::vector<std::shared_ptr<ComputerGroup>> getGroupPath() const;
    // "My devices\Office\": each group's name followed by "\".
    std::string getGroupNamePath() const;
    // The same place as the technician reads it: "My devices/Office", the
    // names joined by "/" with nameless groups left out. Only for showing;
    // the backslash form stays what the device list works with.
    std::string shownNamePath() const;

    std::vector<std::shared_ptr<Computer>> Servers;
    std::vector<std::shared_ptr<ComputerGroup>> SubGroups;

private:
    ComputerGroup() = default;
};

}  // namespace console
