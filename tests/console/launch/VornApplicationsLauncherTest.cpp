/*
 * Drives the real launcher against the stub viewer and the simulated agent. It covers a full
 * launch through discovery, key file and enciphered arguments, and repeated requests that only
 * raise the running viewer. It also covers the fallback when discovery gets no answer or fails,
 * and refusals when the viewer cannot start, a request is malformed or the key file cannot be
 * written. Each case checks what the stub recorded, the delegate's errors and updates, and the
 * launcher's count events.
 */
#include "LauncherFixture.h"

#include <sys/stat.h>

#include "noxautils/config/Configuration.h"
#include "noxautils/security/VuSecureString.h"
#include "support/LogCapture.h"

using namespace test::console;

namespace {

// Rebuilds the cipher key as the configured prefix followed by the random half the stub read from
// the key file. Returns an empty string when the payload does not decipher.
std::string deciphered(const std::string& payload, const std::string& randomHalf) {
    const std::string key = noxa::Configuration::shared().get("viewer.launch_key_prefix") + randomHalf;
    noxa::VuSecureString reader(noxa::bytesOf(key), noxa::VuSecureString::kCipherAES);
    return reader.LoadFromBase64(payload) ? reader.GetText() : std::string();
}

}  // namespace

// The whole life of one launch: the discovery's answer, the key file, the
// enciphered payload and the arguments; then a second request of the same
// id only brings the viewer forward, and closing ends it.
TEST_F(LauncherTest, StartsTheViewerWatchesItAndEndsItOnClose) {
    LogCapture logs;
    // Staging mode is expected to reach the viewer as USE_STAGING=1 in its environment.
    endpoints.setIsStaging(true);
    responder->setAutoAnswer("<answer><port>4000</port></answer>");
    makeLauncher();
    // Marked as an applet, which adds -is_applet to the arguments.
    const auto first = request("req-1", true);
    launcher->launchApplicationWithRequest(first);

    const auto record = waitForRecord();
    ASSERT_TRUE(record);
    // The key file's name is built from the request id.
    const fs::path keyFile = root / "library" / "Farlink" / ".tmp_req-1";
    ASSERT_EQ(record->arguments.size(), 10u);
    EXPECT_EQ(record->arguments[0], FARLINK_STUB_VIEWER);
    // after[2] is the enciphered payload, not known in advance, so it is compared with itself here
    // and deciphered below.
    const std::vector<std::string> after(record->arguments.begin() + 1, record->arguments.end());
    // Ten arguments: the program, then the flags. -p2p is followed by the agent's address and the
    // port 4000 it answered.
    EXPECT_EQ(after, (std::vector<std::string>{"-is_noxa", "-cd", after[2], "-p2p", address, "4000", "-is_applet", "-enc",
                                               keyFile.string()}));
    ASSERT_TRUE(record->key);
    // The stub read an eight-character random half from the key file before deleting it.
    EXPECT_EQ(record->key->size(), 8u);
    EXPECT_EQ(deciphered(after[2], *record->key),
              "-s SRV-1 -bu tech -bl LK-9 -bk RK-3 -bid req-1 -tu64 VGVjaA-- -suid abc -techWSDNS " +
                  endpoints.consoleWSURL().value_or("") + " -l en");
    EXPECT_FALSE(fs::exists(keyFile)) << "the stub deleted it";
    struct stat status {};
    ASSERT_EQ(::stat((root / "library" / "Farlink").c_str(), &status), 0);
    // Only the owner may read, write or enter the folder that holds key files.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The viewer keeps the session's environment; staging is passed on.
    EXPECT_TRUE(record->hasVariable("HOME=" + std::string(std::getenv("HOME"))));
    EXPECT_TRUE(record->hasVariable("USE_STAGING=1"));
    // The login key appears only inside the ciphertext, not in any captured log line.
    EXPECT_FALSE(logs.contains("LK-9")) << "the launch values are never logged";

    ASSERT_TRUE(until([&] { return recorder.updates >= 1; }));
    EXPECT_EQ(launcher->launchedRequests(), std::vector<::console::LaunchRequest>{first});

    // Another request object with the same id while the viewer runs.
    launcher->launchApplicationWithRequest(request("req-1"));
    // Same id while the viewer runs: no second viewer, one raise of its pid and no new count
    // event.
    ASSERT_EQ(activation->raised.size(), 1u);
    EXPECT_EQ(launcher->launchedRequests().size(), 1u);
    EXPECT_EQ(countEvents(), std::vector<size_t>{1});
    const pid_t viewer = activation->raised.front();

    // The desktop reports the viewer active, then the console.
    activation->activate(viewer);
    EXPECT_EQ(launcher->selectedLaunchedRequest(), first);
    launcher->launchApplicationWithRequest(request("req-1"));
    EXPECT_EQ(activation->raised.size(), 1u) << "an active viewer is not raised again";
    activation->activate(std::nullopt);
    EXPECT_EQ(launcher->selectedLaunchedRequest(), nullptr);

    launcher->closeApplicationsWithRequests({first});
    ASSERT_TRUE(until([&] { return launcher->launchedRequests().empty(); }));
    // One event when the viewer started and one when it ended.
    EXPECT_EQ(countEvents(), (std::vector<size_t>{1, 0}));
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(LauncherTest, TheSameRequestObjectTwiceMakesOneLaunchWithoutDirectAddressAfterTheWait) {
    makeLauncher();
    const auto launch = request("42");
    launcher->launchApplicationWithRequest(launch);
    // Passing the same object again adds no second entry, so the count stays at one.
    launcher->launchApplicationWithRequest(launch);
    EXPECT_EQ(launcher->launchedRequests().size(), 1u);
    // All sixteen ports were queried but the responder has no answer set, so discovery waits for
    // its one-second give-up.
    ASSERT_TRUE(responder->waitForQueries(16));
    main->drain();
    // Nothing starts until the fake clock passes the wait.
    EXPECT_FALSE(StubRecord::read(recordPath)) << "no viewer before the wait passes";
    advance(1s);
    const auto record = waitForRecord();
    ASSERT_TRUE(record);
    // Without an answer there is no -p2p pair; the request is not an applet and staging is off, so
    // those are absent too.
    EXPECT_EQ(std::find(record->arguments.begin(), record->arguments.end(), "-p2p"), record->arguments.end());
    EXPECT_EQ(std::find(record->arguments.begin(), record->arguments.end(), "-is_applet"), record->arguments.end());
    EXPECT_FALSE(record->hasVariable("USE_STAGING=1"));
    // The two calls produce a single count event of 1.
    EXPECT_EQ(countEvents(), std::vector<size_t>{1});
}

// A failing discovery socket says only that the agent wasn't found.
TEST_F(LauncherTest, ASocketFailureStartsTheViewerWithoutDirectAddress) {
    // An unparsable broadcast address makes the send fail. The launcher still starts the viewer
    // and tells its delegate of no error.
    broadcast = "300.1.2.3";
    makeLauncher();
    launcher->launchApplicationWithRequest(request("43"));
    const auto record = waitForRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(std::find(record->arguments.begin(), record->arguments.end(), "-p2p"), record->arguments.end());
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(LauncherTest, AFailedStartLeavesNoEntry) {
    LogCapture logs;
    responder->setAutoAnswer("<port>4000</port>");
    // A program path that does not exist makes the start fail after the entry was counted. The
    // count goes 1 then 0, and the error names the path.
    makeLauncher("/nonexistent/farlink-viewer");
    launcher->launchApplicationWithRequest(request("44"));
    ASSERT_TRUE(until([&] { return !recorder.errors.empty() && recorder.updates > 0; }));
    EXPECT_NE(recorder.errors.front().find("/nonexistent/farlink-viewer"), std::string::npos);
    EXPECT_TRUE(launcher->launchedRequests().empty());
    EXPECT_EQ(countEvents(), (std::vector<size_t>{1, 0}));
    EXPECT_TRUE(logs.contains("Error launching viewer"));
}

TEST_F(LauncherTest, HostileRequestsAreRefusedBeforeAnythingIsWritten) {
    makeLauncher();
    auto escaping = request("../../x");
    auto shifting = request("45");
    // A server id containing a space would add flags of its own to the argument string.
    shifting->serverid = "SRV-1 -bu intruder";
    auto empty = request("");
    for (const auto& hostile : {escaping, shifting, empty}) launcher->launchApplicationWithRequest(hostile);
    main->drain();
    // Three refused requests yield two delegate errors, both empty strings, with no discovery
    // query, launch entry or library folder.
    EXPECT_EQ(recorder.errors, (std::vector<std::string>{"", ""})) << "told as the general launch failure";
    EXPECT_TRUE(launcher->launchedRequests().empty());
    EXPECT_TRUE(countEvents().empty());
    EXPECT_EQ(responder->queryCount(), 0u);
    EXPECT_FALSE(fs::exists(root / "library"));
}

TEST_F(LauncherTest, AKeyFileThatCantBeWrittenRefusesTheLaunch) {
    responder->setAutoAnswer("<port>4000</port>");
    fs::create_directories(root / "library");
    // A plain file where the key folder should be makes writing the key file fail.
    std::ofstream(root / "library" / "Farlink") << "not a folder";
    makeLauncher();
    launcher->launchApplicationWithRequest(request("46"));
    // Waits for the error together with both count events, added then removed.
    ASSERT_TRUE(until([&] { return !recorder.errors.empty() && countEvents().size() == 2; }));
    EXPECT_EQ(recorder.errors, std::vector<std::string>{""});
    EXPECT_TRUE(launcher->launchedRequests().empty());
    EXPECT_FALSE(StubRecord::read(recordPath)) << "no viewer started with a plain payload";
}
