/*
 * Checks the uploader's stored settings, from the cipher used for credentials through loading and
 * saving the config file to the weekly timetable grid and the form checks run before a save. The
 * encryption tests compare against known cipher text and refuse malformed input. The config tests
 * write raw JSON into a per-process temporary folder, load it with NoxaVideoUploaderConfig, save
 * it and read it back. ScheduleGridModel is checked for turning a timetable into 168 hour cells
 * and back in either week order. UploaderFormRules is checked for parsing the limit field and for
 * refusing Amazon values that would not survive the connection string.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploader/NoxaVideoUploaderConfigEncryption.h"
#include "console/uploader/ScheduleGridModel.h"
#include "platform/Paths.h"

namespace console {
namespace {

namespace fs = std::filesystem;
using Encryption = NoxaVideoUploaderConfigEncryption;

// Made with `openssl enc -aes-128-cbc` under key 00..0f and IV f0 e0 .. 00.
constexpr const char* kKey = "000102030405060708090a0b0c0d0e0f";
// The IV is appended to the cipher hex as its last 32 hex characters, which is the layout
// decryptString expects.
constexpr const char* kIv = "f0e0d0c0b0a090807060504030201000";
constexpr const char* kSealedSignature = "c09ab6c1e34776749c78c36db29a1f137339959c942ef9f0966dee80bc5a6bdc";
// A single 16-byte block in hex; the first test expects it to decipher to the empty string, so it
// holds nothing but padding.
constexpr const char* kSealedEmpty = "6431995611c0a30f53df1710cfc3eb76";

class UploaderConfigTest : public ::testing::Test {
protected:
    // The process id keeps parallel test binaries apart, and removing the folder first means every
    // test starts with no config file at all.
    UploaderConfigTest() : folder(fs::path(::testing::TempDir()) / ("uploader-config-" + std::to_string(::getpid()))) {
        fs::remove_all(folder);
    }
    // Removing the folder afterwards also drops the directory whose 0700 mode one test checks.
    ~UploaderConfigTest() override { fs::remove_all(folder); }

    // The constructor deleted the folder, so it is recreated before the config file is written.
    void writeFile(const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder / "config.cfg") << text;
    }
    std::string fileText() {
        std::ifstream in(folder / "config.cfg");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Throws if the saved file is not valid JSON, which turns a broken save into a test failure.
    nlohmann::json fileJson() { return nlohmann::json::parse(fileText()); }

    fs::path folder;
};

// Input is cipher hex followed by IV hex, and the key is 32 hex characters, that is 16 bytes.
TEST(UploaderEncryption, DecipheringMatchesTheCipherLibrarysOwnOutput) {
    EXPECT_EQ(Encryption::decryptString(std::string(kSealedSignature) + kIv, kKey), "SharedAccessSig=1");
    EXPECT_EQ(Encryption::decryptString(std::string(kSealedEmpty) + kIv, kKey), "");
    // A 28-byte key: the first 12 bytes are skipped.
    EXPECT_EQ(Encryption::decryptString(std::string(kSealedSignature) + kIv,
                                        std::string("ffffffffffffffffffffffff") + kKey),
              "SharedAccessSig=1");
}

// encryptString fills its out-parameter with a newly generated hex key and returns an optional
// cipher string.
TEST(UploaderEncryption, EncipheringRoundTripsWithAFreshKeyEachTime) {
    std::string keyA, keyB;
    const auto a = Encryption::encryptString("p@ss;word", keyA);
    const auto b = Encryption::encryptString("p@ss;word", keyB);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(keyA.size(), 32u);
    // The same text under two keys must give two different cipher strings.
    EXPECT_NE(*a, *b);
    EXPECT_NE(keyA, keyB);
    // One block of text, one of padding, then the initialisation vector.
    EXPECT_EQ(a->size(), 32u + 32u);
    // The returned string already carries its IV, so the key alone is enough to decipher it.
    EXPECT_EQ(Encryption::decryptString(*a, keyA), "p@ss;word");
    std::string emptyKey;
    const auto empty = Encryption::encryptString("", emptyKey);
    ASSERT_TRUE(empty);
    // Even empty text yields a full block of padding plus the IV, 32 + 32 hex characters.
    EXPECT_EQ(empty->size(), 64u);
    EXPECT_EQ(Encryption::decryptString(*empty, emptyKey), "");
}

// Every case must make decryptString return an empty result rather than text.
TEST(UploaderEncryption, RefusesWhatIsNotTheFormat) {
    const std::string sealed = std::string(kSealedSignature) + kIv;
    struct Case {
        std::string cipher, key;
    };
    const Case cases[] = {
        {sealed, std::string(kKey).substr(2)},                 // 15-byte key
        {sealed, std::string(kKey) + "00"},                    // 17-byte key
        {sealed, std::string(kKey).substr(1)},                 // odd key
        {sealed, std::string("zz") + std::string(kKey).substr(2)},
        {kIv, kKey},                                           // nothing but the IV
        {sealed.substr(1), kKey},                              // odd length
        {sealed.substr(2), kKey},                              // not whole blocks
        {std::string(kSealedSignature) + "00" + std::string(kIv).substr(2), "ff" + std::string(kKey).substr(2)},
        {std::string(Encryption::kMaxCipherHexLength + 32, '0'), kKey},
    };
    // Each failure prints the inputs, because the cases carry no names of their own.
    for (const auto& c : cases) EXPECT_FALSE(Encryption::decryptString(c.cipher, c.key)) << c.cipher << " / " << c.key;
}

// With no config file the constructor falls back to the defaults, and saving them writes neither a
// Schedule nor a Storage section.
TEST_F(UploaderConfigTest, NoFileGivesTheDefaults) {
    NoxaVideoUploaderConfig config(folder);
    // The default recording folder is built from the platform's documents folder.
    EXPECT_EQ(config.localVideoDirectory, (platform::Paths::documents() / "Farlink Files/Console/FLV").string());
    EXPECT_EQ(config.storageType, 2);
    EXPECT_FALSE(config.enableBandwidthThrottling);
    EXPECT_EQ(config.bandwidthThrottlingValue, 0);
    EXPECT_TRUE(config.azureSharedAccessSignature.empty());
    EXPECT_TRUE(config.awsConnectionString().empty());
    EXPECT_FALSE(config.uploadingSchedule);
    config.save();
    EXPECT_FALSE(fileJson().contains("Schedule"));
    EXPECT_FALSE(fileJson().contains("Storage"));
}

// Storage names match in any letter case; an empty or unknown name falls back to type 2.
TEST_F(UploaderConfigTest, StorageTypeTexts) {
    const std::pair<const char*, int64_t> cases[] = {{"amazon_s3", 0}, {"AMAZON_S3", 0}, {"azure", 1}, {"AZURE", 1},
                                                     {"steerwell", 2}, {"", 2},          {"dropbox", 2}};
    for (const auto& [text, type] : cases) {
        // LocalVideoDirectory is included in each case so that only StorageType differs between
        // them.
        writeFile(nlohmann::json{{"General", {{"LocalVideoDirectory", "/rec"}, {"StorageType", text}}}}.dump());
        EXPECT_EQ(NoxaVideoUploaderConfig(folder).storageType, type) << text;
    }
    // Out-of-range types map to the same text as type 2, in both directions.
    EXPECT_EQ(NoxaVideoUploaderConfig::storageTypeValueFromType(7), "steerwell");
    EXPECT_EQ(NoxaVideoUploaderConfig::storageTypeValueFromType(-1), "steerwell");
}

// A Schedule naming one day is padded to all seven day keys, and each missing day gets an empty
// hour list.
TEST_F(UploaderConfigTest, ATimetableWithOneDayGetsAllSeven) {
    writeFile(R"({"General": {"LocalVideoDirectory": "/rec"}, "Schedule": {"Mon": [1, 2]}})");
    const NoxaVideoUploaderConfig config(folder);
    ASSERT_TRUE(config.uploadingSchedule);
    EXPECT_EQ(config.uploadingSchedule->size(), 7u);
    EXPECT_EQ(config.uploadingSchedule->at("Mon"), (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(config.uploadingSchedule->at("Sun").empty());
}

// One save and reload covers every field, then a second save checks that the keys change while the
// plaintext stays the same.
TEST_F(UploaderConfigTest, SavedFileReadsBackWithFreshKeysAndNoEscapedSlashes) {
    NoxaVideoUploaderConfig config(folder);
    config.localVideoDirectory = "/home/tech/rec/FLV";
    config.storageType = 1;
    config.azureSharedAccessSignature = "sv=2020&sig=a/b+c";
    config.enableBandwidthThrottling = true;
    config.bandwidthThrottlingValue = 512;
    config.uploadingSchedule = NoxaVideoUploaderConfig::Schedule{{"Tue", {3, 4}}};
    config.save();
    const auto first = fileJson();
    const std::string text = fileText();
    // The C++ literal is a backslash followed by a slash, so this catches JSON output that escapes
    // '/' in paths.
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    // The single local directory is written under all three per-storage keys.
    for (const char* key : {"SteerwellVideoDirectory", "AmazonS3VideoDirectory", "AzureVideoDirectory"}) {
        EXPECT_EQ(first["General"][key], "/home/tech/rec/FLV");
    }
    // The fragment "sig=a" appears only in the signature, so finding it would mean the signature
    // was stored as plaintext.
    EXPECT_EQ(text.find("sig=a"), std::string::npos) << "no credential in the clear";
    // sk4st is 32 characters, the length of the key encryptString generates.
    EXPECT_EQ(first["Storage"]["sk4st"].get<std::string>().size(), 32u);

    const NoxaVideoUploaderConfig reread(folder);
    EXPECT_EQ(reread.storageType, 1);
    EXPECT_EQ(reread.azureSharedAccessSignature, "sv=2020&sig=a/b+c");
    EXPECT_TRUE(reread.enableBandwidthThrottling);
    EXPECT_EQ(reread.bandwidthThrottlingValue, 512);
    EXPECT_EQ(reread.uploadingSchedule->at("Tue"), (std::vector<int64_t>{3, 4}));

    config.save();
    const auto second = fileJson();
    // Each save makes a new key, so both the stored key and the cipher change even though the
    // signature does not.
    EXPECT_NE(first["Storage"]["sk4st"], second["Storage"]["sk4st"]);
    EXPECT_NE(first["Storage"]["acs4st"], second["Storage"]["acs4st"]);
    EXPECT_EQ(NoxaVideoUploaderConfig(folder).azureSharedAccessSignature, "sv=2020&sig=a/b+c");

    // Credentials and their keys are for the user alone.
    struct stat info {};
    // Both the file and its folder must be readable by their owner alone: 0600 for the file, 0700
    // for the folder.
    ASSERT_EQ(::stat((folder / "config.cfg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The Amazon settings are written only when all four fields are set; with the region missing, the
// Storage section is left out entirely.
TEST_F(UploaderConfigTest, AmazonSettingsNeedAllFourFields) {
    NoxaVideoUploaderConfig config(folder);
    config.storageType = 0;
    config.amazonBucket = "b";
    config.amazonSharedAccessKey = "k";
    config.amazonAccessKeyID = "s";
    config.save();
    EXPECT_FALSE(fileJson().contains("Storage"));
    // Reading back the save made without a region gives an empty bucket, so partial Amazon values
    // are lost, not kept.
    const NoxaVideoUploaderConfig empty(folder);
    EXPECT_TRUE(empty.amazonBucket.empty());

    config.amazonRegion = "eu-west-1";
    config.save();
    const NoxaVideoUploaderConfig full(folder);
    EXPECT_EQ(full.amazonBucket, "b");
    EXPECT_EQ(full.amazonRegion, "eu-west-1");
    EXPECT_EQ(full.amazonSharedAccessKey, "k");
    EXPECT_EQ(full.amazonAccessKeyID, "s");
    // The field order is bucket, region, then key from amazonSharedAccessKey and secret from
    // amazonAccessKeyID.
    EXPECT_EQ(full.awsConnectionString(), "bucket=b;region=eu-west-1;key=k;secret=s");
}

TEST(UploaderConnectionString, NamesSetTheirFields) {
    // The folder does not exist, so the constructor simply loads the defaults.
    NoxaVideoUploaderConfig config(fs::path(::testing::TempDir()) / "no-such-uploader-folder");
    // Part names match in any letter case.
    config.setAwsConnectionString("bucket=b;REGION=r;Key=k;secret=s");
    EXPECT_EQ(config.amazonBucket, "b");
    EXPECT_EQ(config.amazonRegion, "r");
    EXPECT_EQ(config.amazonSharedAccessKey, "k");
    EXPECT_EQ(config.amazonAccessKeyID, "s");
    // The second string sets only the key, because "bucket=x=y" has a second '=' and is refused,
    // "region" has no '=', "other" is unknown and the empty part is skipped; values are not
    // trimmed.
    config.setAwsConnectionString("bucket=x=y;region;other=1;;key= spaced ");
    EXPECT_EQ(config.amazonBucket, "b");
    EXPECT_EQ(config.amazonRegion, "r");
    EXPECT_EQ(config.amazonSharedAccessKey, " spaced ");
}

// Each damaged file must load without throwing: values of the wrong JSON type are ignored and the
// defaults used instead.
TEST_F(UploaderConfigTest, DamagedFilesLoadAsTheDefaults) {
    const char* cases[] = {
        "not json",
        "[1, 2]",
        R"({"General": 5, "Storage": [], "Schedule": "x"})",
        R"({"General": {"LocalVideoDirectory": 1, "BandwidthLimitKBps": "9", "BandwidthEnabled": 1}})",
        R"({"General": {"LocalVideoDirectory": "/r"}, "Storage": {"sk4st": 1, "acs4st": "00", "sk4sta": "zz", "acs4sta": "zz"}})",
        R"({"General": {"LocalVideoDirectory": "/r"}, "Schedule": {"Mon": "1", "Tue": [1, "2", 3.5, null]}})",
    };
    // A schedule hour survives only as a whole number, so ["1"] gives nothing and [1, "2", 3.5,
    // null] gives {1}.
    for (const char* text : cases) {
        writeFile(text);
        const NoxaVideoUploaderConfig config(folder);
        // A non-string LocalVideoDirectory still leaves the default directory, which is never
        // empty.
        EXPECT_FALSE(config.localVideoDirectory.empty()) << text;
        EXPECT_EQ(config.bandwidthThrottlingValue, 0) << text;
        EXPECT_FALSE(config.enableBandwidthThrottling) << text;
        EXPECT_TRUE(config.azureSharedAccessSignature.empty()) << text;
        if (config.uploadingSchedule) {
            for (const auto& [day, hours] : *config.uploadingSchedule) {
                EXPECT_TRUE(hours.empty() || hours == std::vector<int64_t>{1}) << text;
            }
        }
    }
    // Too large to be ours.
    writeFile(std::string(NoxaVideoUploaderConfig::kMaxFileSize + 1, ' '));
    EXPECT_FALSE(NoxaVideoUploaderConfig(folder).uploadingSchedule);
}

// The constructor argument picks the first weekday: 0 puts Sunday in row 0 and 1 puts Monday
// there. Cells are row-major, so index = row * 24 + hour.
TEST(UploaderScheduleGrid, RowsFollowTheFirstWeekday) {
    const NoxaVideoUploaderConfig::Schedule schedule{{"Mon", {0, 23}}, {"Sun", {5}}, {"Sat", {24}}, {"Xyz", {1}}};
    ScheduleGridModel sundayFirst(0);
    ScheduleGridModel mondayFirst(1);
    EXPECT_EQ(sundayFirst.weekdayKeyForRow(0), "Sun");
    EXPECT_EQ(mondayFirst.weekdayKeyForRow(0), "Mon");
    EXPECT_EQ(mondayFirst.weekdayKeyForRow(6), "Sun");
    sundayFirst.setSchedule(schedule);
    mondayFirst.setSchedule(schedule);
    // 7 rows × 24 hours = 168 cells.
    ASSERT_EQ(mondayFirst.models().size(), 168u);
    EXPECT_TRUE(mondayFirst.models()[0].selected);
    EXPECT_TRUE(mondayFirst.models()[23].selected);
    EXPECT_EQ(mondayFirst.models()[0].weekDay, "Mon");
    // Sunday is the last row in Monday-first order, so Sun 5:00 sits at 6 * 24 + 5 = 149.
    EXPECT_TRUE(mondayFirst.models()[6 * 24 + 5].selected);
    // In Sunday-first order Monday is row 1, so Mon 0:00 sits at index 24.
    EXPECT_TRUE(sundayFirst.models()[24].selected);

    // Both orders save the same timetable: every key, shown hours only.
    const auto saved = mondayFirst.schedule();
    EXPECT_EQ(saved, sundayFirst.schedule());
    EXPECT_EQ(saved.size(), 7u);
    EXPECT_EQ(saved.at("Mon"), (std::vector<int64_t>{0, 23}));
    EXPECT_TRUE(saved.at("Sat").empty());
    EXPECT_FALSE(saved.contains("Xyz"));

    // Two clicks leave the hour unblocked.
    EXPECT_TRUE(mondayFirst.toggle(30));
    EXPECT_FALSE(mondayFirst.toggle(30));
    EXPECT_EQ(mondayFirst.schedule(), saved);
    // Index 168 is past the last cell, and toggle returns false there.
    EXPECT_FALSE(mondayFirst.toggle(168));
}

}  // namespace
}  // namespace console

#include "console/uploader/UploaderFormRules.h"

namespace console {
namespace {

// Leading spaces are skipped, a sign is accepted, text after the digits is ignored, no digits
// gives 0, and a number too large to hold is clamped to INT64_MAX.
TEST(UploaderFormRules, LimitFieldReadsItsLeadingNumber) {
    const std::pair<const char*, int64_t> cases[] = {
        {"512", 512}, {" 64kB", 64}, {"abc", 0}, {"", 0}, {"-1", -1}, {"+7", 7}, {"99999999999999999999999", INT64_MAX}};
    for (const auto& [text, value] : cases) EXPECT_EQ(UploaderFormRules::limitFromText(text), value) << text;
}

// saveProblem returns a message key, or nothing when the form may be saved. Amazon (index 0) needs
// all four fields and forbids ';' and '=', the separators of the connection string. Azure (index
// 1) needs only a signature, and ';' is allowed there. Any partly filled Amazon fields still block
// a save.
TEST(UploaderFormRules, AmazonValuesThatWouldNotReadBackAreRefused) {
    using UploaderFormRules::AmazonFields;
    // Field order is region, bucket, access key ID, then secret access key.
    const AmazonFields full{"eu-west-1", "b", "AKIA", "secret"};
    struct Case {
        int64_t index;
        AmazonFields amazon;
        std::string azure;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {0, full, "", std::nullopt},
        {0, {"eu-west-1", "", "AKIA", "secret"}, "", "UPLOADER_AMAZON_INCOMPLETE"},
        {0, {"eu-west-1", "b", "AKIA", "se;cret"}, "", "UPLOADER_AMAZON_FORBIDDEN_CHARACTERS"},
        {0, {"eu=west", "b", "AKIA", "secret"}, "", "UPLOADER_AMAZON_FORBIDDEN_CHARACTERS"},
        {1, {}, "sv=1&sig=x;y", std::nullopt},
        {1, {}, "", "UPLOADER_AZURE_MISSING"},
        {1, {"", "b", "", ""}, "sig", "UPLOADER_AMAZON_INCOMPLETE"},
        {2, {}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploaderFormRules::saveProblem(c.index, c.amazon, c.azure), c.problem) << c.index;
    }
    // What is accepted reads back whole.
    NoxaVideoUploaderConfig config(std::filesystem::path(::testing::TempDir()) / "no-such-uploader-folder");
    config.amazonRegion = full.region;
    config.amazonBucket = full.bucket;
    config.amazonAccessKeyID = full.accessKeyID;
    config.amazonSharedAccessKey = full.secretAccessKey;
    // The copy's region is cleared first, so the assertion can only pass if parsing the connection
    // string restores it.
    NoxaVideoUploaderConfig reread = config;
    reread.amazonRegion.clear();
    reread.setAwsConnectionString(config.awsConnectionString());
    EXPECT_EQ(reread.amazonRegion, full.region);
}

}  // namespace
}  // namespace console
