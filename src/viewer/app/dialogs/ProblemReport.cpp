/*
 * Builds the texts of a problem report and decides which of the report window's controls are
 * enabled. The upload text uses CR LF line ends and the agent message is XML-escaped. The
 * description's length is counted in UTF-8 characters rather than bytes.
 */
#include "viewer/app/dialogs/ProblemReport.h"

#include "noxautils/strings/TextUtils.h"

namespace viewer {

namespace {

// Characters, not bytes: every UTF-8 byte that does not continue a
// character starts one.
size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (const char c : text) {
        // A byte of the form 10xxxxxx continues a character. For example "éé" is four bytes but
        // counts 2, so it still leaves OK disabled.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

std::string ProblemReport::reportText(const OptionalText& requestID, const OptionalText& sessionUniqueIdentifier,
                                      const std::string& localTime, const std::string& description) {
    // A missing ID becomes the literal "(null)". The description follows the last CR LF unchanged.
    return "RequestID: " + requestID.value_or("(null)") + "\r\nServerUniqueID: " +
           sessionUniqueIdentifier.value_or("(null)") + "\r\nLocalTime: " + localTime + "\r\n" + description;
}

std::string ProblemReport::agentMessage(const std::string& description, const std::string& reportId) {
    return "<description>" + noxa::xmlSimpleEscape(description) + "</description><reportid>" +
           noxa::xmlSimpleEscape(reportId) + "</reportid>";
}

ProblemReport::Controls ProblemReport::refreshControls(bool inProgress, const std::string& description) {
    return Controls{.descriptionEnabled = !inProgress,
                    .okEnabled = !inProgress && characterCount(description) >= kMinDescriptionLength};
}

}  // namespace viewer
