#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// The per-application key/value settings store: one JSON file per
// application under `Paths::settings()`. Values keep their JSON type; the
// typed getters convert as the original platform's defaults did (a text
// "YES" or "1" reads as true, a number text as an integer). Byte data is
// stored as base64 text.
//
// Two processes of one application may write at once: each change takes an
// exclusive lock on "<name>.lock", re-reads the file, applies the change and
// replaces the file atomically, so no writer loses another's keys. Reads
// refresh the in-memory copy when the file changed on disk.
//
// Thread safety: all members are guarded by one mutex.
class UserDefaults {
public:
    explicit UserDefaults(std::string applicationName);
    // A store at an explicit file, for tests and tools.
    explicit UserDefaults(std::filesystem::path file, int /*explicitFile*/);

    // The running program's store; `setApplicationName` picks it at start.
    static UserDefaults& standard();
    static void setApplicationName(const std::string& name);

    const std::filesystem::path& file() const { return file_; }

    bool contains(const std::string& key);
    std::optional<nlohmann::json> object(const std::string& key);
    std::optional<std::string> string(const std::string& key);
    int64_t integer(const std::string& key, int64_t fallback = 0);
    bool boolean(const std::string& key, bool fallback = false);
    double real(const std::string& key, double fallback = 0.0);
    std::optional<std::vector<uint8_t>> data(const std::string& key);
    // JSON arrays and objects as they are stored.
    std::optional<nlohmann::json> array(const std::string& key);
    std::optional<nlohmann::json> dictionary(const std::string& key);

    // Each setter returns false when the file could not be written (logged).
    bool set(const std::string& key, nlohmann::json value);
    bool setData(const std::string& key, const std::vector<uint8_t>& bytes);
    bool remove(const std::string& key);

private:
    bool change(const std::string& key, const std::optional<nlohmann::json>& value);
    void refreshLocked();
    nlohmann::json readFileLocked() const;

    const std::filesystem::path file_;
    std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    // Identifies one version of the file on disk: every write replaces the
    // file, so inode, size and modification time change together.
    struct FileStamp {
        uint64_t inode;
        int64_t size;
        int64_t seconds;
        int64_t nanoseconds;
        bool operator==(const FileStamp&) const = default;
    };
    std::optional<FileStamp> stampLocked() const;
    std::optional<FileStamp> loaded_;
};

}  // namespace platform
