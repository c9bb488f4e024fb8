// The console's self-update: the decisions on the check's answer, the
// unpacking of a hostile archive, the install swap, and one whole update
// against a loopback back end ending in the restart of a stub console.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>

#include "fixtures/update/ZipFixture.h"
#include "console/maintenance/ArchiveUnpacker.h"
#include "console/maintenance/LoginUpdateController.h"
#include "console/maintenance/UpdateRules.h"
#include "console/maintenance/Updater.h"
#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/https/TestCertificateAuthority.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/files/Bundle.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/FormFields.h"
#include "support/LogCapture.h"
#include "support/ScopedTimeZone.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace console;
using test::update::makeZip;
using test::update::ZipEntry;

// One folder per name and process, emptied on each call. For example, name "unpack" in process
// 4242 gives farlink-update-test-unpack-4242 under the temp folder.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("farlink-update-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(UpdateRulesTest, TheOfferFollowsTheVersionsAndTheSkippedOne) {
    using Decision = UpdateRules::Decision;
    // Each row pairs the check's answer, the installed version and an optional skipped version
    // with the decision expected.
    const struct {
        const char* answer;
        const char* installed;
        std::optional<std::string> skip;
        Decision decision;
    } cases[] = {
        {"<version>6.10.2</version><webupdateurl>https://d/x.zip</webupdateurl><size>10</size>", "6.9.15", {},
         Decision::offer},
        {"<version>6.9.15</version>", "6.9.15", {}, Decision::upToDate},
        {"<version>6.9.2</version>", "6.9.15", {}, Decision::upToDate},
        {"<version>6.10.2</version>", "6.9.15", std::string("6.10.2"), Decision::skipped},
        {"<version>6.10.3</version>", "6.9.15", std::string("6.10.2"), Decision::offer},
        {"  \n ", "6.9.15", {}, Decision::invalidAnswer},
        {"<size>5</size>", "6.9.15", {}, Decision::noNewVersion},
        {"<version> </version>", "6.9.15", {}, Decision::noNewVersion},
    };
    // The raw answer is passed along with the parsed one, so a blank answer is told apart as
    // invalidAnswer. Versions compare part by part as numbers: 6.10.2 beats 6.9.15 because 10 > 9,
    // and 6.9.2 does not because 2 < 15. A missing or blank version gives noNewVersion.
    for (const auto& c : cases) {
        const auto parsed = UpdateRules::parseAnswer(c.answer);
        EXPECT_EQ(UpdateRules::decide(c.answer, parsed, c.installed, c.skip), c.decision) << c.answer;
    }
    const auto parsed = UpdateRules::parseAnswer(cases[0].answer);
    EXPECT_EQ(parsed.webupdateurl, "https://d/x.zip");
    EXPECT_EQ(parsed.size, 10);
    // Every occurrence of the placeholder is replaced, not just the first.
    EXPECT_EQ(UpdateRules::installText("Install #VERSION_NUMBER# (#VERSION_NUMBER#)?", "6.10.2"),
              "Install 6.10.2 (6.10.2)?");
    // A download needs an https address and a size above zero.
    EXPECT_TRUE(UpdateRules::isDownloadable({"", "https://d/x.zip", 10}));
    EXPECT_FALSE(UpdateRules::isDownloadable({"", "http://d/x.zip", 10}));
    EXPECT_FALSE(UpdateRules::isDownloadable({"", "https://d/x.zip", 0}));
}

TEST(UpdateRulesTest, RemindLaterPostponesTheCheckByTwoDays) {
    // A fixed offset of two hours keeps the local text and its parsing the same on any machine.
    ScopedTimeZone zone("<+02>-2");
    // Monday 14 December 2026, 10:00 local.
    const auto monday = noxa::DateFormatter::humanReadableFormatter().parse("2026-12-14 10:00:00");
    ASSERT_TRUE(monday);
    // The remind date is the given time plus forty-eight hours, written as local text.
    const std::string until = UpdateRules::remindLaterText(*monday);
    EXPECT_EQ(until, "2026-12-16 10:00:00");
    // At forty-seven hours the check is still held back; one second past forty-eight it is
    // allowed.
    EXPECT_FALSE(UpdateRules::mayCheck(until, *monday + 47h));
    EXPECT_TRUE(UpdateRules::mayCheck(until, *monday + 48h + 1s));
    // With no stored date, or one that cannot be parsed, a check is always allowed.
    EXPECT_TRUE(UpdateRules::mayCheck(std::nullopt, *monday));
    EXPECT_TRUE(UpdateRules::mayCheck(std::string("next week"), *monday));
}

