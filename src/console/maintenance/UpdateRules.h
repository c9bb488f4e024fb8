#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/dates/DateFormatter.h"

namespace console {

// The decisions of the console's self-update, without a window or a
// network: reading the check's answer, whether to offer it, when the next
// check may run.
//
// Threads: stateless; any thread.
namespace UpdateRules {

// The user-defaults keys.
inline constexpr std::string_view kSkipVersionKey = "updateSkipVersion";
inline constexpr std::string_view kRemindDateKey = "updateDontRemindMeUntilDate";
// How long "remind later" postpones the check.
inline constexpr std::chrono::seconds kRemindLater{172800};

// The check's answer: the newest version (empty: none), the archive's
// address and its announced size in bytes.
struct UpdateAnswer {
    std::string version;
    std::string webupdateurl;
    int64_t size = 0;
};
UpdateAnswer parseAnswer(std::string_view answer);

enum class Decision {
    invalidAnswer,   // empty or blank
    noNewVersion,    // no "version"
    upToDate,        // not newer than the console
    skipped,         // the version the technician chose to skip
    offer,
};
// `installed` is the console's short version; runs of digits compare as
// numbers, so 6.10.2 is newer than 6.9.15.
Decision decide(std::string_view answer, const UpdateAnswer& parsed, const std::string& installed,
                const std::optional<std::string>& skipVersion);

// Whether the check may run: no stored remind date, one that cannot be
// read, or one that has passed.
bool mayCheck(const std::optional<std::string>& remindDate, noxa::WallTime now);
// The remind date stored by "remind later": two days from now, local time.
std::string remindLaterText(noxa::WallTime now);

// "new_update_install" with every "#VERSION_NUMBER#" replaced.
std::string installText(std::string text, std::string_view version);

// Whether the archive may be downloaded: an https address and a size
// above zero.
bool isDownloadable(const UpdateAnswer& answer);

}  // namespace UpdateRules

}  // namespace console
