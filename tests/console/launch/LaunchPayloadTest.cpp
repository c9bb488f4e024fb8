/*
 * Tests how the console builds a viewer launch. applicationLaunchArguments turns a connect request
 * and the technician context into flag-and-value text. legacyLaunchArguments or
 * encipheredLaunchArguments turns that text into a payload, and viewerArguments wraps the payload
 * into the viewer's argument list. saveKey writes the key file for an enciphered launch. The
 * round-trip test passes the console's output through the viewer's own NoxaDelegate reader, so
 * writer and reader must agree on flag order, encoding and key handling. Separate checks cover
 * request ids and values containing blanks.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/launch/LaunchPayload.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "platform/Paths.h"
#include "viewer/app/launch/NoxaDelegate.h"

using namespace console;
namespace fs = std::filesystem;

namespace {

// The unique id's "eu" part is what the round-trip test expects the endpoints region to become.
ConnectToPcRequest deviceRequest() {
    ConnectToPcRequest request;
    request._id = "77";
    request.serverid = "SRV-1";
    request.requestkey = "RK-3";
    request.serverUID = "a1-b2-eu-d4-e5-f6";
    return request;
}

// Fields in order: user name (-bu), login key (-bl), technician name (-tu64), web-service URL
// (-techWSDNS) and language (-l).
LaunchContext technician() { return {"tech", "LK-9", "Zoé", "https://techws.example.com/techws.php", "de"}; }

// Reads the whole file as bytes.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(LaunchPayload, ArgumentText) {
    struct Case {
        const char* name;
        std::function<void(ConnectToPcRequest&, LaunchContext&)> change;
        std::string text;
    };
    // Traced rules: a value that is absent or only blanks is dropped together with its flag. A
    // name Windows-1252 cannot write is dropped the same way. Base64 padding is written as '-', so
    // "ab" gives "YWI-". Absent request values still write their flags with empty values, which
    // leaves two spaces after -s, -bk and -bid.
    const Case cases[] = {
        {"full", {},
         "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -tu64 Wm/p -suid a1-b2-eu-d4-e5-f6 -techWSDNS "
         "https://techws.example.com/techws.php -l de"},
        {"no unique id", [](auto& r, auto&) { r.serverUID.reset(); },
         "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -tu64 Wm/p -techWSDNS https://techws.example.com/techws.php -l de"},
        {"a unique id of blanks", [](auto& r, auto&) { r.serverUID = " \t"; },
         "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -tu64 Wm/p -techWSDNS https://techws.example.com/techws.php -l de"},
        {"empty web-service URL", [](auto&, auto& c) { c.consoleWSURL = " \n"; },
         "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -tu64 Wm/p -suid a1-b2-eu-d4-e5-f6 -l de"},
        {"no web-service URL", [](auto&, auto& c) { c.consoleWSURL.reset(); },
         "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -tu64 Wm/p -suid a1-b2-eu-d4-e5-f6 -l de"},
        // Left out whole, so that the reader's pairs can't shift.
        {"empty name", [](auto&, auto& c) { c.techName = " \t "; },
         "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -suid a1-b2-eu-d4-e5-f6 -techWSDNS "
         "https://techws.example.com/techws.php -l de"},
        {"a name Windows-1252 can't write", [](auto&, auto& c) { c.techName = "技術"; },
         "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -suid a1-b2-eu-d4-e5-f6 -techWSDNS "
         "https://techws.example.com/techws.php -l de"},
        {"padding written as a minus", [](auto&, auto& c) { c.techName = "ab"; },
         "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid 77 -tu64 YWI- -suid a1-b2-eu-d4-e5-f6 -techWSDNS "
         "https://techws.example.com/techws.php -l de"},
        {"absent request values", [](auto& r, auto&) { r = ConnectToPcRequest{}; },
         "-s  -bu tech -bl LK-9 -bk  -bid  -tu64 Wm/p -techWSDNS https://techws.example.com/techws.php -l de"},
    };
    // Each case starts from a fresh request and context, so no change carries over to the next
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectToPcRequest request = deviceRequest();
        LaunchContext context = technician();
        if (c.change) c.change(request, context);
        const std::string text = applicationLaunchArguments(request, context);
        EXPECT_EQ(text, c.text);
        // The language pair comes last in every case.
        EXPECT_TRUE(text.ends_with(" -l de"));
    }
}

// The viewer's own launch reader reads back what the console writes, in
// both payload forms.
TEST(LaunchPayload, TheViewersReaderReadsBackEveryValue) {
    struct Case {
        const char* name;
        std::string techName;
        bool enciphered;
    };
    const Case cases[] = {{"enciphered", "Zoé Tech", true}, {"enciphered, no name", "", true}, {"plain", "ab", false}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectToPcRequest request = deviceRequest();
        // Only letters, digits and underscores, so the id passes the request-id check. The pid and
        // run count keep key-file names apart between cases and runs.
        request._id = "contract" + std::to_string(::getpid()) + "_" + std::to_string(++run);
        LaunchContext context = technician();
        context.techName = c.techName;
        const std::string text = applicationLaunchArguments(request, context);

        // The legacy payload is the default and is replaced only for the enciphered cases.
        std::string payload = legacyLaunchArguments(text);
        fs::path keyFile;
        if (c.enciphered) {
            std::string error;
            ASSERT_TRUE(saveKey("Ab3dE6gH", *request._id, platform::Paths::library(), keyFile, error)) << error;
            // The key file holds only the eight characters. The payload is enciphered under the
            // configured prefix followed by those same characters.
            payload = encipheredLaunchArguments(text, noxa::Configuration::shared().get("viewer.launch_key_prefix") + "Ab3dE6gH");
            ASSERT_FALSE(payload.empty());
        }
        // With no peer-to-peer info and no applet, the payload lands at index 2. "-enc" and the
        // key path follow at 3 and 4 only when enciphered.
        const auto arguments = viewerArguments(payload, std::nullopt, false, c.enciphered, keyFile.string());

        noxa::NoxaEndpointsManager endpoints;
        viewer::NoxaDelegate reader({}, endpoints);
        ASSERT_TRUE(reader.readConnectionDataString(arguments[2], arguments.size() > 3 && arguments[3] == "-enc",
                                                    arguments.size() > 4 ? arguments[4] : ""));
        EXPECT_EQ(reader.getServerUID(), "SRV-1");
        EXPECT_EQ(reader.getUsername(), "tech");
        EXPECT_EQ(reader.getLoginKey(), "LK-9");
        EXPECT_EQ(reader.getRequestKey(), "RK-3");
        EXPECT_EQ(reader.getRequestID(), *request._id);
        EXPECT_EQ(reader.getTechName(), c.techName);
        // The unique id chose the region it names.
        EXPECT_EQ(endpoints.region(), "eu");
        if (c.enciphered) {
            // A passing read must also have removed the key file.
            EXPECT_FALSE(fs::exists(keyFile)) << "the viewer used the key up";
        }
    }
}

TEST(LaunchPayload, EncipheredUnderTheLaunchKey) {
    const std::string key = "Fl1nkVw8Ab3dE6gH";
    // The key is sixteen characters long.
    const std::string payload = encipheredLaunchArguments("-s SRV-1", key);
    noxa::VuSecureString reader(noxa::bytesOf(key), noxa::VuSecureString::kCipherAES);
    ASSERT_TRUE(reader.LoadFromBase64(payload));
    EXPECT_EQ(reader.GetText(), "-s SRV-1");
    // Tag, counter block, count and the text with its closing NUL.
    EXPECT_EQ(noxa::base64Decode(payload, noxa::Base64Padding::Dash)->size(), 32u + 16 + 4 + 9);
    // The empty result is the only failure signal, which is why the round-trip test asserts the
    // payload is not empty.
    EXPECT_EQ(encipheredLaunchArguments("-bu 技術", key), "") << "no Windows-1252 form";
    // The legacy form is base64 with the same dash padding.
    EXPECT_EQ(legacyLaunchArguments("-bu é"), "LWJ1IOk-");
}

TEST(LaunchPayload, ViewerArgumentsInOrder) {
    // Order: "-is_noxa", "-cd", then the payload, then "-p2p" with address and port, "-is_applet",
    // and "-enc" with the key path. The next two calls show that "-enc" needs both the enciphered
    // flag and a non-empty path.
    EXPECT_EQ(viewerArguments("P", VornApplicationP2PInfo{"192.168.1.20", "4000"}, true, true, "/k/.tmp_1"),
              (std::vector<std::string>{"-is_noxa", "-cd", "P", "-p2p", "192.168.1.20", "4000", "-is_applet", "-enc",
                                        "/k/.tmp_1"}));
    EXPECT_EQ(viewerArguments("P", std::nullopt, false, true, ""), (std::vector<std::string>{"-is_noxa", "-cd", "P"}));
    EXPECT_EQ(viewerArguments("P", std::nullopt, false, false, "/k/.tmp_1"),
              (std::vector<std::string>{"-is_noxa", "-cd", "P"}));
    // An empty port yields no info.
    EXPECT_FALSE(VornApplicationP2PInfo::infoWithAddress("10.0.0.7", ""));
}

TEST(LaunchPayload, KeyFileIsPrivateAndReplacedWhole) {
    const fs::path library = fs::path(::testing::TempDir()) / ("keys-" + std::to_string(::getpid()));
    // Clears anything left in this folder by an earlier run with the same pid.
    fs::remove_all(library);
    fs::path path;
    std::string error;
    ASSERT_TRUE(saveKey("first123", "req_1-A", library, path, error)) << error;
    // A second save under the same id replaces the file's content rather than adding to it.
    ASSERT_TRUE(saveKey("second45", "req_1-A", library, path, error)) << error;
    // The file is ".tmp_" followed by the request id, inside a fixed subfolder of the given
    // library folder.
    EXPECT_EQ(path, library / "Farlink" / ".tmp_req_1-A");
    EXPECT_EQ(readAll(path), "second45");
    struct stat status {};
    ASSERT_EQ(::stat((library / "Farlink").c_str(), &status), 0);
    // Only the owner may use the folder (0700) or read and write the file (0600).
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(library / "Farlink"), fs::directory_iterator()), 1)
        << "no temporary file is left";

    // A file where the folder should be: nothing written, the reason told.
    const fs::path blocked = library / "blocked";
    fs::create_directories(blocked);
    // A plain file takes the subfolder's name, so the folder cannot be created.
    std::ofstream(blocked / "Farlink") << "x";
    EXPECT_FALSE(saveKey("first123", "1", blocked, path, error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(library);
}

TEST(LaunchPayload, HostileIdsAndValuesAreRefused) {
    // Accepted ids are 1 to 64 ASCII letters, digits, underscores or dashes.
    for (const std::string& id : std::vector<std::string>{"1", "req_1-A", std::string(64, 'a')}) EXPECT_TRUE(isAcceptableRequestId(id)) << id;
    // The length-3 string keeps its embedded NUL, which a plain literal would cut off.
    for (const std::string& id : std::vector<std::string>{"", "../x", "a/b", "a b", "a.b", std::string(65, 'a'), std::string("a\0b", 3), "é"}) {
        EXPECT_FALSE(isAcceptableRequestId(id)) << id;
    }
    struct Case {
        const char* name;
        std::function<void(ConnectToPcRequest&, LaunchContext&)> change;
        std::optional<std::string> refused;
    };
    // For each value holding a blank, tab or line end, the check returns that value's flag; it
    // returns nullopt when nothing is refused. The technician name is exempt because it is written
    // in base64.
    const Case cases[] = {
        {"clean", {}, std::nullopt},
        {"blank in the server id", [](auto& r, auto&) { r.serverid = "SRV-1 -bu other"; }, "-s"},
        {"line end in the request key", [](auto& r, auto&) { r.requestkey = "RK\n-3"; }, "-bk"},
        {"tab in the unique id", [](auto& r, auto&) { r.serverUID = "a1\tb2"; }, "-suid"},
        {"blank in the user name", [](auto&, auto& c) { c.username = "te ch"; }, "-bu"},
        {"carriage return in the login key", [](auto&, auto& c) { c.loginKey = "LK\r9"; }, "-bl"},
        {"blank in the id", [](auto& r, auto&) { r._id = "7 7"; }, "-bid"},
        {"blanks in the technician name are written in base64", [](auto&, auto& c) { c.techName = "a b\n"; },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectToPcRequest request = deviceRequest();
        LaunchContext context = technician();
        if (c.change) c.change(request, context);
        EXPECT_EQ(unsafeLaunchValue(request, context), c.refused);
    }
}
