/*
 * Keeps named secret texts either in one JSON file or in memory, and hands every answer to a
 * completion that the answer helpers post to the main queue. In the file store, each public call
 * takes the mutex. A read goes through readItemsLocked. A write or remove goes through
 * changeLocked, which reads the whole map, edits one entry and rewrites the whole file with
 * writeItemsLocked. writeItemsLocked writes a private temporary file beside the target and renames
 * it over the old name. The memory store keeps a map under its own mutex and can be told to fail
 * every change.
 */
#include "platform/SecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "platform/MainQueue.h"
#include "platform/Paths.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// An empty completion is skipped; otherwise the completion and the moved value go to the main
// queue instead of being called here.
void answer(SecretStore::ReadCompletion completion, std::optional<std::string> value) {
    if (!completion) return;
    MainQueue::shared().async(
        [completion = std::move(completion), value = std::move(value)]() mutable { completion(std::move(value)); });
}

void answer(SecretStore::WriteCompletion completion, bool stored) {
    if (!completion) return;
    MainQueue::shared().async([completion = std::move(completion), stored] { completion(stored); });
}

// Owner-only permissions: with 0700 only the owner may list and enter the folder, and with 0600
// only the owner may read and write the file.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Makes the folder and any missing parents; the last one is narrowed to the
// owner even when it existed, since the secrets' privacy rests on it.
bool makePrivateFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        spdlog::error("FileSecretStore - cannot create {}: {}", folder.string(), error.message());
        return false;
    }
    // A chmod failure fails the whole write, so no secret is written into a folder that could not
    // be narrowed.
    if (::chmod(folder.c_str(), kFolderMode) != 0) {
        spdlog::error("FileSecretStore - cannot restrict {}: {}", folder.string(), std::strerror(errno));
        return false;
    }
    return true;
}

// Loops because write may take fewer bytes than asked. An interrupted call (EINTR) is retried,
// while any other error or a zero count returns false. Example: 10 bytes taken as 6 and then 4
// leave written at 10 and return true.
bool writeAll(int descriptor, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

}  // namespace

// MARK: - FileSecretStore

FileSecretStore::FileSecretStore(fs::path file) : file_(std::move(file)) {}

fs::path FileSecretStore::defaultFile(const std::string& service) {
    return Paths::userLibrary() / "farlink" / "secrets" / (service + ".json");
}

std::optional<std::map<std::string, std::string>> FileSecretStore::readItemsLocked() const {
    std::map<std::string, std::string> items;
    std::ifstream file(file_, std::ios::binary);
    if (!file) {
        std::error_code error;
        // A missing file means no items yet, so the first read or write starts from an empty map.
        // If exists itself fails, it sets error and returns false, so that case also counts as
        // empty.
        if (!fs::exists(file_, error)) return items;
        spdlog::error("FileSecretStore - cannot read {}", file_.string());
        return std::nullopt;
    }
    // Parsed without exceptions: the parser's message may quote the
    // content, which must not reach the log.
    const auto json = nlohmann::json::parse(file, nullptr, false);
    // With exceptions off, invalid JSON parses to a discarded value, which is not an object, so it
    // lands here along with valid JSON of another type, such as an array.
    if (!json.is_object()) {
        spdlog::error("FileSecretStore - {} does not hold secret items", file_.string());
        return std::nullopt;
    }
    // Entries whose value is not a string are dropped. Because changeLocked writes back this map,
    // they vanish from the file at the next change.
    for (const auto& [key, value] : json.items()) {
        if (value.is_string()) items.emplace(key, value.get<std::string>());
    }
    return items;
}

