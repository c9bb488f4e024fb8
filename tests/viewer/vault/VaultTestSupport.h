#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "platform/AsyncTask.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"

namespace vaulttest {

inline const std::string kVaultHost = "vault.example.com";
inline const std::string kVaultBase = "https://vault.example.com/comserver/";

// A loopback HTTPS server standing in for the vault host, trusted through
// the configuration's certificate authority, with a fake clock and a main
// queue the test pumps.
class VaultServerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(authority.valid());
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(
            platform::HttpClient::Options{{server.connectTo(kVaultHost, 443)}}));
        trustAuthority(true);
    }

    void TearDown() override {
        main->drain();
        platform::HttpClient::install(nullptr);  // joins the network thread
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    void trustAuthority(bool trusted) {
        noxa::Configuration::setShared(
            noxa::Configuration::fromText(trusted ? "tls.ca_file = " + authority.caFile().string() : ""));
    }

    // Pumps the main queue until the task ends; its outcome.
    template <class T>
    typename platform::AsyncTask<T>::Outcome await(const platform::AsyncTask<T>& task) {
        EXPECT_TRUE(main->runUntil([&] { return task.ended(); }, std::chrono::seconds(20)));
        // Continuations of the ending run on the main queue too.
        main->drain();
        return task.outcome().value_or(platform::AsyncOutcome<T>::cancellation());
    }

    fixtures::TestCertificateAuthority authority{{kVaultHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
};

}  // namespace vaulttest
