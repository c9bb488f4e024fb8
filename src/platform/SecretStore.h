#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// Named secret items (texts) of one service: saved sign-in details and
// device tokens. Desktop keyrings answer asynchronously, so every operation
// takes a completion, which runs on the main queue; no caller waits, and no
// nested event loop runs. A failure is logged by the store and reaches the
// completion as "no value" or `false`.
//
// Values are never logged by a store.
//
// Threads: call from the main thread; completions run there.
class SecretStore {
public:
    // The item's value, or none when there is no such item or it could not
    // be read.
    using ReadCompletion = std::function<void(std::optional<std::string> value)>;
    // Whether the change is stored.
    using WriteCompletion = std::function<void(bool stored)>;

    virtual ~SecretStore() = default;

    virtual void read(const std::string& item, ReadCompletion completion) = 0;
    virtual void write(const std::string& item, const std::string& value, WriteCompletion completion) = 0;
    // Removing an item that does not exist succeeds.
    virtual void remove(const std::string& item, WriteCompletion completion) = 0;
};

// Secrets in a JSON object of item name to text in one file, for a desktop
// without a secret service: the folder is made 0700, the file 0600, and each
// change writes a new file beside it and renames it over the old one, so a
// crash leaves either the old or the new content, never a mix.
//
// Threads: the file is guarded by one mutex; completions are posted to the
// main queue.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path file);

    // "$XDG_DATA_HOME/farlink/secrets/<service>.json".
    static std::filesystem::path defaultFile(const std::string& service);

    const std::filesystem::path& file() const { return file_; }

    void read(const std::string& item, ReadCompletion completion) override;
    void write(const std::string& item, const std::string& value, WriteCompletion completion) override;
    void remove(const std::string& item, WriteCompletion completion) override;

private:
    // The stored items; none when the file exists but cannot be read as
    // items (logged).
    std::optional<std::map<std::string, std::string>> readItemsLocked() const;
    bool writeItemsLocked(const std::map<std::string, std::string>& items) const;
    bool changeLocked(const std::string& item, const std::optional<std::string>& value);

    const std::filesystem::path file_;
    std::mutex mutex_;
};

// Secrets held in memory only: the store of unit tests. Answers, like the
// real stores, arrive on the main queue.
//
// Threads: guarded by one mutex; completions are posted to the main queue.
class MemorySecretStore final : public SecretStore {
public:
    void read(const std::string& item, ReadCompletion completion) override;
    void write(const std::string& item, const std::string& value, WriteCompletion completion) override;
    void remove(const std::string& item, WriteCompletion completion) override;

    // Direct access for tests, without the main queue.
    std::optional<std::string> value(const std::string& item) const;
    void setValue(const std::string& item, const std::string& value);
    // When set, every write and remove fails.
    void setFailing(bool failing);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> items_;
    bool failing_ = false;
};

}  // namespace platform
