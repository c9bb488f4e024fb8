/*
 * Reads and writes the uploader's JSON settings file, config.cfg in the configuration folder. load
 * reads at most kMaxFileSize bytes and parses without exceptions. It deciphers each stored
 * credential with the key kept beside it and caps how much of the timetable it takes in. save
 * rebuilds the whole file with fresh keys and writes it to a temporary file that is renamed over
 * the old one. Failures on either path are logged, not reported to the caller. The Amazon fields
 * travel as one "name=value;..." text, built by awsConnectionString and split again by
 * setAwsConnectionString.
 */
#include "console/uploader/NoxaVideoUploaderConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "console/common/ConfigIniManager.h"
#include "console/uploader/NoxaVideoUploaderConfigEncryption.h"
#include "noxautils/log/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace console {

namespace fs = std::filesystem;
namespace log = noxa::log;

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string textMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    // A missing key, a non-string value and a non-object container all come back as an empty
    // string, so callers can't tell them from an empty text.
    if (found == object.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

// Reads the file, refusing anything larger than the cap.
std::optional<std::string> readBounded(const fs::path& path, std::string& error) {
    // O_CLOEXEC keeps the descriptor from being inherited by a child process spawned meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string content;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        // The size is checked before appending, so the buffer never grows past the cap. With 16
        // KiB reads, a file of exactly 1 MiB takes 64 full reads and then an empty one, and is
        // accepted. One byte more fails on the 65th read.
        if (content.size() + static_cast<size_t>(got) > NoxaVideoUploaderConfig::kMaxFileSize) {
            error = "the file is larger than " + std::to_string(NoxaVideoUploaderConfig::kMaxFileSize) + " bytes";
            ::close(fd);
            return std::nullopt;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return content;
}

// Creates the folder and its missing parents; the folder itself is for the
// user alone.
bool makePrivateFolder(const fs::path& folder, std::error_code& error) {
    fs::create_directories(folder, error);
    if (error) return false;
    // Only the last folder is set to 0700, and an existing one is reset too. Parents created on
    // the way keep their default mode.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    return !error;
}

// Writes `data` beside `target` (0600) and moves it over `target` in one step.
bool writeAtomically(const fs::path& target, const std::string& data, std::string& error) {
    // The temporary file sits in the target's own folder, so the rename below stays within one
    // filesystem and replaces the old file in one step. mkstemp fills in the XXXXXX.
    std::string temporary = (target.parent_path() / (".config.cfg.XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
        // An interrupted write is retried, and a short write continues from done. A zero or failed
        // write removes the temporary file and leaves the target as it was.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    // fsync puts the data on disk before the rename exposes it, so a crash leaves either the old
    // file or the whole new one.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Both the key and the cipher must be non-empty text. Any failure gives nullopt, and load then
// keeps the field's current value without logging.
std::optional<std::string> decipherPair(const nlohmann::json& storage, const char* keyName, const char* valueName) {
    const std::string key = textMember(storage, keyName);
    const std::string value = textMember(storage, valueName);
    if (key.empty() || value.empty()) return std::nullopt;
    return NoxaVideoUploaderConfigEncryption::decryptString(value, key);
}

}  // namespace

const std::array<std::string, 7>& NoxaVideoUploaderConfig::weekdayKeys() {
    static const std::array<std::string, 7> keys{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return keys;
}

fs::path NoxaVideoUploaderConfig::defaultConfigPath() {
    return platform::Paths::library() / "Farlink/YelmConsole" / "VideoUploader";
}

fs::path NoxaVideoUploaderConfig::defaultLocalVideoDirectory() {
    return platform::Paths::documents() / "Farlink Files/Console/FLV";
}

NoxaVideoUploaderConfig::NoxaVideoUploaderConfig() : NoxaVideoUploaderConfig(defaultConfigPath()) {}

NoxaVideoUploaderConfig::NoxaVideoUploaderConfig(fs::path configPath) : configPath_(std::move(configPath)) { load(); }

std::string NoxaVideoUploaderConfig::storageTypeValueFromType(int64_t type) {
    if (type == kAmazonS3) return "amazon_s3";
    if (type == kAzure) return "azure";
    return "steerwell";
}

int64_t NoxaVideoUploaderConfig::storageTypeFromString(std::string_view text) {
    // Compared in lower case: "Azure" and "AZURE" both give kAzure, and an empty or unknown text
    // gives kSteerwell. storageTypeValueFromType writes any number other than 0 or 1 back as
    // "steerwell".
    const std::string name = lowered(text);
    if (name == "amazon_s3") return kAmazonS3;
    if (name == "azure") return kAzure;
    return kSteerwell;
}

std::string NoxaVideoUploaderConfig::awsConnectionString() const {
    if (amazonBucket.empty() || amazonRegion.empty() || amazonSharedAccessKey.empty() || amazonAccessKeyID.empty()) {
        return {};
    }
    return "bucket=" + amazonBucket + ";region=" + amazonRegion + ";key=" + amazonSharedAccessKey +
           ";secret=" + amazonAccessKeyID;
}

void NoxaVideoUploaderConfig::setAwsConnectionString(std::string_view text) {
    size_t start = 0;
    // The <= lets the last piece be read, whether it follows the final ';' or there is no ';' at
    // all. For "bucket=b;region=r", the pieces are "bucket=b" and then "region=r", after which
    // start passes the end. A trailing ';' yields one empty piece, which is skipped.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = piece.find('=');
        // A piece with no '=' or with more than one is dropped whole, so a value containing '=' is
        // never taken. Pieces with unknown names fall through every branch below.
        if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos) continue;
        const std::string name = lowered(piece.substr(0, equals));
        const std::string value(piece.substr(equals + 1));
        if (name == "bucket") amazonBucket = value;
        else if (name == "region") amazonRegion = value;
        else if (name == "key") amazonSharedAccessKey = value;
        else if (name == "secret") amazonAccessKeyID = value;
    }
}

std::string NoxaVideoUploaderConfig::generateEncryptedPair(std::string_view text) {
    // The 16-byte key comes back as 32 hex characters, so the pair reads "<32 hex>:<cipher hex>".
    // The key is new on every call.
    std::string key;
    const auto sealed = NoxaVideoUploaderConfigEncryption::encryptString(text, key);
    if (!sealed) return {};
    return key + ":" + *sealed;
}

std::string NoxaVideoUploaderConfig::azureCredentialsPair() const {
    return generateEncryptedPair(azureSharedAccessSignature);
}

std::string NoxaVideoUploaderConfig::awsCredentialsPair() const { return generateEncryptedPair(awsConnectionString()); }

bool NoxaVideoUploaderConfig::videoUploaderEnabled() {
    return DefaultsVideoUploaderSwitch(platform::UserDefaults::standard()).videoUploaderEnabled();
}

void NoxaVideoUploaderConfig::setVideoUploaderEnabled(bool enabled) {
    DefaultsVideoUploaderSwitch(platform::UserDefaults::standard()).setVideoUploaderEnabled(enabled);
}

void NoxaVideoUploaderConfig::load() {
    std::string error;
    const auto content = readBounded(configFilePath(), error);
    if (!content) {
        log::error("Can't open config file. May be it doesn't exist (it's ok for the first run): {}", error);
    } else {
        const nlohmann::json root = nlohmann::json::parse(*content, nullptr, false);
        if (root.is_discarded() || !root.is_object()) {
            log::error("Can't parse JSON data in settings: {}", "not a JSON object");
        } else {
            // value() gives an empty object when "General" is absent. A non-object "General"
            // empties the directory and type through textMember and skips the bandwidth fields,
            // which keep their values.
            const nlohmann::json general = root.value("General", nlohmann::json::object());
            localVideoDirectory = textMember(general, "LocalVideoDirectory");
            storageType = storageTypeFromString(textMember(general, "StorageType"));
            if (general.is_object()) {
                const auto enabled = general.find("BandwidthEnabled");
                // Only a JSON true turns throttling on; a missing or non-boolean entry turns it
                // off. A missing or non-integer limit becomes 0.
                enableBandwidthThrottling = enabled != general.end() && enabled->is_boolean() && enabled->get<bool>();
                const auto limit = general.find("BandwidthLimitKBps");
                bandwidthThrottlingValue =
                    limit != general.end() && limit->is_number_integer() ? limit->get<int64_t>() : 0;
            }
            const nlohmann::json storage = root.value("Storage", nlohmann::json::object());
            if (auto azure = decipherPair(storage, "sk4st", "acs4st")) azureSharedAccessSignature = *azure;
            if (auto amazon = decipherPair(storage, "sk4sta", "acs4sta")) setAwsConnectionString(*amazon);

            Schedule schedule;
            const auto found = root.find("Schedule");
            if (found != root.end() && found->is_object()) {
                for (const auto& [day, hours] : found->items()) {
                    // The cap counts keys, including ones whose value isn't an array, because
                    // schedule[day] adds an empty list before the type check. Keys arrive in the
                    // JSON object's sorted order, so past 64 keys the later ones in that order are
                    // dropped. Non-integer hours are skipped without counting.
                    if (schedule.size() >= kMaxScheduleKeys) break;
                    auto& list = schedule[day];
                    if (!hours.is_array()) continue;
                    for (const auto& hour : hours) {
                        if (list.size() >= kMaxHoursPerDay) break;
                        if (hour.is_number_integer()) list.push_back(hour.get<int64_t>());
                    }
                }
            }
            // try_emplace adds an empty list only for a weekday key not already read. A parsed
            // file with no "Schedule" still yields seven empty days, and a capped timetable can
            // reach 71 keys.
            for (const auto& day : weekdayKeys()) schedule.try_emplace(day);
            uploadingSchedule = std::move(schedule);
        }
    }
    // Runs whether or not the file was read. An empty directory, from a missing file or a blank
    // entry, takes the Documents default and also forces the Steerwell storage type.
    if (localVideoDirectory.empty()) {
        localVideoDirectory = defaultLocalVideoDirectory().string();
        storageType = kSteerwell;
    }
}

void NoxaVideoUploaderConfig::save() {
    std::error_code folderError;
    if (!makePrivateFolder(configPath_, folderError)) {
        log::error("Can't create folder for config: {}", folderError.message());
        return;
    }
    nlohmann::json general = {
        {"LocalVideoDirectory", localVideoDirectory},
        {"SteerwellVideoDirectory", localVideoDirectory},
        {"AmazonS3VideoDirectory", localVideoDirectory},
        {"AzureVideoDirectory", localVideoDirectory},
        {"BandwidthEnabled", enableBandwidthThrottling},
        {"BandwidthLimitKBps", bandwidthThrottlingValue},
        {"StorageType", storageTypeValueFromType(storageType)},
        {"LocalVideoDirectoryDefaulted", false},
        {"SteerwellVideoDirectoryDefaulted", false},
        {"AzureVideoDirectoryDefaulted", false},
        {"AmazonS3VideoDirectoryDefaulted", false},
    };
    nlohmann::json root = {{"General", std::move(general)}};

    const std::string connection = awsConnectionString();
    // The "Storage" section is written only when at least one credential exists. Each credential
    // is sealed under its own fresh key, so two saves give different ciphers.
    if (!azureSharedAccessSignature.empty() || !connection.empty()) {
        nlohmann::json storage = nlohmann::json::object();
        auto seal = [&storage](const std::string& text, const char* keyName, const char* valueName) {
            std::string key;
            const auto sealed = NoxaVideoUploaderConfigEncryption::encryptString(text, key);
            if (!sealed) return false;
            storage[keyName] = key;
            storage[valueName] = *sealed;
            return true;
        };
        if (!azureSharedAccessSignature.empty() && !seal(azureSharedAccessSignature, "sk4st", "acs4st")) {
            log::error("Can't prepare json data: {}", "the Azure signature could not be enciphered");
            // Returning here writes nothing, so the previous file with its earlier credentials
            // stays on disk rather than one missing the section.
            return;
        }
        if (!connection.empty() && !seal(connection, "sk4sta", "acs4sta")) {
            log::error("Can't prepare json data: {}", "the Amazon settings could not be enciphered");
            return;
        }
        root["Storage"] = std::move(storage);
    }
    if (uploadingSchedule) root["Schedule"] = *uploadingSchedule;

    std::string data;
    try {
        // nlohmann's dump throws for strings that aren't valid UTF-8; that ends the save with a
        // log line and the old file untouched.
        data = root.dump(4);
    } catch (const nlohmann::json::exception& exception) {
        log::error("Can't prepare json data: {}", exception.what());
        return;
    }
    std::string error;
    if (!writeAtomically(configFilePath(), data, error)) log::error("Can't write config file: {}", error);
}

}  // namespace console
