/*
 * Tests the log uploader against a scripted HTTPS server from the ReportServiceTest fixture. Each
 * test writes two dated log files into a per-test Logs folder, points the uploader at it, starts
 * an upload and spins the main loop until the completion callback fires. It then inspects the
 * recorded request, the callback's report id or error, and what is left in the temporary folder.
 * The request body is split at its multipart boundary and the archive part is gunzipped to find
 * the log texts. A table test drives uploadCompleteWithResponse directly to fix how each service
 * answer maps to an id or an error.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "noxautils/ReportServiceTest.h"
#include "noxautils/logupload/NoxaLogUploaderBase.h"
#include "noxautils/logupload/VuMultipartHTTP.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"

using fixtures::ScriptedAnswer;
using fixtures::answer;
using noxa::LogUploadError;
using noxa::NoxaLogUploaderBase;
using noxa::VuMultipartHTTP;
namespace fs = std::filesystem;

namespace {

// Expected in the authenticationToken header of each upload; the first test also checks it never
// appears in the captured log.
constexpr const char* kDefaultToken = "E4C8A0F2B6D9E1C3A7F5B0D2E8C4A6F1B9D3E7C5A2F8B4D0E6C1A9F3B7D5E2C0";

// What the completion callback reported; called stays false until it runs.
struct Outcome {
    bool called = false;
    std::optional<std::string> reportId;
    std::optional<LogUploadError> error;
};

// Inflates a whole gzip member: windowBits 15 + 16 makes zlib expect a gzip header and trailer
// rather than a raw zlib stream. It returns an empty string unless the stream reaches its end, so
// a cut or damaged archive fails the caller's emptiness check.
std::string gunzip(std::string_view compressed) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    int result = Z_OK;
    // inflate returns Z_OK while it makes progress; each round drains up to 16 KiB of output, and
    // the loop ends on Z_STREAM_END or on any error code.
    while (result == Z_OK) {
        char buffer[16384];
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        // sizeof buffer - avail_out is the number of bytes written in this round.
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

class LogUpload : public ReportServiceTest {
protected:
    // The base SetUp runs first; the temporary and log folders are then made under Paths::home().
    void SetUp() override {
        ReportServiceTest::SetUp();
        // Archives go to a temporary folder of this test alone.
        fs::create_directories(platform::Paths::home() / "tmp");
        // The last argument 1 replaces any TMPDIR that is already set.
        setenv("TMPDIR", (platform::Paths::home() / "tmp").c_str(), 1);
        logs = platform::Paths::home() / "Logs";
        fs::create_directories(logs);
        // Two files with consecutive dates; the first test finds both texts and the later file's
        // name inside the archive.
        std::ofstream(logs / "TestViewer_2024_01_02.log") << "2024/01/02 10:00:00:000 first day\n";
        std::ofstream(logs / "TestViewer_2024_01_03.log") << "2024/01/03 10:00:00:000 second day\n";
        uploader->setLogFolders({logs});
    }
    void TearDown() override {
        // Undoes SetUp in reverse order before the base fixture tears down.
        fs::remove_all(logs);
        unsetenv("TMPDIR");
        ReportServiceTest::TearDown();
    }

    // Fields default to a lone report_type of 2. The outcome lives in a shared pointer captured by
    // the callback, so the callback still writes into valid memory if it runs after a timed-out
    // wait.
    Outcome upload(NoxaLogUploaderBase::Fields fields = {{"report_type", "2"}}) {
        auto outcome = std::make_shared<Outcome>();
        uploader->uploadLogsToUrl(std::string("https://") + kHost + "/api/reportCrash", std::move(fields),
                                  [this, outcome](std::optional<std::string> id, std::optional<LogUploadError> error) {
                                      // The completion must be delivered on the main run loop, not
                                      // on a network thread.
                                      EXPECT_TRUE(main->isCurrent());
                                      *outcome = {true, std::move(id), std::move(error)};
                                  });
        // Spins the main loop for up to 20 seconds; on timeout the test fails and an Outcome with
        // called false is returned.
        EXPECT_TRUE(main->runUntil([&] { return outcome->called; }, std::chrono::seconds(20)));
        return *outcome;
    }

    // Archives left in the temporary folder by this uploader.
    size_t archivesLeft() const {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(platform::Paths::temporary())) {
            // The bool adds as 0 or 1, counting only files whose names start with the log prefix.
            count += entry.path().filename().string().starts_with("TestViewer_");
        }
        return count;
    }

    fs::path logs;
    // Made anew for each test object, so no folders or state carry over from one test to the next.
    std::shared_ptr<TestLogUploader> uploader = std::make_shared<TestLogUploader>();
};

}  // namespace

TEST_F(LogUpload, PostsTheArchiveWithHeadersAndFieldsAndReadsTheReportId) {
    LogCapture capture;
    server.enqueue(answer(R"({"result":"SUCCESS","details":{"id":12345}})"));
    const Outcome outcome = upload({{"report_type", "2"}, {"application_uid", "ST_MAC_VIEWER"}});
    EXPECT_EQ(outcome.reportId, "12345");
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(archivesLeft(), 0u) << "the archive is deleted after the upload";

    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/reportCrash");
    EXPECT_EQ(request.header("torq-auth"), "1");
    EXPECT_EQ(request.header("User-Agent"), "Torq-Client");
    EXPECT_EQ(request.header("authenticationToken"), kDefaultToken);
    EXPECT_EQ(request.header("x-productid"), "st");
    EXPECT_FALSE(request.header("torq-arch").empty());
    // The local-time header is exactly 14 digits.
    EXPECT_TRUE(hasShape(request.header("x-vu-local-time"), "DDDDDDDDDDDDDD"));
    const std::string contentType = request.header("Content-Type");
    ASSERT_TRUE(contentType.starts_with("multipart/form-data; boundary=")) << contentType;
    // The boundary is everything after the first '=' in the Content-Type value.
    const std::string boundary = contentType.substr(contentType.find('=') + 1);

    const std::string& body = request.body;
    EXPECT_TRUE(body.starts_with("--" + boundary + "\r\n"));
    EXPECT_TRUE(body.ends_with("\r\n--" + boundary + "--\r\n"));
    EXPECT_NE(body.find("name=\"report_type\"\r\n\r\n2\r\n"), std::string::npos);
    const std::string filePart = "name=\"crash_log\"; filename=\"TestViewer_";
    const size_t fileName = body.find(filePart);
    ASSERT_NE(fileName, std::string::npos);
    // The 22 characters after the file-name prefix are 14 digits, then ".tar.gz" and the closing
    // quote.
    EXPECT_TRUE(hasShape(std::string_view(body).substr(fileName + filePart.size(), 22), "DDDDDDDDDDDDDD.tar.gz\""));
    const std::string typeLine = "Content-Type: application/x-gzip-compressed\r\n\r\n";
    // The archive bytes run from the blank line after the file part's Content-Type to the CRLF
    // before the closing boundary.
    const size_t start = body.find(typeLine) + typeLine.size();
    const size_t end = body.rfind("\r\n--" + boundary + "--");
    const std::string tar = gunzip(std::string_view(body).substr(start, end - start));
    ASSERT_FALSE(tar.empty());
    EXPECT_NE(tar.find("first day"), std::string::npos);
    EXPECT_NE(tar.find("second day"), std::string::npos);
    // Finding the file name shows the archive holds the logs as named entries, not just their
    // text.
    EXPECT_NE(tar.find("TestViewer_2024_01_03.log"), std::string::npos);

    EXPECT_FALSE(capture.contains(kDefaultToken)) << "the upload token is never logged";
}

TEST_F(LogUpload, ErrorAnswerAndTransportFailure) {
    LogCapture capture;
    server.enqueue(answer(R"({"result":"ERROR","details":{"message":"bad token"}})"));
    Outcome outcome = upload();
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->domain, "NoxaLogUploaderBase");
    EXPECT_EQ(outcome.error->code, 0);
    EXPECT_EQ(outcome.error->description, "Log upload complete with error");
    EXPECT_FALSE(outcome.reportId.has_value());
    // The service's details object is logged after the error description.
    EXPECT_TRUE(capture.contains("Log upload complete with error: {\"message\":\"bad token\"}"));

    // A dropped connection gives a transport error in the other domain with a nonzero code, and
    // the archive is still deleted.
    ScriptedAnswer drop;
    drop.drop = true;
    server.enqueue(drop);
    outcome = upload();
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->domain, "NoxaLogUploader");
    EXPECT_EQ(outcome.error->description, "File send error");
    EXPECT_NE(outcome.error->code, 0);
    EXPECT_EQ(archivesLeft(), 0u);
}

TEST_F(LogUpload, NoLogFilesCompletesWithAnError) {
    // A folder that does not exist yields no logs, so the upload ends in an error before any
    // request is sent.
    uploader->setLogFolders({logs / "missing"});
    const Outcome outcome = upload();
    EXPECT_TRUE(outcome.error.has_value());
    EXPECT_TRUE(server.requests().empty());
}

TEST(UploadAnswer, ReadingsOfTheServiceAnswer) {
    struct Case {
        std::optional<std::string> response;
        std::optional<LogUploadError> error;
        std::optional<std::string> expectedId;
        std::optional<std::string> expectedError;
    };
    // Each row holds the raw answer, a transport error, and the expected id and error description.
    // An id may be a number or a string. SUCCESS without details gives neither id nor error. A
    // non-SUCCESS result, non-JSON text or a JSON array is an error. An empty or absent answer
    // gives neither, and a transport error passes its own description through.
    const Case cases[] = {
        {R"({"result":"SUCCESS","details":{"id":12345}})", std::nullopt, "12345", std::nullopt},
        {R"({"result":"SUCCESS","details":{"id":"A-1"}})", std::nullopt, "A-1", std::nullopt},
        {R"({"result":"SUCCESS"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"result":"FAILED","details":"x"})", std::nullopt, std::nullopt, "Log upload complete with error"},
        {"<html>502</html>", std::nullopt, std::nullopt, "Log upload complete with error"},
        {R"(["SUCCESS"])", std::nullopt, std::nullopt, "Log upload complete with error"},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, LogUploadError{"NoxaLogUploader", -1001, "File send error"}, std::nullopt, "File send error"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        bool called = false;
        NoxaLogUploaderBase::uploadCompleteWithResponse(
            c.response, c.error, [&](std::optional<std::string> id, std::optional<LogUploadError> error) {
                called = true;
                EXPECT_EQ(id, c.expectedId) << "case " << i;
                EXPECT_EQ(error ? std::optional(error->description) : std::nullopt, c.expectedError) << "case " << i;
            });
        // called is checked right after the call, so the callback must run before
        // uploadCompleteWithResponse returns.
        EXPECT_TRUE(called) << "case " << i;
    }
}
