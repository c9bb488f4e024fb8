/*
 * Manages the desktop autostart entry that starts the console at login. The entry lives under the
 * XDG config home and is written with the program's path quoted for its Exec key; switching off
 * removes it. Enabling writes a temporary file and renames it over the entry, so the entry is
 * replaced in one step.
 */
#include "console/common/AutostartEntry.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "noxautils/log/Log.h"
#include "platform/Paths.h"

namespace console {

namespace fs = std::filesystem;

namespace {

// Caps how much of the entry isEnabled reads.
constexpr size_t kMaxEntrySize = 64 * 1024;

// The Exec key's quoting: the path in double quotes, '"', '`' and '$'
// escaped with a backslash, a backslash written as four (the string
// escapes apply before the quoting), and '%' doubled so that it is no
// field code.
std::string quotedForExec(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '\\') {
            // Four backslash characters go into the text, so a reader that first undoes string
            // escapes and then the quoting gets one back.
            out += "\\\\\\\\";
            continue;
        }
        // For example, /opt/a$b%c becomes "/opt/a\\$b%%c".
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

fs::path configHome() {
    const char* configured = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute value is used; an unset, empty or relative value falls back to ~/.config.
    if (configured != nullptr && configured[0] == '/') return configured;
    return platform::Paths::home() / ".config";
}

}  // namespace

AutostartEntry::AutostartEntry(std::string program) : program_(std::move(program)) {
    if (program_.empty()) {
        std::error_code error;
        // Resolves the running executable through the /proc link; if that fails, the fixed install
        // path is used.
        program_ = fs::read_symlink("/proc/self/exe", error).string();
        if (error) program_ = "/usr/bin/farlink-console";
    }
}

fs::path AutostartEntry::entryPath() { return configHome() / "autostart" / "farlink-console.desktop"; }

std::string AutostartEntry::entryText(const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Farlink Console\n"
           "Exec=" +
           quotedForExec(program) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::isEnabled() {
    std::ifstream in(entryPath());
    if (!in) return false;
    std::string line;
    size_t read = 0;
    // Counts each line plus its newline and stops once kMaxEntrySize bytes are reached, so an
    // oversized file is not read to its end, and lines past that point are not checked.
    while (read < kMaxEntrySize && std::getline(in, line)) {
        read += line.size() + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line == "Hidden=true") return false;
    }
    // A readable entry without that line, an empty one included, counts as on.
    return true;
}

void AutostartEntry::enable() { enableDisable(true); }
void AutostartEntry::disable() { enableDisable(false); }

bool AutostartEntry::enableDisable(bool on) {
    const fs::path path = entryPath();
    std::error_code error;
    if (on) {
        fs::create_directories(path.parent_path(), error);
        if (!error) {
            const fs::path temporary = path.string() + ".new";
            std::ofstream out(temporary, std::ios::trunc);
            out << entryText(program_);
            out.close();
            // Closing flushes the file; a failed write or flush leaves the stream failed, which
            // becomes an I/O error here.
            if (!out) error = std::make_error_code(std::errc::io_error);
            if (!error) fs::rename(temporary, path, error);
            // The temporary file is removed only on failure, and errors from that removal are
            // ignored.
            if (error) fs::remove(temporary);
        }
    } else {
        // Removing an absent entry gives no error, so disabling twice succeeds.
        fs::remove(path, error);
    }
    if (error) {
        noxa::log::error("Can't {} 'startAtLogin' status: {}", on ? "enable" : "disable", error.message());
        return false;
    }
    return true;
}

}  // namespace console
