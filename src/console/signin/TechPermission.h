#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace noxa {
class NoxaXMLReader;
}

namespace console {

// What the signed-in technician may do, as the successful login answer
// states it. Built once per sign-in and shared, unchanged, by the session
// data and its copies.
//
// Reading rules: the plain flags are set only by the exact text "1" (no
// trimming, no case folding, so "true" and " 1" do not count); the three
// button flags only ask whether their element's raw text is non-empty, so
// an address of blanks shows its button; "allow_queue_selection" is a
// boolean ("true" or "1").
//
// Threads: main thread only.
struct TechPermission {
    // Reads every permission from the whole login answer (elements matched
    // in any letter case, at any depth: the first one counts).
    static TechPermission initWithXML(const noxa::NoxaXMLReader& reader);

    bool isQueueSelectionAllowed() const { return queueSelectionAllowed; }
    void setQueueSelectionAllowed(bool allowed) { queueSelectionAllowed = allowed; }

    bool GroupAdd = false;        // "groups_add"
    bool GroupDelete = false;     // "groups_del"
    bool GroupEdit = false;       // "groups_edit"
    bool GroupMove = false;       // "groups_move"
    bool ComputerAdd = false;     // "computers_add"
    bool ComputerDelete = false;  // "computers_del"
    bool ComputerMove = false;    // "computers_move"
    bool ComputerEdit = false;    // "computers_edit"
    // The devices list is shown ("show_myComputers").
    bool MyPcsAvailable = false;
    // The back end never sends these four.
    int32_t RequestsQueueVisibleSize = 0;
    bool CanCancelRequests = false;  // "can_cancel_requests"
    bool CanAcceptRequests = false;
    bool CanTransferSession = false;
    bool CanMarkRequestAsUrgent = false;  // "can_mark_requests_as_urgent"
    bool CanSelectQueue = false;
    // The default queue ("default_policy") and department
    // ("default_department_id", "default_department_name") of a new
    // support session.
    int32_t DefaultPolicy = 0;
    int32_t DepartmentID = 0;
    std::optional<std::string> DepartmentName;
    // "allow_queue_selection".
    bool queueSelectionAllowed = false;
    bool AllowEditComputerDetails = false;  // "allow_edit_computer_details"
    bool ButtonHistoryAvailable = false;    // "history_url" not empty
    bool ButtonAdminAreaAvailable = false;  // "admin_area_link" not empty
    bool ButtonInboxAvailable = false;      // "ticket_inbox_url" not empty
};

}  // namespace console
