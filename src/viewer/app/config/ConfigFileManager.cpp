/*
 * Keeps one flavour's small XML settings file: the last server UID, the last update check, the
 * last back-end endpoint, the TLS status and the device-management URL. `initWithViewerType` picks
 * the flavour's folder under the user library, migrates the legacy file, then loads ".config" into
 * the shared `State`. Accessors read and change the in-memory fields under the state's mutex.
 * `writeConfigFile` serialises a snapshot and hands it to a serial queue shared by all managers,
 * which writes the file and reads it back a second later.
 */
#include "viewer/app/config/ConfigFileManager.h"

#include <array>
#include <chrono>
#include <mutex>
#include <system_error>

#include "noxautils/files/FileIO.h"
#include "noxautils/files/FileManager.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/utils/NoxaFileSystemUtils.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "platform/SerialQueue.h"

namespace viewer {

namespace fs = std::filesystem;
namespace log = noxa::log;

namespace {

// Indexed by the viewer type: 0, 1 and 2 are the only accepted types. Each folder starts with '/',
// so it is joined to the library path by string concatenation.
constexpr std::array<const char*, 3> kFlavourFolders = {
    "/Farlink/ViewerLoader/Hubfold/",
    "/Farlink/ViewerLoader/Steerwell/",
    "/Farlink/ViewerLoader/NoxaEndUser/",
};

// How long after a write the writer reads the file back.
constexpr auto kReadBackDelay = std::chrono::seconds(1);

// The value is XML-escaped so that '<' or '&' in a URL or UID cannot break the document; `read`
// unescapes it.
std::string element(const char* tag, const std::string& value) {
    return std::string("<") + tag + ">" + noxa::xmlSimpleEscape(value) + "</" + tag + ">\n";
}

// The one writer of the process's configuration files. It lives while a
// manager holds it, so a test's fake clock reaches the next one created.
std::shared_ptr<platform::SerialQueue> sharedWriter() {
    static std::mutex mutex;
    static std::weak_ptr<platform::SerialQueue> current;
    std::lock_guard lock(mutex);
    // The weak pointer does not keep the queue alive. Once the last manager holding it is gone,
    // the next call creates a fresh queue.
    auto writer = current.lock();
    if (!writer) {
        writer = std::make_shared<platform::SerialQueue>("config_file_writer");
        current = writer;
    }
    return writer;
}

}  // namespace

// Held through a shared pointer so that queued writes and read-backs keep it alive after the
// manager is destroyed.
struct ConfigFileManager::State {
    struct Fields {
        std::optional<std::string> lastServerUID;
        std::string lastUpdateCheck;
        std::optional<std::string> lastComserverEndpoint;
        int64_t tlsStatus = 0;
        std::optional<std::string> hubfoldURL;
    };

    fs::path folder;
    mutable std::mutex mutex;
    Fields fields;

    fs::path file(const std::string& name) const { return folder / name; }

    // A failed read leaves the current fields as they were. A successful one replaces every field:
    // a tag missing from the file becomes absent, "" or 0.
    bool read(const std::string& fileName) {
        std::error_code error;
        const auto content = noxa::readFileContent(file(fileName), error);
        if (!content) {
            noxa::VuFILEERROR_EXT(true, "ConfigFileManager::readConfigFile", error, "Can't read config file");
            return false;
        }
        const noxa::NoxaXMLReader reader(*content);
        // A missing tag gives none, and an empty element gives "", so absent and empty values stay
        // apart.
        const auto text = [&reader](const char* tag) -> std::optional<std::string> {
            std::string value;
            if (!reader.internalStringValueForTag(tag, &value, "")) return std::nullopt;
            return noxa::xmlSimpleUnescape(value);
        };
        // The file is parsed into a local copy and swapped in under the lock, so the lock is never
        // held during parsing and readers never see half a read.
        Fields read;
        read.lastServerUID = text("uid");
        read.lastUpdateCheck = text("lastcheck").value_or("");
        read.lastComserverEndpoint = text("lastendpoint");
        read.tlsStatus = reader.integerValueForTag("tls_status", 0);
        read.hubfoldURL = text("hubfold_url");
        std::lock_guard lock(mutex);
        fields = std::move(read);
        return true;
    }

