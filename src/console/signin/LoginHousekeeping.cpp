/*
 * Tidies up when the login window loads: it deletes log-folder entries at least kMaxLogAgeDays
 * old, removes obsolete user defaults, and deletes files an update left beside the program. Update
 * leftovers are found in one of two ways: from the fixed list of names inside the program folder,
 * or from the two defaults that name them. A named item is accepted only when its file name is on
 * that list and its canonical parent is the canonical program folder. All deletion of leftovers
 * goes through deleteItem, which refuses links. Failures are logged and never raised.
 */
#include "console/signin/LoginHousekeeping.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "noxautils/log/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace console::LoginHousekeeping {

namespace fs = std::filesystem;

namespace {

platform::WallTime wallTimeOf(int64_t seconds, uint32_t nanoseconds) {
    return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(
        std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}

// Matches the bare file name exactly and case-sensitively against kUpdateLeftovers; callers pass
// filename(), so folder parts never take part.
bool isLeftoverName(const fs::path& name) {
    const std::string text = name.string();
    return std::find(kUpdateLeftovers.begin(), kUpdateLeftovers.end(), text) != kUpdateLeftovers.end();
}

// Deletes a file or folder that is not a link; answers whether it went.
bool deleteItem(const fs::path& item) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link is seen as a link rather than as its
    // target. An error or a missing entry answers false.
    const auto status = fs::symlink_status(item, error);
    if (error || !fs::exists(status)) return false;
    if (fs::is_symlink(status)) {
        noxa::log::warning("LoginController - Leaving the link {} in place", item.filename().string());
        return false;
    }
    // remove_all removes links inside a folder as links, never their targets.
    const auto removed = fs::remove_all(item, error);
    // A count of zero means nothing was removed, and it is reported as not deleted.
    return !error && removed > 0;
}

// The item a default names, when it is one of the leftover names directly
// inside the program's folder (compared without following a link in the
// name itself).
std::optional<fs::path> leftoverNamedBy(const std::string& text, const fs::path& programFolder) {
    if (text.empty()) return std::nullopt;
    const fs::path named(text);
    // Only an absolute path whose last component is a leftover name can qualify.
    if (!named.is_absolute() || !isLeftoverName(named.filename())) return std::nullopt;
    std::error_code error;
    // Both sides are resolved so that a folder written with "." or reached through a link compares
    // equal. A program folder that cannot be resolved rejects every name.
    const fs::path folder = fs::canonical(programFolder, error);
    if (error) return std::nullopt;
    // lexically_normal drops "." and ".." before the parent is taken, so /prog/x/../<leftover> is
    // tested against /prog. weakly_canonical resolves links only in the parent, and the final name
    // stays unresolved.
    const fs::path parent = fs::weakly_canonical(named.lexically_normal().parent_path(), error);
    if (error || parent != folder) return std::nullopt;
    // The result is rebuilt from the checked canonical folder and the bare name, not from the
    // stored text.
    return folder / named.filename();
}

}  // namespace

fs::path logFolder() { return platform::Paths::logs() / "Farlink" / "Console"; }

std::optional<platform::WallTime> creationTime(const fs::path& entry) {
    struct statx attributes {};
    // AT_SYMLINK_NOFOLLOW reads the link itself. Both times are requested, but stx_mask reports
    // only those the file system actually filled in.
    if (::statx(AT_FDCWD, entry.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &attributes) != 0) {
        return std::nullopt;
    }
    if ((attributes.stx_mask & STATX_BTIME) != 0) {
        return wallTimeOf(attributes.stx_btime.tv_sec, attributes.stx_btime.tv_nsec);
    }
    if ((attributes.stx_mask & STATX_MTIME) != 0) {
        return wallTimeOf(attributes.stx_mtime.tv_sec, attributes.stx_mtime.tv_nsec);
    }
    return std::nullopt;
}

void cleanLogFolder(const fs::path& folder, platform::WallTime now) {
    noxa::log::info("//------------------------LOGS---------------------------------//");
    noxa::log::info("Library Folder: {}", platform::Paths::library().string());
    noxa::log::info("//---------------------------------------------------------//");
    std::error_code error;
    // A missing or unreadable folder ends the cleaning without a message.
    fs::directory_iterator entries(folder, error);
    if (error) return;
    // Paths are collected first and removed afterwards, so the folder is not changed while it is
    // being iterated.
    std::vector<fs::path> old;
    for (const auto& entry : entries) {
        const auto created = creationTime(entry.path());
        if (!created) {
            noxa::log::info("Check Logs - Attributes Not found");
            continue;
        }
        // Age is counted in whole days, rounded toward zero. An entry 15 days 23 hours old gives
        // 15 and is kept; one 16 days old is deleted. An entry dated after now gives a negative
        // age and stays.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - *created).count() / 86400;
        if (age >= kMaxLogAgeDays) old.push_back(entry.path());
    }
    for (const auto& path : old) {
        std::error_code removeError;
        // On a link, remove_all removes the link and not its target. A folder goes with all its
        // contents.
        fs::remove_all(path, removeError);
        if (removeError) noxa::log::error("Check Logs - Error Deleting Files");
    }
}

void removeObsoleteDefaults(platform::UserDefaults& defaults) {
    for (const auto key : kObsoleteDefaults) {
        // Absent keys are skipped without a remove call. A failed remove of a present key is only
        // logged, and the loop goes on.
        if (defaults.contains(std::string(key)) && !defaults.remove(std::string(key))) {
            noxa::log::error("LoginController - Exception - could not remove the setting {}", key);
        }
    }
}

void removeUpdateLeftovers(platform::UserDefaults& defaults, const fs::path& programFolder) {
    const auto zipFile = defaults.string(kDeleteZipFileKey);
    const auto tempFile = defaults.string(kDeleteTempFileKey);
    // When either default is stored but empty, each fixed leftover name in the program folder is
    // tried and the defaults are left as they are. An absent default does not take this path.
    if ((zipFile && zipFile->empty()) || (tempFile && tempFile->empty())) {
        for (const auto name : kUpdateLeftovers) deleteItem(programFolder / fs::path(name));
        return;
    }
    noxa::log::info("TempFileToDelete: {}", tempFile.value_or(""));
    // The two defaults are tried in turn. An absent one becomes the empty text, which
    // leftoverNamedBy rejects without a warning.
    for (const auto& named : {zipFile, tempFile}) {
        const std::string text = named.value_or("");
        const auto item = leftoverNamedBy(text, programFolder);
        if (!text.empty() && !item) noxa::log::warning("Refusing to delete {}: not an update's leftover", text);
        if (item && deleteItem(*item)) {
            noxa::log::info("File {} deleted successfully", item->string());
        } else {
            noxa::log::info("File {} not deleted, probably not found...", text);
        }
    }
    // Both defaults become the empty text, so the next start takes the fixed-name route above. If
    // the first write fails, the second is not tried.
    if (!defaults.set(kDeleteZipFileKey, "") || !defaults.set(kDeleteTempFileKey, "")) {
        noxa::log::error("Error deleting temp files: the settings could not be written");
        return;
    }
    noxa::log::info("[old zip files] - Success...");
}

}  // namespace console::LoginHousekeeping
