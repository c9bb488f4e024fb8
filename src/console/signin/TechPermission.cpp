/*
 * Builds a technician's permissions from the login answer in one pass through the XML reader,
 * using the two flag rules below. A missing element leaves its field at the false, 0 or absent
 * default.
 */
#include "console/signin/TechPermission.h"

#include "noxautils/xml/NoxaXMLReader.h"

namespace console {

namespace {

// A missing element reads as "" and gives false; "01" or "1 " also give false, the comparison
// being exact.
bool isExactlyOne(const noxa::NoxaXMLReader& reader, std::string_view tag) {
    return reader.stringValueForTag(tag, "") == "1";
}

// The raw text, neither unescaped nor trimmed, so "   " counts as present.
bool hasRawText(const noxa::NoxaXMLReader& reader, std::string_view tag) {
    return !reader.stringValueForTag(tag, "").empty();
}

}  // namespace

TechPermission TechPermission::initWithXML(const noxa::NoxaXMLReader& reader) {
    TechPermission permission;
    permission.ButtonHistoryAvailable = hasRawText(reader, "history_url");
    permission.ButtonInboxAvailable = hasRawText(reader, "ticket_inbox_url");
    permission.ButtonAdminAreaAvailable = hasRawText(reader, "admin_area_link");
    permission.GroupAdd = isExactlyOne(reader, "groups_add");
    permission.GroupDelete = isExactlyOne(reader, "groups_del");
    permission.GroupMove = isExactlyOne(reader, "groups_move");
    permission.GroupEdit = isExactlyOne(reader, "groups_edit");
    permission.ComputerAdd = isExactlyOne(reader, "computers_add");
    permission.ComputerDelete = isExactlyOne(reader, "computers_del");
    permission.ComputerMove = isExactlyOne(reader, "computers_move");
    permission.ComputerEdit = isExactlyOne(reader, "computers_edit");
    permission.AllowEditComputerDetails = isExactlyOne(reader, "allow_edit_computer_details");
    permission.CanCancelRequests = isExactlyOne(reader, "can_cancel_requests");
    permission.MyPcsAvailable = isExactlyOne(reader, "show_myComputers");
    permission.CanMarkRequestAsUrgent = isExactlyOne(reader, "can_mark_requests_as_urgent");
    // Missing default queue or department gives 0.
    permission.DefaultPolicy = reader.intValueForTag("default_policy", 0);
    permission.DepartmentID = reader.intValueForTag("default_department_id", 0);
    // The name stays absent whenever the reader's call answers false, rather than becoming an
    // empty text.
    if (std::string name; reader.internalStringValueForTag("default_department_name", &name, "")) {
        permission.DepartmentName = std::move(name);
    }
    // Read as a boolean, unlike the other flags, which need exactly "1".
    permission.queueSelectionAllowed = reader.boolValueForTag("allow_queue_selection", false);
    return permission;
}

}  // namespace console
