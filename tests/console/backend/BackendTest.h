/*
 * Sets up the shared fixture for the console's back-end tests. It installs a fake clock and a
 * headless main queue driven by that clock. It installs an HTTP client whose connections for the
 * technician and push hosts go to two loopback HTTPS servers signed by one test authority. It sets
 * a configuration that points TLS at that authority's CA file and the realtime base at the push
 * URL. Tests move time with advance and wait with runUntil, and the destructor undoes each
 * install.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "console/signin/UserData.h"
#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/techws/FakeTechWebService.h"
#include "noxautils/config/Configuration.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"

namespace test::console {

using namespace std::chrono_literals;

inline const std::string kTechHost = "techws.example.com";
inline const std::string kPushHost = "push.example.com";
inline const std::string kTechURL = "https://techws.example.com/techws.php";
inline const std::string kPushURL = "https://push.example.com/";

// The technician web service and the push service on loopback HTTPS, the
// fake clock and a pumped main queue.
class BackendTest : public testing::Test {
protected:
    BackendTest() {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // The URLs name hosts on port 443, and each connectTo entry ties one of those hosts to a
        // local server, so calls to kTechURL reach techServer and calls to kPushURL reach
        // pushServer.
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{
            {techServer.connectTo(kTechHost, 443), pushServer.connectTo(kPushHost, 443)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string() +
                                                                     "\nrealtime.base_url = " + kPushURL));
        userData->Username = "tech@example.com";
        userData->LoginKey = "LK-7f3e-secret";
        userData->Channel = "tech-channel-42";
        userData->SubscriptionKey = "sub-c-key-99";
    }

    ~BackendTest() override {
        // This runs before the drain so that network work can no longer post to main once the
        // drain has run and main is uninstalled.
        platform::HttpClient::install(nullptr);  // joins the network thread
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // Moves the fake clock and runs what became due.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }

    // Fails rather than hangs: it gives up after 10 s, and callers wrap it in ASSERT_TRUE.
    bool runUntil(const std::function<bool()>& done) { return main->runUntil(done, 10s); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    // Built on the fake clock, so timed work is due only when advance moves the clock; clock is
    // declared first because this initialiser reads it.
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    // Declared before both servers and the service because they are constructed from it.
    fixtures::TestCertificateAuthority authority{{kTechHost, kPushHost}};
    fixtures::HttpsTestServer techServer{authority};
    fixtures::HttpsTestServer pushServer{authority};
    fixtures::FakeTechWebService service{techServer};
    std::shared_ptr<::console::UserData> userData = std::make_shared<::console::UserData>();
};

}  // namespace test::console