TEST(ArchiveUnpackerTest, HostileEntriesFailAndNothingLandsOutside) {
    const fs::path root = freshFolder("unpack");
    const struct {
        const char* why;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"parent", {{"../x", "escaped"}}},
        {"nested parent", {{"a/../../x", "escaped"}}},
        {"absolute", {{(root / "x").string(), "escaped"}}},
        {"symbolic link", {{"link", "", 0777, "/etc"}}},
        {"link then file through it", {{"dir/", ""}, {"dir/link", "", 0777, ".."}, {"dir/link/x", "escaped"}}},
    };
    // Each case gets an empty target and its own archive. The unpack must fail with a message, put
    // nothing at root/x, and leave no symbolic link among the target's entries.
    for (const auto& c : cases) {
        const fs::path target = root / "target";
        fs::remove_all(target);
        fs::create_directories(target);
        const fs::path archive = root / "a.zip";
        const auto bytes = makeZip(c.entries);
        std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
        std::string error;
        EXPECT_FALSE(ArchiveUnpacker::unpack(archive, target, error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
        EXPECT_FALSE(fs::exists(root / "x")) << c.why;
        for (const auto& name : test::update::listing(target)) {
            EXPECT_FALSE(fs::is_symlink(target / name)) << c.why << ": " << name;
        }
    }
    // Damaged bytes are no archive.
    std::ofstream(root / "junk.zip") << "PK\x03\x04 not really";
    std::string error;
    // A file that is not a real archive must be refused, even with the root itself as the target.
    EXPECT_FALSE(ArchiveUnpacker::unpack(root / "junk.zip", root, error));
    fs::remove_all(root);
}

// An install folder with a console program that says which one it is.
void writeConsole(const fs::path& folder, const std::string& version) {
    // The script writes its version into the file named by RESTART_MARKER, so a run shows which
    // console started.
    fs::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "farlink-console") << "#!/bin/sh\necho " << version << " > \"$RESTART_MARKER\"\n";
    fs::permissions(folder / "bin" / "farlink-console", fs::perms::owner_all);
}

// The program entry carries mode 04755, set-uid included, so a test can check the install strips
// it. withProgram false leaves the bundle without its console program.
noxa::Bytes consoleArchive(const std::string& bundle, const std::string& version, bool withProgram = true) {
    std::vector<ZipEntry> entries = {{bundle + "/", ""}, {bundle + "/bin/", ""}, {bundle + "/share/readme", "new"}};
    if (withProgram) {
        entries.push_back({bundle + "/bin/farlink-console",
                           "#!/bin/sh\necho " + version + " > \"$RESTART_MARKER\"\n", 04755});
    }
    return makeZip(entries);
}

struct RecordingUpdaterDelegate final : UpdaterDelegate {
    void updateDone(const std::string& name) override { done.push_back(name); }
    void updateFailed() override { ++failed; }
    std::vector<std::string> done;
    int failed = 0;
};

