/*
 * Stores settings as one JSON object in a file and caches it in memory, reloading only when the
 * file's inode, size or modification time changes. Readers go through object, which refreshes the
 * cache under the mutex; the typed getters then convert what it returns. Each change takes an
 * advisory lock on a side file, rereads the file, edits one key and renames a temporary file over
 * the original. This way, changes made by several processes do not overwrite one another. A
 * process-wide standard instance is built on first use and dropped when the application name
 * changes.
 */
#include "platform/UserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <spdlog/spdlog.h>

#include "platform/Paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// gStandard is built lazily from gApplicationName; both are guarded by gStandardMutex.
std::mutex gStandardMutex;
std::string gApplicationName = "farlink";
std::unique_ptr<UserDefaults> gStandard;

// Holds an exclusive advisory lock on a side file for its lifetime.
class FileLock {
public:
    // The lock file is created if absent. When open or flock fails, fd_ is -1 and held() is false.
    // flock without LOCK_NB waits until other holders let go.
    explicit FileLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string encodeBase64(const std::vector<uint8_t>& bytes) {
    // Four output characters per started group of three bytes. Example: 5 bytes give 4 * 2 = 8
    // characters.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(std::max(written, 0)));
    return out;
}

std::optional<std::vector<uint8_t>> decodeBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out(3 * (text.size() / 4));
    const int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (written < 0) return std::nullopt;
    size_t padding = 0;
    // EVP_DecodeBlock counts padding as zero bytes in its result, so up to two trailing '=' are
    // subtracted. Example: an 8-character text ending in "==" decodes as 6 bytes, less 2, which
    // leaves 4.
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it) ++padding;
    out.resize(static_cast<size_t>(written) - padding);
    return out;
}

}  // namespace

UserDefaults::UserDefaults(std::string applicationName)
    : UserDefaults(Paths::settings() / (applicationName + ".json"), 0) {}

// The unnamed int keeps this constructor apart from the name-taking one, since a string also
// converts to a path.
UserDefaults::UserDefaults(fs::path file, int) : file_(std::move(file)) {}

UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(gStandardMutex);
    if (!gStandard) gStandard = std::make_unique<UserDefaults>(gApplicationName);
    return *gStandard;
}

void UserDefaults::setApplicationName(const std::string& name) {
    std::lock_guard lock(gStandardMutex);
    gApplicationName = name;
    // Dropping the instance makes the next standard() call build one over the new name's file.
    gStandard.reset();
}

nlohmann::json UserDefaults::readFileLocked() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return nlohmann::json::object();
    nlohmann::json parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
        spdlog::warn("UserDefaults - {} is not a settings file; starting empty", file_.string());
        return nlohmann::json::object();
    }
    return parsed;
}

std::optional<UserDefaults::FileStamp> UserDefaults::stampLocked() const {
    struct stat info {};
    if (::stat(file_.c_str(), &info) != 0) return std::nullopt;
    // Inode, size and nanosecond modification time together detect both edits in place and a file
    // replaced by rename, which has a new inode.
    return FileStamp{info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

void UserDefaults::refreshLocked() {
    const auto stamp = stampLocked();
    // With no file there are no settings. loaded_ is cleared so the file is read again once it
    // appears.
    if (!stamp) {
        values_ = nlohmann::json::object();
        loaded_.reset();
        return;
    }
    if (loaded_ == stamp) return;
    values_ = readFileLocked();
    loaded_ = stamp;
}

bool UserDefaults::contains(const std::string& key) { return object(key).has_value(); }

std::optional<nlohmann::json> UserDefaults::object(const std::string& key) {
    std::lock_guard lock(mutex_);
    refreshLocked();
    auto found = values_.find(key);
    // A JSON null counts as absent, so contains is false for it.
    if (found == values_.end() || found->is_null()) return std::nullopt;
    return *found;
}

std::optional<std::string> UserDefaults::string(const std::string& key) {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) return std::to_string(value->get<int64_t>());
    // Integers print without a decimal point; other numbers use their JSON text, so 1.5 gives
    // "1.5".
    if (value->is_number()) return value->dump();
    return std::nullopt;
}

int64_t UserDefaults::integer(const std::string& key, int64_t fallback) {
    auto value = object(key);
    if (!value) return fallback;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_integer()) return value->get<int64_t>();
    // Floating values are truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. Strings parse
    // their leading decimal digits and give 0 when there are none.
    if (value->is_number()) return static_cast<int64_t>(value->get<double>());
    if (value->is_string()) return std::strtoll(value->get<std::string>().c_str(), nullptr, 10);
    return fallback;
}

bool UserDefaults::boolean(const std::string& key, bool fallback) {
    auto value = object(key);
    if (!value) return fallback;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    if (value->is_string()) {
        const std::string text = lowered(value->get<std::string>());
        // The comparison ignores case: "YES" and "True" are true, and "2" is true through strtoll.
        // "no" or any other non-numeric text gives 0 from strtoll, and so false.
        return text == "yes" || text == "true" || std::strtoll(text.c_str(), nullptr, 10) != 0;
    }
    return fallback;
}

double UserDefaults::real(const std::string& key, double fallback) {
    auto value = object(key);
    if (!value) return fallback;
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return std::strtod(value->get<std::string>().c_str(), nullptr);
    return fallback;
}

std::optional<std::vector<uint8_t>> UserDefaults::data(const std::string& key) {
    auto value = object(key);
    // Binary data is stored as base64 text; a non-string value, or text that does not decode,
    // gives none.
    if (!value || !value->is_string()) return std::nullopt;
    return decodeBase64(value->get<std::string>());
}

std::optional<nlohmann::json> UserDefaults::array(const std::string& key) {
    auto value = object(key);
    if (!value || !value->is_array()) return std::nullopt;
    return value;
}

std::optional<nlohmann::json> UserDefaults::dictionary(const std::string& key) {
    auto value = object(key);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

bool UserDefaults::set(const std::string& key, nlohmann::json value) { return change(key, std::move(value)); }

bool UserDefaults::setData(const std::string& key, const std::vector<uint8_t>& bytes) {
    return change(key, encodeBase64(bytes));
}

bool UserDefaults::remove(const std::string& key) { return change(key, std::nullopt); }

bool UserDefaults::change(const std::string& key, const std::optional<nlohmann::json>& value) {
    std::lock_guard lock(mutex_);
    std::error_code error;
    // The folder must exist before the lock file inside it can be created. An error here shows up
    // as the lock failing.
    fs::create_directories(file_.parent_path(), error);
    FileLock fileLock(fs::path(file_).replace_extension(".lock"));
    if (!fileLock.held()) {
        spdlog::error("UserDefaults - cannot lock {}", file_.string());
        return false;
    }
    // Another process may have written since we last read.
    nlohmann::json current = readFileLocked();
    if (value) {
        current[key] = *value;
    } else {
        current.erase(key);
    }
    // Every writer uses the same temporary name; the file lock keeps them from writing it at the
    // same time.
    const fs::path temporary = fs::path(file_).concat(".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << current.dump(2);
        if (!out.flush()) {
            spdlog::error("UserDefaults - cannot write {}", temporary.string());
            return false;
        }
    }
    // rename replaces the settings file in one step, so readers see either the old object or the
    // new one.
    fs::rename(temporary, file_, error);
    if (error) {
        spdlog::error("UserDefaults - cannot replace {}: {}", file_.string(), error.message());
        return false;
    }
    values_ = std::move(current);
    // Stamping after the rename keeps this process from rereading its own write, while a later
    // change by another process still triggers a reload.
    loaded_ = stampLocked();
    return true;
}

}  // namespace platform