    // Replaces ".config" with the text and leaves it readable by its owner
    // only. Runs on the writer.
    bool write(const std::string& text) const {
        const fs::path path = file(kConfigFileName);
        log::info("ConfigFileManager::writeConfigFile - Creating ini file on path: {}", path.string());
        if (const std::error_code error = noxa::writeFileAtomically(path, text)) {
            log::error("ConfigFileManager::writeConfigFile - Error writting to file: {}", error.message());
            return false;
        }
        log::info("ConfigFileManager::writeConfigFile - Config saved");
        std::error_code error;
        // Replacing the mode leaves only the owner's read bit; a failure here is logged but the
        // write still counts as done.
        fs::permissions(path, fs::perms::owner_read, fs::perm_options::replace, error);
        if (error) log::error("ConfigFileManager::writeConfigFile - Can't change file permission: {}", error.message());
        return true;
    }

    // The snapshot is taken under the mutex, so one text never mixes values from before and after
    // a concurrent setter.
    std::string text() const {
        std::lock_guard lock(mutex);
        std::string result = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
        result += element("uid", fields.lastServerUID.value_or(""));
        result += element("tls_status", std::to_string(fields.tlsStatus));
        // An absent URL or endpoint is left out of the file entirely, so reading it back gives
        // none again. An absent UID is written as an empty element and reads back as "".
        if (fields.hubfoldURL) result += element("hubfold_url", *fields.hubfoldURL);
        result += element("lastcheck", fields.lastUpdateCheck);
        if (fields.lastComserverEndpoint) result += element("lastendpoint", *fields.lastComserverEndpoint);
        return result;
    }
};

// Built without a writer, so `writeConfigFile` on such a manager does nothing.
ConfigFileManager::ConfigFileManager() : state_(std::make_shared<State>()) {}

ConfigFileManager::ConfigFileManager(fs::path folder) : state_(std::make_shared<State>()), writer_(sharedWriter()) {
    state_->folder = std::move(folder);
}

ConfigFileManager::~ConfigFileManager() = default;

std::shared_ptr<ConfigFileManager> ConfigFileManager::initWithViewerType(uint32_t viewerType) {
    const fs::path library = noxa::NoxaFileSystemUtils::libraryPath();
    if (library.empty()) {
        log::error("ConfigFileManager::initWithViewerType - Error - couldn't get user library folder...");
        return nullptr;
    }
    return initWithViewerType(viewerType, library);
}

std::shared_ptr<ConfigFileManager> ConfigFileManager::initWithViewerType(uint32_t viewerType,
                                                                         const fs::path& libraryFolder) {
    // The type is unsigned, so a single upper-bound check covers every out-of-range value.
    if (viewerType >= kFlavourFolders.size()) {
        log::error("ConfigFileManager::initWithViewerType - Unrecognized type: {}", viewerType);
        return nullptr;
    }
    // With `operator/`, a folder that starts with '/' would replace the library path instead of
    // extending it, hence the plain string join.
    const fs::path folder = fs::path(libraryFolder.string() + kFlavourFolders[viewerType]);
    std::error_code error;
    // Creating folders that already exist is not an error, so repeated starts succeed.
    fs::create_directories(folder, error);
    if (error) {
        log::error("ConfigFileManager::initWithViewerType - Can't create config folder: {}", error.message());
        return nullptr;
    }
    std::shared_ptr<ConfigFileManager> manager(new ConfigFileManager(folder));
    const std::shared_ptr<State>& state = manager->state_;

    // The older single-purpose file becomes ".config" once; it goes only
    // when its values were saved.
    if (noxa::FileManager::isFileExistsAtPath(state->file(kLegacyFileName)) && state->read(kLegacyFileName)) {
        bool written = false;
        // Runs synchronously on the shared writer so the migration never overlaps a queued write
        // from another manager; the legacy file is removed only after `write` reports success.
        manager->writer_->sync([&] { written = state->write(state->text()); });
        if (written) {
            std::error_code removeError;
            fs::remove(state->file(kLegacyFileName), removeError);
            if (removeError) {
                log::error("ConfigFileManager::initWithViewerType - Can't remove legacy config file: {}",
                           removeError.message());
            }
        }
    }
    // Its result is ignored: a missing or unreadable ".config" still yields a manager, which keeps
    // the migrated or default values.
    manager->readConfigFile();
    return manager;
}

bool ConfigFileManager::readConfigFile() { return readConfigFile(kConfigFileName); }

bool ConfigFileManager::readConfigFile(const std::string& fileName) { return state_->read(fileName); }

void ConfigFileManager::writeConfigFile() { writeConfigFile(nullptr); }

void ConfigFileManager::writeConfigFile(std::function<void(bool readBack)> done) {
    if (!writer_) return;
    // The text is snapshotted now, so setter calls made after this one are not part of this write.
    const std::string text = state_->text();
    // The task holds the queue only weakly, so a queued task never keeps its own queue alive.
    std::weak_ptr<platform::SerialQueue> weakWriter = writer_;
    writer_->async([state = state_, text, weakWriter, done = std::move(done)]() mutable {
        // A text is never empty; the check guards the file against a
        // broken builder all the same.
        if (text.empty()) {
            log::error("ConfigFileManager::writeConfigFile - Error - No data to write...");
            if (done) done(false);
            return;
        }
        // The write's own result is not checked; `done` is told only whether the file could be
        // read back a second later.
        state->write(text);
        const auto writer = weakWriter.lock();
        // When the queue is already gone, the file is written but `done` is never called.
        if (!writer) return;
        writer->after(kReadBackDelay, [state, done = std::move(done)] {
            const bool readBack = state->read(kConfigFileName);
            if (done) done(readBack);
        });
    });
}

std::string ConfigFileManager::getStringToWrite() const { return state_->text(); }

std::optional<std::string> ConfigFileManager::lastServerUID() const {
    std::lock_guard lock(state_->mutex);
    return state_->fields.lastServerUID;
}

void ConfigFileManager::setLastServerUID(std::optional<std::string> uid) {
    std::lock_guard lock(state_->mutex);
    state_->fields.lastServerUID = std::move(uid);
}

std::string ConfigFileManager::lastUpdateCheck() const {
    std::lock_guard lock(state_->mutex);
    return state_->fields.lastUpdateCheck;
}

void ConfigFileManager::setLastUpdateCheck(std::string check) {
    std::lock_guard lock(state_->mutex);
    state_->fields.lastUpdateCheck = std::move(check);
}

std::optional<std::string> ConfigFileManager::lastComserverEndpoint() const {
    std::lock_guard lock(state_->mutex);
    return state_->fields.lastComserverEndpoint;
}

void ConfigFileManager::setLastComserverEndpoint(std::optional<std::string> endpoint) {
    std::lock_guard lock(state_->mutex);
    state_->fields.lastComserverEndpoint = std::move(endpoint);
}

int64_t ConfigFileManager::tlsStatus() {
    std::lock_guard lock(state_->mutex);
    return state_->fields.tlsStatus;
}

void ConfigFileManager::setTlsStatus(int64_t status) {
    std::lock_guard lock(state_->mutex);
    state_->fields.tlsStatus = status;
}

std::optional<std::string> ConfigFileManager::hubfoldURL() {
    std::lock_guard lock(state_->mutex);
    return state_->fields.hubfoldURL;
}

void ConfigFileManager::setHubfoldURL(std::optional<std::string> url) {
    std::lock_guard lock(state_->mutex);
    state_->fields.hubfoldURL = std::move(url);
}

fs::path ConfigFileManager::configFileFullPath() const { return state_->folder; }

}  // namespace viewer
