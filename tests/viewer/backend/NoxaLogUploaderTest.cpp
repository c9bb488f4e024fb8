/*
 * Tests NoxaLogUploader, which posts a file as a multipart request and reports the answer or an
 * error through a completion on the main thread. It is exercised both directly and as the
 * transport used by the Faultsweep crash-report client. The fixture builds on ReportServiceTest,
 * whose scripted server replays queued answers and whose main loop the tests run until a
 * completion fires. Each request carries a NoxaLogUploaderTask in its user data, holding the
 * completion and the request. The tests check that answers reach their own task, that transport
 * failures and empty error pages become errors, and that temporary archives are removed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "noxautils/ReportServiceTest.h"
#include "noxautils/faultsweep/Faultsweep.h"
#include "platform/Paths.h"
#include "support/TextShape.h"
#include "viewer/backend/NoxaLogUploader.h"

using fixtures::answer;
using fixtures::droppedAnswer;
using noxa::LogUploadError;
using viewer::NoxaLogUploader;
using viewer::NoxaLogUploaderTask;
namespace fs = std::filesystem;

namespace {

// Counts completion calls and keeps the last arguments. It is shared so the completion can still
// fill it after post has returned.
struct FileOutcome {
    int calls = 0;
    std::optional<std::string> response;
    std::optional<LogUploadError> error;
};

// The value of the "filename" of the "crash_log" part of a multipart body.
std::string crashLogFileName(const std::string& body) {
    const std::string marker = "name=\"crash_log\"; filename=\"";
    const size_t start = body.find(marker);
    if (start == std::string::npos) return {};
    const size_t nameStart = start + marker.size();
    // If the closing quote is missing, find returns npos and substr takes the rest of the body.
    // For example, "name=\"crash_log\"; filename=\"a.tar.gz\"" yields a.tar.gz.
    return body.substr(nameStart, body.find('"', nameStart) - nameStart);
}

class NoxaLogUploaderTest : public ReportServiceTest {
protected:
    void SetUp() override {
        ReportServiceTest::SetUp();
        fs::create_directories(platform::Paths::home() / "tmp");
        // Points TMPDIR at a folder under the test home before any upload, and TearDown unsets it
        // so later tests inherit no value.
        setenv("TMPDIR", (platform::Paths::home() / "tmp").c_str(), 1);
        logs = platform::Paths::home() / "Logs";
        fs::create_directories(logs);
        // Gives the uploader's single log folder one file, so the archive it builds has content.
        std::ofstream(logs / "viewer.log") << "a viewer log line\n";
        uploader->setLogFolders({logs});
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        ReportServiceTest::TearDown();
    }

    // Posts `file` straight through the uploader; the outcome fills in on
    // the main thread.
    std::shared_ptr<FileOutcome> post(const fs::path& file) {
        auto outcome = std::make_shared<FileOutcome>();
        uploader->uploadFile(file, url, {{"report_type", "2"}}, {{"x-productid", "st"}},
                             [this, outcome](std::optional<std::string> response, std::optional<LogUploadError> error) {
                                 // The uploader must deliver every completion on the main thread.
                                 EXPECT_TRUE(main->isCurrent());
                                 ++outcome->calls;
                                 outcome->response = std::move(response);
                                 outcome->error = std::move(error);
                             });
        return outcome;
    }

    // Built from kHost, so requests reach the scripted server.
    const std::string url = std::string("https://") + kHost + "/api/reportCrash";
    fs::path logs;
    std::shared_ptr<NoxaLogUploader> uploader = std::make_shared<NoxaLogUploader>();
};

}  // namespace

// The crash-report client sends the logs through the viewer's uploader: the
// archive is the "crash_log" part named after the application, the product
// is "st", and the service's report id comes back.
TEST_F(NoxaLogUploaderTest, TheReporterSendsTheLogsAsTheCrashLogPart) {
    // The reporter is constructed with the fixture's uploader as its transport, so its requests go
    // through the code under test.
    noxa::Faultsweep reporter(4, "TestViewer", uploader);
    const struct {
        std::optional<std::string> appName;
        std::string expectedPrefix;
        std::string reportId;
    } cases[] = {
        {std::nullopt, "Farlink Agent_", "101"},
        {"HubfoldViewer", "HubfoldViewer_", "102"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The first case leaves the app name unset to check the default archive prefix; the second
        // sets one.
        if (c.appName) uploader->setAppName(*c.appName);
        // The service's details.id is what must come back as the report id.
        server.enqueue(answer(R"({"result":"SUCCESS","details":{"id":)" + c.reportId + "}}"));
        bool called = false;
        bool success = false;
        std::optional<std::string> reportId;
        reporter.sendLogsWithReportId(std::nullopt, "It froze", "7.1.0 (88)",
                                      [&](bool ok, std::optional<std::string> id) {
                                          called = true;
                                          success = ok;
                                          reportId = std::move(id);
                                      });
        ASSERT_TRUE(main->runUntil([&] { return called; }, std::chrono::seconds(20))) << "case " << i;
        EXPECT_TRUE(success) << "case " << i;
        EXPECT_EQ(reportId, c.reportId) << "case " << i;

        ASSERT_EQ(server.requests().size(), i + 1);
        const auto request = server.requests()[i];
        EXPECT_EQ(request.target, "/api/reportCrash");
        EXPECT_EQ(request.header("x-productid"), "st");
        // Exactly one product header, not one added by both the reporter and the uploader.
        EXPECT_EQ(request.headerCount("x-productid"), 1u);
        EXPECT_NE(request.body.find("name=\"report_type\"\r\n\r\n2\r\n"), std::string::npos);
        const std::string fileName = crashLogFileName(request.body);
        ASSERT_TRUE(fileName.starts_with(c.expectedPrefix)) << fileName;
        EXPECT_TRUE(hasShape(fileName.substr(c.expectedPrefix.size()), "DDDDDDDDDDDDDD.tar.gz")) << fileName;
        // The archive part is declared gzip and begins with the gzip magic bytes 1f 8b.
        EXPECT_NE(request.body.find("\"\r\nContent-Type: application/x-gzip-compressed\r\n\r\n\x1f\x8b"),
                  std::string::npos);
    }
    // Each archive built for an upload must be removed once the upload ends.
    EXPECT_TRUE(fs::is_empty(platform::Paths::temporary())) << "archives are deleted after their upload";
}

// Each request carries its own task, so two uploads in flight complete
// their own completions once each; the part is named without its folder.
TEST_F(NoxaLogUploaderTest, TwoUploadsInFlightCompleteTheirOwnCompletions) {
    const fs::path folder = platform::Paths::home() / "archives";
    fs::create_directories(folder);
    // Distinct contents let each captured request be matched to its file.
    std::ofstream(folder / "first.tar.gz") << "FIRST-ARCHIVE";
    std::ofstream(folder / "second.tar.gz") << "SECOND-ARCHIVE";
    // Delaying the first queued answer lets the uploads finish in either order, so each completion
    // must be tied to its own task, not to arrival order.
    auto slow = answer("answer-A");
    slow.delay = std::chrono::milliseconds(200);
    server.enqueue(slow);
    server.enqueue(answer("answer-B"));

    const auto first = post(folder / "first.tar.gz");
    const auto second = post(folder / "second.tar.gz");
    ASSERT_TRUE(main->runUntil([&] { return first->calls > 0 && second->calls > 0; }, std::chrono::seconds(20)));
    // Drains remaining work after both calls, so a stray second call would show in the counts.
    main->drain();
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    EXPECT_FALSE(first->error.has_value());
    EXPECT_FALSE(second->error.has_value());
    // Compared as a set because which upload receives which queued answer depends on arrival
    // order.
    EXPECT_EQ((std::set<std::optional<std::string>>{first->response, second->response}),
              (std::set<std::optional<std::string>>{"answer-A", "answer-B"}));

    std::set<std::string> names;
    for (const auto& request : server.requests()) {
        names.insert(crashLogFileName(request.body));
        const bool isFirst = request.body.find("FIRST-ARCHIVE") != std::string::npos;
        // The part's filename is the file name alone, without the archives folder.
        EXPECT_EQ(crashLogFileName(request.body), isFirst ? "first.tar.gz" : "second.tar.gz");
    }
    EXPECT_EQ(names, (std::set<std::string>{"first.tar.gz", "second.tar.gz"}));
}

TEST_F(NoxaLogUploaderTest, ATransportFailureIsAFileSendError) {
    const fs::path file = platform::Paths::home() / "logs.tar.gz";
    std::ofstream(file) << "archive";
    // A dropped answer fails the transport itself, with no HTTP status.
    server.enqueue(droppedAnswer());
    const auto outcome = post(file);
    ASSERT_TRUE(main->runUntil([&] { return outcome->calls > 0; }, std::chrono::seconds(20)));
    EXPECT_FALSE(outcome->response.has_value());
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->domain, "NoxaLogUploader");
    EXPECT_EQ(outcome->error->description, "File send error");
    // The code is only required to be nonzero; the domain and description identify the uploader's
    // send failure.
    EXPECT_NE(outcome->error->code, 0);

    // Through the crash-report client the failure reads as "not sent".
    server.enqueue(droppedAnswer());
    noxa::Faultsweep reporter(4, "TestViewer", uploader);
    std::optional<bool> success;
    reporter.sendLogsWithReportId("42", "It froze", "7.1.0", [&](bool ok, std::optional<std::string>) { success = ok; });
    ASSERT_TRUE(main->runUntil([&] { return success.has_value(); }, std::chrono::seconds(20)));
    // The reporter turns the uploader's error into a false success.
    EXPECT_FALSE(*success);
}

// An error page without a body names no report: it must not read as sent.
TEST_F(NoxaLogUploaderTest, AnEmptyErrorAnswerIsAFailureWithItsStatus) {
    const fs::path file = platform::Paths::home() / "logs.tar.gz";
    std::ofstream(file) << "archive";
    // A 503 with an empty body yields no response, and the error code carries the status.
    server.enqueue(answer(503));
    const auto outcome = post(file);
    ASSERT_TRUE(main->runUntil([&] { return outcome->calls > 0; }, std::chrono::seconds(20)));
    EXPECT_FALSE(outcome->response.has_value());
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->code, 503);

    server.enqueue(answer(500));
    noxa::Faultsweep reporter(4, "TestViewer", uploader);
    std::optional<bool> success;
    reporter.sendLogsWithReportId("42", "It froze", "7.1.0", [&](bool ok, std::optional<std::string>) { success = ok; });
    ASSERT_TRUE(main->runUntil([&] { return success.has_value(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(*success);
}

// An answer detaches the task, which breaks the request-task cycle, and
// calls its completion once; an answer without a task is ignored.
TEST_F(NoxaLogUploaderTest, AnAnswerDetachesItsTaskAndOneWithoutATaskIsIgnored) {
    // The task holds the request while the request holds the task in its user data. Only the
    // answer handling breaks this cycle.
    const auto request = noxa::VuMultipartHTTP::initWithDelegate({}, url);
    int calls = 0;
    request->setUserData(std::make_shared<NoxaLogUploaderTask>(NoxaLogUploaderTask{
        [&](std::optional<std::string> response, std::optional<LogUploadError> error) {
            ++calls;
            EXPECT_EQ(response, "text");
            EXPECT_FALSE(error.has_value());
        },
        request}));
    // Calls the delegate callback directly, without any network traffic.
    uploader->VuComServerCommMultipartResponseReceived(*request, "text");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(request->userData().has_value());
    EXPECT_EQ(request.use_count(), 1) << "the task no longer holds the request";

    // Once detached, later answers and failures find no task, and a user-data value of another
    // type is not a task either; none of these reaches the completion again.
    uploader->VuComServerCommMultipartResponseReceived(*request, "again");
    uploader->VuComServerCommMultipartRequestFailed(*request, 7);
    request->setUserData(std::string("not a task"));
    uploader->VuComServerCommMultipartResponseReceived(*request, "other");
    uploader->VuComServerCommMultipartRequestFailed(*request, 7);
    EXPECT_EQ(calls, 1);
}
