/*
 * Pure update decisions: parse the check's XML answer, pick a Decision, gate the next check on the
 * stored remind date, fill the install text and test a download.
 */
#include "console/maintenance/UpdateRules.h"

#include <algorithm>

#include "console/common/VersionComparator.h"
#include "noxautils/xml/NoxaXMLReader.h"

namespace console::UpdateRules {

UpdateAnswer parseAnswer(std::string_view answer) {
    const noxa::NoxaXMLReader reader{std::string(answer)};
    // A missing tag gives an empty version or address, or size 0, which decide and isDownloadable
    // then refuse.
    return {reader.stringValueForTag("version", ""), reader.stringValueForTag("webupdateurl", ""),
            reader.integerValueForTag("size", 0)};
}

namespace {

bool hasContent(std::string_view text) {
    // Only space, tab, newline and carriage return count as blank.
    return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
}

}  // namespace

Decision decide(std::string_view answer, const UpdateAnswer& parsed, const std::string& installed,
                const std::optional<std::string>& skipVersion) {
    if (!hasContent(answer)) return Decision::invalidAnswer;
    if (!hasContent(parsed.version)) return Decision::noNewVersion;
    if (!VersionComparator::isVersion(parsed.version, installed)) return Decision::upToDate;
    if (skipVersion && *skipVersion == parsed.version) return Decision::skipped;
    return Decision::offer;
}

bool mayCheck(const std::optional<std::string>& remindDate, noxa::WallTime now) {
    if (!remindDate) return true;
    const auto until = noxa::DateFormatter::humanReadableFormatter().parse(*remindDate);
    return !until || *until < now;
}

std::string remindLaterText(noxa::WallTime now) {
    return noxa::DateFormatter::humanReadableFormatter().format(now + kRemindLater);
}

std::string installText(std::string text, std::string_view version) {
    constexpr std::string_view kPlaceholder = "#VERSION_NUMBER#";
    // The search resumes after the inserted version, so a version holding the placeholder is not
    // replaced again; e.g. "v#VERSION_NUMBER#" with "6.2" gives "v6.2".
    for (size_t at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + version.size())) {
        text.replace(at, kPlaceholder.size(), version);
    }
    return text;
}

bool isDownloadable(const UpdateAnswer& answer) {
    return answer.size > 0 && answer.webupdateurl.starts_with("https://") && answer.webupdateurl.size() > 8;
}

}  // namespace console::UpdateRules
