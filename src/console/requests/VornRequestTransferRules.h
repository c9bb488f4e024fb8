#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/backend/VornRequestCommunicationRoutines.h"

namespace console {

// One row of the classic transfer window's tree.
struct VornTransferTreeRow {
    enum class Kind { Root, Global, Departments, Techs, Department, Tech };
    Kind kind = Kind::Root;
    std::string text;
    std::string image;
    // The root 0, its children 1, the members of a group 2.
    int depth = 0;
    bool expandable = false;
    // A department's or technician's identifier.
    std::string identifier;
};

// The recipient a confirmed transfer names: type 0 the global queue, 1 a
// department, 2 a technician.
struct VornTransferRecipient {
    unsigned type = 0;
    std::string identifier;
    bool operator==(const VornTransferRecipient&) const = default;
};

// The decisions of the classic transfer window without a window.
class VornRequestTransferRules {
public:
    // The root, then the global entry and the departments and technicians
    // groups of the list (each with its members below it), in that order;
    // the list's other entries are not offered. Texts in the current
    // language.
    static std::vector<VornTransferTreeRow> rows(const std::vector<TransferDestinationItem>& destinations);
    // The recipient a row names; none for the root and the groups, which
    // cannot be confirmed.
    static std::optional<VornTransferRecipient> recipientForRow(const VornTransferTreeRow& row);
};

}  // namespace console
