/*
 * Runs Faultsweep against the scripted HTTP server of the ReportServiceTest fixture.
 * server.enqueue queues answers that are used in order, server.setDefaultAnswer covers requests
 * once the queue is empty, and server.requests() records what arrived. main->runUntil waits, up to
 * the time given, for work that finishes on its own. The tests cover how an upload answer is
 * judged, how crashes stored in SQLite are sent, retried and removed, the sending thread, and the
 * multipart log feedback upload.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "noxautils/ReportServiceTest.h"
#include "noxautils/faultsweep/Faultsweep.h"
#include "noxautils/strings/Base64.h"
#include "platform/Paths.h"

using fixtures::ScriptedAnswer;
using fixtures::answer;
using fixtures::droppedAnswer;
using noxa::Crash;
using noxa::Faultsweep;
namespace fs = std::filesystem;

namespace {

// Quotes, a newline, "&" and "=" in the texts check that the form body decodes back to the same
// texts; session type 0 gives application type "19".
Crash quotedCrash() {
    Crash crash;
    crash.InitializeCrash("", "Tech \"T\"", "srv-1", "42", "at \"main\"\n", "index 5 beyond bounds & \"x\"=y",
                          "NSRangeException", 0);
    return crash;
}

class FaultsweepService : public ReportServiceTest {
protected:
    void SetUp() override {
        ReportServiceTest::SetUp();
        // The crash database lives under this folder, so removing it gives every test an empty
        // store whose ids start at 1.
        fs::remove_all(platform::Paths::documents() / "Farlink Files");
    }
};

}  // namespace

TEST_F(FaultsweepService, SendCrashJudgesTheAnswer) {
    Faultsweep reporter;
    const Crash crash = quotedCrash();
    struct Case {
        ScriptedAnswer answer;
        bool accepted;
    };
    // Only "<success>1</success>" anywhere in the body counts as accepted; a connection dropped
    // without an answer counts as rejected.
    const Case cases[] = {
        {answer("<result><success>1</success></result>"), true},
        {answer("<success>0</success>"), false},
        {answer("no tag here"), false},
        {answer(500, "<success>1</success>"), true},  // the status is not examined
        {droppedAnswer(), false},
    };
    // All five answers are queued before the five SendCrash calls, which use them in order.
    for (const auto& c : cases) server.enqueue(c.answer);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Starting from the opposite value makes a call that never assigns fail the check.
        bool accepted = !cases[i].accepted;
        offMain([&] { accepted = reporter.SendCrash(crash); });
        EXPECT_EQ(accepted, cases[i].accepted) << "case " << i;
    }

    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/reportCrash");
    const auto pairs = formPairs(requests[0].body);
    // The first request carries the record as 18 form pairs, the same set reportPairs builds.
    EXPECT_EQ(pairs.size(), 18u);
    EXPECT_EQ(pairs.at("os"), "2");
    EXPECT_EQ(pairs.at("app"), "19");
    EXPECT_EQ(pairs.at("tech_name"), "Tech \"T\"");
    EXPECT_EQ(pairs.at("error_reason"), "index 5 beyond bounds & \"x\"=y");
    EXPECT_EQ(pairs.at("line"), "NSRangeException");
    EXPECT_EQ(pairs.at("date_local"), crash.local_date);
}

TEST_F(FaultsweepService, SentReportsAreDeletedAndFailingOnesGivenUpAfterTheirAttempts) {
    Faultsweep reporter;
    reporter.InitializeHelper();
    ASSERT_TRUE(reporter.AddNewCrash(quotedCrash()));
    ASSERT_TRUE(reporter.AddNewCrash(quotedCrash()));
    const auto helper = reporter.helper();

    // The first record is accepted and deleted, the second is rejected and kept, and every later
    // request is dropped.
    server.enqueue(answer("<success>1</success>"));
    server.enqueue(answer("<success>0</success>"));
    server.setDefaultAnswer(droppedAnswer());
    offMain([&] { reporter.SendDataFromBackground(); });
    auto left = helper->ReadAllElementsFromDB();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].crash_id, "2");
    // Read back from the database, the record reports the texts it was
    // stored with; it has no application type.
    const auto pairs = formPairs(server.requests().at(1).body);
    EXPECT_EQ(pairs.at("error_reason"), "index 5 beyond bounds & \"x\"=y");
    // The record was read back from the database, which has no column for the application type, so
    // "app" is empty.
    EXPECT_EQ(pairs.at("app"), "");

    // The first run already counted one failed attempt for record 2, so runs 2 to kMaxSendAttempts
    // - 1 keep it and the run after the loop reaches the limit and removes it.
    for (int run = 2; run < Faultsweep::kMaxSendAttempts; ++run) {
        offMain([&] { reporter.SendDataFromBackground(); });
        EXPECT_EQ(helper->ReadAllElementsFromDB().size(), 1u) << "after attempt " << run;
    }
    offMain([&] { reporter.SendDataFromBackground(); });
    EXPECT_TRUE(helper->ReadAllElementsFromDB().empty());
}

TEST_F(FaultsweepService, SendingThreadRunsOnItsOwn) {
    server.setDefaultAnswer(answer("<success>1</success>"));
    auto reporter = std::make_unique<Faultsweep>();
    reporter->InitializeHelper();
    ASSERT_TRUE(reporter->AddNewCrash(quotedCrash()));
    const auto helper = reporter->helper();
    // SendCrashesToServer returns before the upload is done, so the test waits up to 20 seconds
    // for the store to empty.
    reporter->SendCrashesToServer();
    ASSERT_TRUE(main->runUntil([&] { return helper->ReadAllElementsFromDB().empty(); }, std::chrono::seconds(20)));
    reporter.reset();  // waits for the sending thread
}

TEST_F(FaultsweepService, FeedbackReportPostsTheLogFolder) {
    const fs::path logs = platform::Paths::home() / "Logs";
    fs::create_directories(logs);
    // The log file name starts with "TestViewer", the application name passed to the reporter
    // below.
    std::ofstream(logs / "TestViewer_2024_01_02.log") << "a log line\n";
    auto uploader = std::make_shared<TestLogUploader>();
    uploader->setLogFolders({logs});
    server.enqueue(answer(R"({"result":"SUCCESS","details":{"id":777}})"));
    // Type 4 is reported as ST_MAC_VIEWER, as the multipart body must show.
    noxa::Faultsweep reporter(4, "TestViewer", uploader);
    bool called = false;
    bool success = false;
    std::optional<std::string> reportId;
    reporter.sendLogsWithReportId(std::nullopt, "It froze \"twice\"", "7.1.0 (88)",
                                  [&](bool ok, std::optional<std::string> id) {
                                      called = true;
                                      success = ok;
                                      reportId = std::move(id);
                                  });
    ASSERT_TRUE(main->runUntil([&] { return called; }, std::chrono::seconds(20)));
    EXPECT_TRUE(success);
    // The numeric details.id of the JSON answer comes back as the text "777".
    EXPECT_EQ(reportId, "777");
    const std::string body = server.requests().at(0).body;
    EXPECT_NE(body.find("name=\"application_uid\"\r\n\r\nST_MAC_VIEWER\r\n"), std::string::npos);
    // Only the text before the space is sent: "7.1.0 (88)" becomes "7.1.0".
    EXPECT_NE(body.find("name=\"application_version_uid\"\r\n\r\n7.1.0\r\n"), std::string::npos);
    // No reference was given, so no reference_id part is written.
    EXPECT_EQ(body.find("reference_id"), std::string::npos);
}

TEST(LogReportFields, VersionCutDescriptionPackedAndReferenceOnlyWhenGiven) {
    noxa::Faultsweep reporter(5, "app", nullptr);
    auto fields = reporter.logReportFields(std::nullopt, "It froze", "7.1.0 (88)");
    EXPECT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields.at("application_uid"), "ST_MAC_APPLET");
    EXPECT_EQ(fields.at("application_version_uid"), "7.1.0");
    EXPECT_EQ(fields.at("report_type"), "2");
    // crash_report holds the description compressed with zlib and then base64 encoded with the
    // Dash padding variant.
    const auto packed = noxa::base64Decode(fields.at("crash_report"), noxa::Base64Padding::Dash);
    ASSERT_TRUE(packed.has_value());
    uLongf size = 64;
    std::string description(size, '\0');
    // The 64-byte buffer is large enough for "It froze"; uncompress sets size to the length
    // actually written.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(description.data()), &size, packed->data(), packed->size()), Z_OK);
    EXPECT_EQ(description.substr(0, size), "It froze");

    // A version with no space, such as "7.2", is sent whole, and a given reference adds a fifth
    // field.
    fields = reporter.logReportFields("ref-9", "x", "7.2");
    EXPECT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields.at("reference_id"), "ref-9");
    EXPECT_EQ(fields.at("application_version_uid"), "7.2");
}
