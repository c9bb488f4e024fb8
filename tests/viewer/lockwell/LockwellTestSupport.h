/*
 * Shared fixtures for the login-model tests. A fake web window and a recording delegate stand in
 * for the user interface. LockwellServiceTest runs a fake password-manager service on a loopback
 * HTTPS server certified by a test authority. SetUp installs the clock, main queue, routed HTTP
 * client and TLS configuration before the service starts serving; TearDown removes them in reverse
 * order. Tests drive time by advancing the fake clock and pumping the queue through waitFor,
 * settle and nextPoll. storeRecord and storedRecord use the same settings class the model uses.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/lockwell/LockwellService.h"
#include "noxautils/config/Configuration.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SecretStore.h"
#include "platform/net/HttpClient.h"
#include "viewer/lockwell/LockwellSafeSettings.h"
#include "viewer/lockwell/LockwellWebLoginWindow.h"
#include "viewer/lockwell/NoxaLockwellLoginModel.h"

namespace lockwelltest {

// The app token the fake service is built with; stored records carry it as apiSecret.
inline const std::string kAppToken = "7c3e9a0f5b1d8e2a6c4f0b9d3e7a1c5f8b2d6e0a4c9f3b7d1e";
// The same identity goes into stored records and into the model's services, so the model can open
// records this fixture writes.
inline const viewer::LockwellIdentity kIdentity{"tech", "Tech Person", "workstation"};
inline const std::string kTechnician = "alice";

// A web window that records what it shows; the test closes it as a user.
class FakeWebWindow final : public viewer::LockwellWebLoginWindow {
public:
    // Every URL shown is kept in order, but only the latest close callback is held.
    void open(const std::string& url, std::function<void()> onClosed) override {
        urls.push_back(url);
        onClosed_ = std::move(onClosed);
    }
    void close() override {
        // The callback is moved out before it runs, so isOpen is already false while it runs and a
        // second close does nothing.
        if (auto closed = std::move(onClosed_)) closed();
    }
    bool isOpen() const { return static_cast<bool>(onClosed_); }
    std::vector<std::string> urls;

private:
    std::function<void()> onClosed_;
};

// Every outcome the model reports, in order.
class RecordingAuthDelegate final : public noxa::NoxaLockwellAuthDelegate {
public:
    void ssoLoginCanceled() override { events.push_back("canceled"); }
    void didLockwellLoginSucceeded() override { events.push_back("succeeded"); }
    // The label carries the factor method, or "(none)" when the answer named none.
    void didLockwellLoginRequireTwoFA(const std::optional<std::string>& method) override {
        events.push_back("2fa:" + method.value_or("(none)"));
    }
    // Both flags are ignored; any such failure records the same label.
    void didLockwellFailed(bool, bool) override { events.push_back("failed"); }
    void didLockwell2FAAuthFailed() override { events.push_back("2fa-failed"); }
    void ssoLoginFailed() override { events.push_back("sso-failed"); }
    void refreshTokenFailed() override { events.push_back("refresh-failed"); }
    std::vector<std::string> events;
};

// The password-manager service on a loopback HTTPS server for the data
// centres' hosts, with a fake clock, a pumped main queue and an in-memory
// secret store.
class LockwellServiceTest : public testing::Test {
protected:
    void SetUp() override {
        // Everything below depends on the authority's files, so a bad authority stops the test
        // here.
        ASSERT_TRUE(authority.valid());
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        std::vector<std::string> routes;
        for (const auto& host : hosts()) {
            // The client's last retries go to the back end's other port.
            routes.push_back(server.connectTo(host, 443));
            routes.push_back(server.connectTo(host, 3377));
        }
        // The client gets only these route strings, so requests to the three hosts on either port
        // reach the loopback server.
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(platform::HttpClient::Options{routes}));
        // Points TLS at the test authority's CA file, so the loopback server's certificate is
        // accepted.
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string()));
        // Serving starts last, once the client and configuration exist.
        service.serveOn(server);
    }

    void TearDown() override {
        // Drains before removing the client so answers already queued run, then drains again so
        // anything posted during the removal runs before the queue goes.
        main->drain();
        platform::HttpClient::install(nullptr);
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        // Resets to a default configuration rather than leaving the test's CA file set.
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // The authority is built from these same hosts, so its certificate covers every routed name.
    static std::vector<std::string> hosts() {
        return {"us.lockwell.example.com", "de.lockwell.example.com", "stage9.lockwell.example.com"};
    }

    // The web-window factory always returns the one fake window, so tests can inspect and close
    // whatever the model opened.
    viewer::NoxaLockwellLoginModel::Services services() {
        viewer::NoxaLockwellLoginModel::Services made;
        made.store = store;
        made.webWindows = [this] { return web; };
        made.identity = kIdentity;
        return made;
    }

    // Arguments are the region, the technician, the client app name sent in a header, and the
    // services; every model reports to the one listener.
    std::shared_ptr<viewer::NoxaLockwellLoginModel> model(const std::string& region = "us") {
        auto made = viewer::NoxaLockwellLoginModel::make(region, kTechnician, "Farlink Viewer 1.0", services());
        made->setDelegate(listener);
        return made;
    }

    // Pumps the main queue until `done` (real time bounded).
    bool waitFor(const std::function<bool()>& done) { return main->runUntil(done, std::chrono::seconds(20)); }
    bool waitForEvents(size_t count) {
        return waitFor([this, count] { return listener->events.size() >= count; });
    }
    // Moves the clock to the next poll of a pending single sign-on and
    // waits until its answer armed the one after, or the sign-on ended.
    bool nextPoll(const std::weak_ptr<viewer::NoxaLockwellLoginModel>& model, size_t pollsSoFar) {
        // The event count before the poll lets a new event, meaning the sign-on ended, stop the
        // wait as well.
        const size_t events = listener->events.size();
        // Five seconds is the poll interval, so this fires exactly one armed poll.
        clock->advance(std::chrono::seconds(5));
        return waitFor([&] {
            const auto held = model.lock();
            // Locking the weak pointer checks the model without keeping it alive; the poll counts
            // as answered once the service has seen more polls than before and the next one is
            // armed.
            const bool answered = service.count("v2/sso/get_token") > pollsSoFar && held && held->isPollArmed();
            return answered || listener->events.size() > events;
        });
    }
    // Lets answers in flight arrive without advancing the clock.
    void settle() {
        // The condition is never true, so this always pumps for the full 200 ms while the clock
        // stands still and no timer fires.
        main->runUntil([] { return false; }, std::chrono::milliseconds(200));
    }

    std::pair<bool, viewer::LockwellSafeSettings> storedRecord() {
        std::optional<std::pair<bool, viewer::LockwellSafeSettings>> result;
        // A fresh settings object for the fixed technician and identity, reading whatever the
        // model last saved.
        viewer::LockwellSafeSettings(kTechnician, store, kIdentity)
            .loadLockWellSettings([&result](bool loaded, viewer::LockwellSafeSettings read) {
                result.emplace(loaded, std::move(read));
            });
        main->drain();
        EXPECT_TRUE(result.has_value());
        return std::move(*result);
    }

    // Writes a sign-on record holding the given tokens and region, with fixed phrases, legacy
    // token and app token.
    void storeRecord(const std::string& access, const std::string& refresh, const std::string& region = "us") {
        viewer::LockwellSafeSettings record(kTechnician, store, kIdentity);
        record.isSSO = true;
        record.email = "tech@example.com";
        record.datacenter = region;
        record.apiPassPhrase = record.apiPhrase = "enc-passphrase-1";
        record.apiToken = "legacy-token-1";
        record.apiSecret = kAppToken;
        record.accessToken = access;
        record.refreshToken = refresh;
        // Saves without a callback; the drain lets the store write finish before the test goes on.
        record.saveLockWellSettings();
        main->drain();
    }

    // Members are built in declaration order: the authority before the server that uses it, and
    // the clock before the queue built on it.
    fixtures::TestCertificateAuthority authority{hosts()};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<platform::MemorySecretStore> store = std::make_shared<platform::MemorySecretStore>();
    std::shared_ptr<FakeWebWindow> web = std::make_shared<FakeWebWindow>();
    std::shared_ptr<RecordingAuthDelegate> listener = std::make_shared<RecordingAuthDelegate>();
    fixtures::LockwellService service{kAppToken, fixtures::LockwellService::Account{}};
};

}  // namespace lockwelltest
