/*
 * Tests VuMultipartHTTP, which builds a multipart/form-data POST body from form fields and file
 * parts. Fields and streams are appended in call order, each opened by a boundary line, and
 * PrepareStreamForDispatch closes the body with the final boundary. postParams() returns the body
 * bytes and headers() the header map. The tests fix the exact byte layout, how headers are
 * replaced, and the shape of the generated boundary.
 */
#include <gtest/gtest.h>

#include <string>

#include "noxautils/logupload/VuMultipartHTTP.h"

using noxa::Bytes;
using noxa::VuMultipartHTTP;

namespace {

// Copies the body bytes into a string so whole bodies compare and print as text.
std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST(VuMultipartHTTP, BodyOfFieldsAndFile) {
    VuMultipartHTTP request({}, "https://example.com", "BOUNDARY");
    request.AddFormField("report_type", "2");
    request.AddFormField("application_uid", "ST_MAC_VIEWER");
    const Bytes archive{0x1f, 0x8b, 0x00, 0xff};
    request.AddStream("crash_log", "app_20240102030405.tar.gz", "application/x-gzip-compressed", archive);
    request.PrepareStreamForDispatch();

    // The first part opens with "--BOUNDARY" and each later one with a CRLF before it; the file's
    // binary bytes, a NUL among them, go in unchanged, and the body ends with the closing boundary
    // and a CRLF.
    const std::string expected = std::string(
        "--BOUNDARY\r\n"
        "Content-Disposition: form-data; name=\"report_type\"\r\n"
        "\r\n"
        "2"
        "\r\n--BOUNDARY\r\n"
        "Content-Disposition: form-data; name=\"application_uid\"\r\n"
        "\r\n"
        "ST_MAC_VIEWER"
        "\r\n--BOUNDARY\r\n"
        "Content-Disposition: form-data; name=\"crash_log\"; filename=\"app_20240102030405.tar.gz\"\r\n"
        "Content-Type: application/x-gzip-compressed\r\n"
        "\r\n") +
        std::string("\x1f\x8b\x00\xff", 4) + "\r\n--BOUNDARY--\r\n";
    EXPECT_EQ(text(request.postParams()), expected);
    EXPECT_EQ(request.headers().at("Content-Type"), "multipart/form-data; boundary=BOUNDARY");

    // After the end the next field starts a new body's first part again.
    request.AddFormField("x", "y");
    EXPECT_TRUE(text(request.postParams()).ends_with("--BOUNDARY--\r\n--BOUNDARY\r\n"
                                                     "Content-Disposition: form-data; name=\"x\"\r\n\r\ny"));
}

TEST(VuMultipartHTTP, FileOnlyBodyHasNoContentTypeHeader) {
    VuMultipartHTTP request({}, "https://example.com", "B");
    // The path does not exist, so the file part's content is empty; with no field before it, this
    // first part still opens with a CRLF, unlike a leading field.
    request.AddFile("crash_log", "a.tar.gz", "application/x-gzip-compressed", "/no/such/file");
    request.addHeader("torq-auth", "1");
    request.addHeader("torq-auth", "2");
    request.PrepareStreamForDispatch();
    EXPECT_EQ(text(request.postParams()),
              "\r\n--B\r\nContent-Disposition: form-data; name=\"crash_log\"; filename=\"a.tar.gz\"\r\n"
              "Content-Type: application/x-gzip-compressed\r\n\r\n\r\n--B--\r\n");
    // The second addHeader with the same name replaces the first.
    EXPECT_EQ(request.headers(), (std::map<std::string, std::string>{{"torq-auth", "2"}}));
}

TEST(VuMultipartHTTP, BoundaryIsDashesAndTheLocalTime) {
    const auto request = VuMultipartHTTP::initWithDelegate({}, "https://example.com");
    const std::string boundary = request->Boundary();
    // 41 characters: 27 dashes, then 14 digits of local time.
    ASSERT_EQ(boundary.size(), 41u);
    EXPECT_EQ(boundary.substr(0, 27), std::string(27, '-'));
    EXPECT_EQ(boundary.find_first_not_of("0123456789", 27), std::string::npos) << boundary;
}