bool FileSecretStore::writeItemsLocked(const std::map<std::string, std::string>& items) const {
    // The folder comes first, so the temporary file below is created inside a folder already
    // limited to the owner.
    if (!makePrivateFolder(file_.parent_path())) return false;
    std::string text;
    try {
        // dump throws on strings that are not valid UTF-8. Catching it makes such a value fail the
        // write instead of escaping the store.
        text = nlohmann::json(items).dump(2);
    } catch (const nlohmann::json::exception&) {
        spdlog::error("FileSecretStore - a value for {} is not UTF-8 text", file_.string());
        return false;
    }
    // mkstemp replaces the XXXXXX in place, which is why this is a mutable string passed by
    // data(). Placing it beside the target keeps it on the same filesystem, so rename can swap the
    // files in one step.
    std::string temporary = (file_.parent_path() / (file_.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file 0600 and never follows an existing name.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        spdlog::error("FileSecretStore - cannot create a file beside {}: {}", file_.string(), std::strerror(errno));
        return false;
    }
    // fchmod sets 0600 whatever the umask is, and fsync pushes the content to disk before the
    // rename publishes it. Evaluation stops at the first step that fails.
    const bool written = ::fchmod(descriptor, kFileMode) == 0 && writeAll(descriptor, text) && ::fsync(descriptor) == 0;
    // The descriptor is closed whether or not the steps above succeeded, before the result is
    // judged.
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), file_.c_str()) != 0) {
        spdlog::error("FileSecretStore - cannot replace {}: {}", file_.string(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool FileSecretStore::changeLocked(const std::string& item, const std::optional<std::string>& value) {
    auto items = readItemsLocked();
    // A file that is not ours to read is replaced rather than kept: its
    // items are lost to us either way, and the store must keep working.
    if (!items) items.emplace();
    if (value) {
        (*items)[item] = *value;
    } else if (items->erase(item) == 0) {
        std::error_code error;
        if (fs::exists(file_, error)) return true;
    }
    return writeItemsLocked(*items);
}

void FileSecretStore::read(const std::string& item, ReadCompletion completion) {
    std::optional<std::string> value;
    {
        std::lock_guard lock(mutex_);
        // An unreadable file answers none, the same as a missing item; readItemsLocked has already
        // logged it.
        if (auto items = readItemsLocked()) {
            if (const auto found = items->find(item); found != items->end()) value = found->second;
        }
    }
    // The completion is posted after the lock is released, so the store's mutex is not held while
    // the main queue is used.
    answer(std::move(completion), std::move(value));
}

void FileSecretStore::write(const std::string& item, const std::string& value, WriteCompletion completion) {
    bool stored = false;
    {
        std::lock_guard lock(mutex_);
        stored = changeLocked(item, value);
    }
    answer(std::move(completion), stored);
}

void FileSecretStore::remove(const std::string& item, WriteCompletion completion) {
    bool stored = false;
    {
        std::lock_guard lock(mutex_);
        stored = changeLocked(item, std::nullopt);
    }
    answer(std::move(completion), stored);
}

// MARK: - MemorySecretStore

void MemorySecretStore::read(const std::string& item, ReadCompletion completion) {
    // value() takes the mutex itself, so read needs no lock here.
    answer(std::move(completion), value(item));
}

void MemorySecretStore::write(const std::string& item, const std::string& value, WriteCompletion completion) {
    bool stored = false;
    {
        std::lock_guard lock(mutex_);
        // While failing_ is set, the map stays as it was and false is reported.
        if (!failing_) items_[item] = value;
        stored = !failing_;
    }
    answer(std::move(completion), stored);
}

void MemorySecretStore::remove(const std::string& item, WriteCompletion completion) {
    bool stored = false;
    {
        std::lock_guard lock(mutex_);
        if (!failing_) items_.erase(item);
        stored = !failing_;
    }
    answer(std::move(completion), stored);
}

std::optional<std::string> MemorySecretStore::value(const std::string& item) const {
    std::lock_guard lock(mutex_);
    const auto found = items_.find(item);
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

// This ignores failing_, so a test can seed values even while changes are set to fail.
void MemorySecretStore::setValue(const std::string& item, const std::string& value) {
    std::lock_guard lock(mutex_);
    items_[item] = value;
}

void MemorySecretStore::setFailing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
}

}  // namespace platform
