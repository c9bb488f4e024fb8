/*
 * Runs crash-report upload tests against a loopback HTTPS server that poses as the configured US
 * report host. Each test gets a certificate authority for that host, a server using it, and a
 * headless main queue, all installed as shared platform objects in SetUp and removed in TearDown.
 * offMain runs blocking work on a worker thread while the test thread pumps the queue.
 * TestLogUploader sends each archive as one multipart post from the main queue and reports the
 * reply or the failure through the completion stored on the request. formPairs splits a form body
 * so tests can check the fields that were sent.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <any>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/logupload/NoxaLogUploaderBase.h"
#include "noxautils/logupload/VuMultipartHTTP.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"

// The crash-report service as a loopback HTTPS server under the name the
// configuration gives its US host, with a pumped main queue.
class ReportServiceTest : public testing::Test {
protected:
    // The authority certifies this name, the configuration gives it as `faultsweep.host_us`, and
    // the shared client sends its port 443 to the local server.
    static constexpr const char* kHost = "faultsweep.example.com";

    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs without a usable
        // certificate.
        ASSERT_TRUE(authority.valid());
        platform::MainQueue::install(main);
        // The `connectTo(kHost, 443)` option sends connections for that host and port to the
        // loopback server, so no real network is used.
        platform::HttpClient::install(
            std::make_shared<platform::HttpClient>(platform::HttpClient::Options{{server.connectTo(kHost, 443)}}));
        // The CA file makes the client trust the test authority's certificate, and the host key
        // points the US report URL at kHost.
        noxa::Configuration::setShared(noxa::Configuration::fromText(
            "tls.ca_file = " + authority.caFile().string() + "\nfaultsweep.host_us = " + kHost + "\n"));
    }
    void TearDown() override {
        // Each shared object is cleared or reset to defaults, so the next test installs its own.
        platform::HttpClient::install(nullptr);
        platform::MainQueue::install(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // Runs `work` on a thread of its own while the main queue is pumped.
    template <typename Work>
    void offMain(Work work) {
        // Atomic because the worker writes it while the main thread's predicate reads it.
        std::atomic<bool> done = false;
        std::thread worker([&] {
            work();
            done = true;
        });
        // Pumping lets work that posts to the main queue and waits for the result finish; after 20
        // seconds the expectation fails.
        EXPECT_TRUE(main->runUntil([&] { return done.load(); }, std::chrono::seconds(20)));
        // Joins even after a timeout, because `work` and `done` are captured by reference and must
        // outlive the thread.
        worker.join();
    }

    fixtures::TestCertificateAuthority authority{{kHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
};

// The pairs of a form body ("a=1&b=%22x%22").
inline std::map<std::string, std::string> formPairs(const std::string& body) {
    auto decode = [](std::string_view text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // A '%' needs two characters after it to count as an escape; otherwise it is copied as
            // it is, and '+' becomes a space.
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                out += text[i] == '+' ? ' ' : text[i];
            }
        }
        return out;
    };
    std::map<std::string, std::string> pairs;
    std::string_view rest = body;
    while (!rest.empty()) {
        const auto end = rest.find('&');
        const std::string_view pair = rest.substr(0, end);
        const auto equals = pair.find('=');
        // A pair without '=' maps its key to an empty value, and a repeated key keeps the last
        // value; "a=1&b=%22x%22" gives a → "1" and b → "\"x\"".
        pairs[decode(pair.substr(0, equals))] = equals == std::string_view::npos ? "" : decode(pair.substr(equals + 1));
        // A trailing '&' leaves `rest` empty and ends the loop, so it adds no empty key.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return pairs;
}

// What the viewer's uploader does: one multipart post per archive, the
// outcome handed back on the main thread.
class TestLogUploader : public noxa::NoxaLogUploaderBase, public noxa::VuMultipartHTTPProtocol {
public:
    std::string appName() const override { return "TestViewer"; }
    std::string productId() const override { return "st"; }
    void uploadFile(const std::filesystem::path& archive, const std::string& url, const Fields& params,
                    const Headers& headers, FileCompletion completion) override {
        // shared_from_this needs the uploader to be owned by a shared_ptr; the request gets only a
        // weak pointer, so it does not keep its delegate alive.
        auto self = std::static_pointer_cast<TestLogUploader>(shared_from_this());
        auto request = noxa::VuMultipartHTTP::initWithDelegate(std::weak_ptr<noxa::VuMultipartHTTPProtocol>(self), url);
        for (const auto& [name, value] : headers) request->addHeader(name, value);
        for (const auto& [name, value] : params) request->AddFormField(name, value);
        request->AddFile("crash_log", archive.filename().string(), "application/x-gzip-compressed", archive);
        // The completion travels in the request's user data; both callbacks any_cast it back, so
        // it must be set as a FileCompletion.
        request->setUserData(std::move(completion));
        // The lambda's copy of `request` keeps the request alive until the main queue prepares and
        // sends it.
        platform::MainQueue::shared().async([request, url] {
            request->PrepareStreamForDispatch();
            request->callURL(url);
        });
    }
    void VuComServerCommMultipartResponseReceived(noxa::VuMultipartHTTP& request, const std::string& text) override {
        std::any_cast<FileCompletion>(request.userData())(text, std::nullopt);
    }
    void VuComServerCommMultipartRequestFailed(noxa::VuMultipartHTTP& request, long code) override {
        // A failure carries the request's code in the error and passes no reply text.
        std::any_cast<FileCompletion>(request.userData())(
            std::nullopt, noxa::LogUploadError{"NoxaLogUploader", code, "File send error"});
    }
};
