#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "viewer/app/config/CommunicationManager.h"
#include "viewer/app/sessionwindow/ViewerController.h"

namespace viewer {

// The standalone and second-brand launches: reads the connection data that
// the console (or the own-scheme link launcher) passes after "-cd", plain
// base64 or enciphered under a one-time key whose second half the console
// left in a key file, and starts the session window with it.
//
// The connection data, decoded, is a blank-separated list of names and
// values ("-s <server id> -bu <user> -bl <login key> -bk <request key> -bid
// <request id> -tu64 <base64 technician name> -suid <server uid> -l <lang>
// ..."). It carries the login and request keys, so it is never logged, only
// its length.
//
// Threads: the main thread, during start-up.
class NoxaDelegate {
public:
    // Longest connection data taken, in characters.
    static constexpr size_t kMaxConnectionDataLength = 8 * 1024;
    // Largest key file read; the console writes 8 characters.
    static constexpr uintmax_t kMaxKeyFileSize = 256;
    // How the console names a key file in `keyFileFolder()`: this prefix and
    // the request id.
    static constexpr const char* kKeyFilePrefix = ".tmp_";

    explicit NoxaDelegate(ViewerController::Factory makeWindow,
                          noxa::NoxaEndpointsManager& endpoints = noxa::NoxaEndpointsManager::sharedInstance());

    // Reads and checks the connection data. With `enciphered` and a key-file
    // path, the key file (only the console's kind: a regular file of this
    // user in `keyFileFolder()`, not a link) gives the key, and is removed
    // once read; without a usable key the data is read as plain base64.
    // True when server id, user, login key, request key and request id are
    // all present.
    bool readConnectionDataString(const std::optional<std::string>& text, bool enciphered,
                                  const std::string& keyFilePath);
    // Shows the session window in front and starts its session with the
    // values read; none when no window could be made.
    std::shared_ptr<ViewerController> startNoxaSessionWithCommunicatioManager(
        const std::shared_ptr<CommunicationManager>& manager);

    std::string getTechName() const { return tech_username; }
    std::string getServerUID() const { return serverId; }
    std::string getUsername() const { return username; }
    std::string getLoginKey() const { return loginKey; }
    std::string getRequestKey() const { return requestKey; }
    std::string getRequestID() const { return reqId; }

    // Where the console writes key files: "Farlink" in the data folder.
    static std::filesystem::path keyFileFolder();

private:
    // The text of a key file that passes the checks; none, logged, when it
    // is missing, refused or unreadable.
    static std::optional<std::string> readKeyFile(const std::string& path);
    // The connection data deciphered with the key file's key; none when
    // there is no usable key or the data does not decipher.
    std::optional<std::string> decipher(const std::string& data, const std::string& keyFilePath) const;
    void applyToken(const std::string& token, const std::string& value);

    const ViewerController::Factory makeWindow_;
    noxa::NoxaEndpointsManager& endpoints_;

    std::string serverId;
    std::string username;
    std::string loginKey;
    std::string requestKey;
    std::string reqId;
    std::string tech_username;
};

}  // namespace viewer
