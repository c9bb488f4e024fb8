#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class SerialQueue;
}

namespace viewer {

// The small file ".config" that the device-management, monitoring and
// end-user flavours each keep in a folder of their own under the Library
// folder: the last server UID and back-end host a session of the flavour
// used, the device-management server's URL and the trust state of its
// certificate, and the time of the last update check.
//
// The file is an XML declaration followed by one element per line, without
// a root element; values are XML-escaped, so a value cannot end its element
// or add another, and the reader unescapes them. It is left readable by its
// owner only. An older ".lastuid" file of the same form is converted once
// when the folder is opened.
//
// Writes go through one serial writer of the process: `writeConfigFile`
// returns at once, the writer replaces the file and reads it back a second
// later into the fields, so the fields then hold what the file holds (a
// failed write, or another process's write in between, shows there).
//
// Threads: every member may be called from any thread; the fields are
// guarded by one mutex shared with the writer. Each caller uses its own
// instance; the file itself is not locked, the last write wins.
class ConfigFileManager {
public:
    // Flavour numbers of `initWithViewerType`.
    static constexpr uint32_t kDeviceManagementViewer = 0;
    static constexpr uint32_t kMonitoringViewer = 1;
    static constexpr uint32_t kEndUserViewer = 2;

    static constexpr const char* kConfigFileName = ".config";
    static constexpr const char* kLegacyFileName = ".lastuid";

    // Opens the flavour's folder below the Library folder (the system's when
    // running as root), creating it, converts a legacy file and reads
    // ".config" (a missing file is logged and leaves the defaults). Nothing
    // for an unknown flavour or a folder that cannot be created.
    static std::shared_ptr<ConfigFileManager> initWithViewerType(uint32_t viewerType);
    static std::shared_ptr<ConfigFileManager> initWithViewerType(uint32_t viewerType,
                                                                 const std::filesystem::path& libraryFolder);

    virtual ~ConfigFileManager();

    // Reads ".config", or the named file of the folder, into the fields;
    // false, changing nothing, when it cannot be read.
    bool readConfigFile();
    bool readConfigFile(const std::string& fileName);
    // Queues the write of the fields; `done` gets the result of the
    // read-back, on the writer's thread.
    void writeConfigFile(std::function<void(bool readBack)> done);
    virtual void writeConfigFile();
    // The file's text for the current fields.
    std::string getStringToWrite() const;

    std::optional<std::string> lastServerUID() const;
    void setLastServerUID(std::optional<std::string> uid);
    std::string lastUpdateCheck() const;
    void setLastUpdateCheck(std::string check);
    std::optional<std::string> lastComserverEndpoint() const;
    void setLastComserverEndpoint(std::optional<std::string> endpoint);
    virtual int64_t tlsStatus();
    virtual void setTlsStatus(int64_t status);
    virtual std::optional<std::string> hubfoldURL();
    void setHubfoldURL(std::optional<std::string> url);
    // The flavour's folder.
    std::filesystem::path configFileFullPath() const;

protected:
    // For stand-ins of the session coordinator's tests.
    ConfigFileManager();

private:
    struct State;
    explicit ConfigFileManager(std::filesystem::path folder);

    std::shared_ptr<State> state_;
    std::shared_ptr<platform::SerialQueue> writer_;
};

}  // namespace viewer
