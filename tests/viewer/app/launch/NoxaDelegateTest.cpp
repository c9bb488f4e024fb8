/*
 * Checks how NoxaDelegate reads the console's launch data. The data is base64 text, optionally
 * enciphered under a key file, and is split into names with values (-s, -bu, -bl, -bk, -bid,
 * -tu64, -suid, -l). The plain tests feed base64 through readConnectionDataString, then compare
 * the getters, the endpoints region, the interface language and the captured log. The key-file
 * tests use a fixture that makes files in NoxaDelegate::keyFileFolder() under process-specific
 * names and removes them afterwards. The helpers encode text the way the console does, so every
 * expected value follows from what a helper put in.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/config/Configuration.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "viewer/app/launch/NoxaDelegate.h"
#include "viewer/app/config/VuLanguage.h"

using viewer::NoxaDelegate;
namespace fs = std::filesystem;

namespace {

// Dash-padded base64 is the outer form that readConnectionDataString takes when its key-file flag
// is false.
std::string base64(const std::string& text) {
    return noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Dash);
}

// The technician's name as the console writes it: Windows-1252 bytes in
// base64.
std::string techName64(const std::string& name) {
    // The é in "Zoé Tech" becomes a single byte here rather than the two bytes of UTF-8. So a
    // getTechName result of "Zoé Tech" shows that the delegate decodes from this code page.
    return noxa::base64Encode(*noxa::encodeText(name, noxa::TextEncoding::WindowsCP1252), noxa::Base64Padding::Dash);
}

// Holds all five required values, a technician name and a language, and other tests append to it.
// It has no -suid, so the region "us" expected for it comes from the endpoints set-up.
const std::string kComplete = "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -tu64 " + techName64("Zoé Tech") + " -l en";

// The connection data enciphered as the console does: under the shared
// prefix followed by the key file's random half, the text closed by a NUL.
std::string encipher(const std::string& text, const std::string& randomHalf) {
    // The key is the configured prefix followed by the key file's contents, so the test and the
    // delegate must both read the same "viewer.launch_key_prefix" setting.
    const std::string key = noxa::Configuration::shared().get("viewer.launch_key_prefix") + randomHalf;
    noxa::VuSecureString secure(noxa::bytesOf(key), noxa::VuSecureString::kCipherAES);
    // A failed encipher is recorded as a test failure, but the function still goes on to return
    // the held text.
    EXPECT_TRUE(secure.SaveToString(text, 0));
    // The result is base64, the same outer form as plain data, which is why a wrong key can fall
    // back to reading the data as plain base64.
    return secure.GetSecureTextBase64();
}

void writeFile(const fs::path& path, const std::string& content) {
    // Parent folders are made first, so a path in a fresh folder, such as the home-folder key
    // file, needs no set-up.
    fs::create_directories(path.parent_path());
    // Binary mode writes the bytes unchanged. The temporary stream is closed at the end of this
    // statement, before any delegate reads the file.
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

TEST(NoxaDelegate, ReadsTheConsolesNamesAndValues) {
    // An empty logged string skips the log check for that case.
    struct Case {
        std::string name;
        std::string text;
        bool valid;
        std::string techName;
        std::optional<std::string> region;
        std::string logged;
    };
    // Counted between single blanks, the second case has 15 pieces: the two doubled blanks add two
    // empty pieces and the trailing "\r\n" is its own piece, yet -s still gets SRV-1. A six-part
    // -suid sets the region from its third part ("eu"), while the five-part one clears the region.
    const Case cases[] = {
        {"complete", kComplete, true, "Zoé Tech", "us", "Parameters are valid - 1"},
        {"double blanks and a line end",
         "-s  SRV-1 -bu tech  -bl LK-9 -bk RK-3 -bid 77 -tu64 " + techName64("Zoé Tech") + " \r\n", true, "Zoé Tech",
         "us", "Number of elements: 15"},
        {"no technician name", "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77", true, "", "us", ""},
        {"no request id", "-s SRV-1 -bu tech -bl LK-9 -bk RK-3", false, "", "us", "reqId is empty"},
        {"no server id", "-bu tech -bl LK-9 -bk RK-3 -bid 77", false, "", "us", "serverId is empty"},
        // The console writes an empty name as nothing between two blanks;
        // the names after it keep their values.
        {"empty technician name", "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -tu64  -suid a-b-eu-d-e-f -l en", true,
         "", "eu", ""},
        {"a server uid without region clears the region", "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -suid a-b-c-d-e",
         true, "", std::nullopt, ""},
        {"other names are skipped with their values",
         "-techWSDNS https://techws.example.com/x -it 3 -zz q -s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77", true, "",
         "us", ""},
    };
    // Each case gets its own log capture, its own endpoints set to "us" and its own delegate, so
    // no value carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        noxa::NoxaEndpointsManager endpoints;
        endpoints.setRegion("us");
        NoxaDelegate delegate({}, endpoints);
        EXPECT_EQ(delegate.readConnectionDataString(base64(c.text), false, ""), c.valid);
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        // Checked for refused cases too, where the name must be empty and the region still "us".
        EXPECT_EQ(delegate.getTechName(), c.techName);
        EXPECT_EQ(endpoints.region(), c.region);
        // Only valid cases have all five required values to compare.
        if (!c.valid) continue;
        EXPECT_EQ(delegate.getServerUID(), "SRV-1");
        EXPECT_EQ(delegate.getUsername(), "tech");
        EXPECT_EQ(delegate.getLoginKey(), "LK-9");
        EXPECT_EQ(delegate.getRequestKey(), "RK-3");
        EXPECT_EQ(delegate.getRequestID(), "77");
        // The keys never reach the log.
        for (const auto& line : log.lines()) EXPECT_EQ(line.find("LK-9"), std::string::npos) << line;
    }
}

// VuLanguage keeps one language for the whole program, so it is reset to "en" before and after.
// The appended "-l it" comes after kComplete's "-l en", and it is the later one that takes effect.
TEST(NoxaDelegate, TheLanguageNameSwitchesTheInterfaceLanguage) {
    noxa::NoxaEndpointsManager endpoints;
    NoxaDelegate delegate({}, endpoints);
    viewer::VuLanguage::setLanguage("en");
    EXPECT_TRUE(delegate.readConnectionDataString(base64(kComplete + " -l it"), false, ""));
    EXPECT_EQ(viewer::VuLanguage::GetLanguage(), "it");
    viewer::VuLanguage::setLanguage("en");
}

TEST(NoxaDelegate, RefusesDataThatIsMissingTooLongOrNotBase64) {
    // The first case passes no string at all, unlike the empty one. The third is one character
    // over kMaxConnectionDataLength, which the logged text shows to be 8192. The fourth has a
    // character outside the base64 alphabet, and the log reports its length of 12.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "Invalid String - String is null"},
        {"", "Invalid String - String is empty"},
        {std::string(NoxaDelegate::kMaxConnectionDataLength + 1, 'A'), "characters, more than 8192"},
        {"LXMgU1JWLTE*", "not base64 (12 characters)"},
    };
    for (const auto& [text, logged] : cases) {
        SCOPED_TRACE(logged);
        LogCapture log;
        noxa::NoxaEndpointsManager endpoints;
        NoxaDelegate delegate({}, endpoints);
        EXPECT_FALSE(delegate.readConnectionDataString(text, false, ""));
        EXPECT_TRUE(log.contains(logged));
    }
}

// MARK: - Enciphered data and the key file

// Key files get names of this test program's own: the folder is the
// system's when the tests run as root.
class NoxaDelegateKeyFileTest : public testing::Test {
protected:
    void SetUp() override {
        // Key files are accepted only inside this folder, so test files must be made here.
        folder = NoxaDelegate::keyFileFolder();
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        // Errors are ignored, so a file the delegate already removed, or a case that made nothing,
        // does not fail the tear-down.
        for (const auto& path : made) fs::remove_all(path, ignored);
    }
    // A key file path of the console's form, removed after the test.
    fs::path keyFile(const std::string& name) {
        // The process id keeps concurrent runs apart, and the ".tmp_" prefix is the form the
        // delegate accepts. The path is recorded before anything is made, so TearDown removes it
        // whatever the test does.
        made.push_back(folder / (".tmp_" + std::to_string(::getpid()) + name));
        return made.back();
    }
    // Reads `data` with the key file at `path`; true when the values came
    // out whole.
    bool read(const std::string& data, const fs::path& path) {
        // Uses the fixture's endpoints and log, so log checks see the lines from every read made
        // through this helper.
        NoxaDelegate delegate({}, endpoints);
        const bool valid = delegate.readConnectionDataString(data, true, path.string());
        if (valid) {
            // Every enciphered case uses kComplete, so a successful read must give its LK-9.
            EXPECT_EQ(delegate.getLoginKey(), "LK-9");
        }
        return valid;
    }

    fs::path folder;
    std::vector<fs::path> made;
    noxa::NoxaEndpointsManager endpoints;
    // Captures for the whole test, so a later contains check also matches lines from earlier
    // reads.
    LogCapture log;
};

TEST_F(NoxaDelegateKeyFileTest, TheConsolesKeyFileDeciphersTheDataAndIsRemoved) {
    const fs::path keyFile = this->keyFile("a");
    writeFile(keyFile, "r4nd0mK3");
    // Enciphered under the same random half that the file holds, so the key matches.
    EXPECT_TRUE(read(encipher(kComplete, "r4nd0mK3"), keyFile));
    EXPECT_FALSE(fs::exists(keyFile));

    // A key that does not decipher the data is used up all the same; the
    // data is then read as base64, which gives nothing valid.
    writeFile(keyFile, "wrongKey");
    EXPECT_FALSE(read(encipher(kComplete, "r4nd0mK3"), keyFile));
    EXPECT_FALSE(fs::exists(keyFile));
    // This line shows that the fallback base64 read ran and found no -s value.
    EXPECT_TRUE(log.contains("serverId is empty"));

    // Without a key file plain base64 data is read as it is.
    EXPECT_TRUE(read(base64(kComplete), keyFile));
    // The previous read removed the file, so this message belongs to the missing-file path.
    EXPECT_TRUE(log.contains("Encryption file (" + keyFile.string() + ") doesn't exist or empty"));
}

TEST_F(NoxaDelegateKeyFileTest, OnlyTheConsolesKindOfKeyFileIsReadOrRemoved) {
    // The right key would decipher this data, so each refusal below comes from the path checks
    // alone.
    const std::string data = encipher(kComplete, "r4nd0mK3");
    // Holds the correct random half but lies outside the key-file folder.
    const fs::path elsewhere = fs::path(platform::Paths::home()) / "launch.key";
    writeFile(elsewhere, "r4nd0mK3");
    struct Case {
        std::string name;
        fs::path path;
        std::function<void(const fs::path&)> make;
        std::string logged;
    };
    // Starts with the folder's path and has the accepted name, but ".." takes it outside the
    // folder.
    const fs::path beyond = folder / ".." / (".tmp_" + std::to_string(::getpid()) + "b");
    made.push_back(beyond);
    // Inside the folder but without the ".tmp_" prefix.
    const fs::path misnamed = folder / ("key_" + std::to_string(::getpid()));
    made.push_back(misnamed);
    // The link case points at the valid file elsewhere, so it is refused for being a link. The
    // too-large case writes 8 key bytes plus kMaxKeyFileSize more, so the log reports
    // kMaxKeyFileSize + 8 bytes.
    const Case cases[] = {
        {"outside the data folder", elsewhere, [](const fs::path&) {}, "not a launch key file"},
        {"relative path", fs::path("Farlink/.tmp_77"), [](const fs::path&) {}, "not a launch key file"},
        {"not named like the console's", misnamed, [](const fs::path& p) { writeFile(p, "r4nd0mK3"); },
         "not a launch key file"},
        {"a folder beyond the data folder", beyond, [](const fs::path& p) { writeFile(p, "r4nd0mK3"); },
         "not a launch key file"},
        {"symbolic link", keyFile("c"), [&](const fs::path& p) { fs::create_symlink(elsewhere, p); },
         "it is a symbolic link"},
        {"folder", keyFile("d"), [](const fs::path& p) { fs::create_directories(p); }, "not a regular file"},
        {"too large", keyFile("e"),
         [](const fs::path& p) { writeFile(p, "r4nd0mK3" + std::string(NoxaDelegate::kMaxKeyFileSize, 'x')); },
         std::to_string(NoxaDelegate::kMaxKeyFileSize + 8) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Creates the object under test; the outside and relative cases need nothing made.
        c.make(c.path);
        EXPECT_FALSE(read(data, c.path));
        EXPECT_TRUE(log.contains("Refusing the key file (" + c.path.string() + "): " + c.logged));
        // A refused file must be left in place, and symlink_status checks the link itself rather
        // than its target. The relative path is skipped because it names nothing that was made.
        if (c.path.is_absolute()) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(c.path)));
        }
    }
    // Refusing the link must not remove its target.
    EXPECT_TRUE(fs::exists(elsewhere));
}
