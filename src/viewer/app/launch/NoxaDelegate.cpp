/*
 * Turns the connection data of a standalone launch into five session values and a technician name,
 * then starts the session window with them. readConnectionDataString bounds the text and deciphers
 * it through decipher and readKeyFile, using a configured prefix plus a one-time key file, or else
 * base64-decodes it. It then splits the result into blank-separated names and values and routes
 * each pair through applyToken into the member fields. startNoxaSessionWithCommunicatioManager
 * reads those fields, so it must follow a successful readConnectionDataString; before that every
 * value it passes is empty.
 */
#include "viewer/app/launch/NoxaDelegate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/Paths.h"
#include "viewer/app/launch/DirectLaunchValues.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

namespace log = noxa::log;
namespace fs = std::filesystem;

namespace {

// Names the configuration setting whose value is put before the key file's text to make the cipher
// key in decipher.
constexpr const char* kKeyPrefixSetting = "viewer.launch_key_prefix";
constexpr std::array<std::string_view, 6> kLanguages = {"en", "pt", "es", "de", "it", "fr"};

// The names the connection data may carry.
constexpr std::array<std::string_view, 10> kTokens = {"-s",   "-suid",      "-bu", "-bl", "-bk",
                                                      "-bid", "-techWSDNS", "-l",  "-it", "-tu64"};

bool isToken(std::string_view piece) { return std::find(kTokens.begin(), kTokens.end(), piece) != kTokens.end(); }

// Strips leading and trailing whitespace; for example, two spaces then "ab" then a newline gives
// first 2, last 3 and substr(2, 2), which is "ab". A piece of blanks only yields "", which the
// caller drops.
std::string trimmedPiece(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// Closes the descriptor when it goes.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

NoxaDelegate::NoxaDelegate(ViewerController::Factory makeWindow, noxa::NoxaEndpointsManager& endpoints)
    : makeWindow_(std::move(makeWindow)), endpoints_(endpoints) {}

fs::path NoxaDelegate::keyFileFolder() { return platform::Paths::library() / "Farlink"; }

std::optional<std::string> NoxaDelegate::readKeyFile(const std::string& path) {
    // The path comes from the command line: only the file the console writes
    // for a launch is read, and then removed, never any other file a caller
    // might name.
    const fs::path file = fs::path(path).lexically_normal();
    const std::string name = file.filename().string();
    // Normalizing first folds ".." steps, so the parent must be exactly the key folder, not a
    // folder inside or beside it; a name that is the prefix alone, with no request id after it, is
    // refused too.
    if (!file.is_absolute() || file.parent_path() != keyFileFolder().lexically_normal() ||
        !name.starts_with(kKeyFilePrefix) || name.size() == std::strlen(kKeyFilePrefix)) {
        log::error("NoxaDelegate::readKeyFile - Refusing the key file ({}): not a launch key file", path);
        return std::nullopt;
    }
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from waiting
    // on a FIFO before the regular-file check below can refuse it.
    FileDescriptor descriptor{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (descriptor.fd < 0) {
        if (errno == ELOOP) {
            log::error("NoxaDelegate::readKeyFile - Refusing the key file ({}): it is a symbolic link", path);
        } else if (errno != ENOENT) {
            log::error("NoxaDelegate::readKeyFile - Can't open the key file ({}): {}", path, std::strerror(errno));
        }
        return std::nullopt;
    }
    struct stat status {};
    // The checks run on the open descriptor, so they describe the very file that is read rather
    // than whatever the path names later.
    if (::fstat(descriptor.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        log::error("NoxaDelegate::readKeyFile - Refusing the key file ({}): not a regular file", path);
        return std::nullopt;
    }
    if (status.st_uid != ::geteuid()) {
        log::error("NoxaDelegate::readKeyFile - Refusing the key file ({}): owned by another user", path);
        return std::nullopt;
    }
    if (static_cast<uintmax_t>(status.st_size) > kMaxKeyFileSize) {
        log::error("NoxaDelegate::readKeyFile - Refusing the key file ({}): {} bytes", path, status.st_size);
        return std::nullopt;
    }
    // Sized from fstat; the loop retries reads cut short by a signal and stops at end of file or
    // an error, and the resize keeps only what was read, so a file that shrank gives fewer bytes.
    std::string bytes(static_cast<size_t>(status.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(descriptor.fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<std::string> NoxaDelegate::decipher(const std::string& data, const std::string& keyFilePath) const {
    // A refused or missing key file returns before the removal below, so only a file that was
    // actually read is deleted.
    const std::optional<std::string> keyText = readKeyFile(keyFilePath);
    if (!keyText || keyText->empty()) {
        log::error("NoxaDelegate::readConnectionDataString - Encryption file ({}) doesn't exist or empty", keyFilePath);
        return std::nullopt;
    }
    // The key is the shared prefix followed by the file's Windows-1252
    // bytes, each byte one character.
    std::string key = noxa::Configuration::shared().get(kKeyPrefixSetting) + *keyText;
    noxa::VuSecureString secure(noxa::bytesOf(key), noxa::VuSecureString::kCipherAES);
    std::fill(key.begin(), key.end(), '\0');
    secure.LoadFromBase64(data);
    std::string plain = secure.GetText();
    // The key is good for one launch only, deciphered or not.
    std::error_code ignored;
    fs::remove(keyFilePath, ignored);
    // An empty result counts as not deciphered, which sends the caller to plain base64 decoding of
    // the same text.
    if (plain.empty()) return std::nullopt;
    return plain;
}

bool NoxaDelegate::readConnectionDataString(const std::optional<std::string>& text, bool enciphered,
                                            const std::string& keyFilePath) {
    if (!text) {
        log::error("NoxaDelegate::readConnectionDataString - Invalid String - String is null");
        return false;
    }
    if (text->empty()) {
        log::error("NoxaDelegate::readConnectionDataString - Invalid String - String is empty");
        return false;
    }
    if (text->size() > kMaxConnectionDataLength) {
        log::error("NoxaDelegate::readConnectionDataString - Invalid String - {} characters, more than {}",
                   text->size(), kMaxConnectionDataLength);
        return false;
    }

    std::optional<std::string> plain;
    // If deciphering is not asked for, has no key path, or fails, plain stays empty and the same
    // text is decoded as plain base64 instead.
    if (enciphered && !keyFilePath.empty()) plain = decipher(*text, keyFilePath);
    if (!plain) {
        plain = noxa::base64DecodedStringUsingEncoding(*text, noxa::TextEncoding::WindowsCP1252);
        if (!plain) {
            log::error("NoxaDelegate::readConnectionDataString - Invalid String - not base64 ({} characters)",
                       text->size());
            return false;
        }
    }

    // Consecutive blanks yield empty pieces; those and blank-only pieces are dropped after
    // trimming, so "-s  A" becomes "-s", "A".
    const std::vector<std::string> split = noxa::componentsSeparatedBy(*plain, ' ');
    log::info("NoxaDelegate::readConnectionDataString - Number of elements: {}", split.size());
    std::vector<std::string> pieces;
    for (const std::string& piece : split) {
        if (std::string clean = trimmedPiece(piece); !clean.empty()) pieces.push_back(std::move(clean));
    }

    // Cleared so a call whose data lacks a value does not keep the one an earlier call read.
    serverId.clear();
    username.clear();
    loginKey.clear();
    requestKey.clear();
    reqId.clear();
    tech_username.clear();
    // Names and values alternate. A name whose value is missing (the console
    // writes an empty technician name as nothing between two blanks) has an
    // empty value: the name that follows it stays a name.
    for (size_t at = 0; at < pieces.size();) {
        // Example: "-s", "A", "-tu64", "-suid", "U" applies -s=A (at 0 to 2), then -tu64 with an
        // empty value because -suid is a name (2 to 3), then -suid=U (3 to 5). A last name with
        // nothing after it also gets an empty value.
        const bool hasValue = at + 1 < pieces.size() && !isToken(pieces[at + 1]);
        applyToken(pieces[at], hasValue ? pieces[at + 1] : std::string());
        at += hasValue ? 2 : 1;
    }

    const std::pair<const std::string*, const char*> required[] = {
        {&serverId, "serverId is empty"}, {&username, "username is empty"},     {&loginKey, "loginKey is empty"},
        {&requestKey, "requestKey is empty"}, {&reqId, "reqId is empty"},
    };
    bool valid = true;
    for (const auto& [field, message] : required) {
        if (!field->empty()) continue;
        log::error("NoxaDelegate::readConnectionDataString - {}", message);
        valid = false;
    }
    log::info("NoxaDelegate::readConnectionDataString - Parameters are valid - {}", valid ? 1 : 0);
    return valid;
}

void NoxaDelegate::applyToken(const std::string& token, const std::string& value) {
    // A true result means DirectLaunchValues took the name into one of the five fields; only names
    // it leaves are looked at below.
    if (DirectLaunchValues{serverId, username, loginKey, requestKey, reqId}.apply(token, value, endpoints_,
                                                                                   kLanguages)) {
        return;
    }
    if (token == "-tu64" && !value.empty()) {
        // A value that is not base64 gives an empty technician name; -tu64 without a value leaves
        // the name as cleared above.
        tech_username = noxa::base64DecodedStringUsingEncoding(value, noxa::TextEncoding::WindowsCP1252).value_or("");
        log::info("NoxaDelegate::readConnectionDataString - TechName: {}", tech_username);
    }
}

std::shared_ptr<ViewerController> NoxaDelegate::startNoxaSessionWithCommunicatioManager(
    const std::shared_ptr<CommunicationManager>& manager) {
    log::info("NoxaDelegate::startNoxaSessionWithCommunicatioManager - Starting Session: {}",
              manager->SessionType() == CommunicationManager::kSecondBrand ? "Jessa Wexo" : "Noxa");
    auto window = makeWindow_ ? makeWindow_(manager) : nullptr;
    if (!window) return nullptr;
    window->PositionWindowFromIniParameters();
    window->showWindow(true);
    // The loading label is set only when the manager has a tag; the peer-to-peer address and port
    // come from the manager, the other values from the last read.
    if (const std::string tag = manager->ViewerTag(); !tag.empty()) window->LoadingViewerTypeLbl(tag);
    window->Start(Viewer::DirectSessionParameters{.userName = username,
                                                  .loginKey = loginKey,
                                                  .requestKey = requestKey,
                                                  .requestID = reqId,
                                                  .serverID = serverId,
                                                  .p2pAddress = manager->P2PAddress(),
                                                  .p2pPort = manager->P2PPort(),
                                                  .techName = tech_username});
    return window;
}

}  // namespace viewer
