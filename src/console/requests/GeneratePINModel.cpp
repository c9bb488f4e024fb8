/*
 * Maps the classic new-session form's choices onto ClassicSessionQueue values and request fields.
 * applyDefaultPolicy or applyChoice sets the queue, and the label functions turn it into
 * "selected_queue_" text. requestFields reuses NewSessionModel's builder, then replaces its queue
 * codes with the classic ones, which run 0 to 3, one lower than NewSessionModel's 1 to 4.
 */
#include "console/requests/GeneratePINModel.h"

#include "console/common/NoxaLanguage.h"
#include "console/signin/TechPermission.h"

namespace console {

namespace {

// Also true for an empty string, since find_first_not_of then returns npos.
bool onlyWhiteSpace(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

std::string replacedAll(std::string text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that contains `what` is not
    // replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

std::string selected(const std::string& name) { return NoxaLocalizedString("selected_queue_") + " " + name; }

}  // namespace

void GeneratePINModel::applyDefaultPolicy(ClassicSessionQueue& queue, const TechPermission& permission) {
    switch (permission.DefaultPolicy) {
    case 0:
        queue = {0, NoxaLocalizedString("queue"), "0"};
        break;
    case 1:
    // Policy 3 also goes to the department queue (type 1), not to type 3; without a department
    // name, the queue name is empty.
    case 3:
        queue = {1, permission.DepartmentName.value_or(""), std::to_string(permission.DepartmentID)};
        break;
    case 2:
        queue = {2, NoxaLocalizedString("just_me"), "0"};
        break;
    default:
        break;
    }
}

std::string GeneratePINModel::defaultQueueLabel(const ClassicSessionQueue& queue, const TechPermission& permission) {
    if (permission.DefaultPolicy == 1 || permission.DefaultPolicy == 3) {
        const std::string department = permission.DepartmentName.value_or("");
        // An empty department name shows the global queue's text, although the queue itself stays
        // type 1.
        if (department.empty()) return selected(NoxaLocalizedString("global_queue"));
        return selected(replacedAll(NoxaLocalizedString("department_queue"), "#DEPARTMENT#", department));
    }
    return selected(queue.queueName);
}

std::string GeneratePINModel::queueLabel(const ClassicSessionQueue& queue) { return selected(queue.queueName); }

void GeneratePINModel::applyChoice(ClassicSessionQueue& queue, ClassicQueueEntry::Kind kind,
                                   const std::optional<std::pair<std::string, std::string>>& member) {
    switch (kind) {
    case ClassicQueueEntry::Kind::Departments:
        // `member` is (name, id); without one, a department or technician choice leaves the queue
        // unchanged.
        if (member) queue = {1, member->first, member->second};
        break;
    case ClassicQueueEntry::Kind::Techs:
        if (member) queue = {3, member->first, member->second};
        break;
    case ClassicQueueEntry::Kind::Global:
        queue = {0, NoxaLocalizedString("queue"), "0"};
        break;
    case ClassicQueueEntry::Kind::Private:
        queue = {2, NoxaLocalizedString("just_me"), "0"};
        break;
    }
}

std::string GeneratePINModel::btaction(int32_t queueType) {
    switch (queueType) {
    case 0:
        return "GLOBAL";
    case 1:
        return "TODEP";
    case 2:
        return "PRIVATE";
    case 3:
        return "TOTECH";
    default:
        return "DEFAULT";
    }
}

std::map<std::string, std::string> GeneratePINModel::requestFields(const NewSessionCustomer& customer,
                                                                   const ClassicSessionQueue& queue,
                                                                   const std::string& language) {
    // The current form's request with the classic queue codes and without
    // its calling-card fields.
    auto fields = NewSessionModel::requestFields(customer, 0, std::nullopt, std::nullopt, language);
    // No calling card is passed, so this key can only hold "0"; the classic request leaves it out.
    fields.erase("is_calling_card");
    fields["btaction"] = btaction(queue.queueType);
    if (queue.queueType == 1) fields["dep"] = queue.queueId;
    if (queue.queueType == 3) fields["direct_tech"] = queue.queueId;
    return fields;
}

// An empty e-mail is accepted, and the builder then omits it; only non-empty text with no visible
// character is refused.
bool GeneratePINModel::isAcceptableEmail(const std::string& email) { return email.empty() || !onlyWhiteSpace(email); }

}  // namespace console
