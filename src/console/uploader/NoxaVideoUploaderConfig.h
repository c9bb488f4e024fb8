#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The recordings uploader's settings, kept in the JSON file "config.cfg" that
// the uploader tool reads from its configuration folder: where recordings
// lie, which storage they go to with its credentials (each enciphered under
// a fresh key written beside it), a bandwidth limit and a weekly timetable
// of blocked hours. Loading and saving never fail towards the caller: every
// failure is logged and leaves the object as it was.
//
// The file holds credentials with their keys, so it is written readable by
// the user alone (0600) in a folder only the user may enter (0700).
//
// Threads: one object belongs to the thread that uses it; there is no
// shared instance.
class NoxaVideoUploaderConfig {
public:
    // Weekday key to blocked hours.
    using Schedule = std::map<std::string, std::vector<int64_t>>;

    static constexpr int64_t kAmazonS3 = 0;
    static constexpr int64_t kAzure = 1;
    static constexpr int64_t kSteerwell = 2;

    // The file is read only up to this size; a larger one is refused.
    static constexpr uintmax_t kMaxFileSize = 1024 * 1024;
    // At most this many timetable entries and hours per entry are read.
    static constexpr size_t kMaxScheduleKeys = 64;
    static constexpr size_t kMaxHoursPerDay = 256;

    // "Sun" to "Sat", in this order.
    static const std::array<std::string, 7>& weekdayKeys();

    // The default folder: the Library folder + "Farlink/YelmConsole/VideoUploader".
    static std::filesystem::path defaultConfigPath();
    // Loaded at once from `configPath`.
    NoxaVideoUploaderConfig();
    explicit NoxaVideoUploaderConfig(std::filesystem::path configPath);

    void load();
    void save();

    const std::filesystem::path& configPath() const { return configPath_; }
    std::filesystem::path configFilePath() const { return configPath_ / "config.cfg"; }

    // "amazon_s3", "azure", and "steerwell" for everything else.
    static std::string storageTypeValueFromType(int64_t type);
    // Any case of "amazon_s3" or "azure"; every other text is 2.
    static int64_t storageTypeFromString(std::string_view text);

    // "bucket=..;region=..;key=<secret access key>;secret=<access key id>",
    // only when all four are non-empty; empty otherwise.
    std::string awsConnectionString() const;
    // Pieces "name=value" split at ";" set the field they name (any case);
    // every other piece is ignored.
    void setAwsConnectionString(std::string_view text);

    // "<hex key>:<hex cipher>" of the Azure signature, of the Amazon
    // connection text; the form the tool's credential test takes. Empty
    // when the cipher library fails.
    std::string azureCredentialsPair() const;
    std::string awsCredentialsPair() const;
    static std::string generateEncryptedPair(std::string_view text);

    // The user default "videoUploaderEnabledKey"; absent reads (and is
    // stored) as on.
    static bool videoUploaderEnabled();
    static void setVideoUploaderEnabled(bool enabled);

    bool enableBandwidthThrottling = false;
    std::string localVideoDirectory;
    int64_t storageType = kSteerwell;
    std::string azureSharedAccessSignature;
    std::string amazonRegion;
    std::string amazonBucket;
    std::string amazonAccessKeyID;
    std::string amazonSharedAccessKey;
    // None until a file gives one; then every weekday key is present.
    std::optional<Schedule> uploadingSchedule;
    int64_t bandwidthThrottlingValue = 0;

    // The folder for recordings when none is set: Documents + "Farlink Files/Console/FLV".
    static std::filesystem::path defaultLocalVideoDirectory();

private:
    std::filesystem::path configPath_;
};

}  // namespace console
