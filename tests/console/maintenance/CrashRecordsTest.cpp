// The console's crash records against a loopback crash-report service: the
// database binds every text, a run sends at most twenty records and deletes
// only the ones the service accepted.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "console/maintenance/Faultsweep.h"
#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/https/TestCertificateAuthority.h"
#include "noxautils/config/Configuration.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/net/HttpClient.h"
#include "support/FormFields.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using console::Crash;
using console::Faultsweep;

// Host name that the HTTP client routes to the loopback server's port 443 through connectTo.
const std::string kCrashHost = "crash.example.com";

// Every field is fixed except the reason, so the tests tell records apart by reason alone.
Crash crashWithReason(const std::string& reason) {
    Crash crash;
    crash.InitializeCrash("17", "Ann", "srv-9", "sess-1", "stack", reason, "NSRangeException");
    return crash;
}

// The crash service accepts the reports whose reason is in `accepted`,
// answers "0" to the others and records every report's pairs.
class CrashRecordsTest : public testing::Test {
protected:
    // Removes leftovers under the documents folder so each case starts with an empty database. It
    // installs the main queue, an HTTP client that sends the crash host to the loopback server,
    // and a configuration naming the test CA and that host. The responder reads each body as ISO
    // Latin-1 form fields, and a repeated name keeps its last value. It records the target and
    // pairs under the mutex, because it runs off the test thread, and answers success "1" only for
    // accepted reasons.
    CrashRecordsTest() {
        fs::remove_all(platform::Paths::documents() / "Farlink Files");
        platform::MainQueue::install(main);
        platform::HttpClient::install(
            std::make_shared<platform::HttpClient>(platform::HttpClient::Options{{server.connectTo(kCrashHost, 443)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText(
            "tls.ca_file = " + authority.caFile().string() + "\nfaultsweep.host_us = " + kCrashHost));
        server.setResponder([this](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
            std::map<std::string, std::string> pairs;
            for (auto& [name, value] : test::formFields(request.body, noxa::TextEncoding::ISOLatin1)) pairs[name] = value;
            std::lock_guard lock(mutex);
            targets.push_back(request.target);
            reports.push_back(pairs);
            return fixtures::answer(accepted.count(pairs["error_reason"]) ? "<success>1</success>"
                                                                          : "<success>0</success>");
        });
    }
    // The client goes first and the queue is drained while still installed, so late callbacks have
    // a queue to run on; the configuration and files are then reset.
    ~CrashRecordsTest() override {
        platform::HttpClient::install(nullptr);
        main->drain();
        platform::MainQueue::install(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
        fs::remove_all(platform::Paths::documents() / "Farlink Files");
    }

    // One sending run on a thread of its own, the main queue turning.
    void sendingRun(Faultsweep& reporter) {
        // The run happens on its own thread while this thread turns the main queue, in case the
        // run waits on work posted there. The future is polled with a zero timeout for up to
        // thirty seconds, and the reporter is captured by reference, so it must outlive the
        // future.
        auto run = std::async(std::launch::async, [&] { reporter.SendDataFromBackground(); });
        ASSERT_TRUE(main->runUntil([&] { return run.wait_for(0s) == std::future_status::ready; }, 30s));
    }
    std::vector<std::string> storedReasons(Faultsweep& reporter) {
        std::vector<std::string> reasons;
        // Reasons come back in the order the database returns its rows.
        for (const auto& crash : reporter.helper()->ReadAllElementsFromDB()) reasons.push_back(crash.error_reason);
        return reasons;
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    fixtures::TestCertificateAuthority authority{{kCrashHost}};
    fixtures::HttpsTestServer server{authority};
    // Guards targets and reports, which the responder fills from the server's side.
    std::mutex mutex;
    std::set<std::string> accepted;
    std::vector<std::string> targets;
    std::vector<std::map<std::string, std::string>> reports;
};

TEST_F(CrashRecordsTest, AnEmptyTableSendsNothing) {
    LogCapture capture;
    Faultsweep reporter;
    reporter.InitializeHelper();
    // The database lives under the documents folder, so the constructor's cleanup empties it.
    EXPECT_EQ(reporter.helper()->databasePath(),
              platform::Paths::documents() / "Farlink Files" / "Faultsweep" / "faultsweep_console.db");
    sendingRun(reporter);
    EXPECT_TRUE(capture.contains("There's no crashes to send..."));
    EXPECT_TRUE(reports.empty());
}

TEST_F(CrashRecordsTest, OnlyAcceptedRecordsAreDeletedAndARunSendsTwentyAtMost) {
    Faultsweep reporter;
    reporter.InitializeHelper();
    // Twenty-five records, r1 to r25, none of them sent yet.
    for (int n = 1; n <= 25; ++n) ASSERT_TRUE(reporter.AddNewCrash(crashWithReason("r" + std::to_string(n))));
    accepted = {"r1", "r3"};
    sendingRun(reporter);
    // Only twenty are sent, in stored order: r1 first and r20 last.
    ASSERT_EQ(reports.size(), 20u);
    EXPECT_EQ(reports.front().at("error_reason"), "r1");
    EXPECT_EQ(reports.back().at("error_reason"), "r20");
    EXPECT_EQ(targets.front(), "/fault_sweep/ws/submit_crash.php");
    // The accepted ones go; the refused and the unsent stay, in order.
    const auto left = storedReasons(reporter);
    // Of twenty-five, the two accepted ones are deleted, leaving twenty-three; r2 and r4 now come
    // first and r25 is still last.
    ASSERT_EQ(left.size(), 23u);
    EXPECT_EQ(left[0], "r2");
    EXPECT_EQ(left[1], "r4");
    EXPECT_EQ(left.back(), "r25");

    // The next run starts again from the first rows; an answer without a
    // "success" element keeps the record too.
    server.setResponder([](const fixtures::ReceivedRequest&) { return fixtures::answer("<nothing/>"); });
    // Every answer now lacks a success element, so the same first twenty are sent and none is
    // deleted; the count stays twenty-three.
    sendingRun(reporter);
    EXPECT_EQ(storedReasons(reporter).size(), 23u);
}

TEST_F(CrashRecordsTest, AReportCarriesItsEighteenPairsAndHostileTextsIntact) {
    Faultsweep reporter;
    reporter.InitializeHelper();
    // A reason full of quotes and statement syntax, which must be stored and sent as plain text.
    const std::string hostile = "x'); DROP TABLE crashes;-- \"quoted\"";
    ASSERT_TRUE(reporter.AddNewCrash(crashWithReason(hostile)));
    // An id is a row number, never a statement: this deletes nothing.
    EXPECT_TRUE(reporter.helper()->DeleteCrash("1 OR 1=1"));
    ASSERT_EQ(storedReasons(reporter), std::vector<std::string>{hostile});
    accepted = {hostile};
    sendingRun(reporter);
    ASSERT_EQ(reports.size(), 1u);
    const auto& pairs = reports[0];
    // A report has exactly eighteen form pairs; the reason arrives byte for byte as stored.
    EXPECT_EQ(pairs.size(), 18u);
    EXPECT_EQ(pairs.at("os"), "2");
    EXPECT_EQ(pairs.at("app"), "4");
    EXPECT_EQ(pairs.at("error_reason"), hostile);
    EXPECT_EQ(pairs.at("line"), "NSRangeException");
    EXPECT_EQ(pairs.at("tech_name"), "Ann");
    EXPECT_FALSE(pairs.at("date_local").empty());
    // The version text must carry a part in parentheses after a space.
    EXPECT_NE(pairs.at("app_version").find(" ("), std::string::npos);
    // The accepted record is deleted after sending.
    EXPECT_TRUE(storedReasons(reporter).empty());
}

TEST_F(CrashRecordsTest, AFailedPostOrAnEmptyIdKeepsTheRecord) {
    LogCapture capture;
    Faultsweep reporter;
    reporter.InitializeHelper();
    ASSERT_TRUE(reporter.AddNewCrash(crashWithReason("kept")));
    // The server drops each request without an answer, so the post fails and the record stays.
    server.setResponder([](const fixtures::ReceivedRequest&) { return fixtures::droppedAnswer(); });
    sendingRun(reporter);
    EXPECT_TRUE(capture.contains("ERROR sending session events..."));
    // An empty id is refused with a logged error before any deletion.
    reporter.DeleteCrashByID("");
    EXPECT_TRUE(capture.contains("Error deleting crash...crash id is empty!!"));
    EXPECT_EQ(storedReasons(reporter), std::vector<std::string>{"kept"});
    // A new record has no id until it is read back.
    EXPECT_TRUE(crashWithReason("new").crash_id.empty());
}

}  // namespace
