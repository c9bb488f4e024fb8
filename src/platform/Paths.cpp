/*
 * Resolves each platform folder to a Linux folder from HOME, the XDG variables and TMPDIR, falling
 * back to fixed defaults, and maps platform-form paths onto those folders. Every lookup reads the
 * environment when it is called. `library` and `logs` choose the system folders when the effective
 * user id is 0.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform::Paths {

namespace fs = std::filesystem;

namespace {

// An XDG variable counts only when it holds an absolute path.
fs::path envPath(const char* name) {
    const char* value = std::getenv(name);
    // An empty or relative value counts as unset: an empty string's first character is not '/'.
    if (value == nullptr || value[0] != '/') return {};
    return fs::path(value);
}

fs::path envOr(const char* name, const fs::path& fallback) {
    fs::path value = envPath(name);
    return value.empty() ? fallback : value;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // `substr` clamps to the text's length, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// The rest of `path` after `prefix` when the prefix ends at a separator.
bool stripFolder(std::string_view path, std::string_view prefix, std::string_view& rest) {
    if (!startsWith(path, prefix)) return false;
    rest = path.substr(prefix.size());
    // Example: "~/Library" leaves an empty rest and matches, "~/LibraryX" leaves "X" and is
    // refused, and "~/Library/a" leaves "a".
    if (rest.empty()) return true;
    if (rest.front() != '/') return false;
    rest.remove_prefix(1);
    return true;
}

// An empty rest returns the base itself rather than `base / ""`, which would add a trailing
// separator.
fs::path join(const fs::path& base, std::string_view rest) { return rest.empty() ? base : base / fs::path(rest); }

}  // namespace

fs::path home() {
    fs::path value = envPath("HOME");
    if (!value.empty()) return value;
    // Used when HOME is unset or relative; the entry or its folder may be missing.
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return fs::path(entry->pw_dir);
    }
    return fs::path("/");
}

fs::path userLibrary() { return envOr("XDG_DATA_HOME", home() / ".local/share"); }
fs::path userLogs() { return envOr("XDG_STATE_HOME", home() / ".local/state") / "Logs"; }
fs::path systemLibrary() { return "/var/lib"; }
fs::path systemLogs() { return "/var/log"; }
fs::path library() { return geteuid() == 0 ? systemLibrary() : userLibrary(); }
fs::path logs() { return geteuid() == 0 ? systemLogs() : userLogs(); }
fs::path documents() { return envOr("XDG_DOCUMENTS_DIR", home() / "Documents"); }
fs::path pictures() { return envOr("XDG_PICTURES_DIR", home() / "Pictures"); }
fs::path temporary() { return envOr("TMPDIR", "/tmp"); }
fs::path settings() { return envOr("XDG_CONFIG_HOME", home() / ".config") / "farlink"; }

fs::path fromPlatformPath(std::string_view path) {
    std::string_view rest;
    // Longest prefixes first: "~/Library/Logs" before "~/Library".
    if (stripFolder(path, "~/Library/Logs", rest)) return join(userLogs(), rest);
    if (stripFolder(path, "~/Library", rest)) return join(userLibrary(), rest);
    if (stripFolder(path, "~/Documents", rest)) return join(documents(), rest);
    if (stripFolder(path, "~/Pictures", rest)) return join(pictures(), rest);
    if (stripFolder(path, "/Library/Logs", rest)) return join(systemLogs(), rest);
    if (stripFolder(path, "/Library", rest)) return join(systemLibrary(), rest);
    // "~" comes last so that the longer forms above claim their paths first. Example:
    // "~/Library/Logs/x.log" becomes userLogs()/"x.log", while "~user" is not matched because its
    // rest does not start with '/'.
    if (stripFolder(path, "~", rest)) return join(home(), rest);
    // Example: "/tmp/a" comes back as it is.
    return fs::path(path);
}

}  // namespace platform::Paths