class UpdaterTest : public testing::Test {
protected:
    // Every case starts from an install whose program prints "old", with the configuration
    // pointing at it.
    UpdaterTest() {
        writeConsole(install, "old");
        noxa::Configuration::setShared(noxa::Configuration::fromText("update.install_dir = " + install.string()));
    }
    ~UpdaterTest() override {
        noxa::Configuration::setShared(noxa::Configuration());
        fs::remove_all(root);
    }
    std::string installedProgram() {
        std::ifstream in(install / "bin" / "farlink-console");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members initialise in order: root before install, which is built from it, and delegate
    // before the updater that takes it.
    fs::path root = freshFolder("install");
    fs::path install = root / "farlink";
    std::shared_ptr<RecordingUpdaterDelegate> delegate = std::make_shared<RecordingUpdaterDelegate>();
    Updater updater{delegate};
};

TEST_F(UpdaterTest, AGoodArchiveReplacesTheInstall) {
    LogCapture capture;
    const auto archive = consoleArchive("farlink-console.app", "new");
    // The announced size equals the archive's own length.
    updater.ProcessDownloadFile(archive, static_cast<int64_t>(archive.size()));
    // Success is reported once, with the bundle's name.
    ASSERT_EQ(delegate->done, std::vector<std::string>{"farlink-console.app"});
    EXPECT_NE(installedProgram().find("echo new"), std::string::npos);
    EXPECT_TRUE(fs::exists(install / "share" / "readme"));
    // No set-id bit survives, the working folder is gone, and only the
    // install is left beside it.
    EXPECT_EQ(fs::status(install / "bin" / "farlink-console").permissions() & fs::perms::set_uid, fs::perms::none);
    EXPECT_FALSE(fs::exists(updater.workingFolder()));
    // Only the install folder is left in root: no backup or working copy.
    EXPECT_EQ(test::update::listing(root).front(), "farlink");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    EXPECT_TRUE(capture.contains("Copying files...Done"));
}

TEST_F(UpdaterTest, AnythingWrongKeepsTheOldInstall) {
    const auto good = consoleArchive("farlink-console.app", "new");
    // The announced size is the archive's own unless given.
    const struct {
        const char* why;
        noxa::Bytes archive;
        std::optional<int64_t> announced;
        std::string installDir;
    } cases[] = {
        {"one byte more announced", good, static_cast<int64_t>(good.size()) + 1, install.string()},
        {"no size", good, 0, install.string()},
        {"a bundle without the console program", consoleArchive("farlink-console.app", "new", false), {},
         install.string()},
        {"an unknown bundle name", consoleArchive("Other.app", "new"), {}, install.string()},
        {"an escaping entry", makeZip({{"../../evil", "x"}}), {}, install.string()},
        {"no install folder configured", good, {}, ""},
    };
    // Each case sets its own install folder, empty in the last case. Every case must raise exactly
    // one failure, report no success, leave the "old" program in place and write nothing above
    // root. The size cases fail on the count alone: one byte more than the archive, or zero.
    for (const auto& c : cases) {
        noxa::Configuration::setShared(noxa::Configuration::fromText("update.install_dir = " + c.installDir));
        const int failedBefore = delegate->failed;
        updater.ProcessDownloadFile(c.archive, c.announced.value_or(static_cast<int64_t>(c.archive.size())));
        EXPECT_EQ(delegate->failed, failedBefore + 1) << c.why;
        EXPECT_TRUE(delegate->done.empty()) << c.why;
        EXPECT_NE(installedProgram().find("echo old"), std::string::npos) << c.why;
        EXPECT_FALSE(fs::exists(root.parent_path() / "evil")) << c.why;
        // Removes any working folder a failed case leaves behind, so the next case starts clean.
        if (!updater.workingFolder().empty()) fs::remove_all(updater.workingFolder());
    }
}

TEST_F(UpdaterTest, AnUpdaterProgramInTheArchiveIsNeverRun) {
    LogCapture capture;
    // The archive also carries an updater bundle whose program would touch the marker file.
    auto entries = std::vector<ZipEntry>{{"Updater.app/", ""},
                                         {"Updater.app/run", "#!/bin/sh\ntouch \"$RESTART_MARKER\"\n", 0755},
                                         {"farlink-console.app/", ""},
                                         {"farlink-console.app/bin/farlink-console", "#!/bin/sh\n", 0755}};
    const auto archive = makeZip(entries);
    updater.ProcessDownloadFile(archive, static_cast<int64_t>(archive.size()));
    // The updater bundle is found and logged but not run, and the console bundle is still
    // installed.
    EXPECT_TRUE(capture.contains("Found updater app in the zip, launching it..."));
    EXPECT_TRUE(capture.contains("programs from an update archive are not run"));
    EXPECT_EQ(delegate->done, std::vector<std::string>{"farlink-console.app"});
}

// The sign-in window's side of an update, recorded.
struct RecordingHost final : LoginUpdateHost {
    // Records the offer as message, informative text and button count, and keeps the callback so
    // the test chooses later.
    void showOffer(const std::string& message, const std::string& informative, const std::vector<std::string>& buttons,
                   std::function<void(int)> chosen) override {
        offers.push_back(message + " | " + informative + " | " + std::to_string(buttons.size()));
        choose = std::move(chosen);
    }
    // A new progress sheet starts again at zero.
    void showProgress(int64_t maximum, const std::string&) override {
        progressMaximum = maximum;
        progress = 0;
    }
    // Appending adds to the count, while setting overwrites it; the test checks the total that
    // results.
    void appendToProgress(int64_t count) override { progress += count; }
    void setProgressValue(int64_t value) override { progress = value; }
    void setStatus(const std::string& status) override { statuses.push_back(status); }
    void endSheet() override { ++sheetsEnded; }
    void showFailure(const std::string& text) override { failures.push_back(text); }
    void setSignInEnabled(bool enabled) override { signIn.push_back(enabled); }
    void quitAndRestart(const fs::path& program) override { restart = program; }

    std::vector<std::string> offers, statuses, failures;
    std::function<void(int)> choose;
    int64_t progressMaximum = 0, progress = 0;
    int sheetsEnded = 0;
    std::vector<bool> signIn;
    std::optional<fs::path> restart;
};

// Both hosts are routed to the same loopback server, which tells them apart by request target.
const std::string kComserverHost = "comserver.example.com";
const std::string kDownloadHost = "download.example.com";

class SelfUpdateTest : public testing::Test {
protected:
    // Installs the fake clock, the main queue and a client that sends both hosts to the server. It
    // sets a configuration with the test CA and the install folder. RESTART_MARKER points at
    // root/restarted, so a restarted console writes its version there.
    SelfUpdateTest() {
        writeConsole(install, "old");
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{
            {server.connectTo(kComserverHost, 443), server.connectTo(kDownloadHost, 443)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText(
            "tls.ca_file = " + authority.caFile().string() + "\nupdate.install_dir = " + install.string()));
        setenv("RESTART_MARKER", (root / "restarted").c_str(), 1);
    }
    // Tears down in the reverse order of the constructor, removing the client before the queue
    // that its callbacks use.
    ~SelfUpdateTest() override {
        platform::HttpClient::install(nullptr);
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
        unsetenv("RESTART_MARKER");
        fs::remove_all(root);
    }
    bool runUntil(const std::function<bool()>& done) { return main->runUntil(done, 20s); }

    // Order matters: root before install, clock before the queue built on it, authority before
    // server, and host and defaults before the controller that takes them.
    fs::path root = freshFolder("self");
    fs::path install = root / "farlink";
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    fixtures::TestCertificateAuthority authority{{kComserverHost, kDownloadHost}};
    fixtures::HttpsTestServer server{authority};
    platform::UserDefaults defaults{root / "defaults.json", 0};
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<LoginUpdateController> controller = std::make_shared<LoginUpdateController>(host, defaults);
};

TEST_F(SelfUpdateTest, CheckInstallNowDownloadUnpackSwapAndRestart) {
    const auto archive = consoleArchive("farlink-console.app", "new");
    std::vector<fixtures::ReceivedRequest> seen;
    std::mutex mutex;
    // The check's target is offered version 99.1.0, with the download on the second host and a
    // size equal to the archive. Every other target gets the archive bytes.
    server.setResponder([&](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
        std::lock_guard lock(mutex);
        seen.push_back(request);
        if (request.target == "/comserver/mac_osx_console_update_check.php") {
            return fixtures::answer("<version>99.1.0</version><webupdateurl>https://" + kDownloadHost +
                                    "/console.zip</webupdateurl><size>" + std::to_string(archive.size()) + "</size>");
        }
        return fixtures::answer(std::string(archive.begin(), archive.end()));
    });
    ASSERT_TRUE(controller->shouldCheckForUpdates());
    controller->checkForUpdates();
    ASSERT_TRUE(runUntil([&] { return !host->offers.empty(); }));
    {
        std::lock_guard lock(mutex);
        // Only the check has been sent so far, and its form carries the running version under "V".
        ASSERT_EQ(seen.size(), 1u);
        const auto fields = test::formFields(seen[0].body, noxa::TextEncoding::ISOLatin1);
        EXPECT_NE(std::find(fields.begin(), fields.end(), std::pair<std::string, std::string>{"V", noxa::Bundle::appVersion()}),
                  fields.end());
    }
    EXPECT_NE(host->offers[0].find("99.1.0"), std::string::npos);
    host->choose(2);  // install now
    const auto installed = [&] {
        std::ifstream in(install / "bin" / "farlink-console");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Waits until the new program is in place or a failure is shown, so a failure ends the wait
    // early.
    ASSERT_TRUE(runUntil([&] { return installed().find("echo new") != std::string::npos || !host->failures.empty(); }));
    EXPECT_TRUE(host->failures.empty());
    // Progress spans the announced size and reaches it exactly.
    EXPECT_EQ(host->progressMaximum, static_cast<int64_t>(archive.size()));
    EXPECT_EQ(host->progress, static_cast<int64_t>(archive.size()));
    // Sign-in is disabled while the update runs and enabled again afterwards.
    EXPECT_EQ(host->signIn, (std::vector<bool>{false, true}));
    // The restart waits a tenth of a second, then asks for the new console.
    EXPECT_FALSE(host->restart);
    EXPECT_EQ(host->sheetsEnded, 0);
    // Moving the clock a tenth of a second releases the delayed restart, which also ends the
    // sheet.
    clock->advance(100ms);
    main->drain();
    ASSERT_TRUE(host->restart);
    EXPECT_EQ(host->sheetsEnded, 1);
    EXPECT_EQ(*host->restart, install / "bin" / "farlink-console");
    // Starts the installed program as a child and waits for it; the marker then holds "new" when
    // the swapped-in console was the one run.
    const pid_t child = RestartAfterExit::start(*host->restart);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::ifstream marker(root / "restarted");
    std::string which;
    marker >> which;
    EXPECT_EQ(which, "new");
}

TEST_F(SelfUpdateTest, SkipAndRemindLaterAreRemembered) {
    server.setResponder([](const fixtures::ReceivedRequest&) -> std::optional<fixtures::ScriptedAnswer> {
        return fixtures::answer("<version>99.1.0</version><webupdateurl>https://" + kDownloadHost +
                                "/console.zip</webupdateurl><size>10</size>");
    });
    controller->checkForUpdates();
    ASSERT_TRUE(runUntil([&] { return host->offers.size() == 1; }));
    host->choose(0);  // skip this version
    // Choosing skip stores the offered version.
    EXPECT_EQ(defaults.string("updateSkipVersion"), "99.1.0");
    // The next check finds the skipped version, logs it and shows no second offer.
    controller->checkForUpdates();
    LogCapture capture;
    ASSERT_TRUE(runUntil([&] { return capture.contains("Skipping version - 99.1.0"); }));
    EXPECT_EQ(host->offers.size(), 1u);

    // With the skip removed, the same version is offered again.
    defaults.remove("updateSkipVersion");
    controller->checkForUpdates();
    ASSERT_TRUE(runUntil([&] { return host->offers.size() == 2; }));
    host->choose(1);  // remind me later
    // Remind later stores no skip but holds back checks for forty-eight hours; one second past
    // that, checks are allowed again.
    EXPECT_FALSE(defaults.string("updateSkipVersion"));
    EXPECT_FALSE(controller->shouldCheckForUpdates());
    clock->setWallTime(clock->wallNow() + 48h + 1s);
    EXPECT_TRUE(controller->shouldCheckForUpdates());
}

TEST_F(SelfUpdateTest, AFailedOrEmptyDownloadEndsTheSheetWithTheAlert) {
    // The empty target answers with no bytes; every other target gets a 404.
    server.setResponder([](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
        if (request.target == "/empty.zip") return fixtures::answer("");
        return fixtures::answer(404, "gone");
    });
    controller->downloadNewVersionAndUpdateFromLink("https://" + kDownloadHost + "/console.zip", 10);
    // A 404 ends the sheet and shows a single failure.
    ASSERT_TRUE(runUntil([&] { return host->failures.size() == 1; }));
    EXPECT_EQ(host->sheetsEnded, 1);
    controller->downloadNewVersionAndUpdateFromLink("https://" + kDownloadHost + "/empty.zip", 10);
    ASSERT_TRUE(runUntil([&] { return host->failures.size() == 2; }));
    // An address that is not https starts nothing.
    controller->downloadNewVersionAndUpdateFromLink("http://" + kDownloadHost + "/console.zip", 10);
    main->drain();
    EXPECT_EQ(host->failures.size(), 2u);
    EXPECT_EQ(host->signIn.size(), 4u);
    // The old program file must still exist and hold at least one byte.
    EXPECT_NE(std::ifstream(install / "bin" / "farlink-console").peek(), EOF);
}

}  // namespace
