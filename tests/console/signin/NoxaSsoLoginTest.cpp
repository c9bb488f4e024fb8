/*
 * Tests the single sign-on state machine: it asks for the sign-in address, opens it in a browser,
 * polls the token status on a main-queue timer, and gives the token back when an attempt ends
 * early. The machine is subclassed so every request, opened address and browser close is recorded
 * instead of sent. The test plays the service by passing answers to responseReceived or
 * responseError under the request's tag. A fake clock and a headless main queue make poll timing
 * exact to the millisecond. A last fixture runs the real console flavour against a loopback HTTPS
 * server to check the form-encoded requests on the wire.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/techws/FakeTechWebService.h"
#include "noxautils/config/Configuration.h"
#include "platform/net/HttpClient.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/NoxaSsoLogin.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/URLOpener.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;
using console::NoxaLoginAccountOption;
using console::NoxaSsoLoginBase;

// One request as the machine handed it to the transport: its tag, full address, form fields and
// headers.
struct SentRequest {
    std::string tag;
    std::string url;
    NoxaSsoLoginBase::Fields fields;
    NoxaSsoLoginBase::Fields headers;
};

// The sign-on machine with its transport and browser recorded.
class RecordingSsoLogin final : public NoxaSsoLoginBase {
public:
    using NoxaSsoLoginBase::NoxaSsoLoginBase;
    std::vector<SentRequest> sent;
    std::vector<std::string> opened;
    int webClosed = 0;

protected:
    // A fixed language and version, so the start request's fields can be compared exactly.
    std::string currentLangage() const override { return "de"; }
    std::string consoleVersion() const override { return "9.1"; }
    // Records instead of sending; answers only arrive when the test calls responseReceived or
    // responseError with the same tag.
    void sendRequestWithTag(const std::string& tag, const std::string& url, const Fields& fields,
                            const Fields& headers) override {
        sent.push_back({tag, url, fields, headers});
    }
    // Only records the address, so no browser opens.
    void openUrlOnWeb(const std::string& url) override { opened.push_back(url); }
    void closeWeb() override { ++webClosed; }
};

class RecordingDelegate final : public console::NoxaSsoLoginDelegate {
public:
    // Keeps each delivered list and each ending, in order; a nullopt error means the attempt ended
    // without text.
    void ssoLoginHandleLoginAccountOptions(NoxaSsoLoginBase&, const std::vector<NoxaLoginAccountOption>& list) override {
        options.push_back(list);
    }
    void ssoLoginCanceledWithError(NoxaSsoLoginBase&, const std::optional<std::string>& error) override {
        errors.push_back(error);
    }
    std::vector<std::vector<NoxaLoginAccountOption>> options;
    std::vector<std::optional<std::string>> errors;
};

// The address answer that moves the machine to waiting: it carries both a token and an https
// address.
const std::string kUrlAnswer =
    R"({"retcode":"0x00000001","token":"tok-1","url":"https://signin.example.com/go?t=tok-1"})";
const std::string kGeneric = "mivo_console_text_login_form_error_generic_login_error";

class SsoMachineTest : public testing::Test {
protected:
    // Installs the fake clock and queue before any timer can be armed. The destructor releases the
    // machine and drains before uninstalling them, so its last queued work still runs.
    SsoMachineTest() {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
    }
    ~SsoMachineTest() override {
        sso.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }
    // Moves fake time, then runs whatever became due, such as the poll timer.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }
    // Started, with the address answered: waiting with "tok-1".
    void startWaiting() {
        sso->doSsoLogin();
        sso->responseReceived(kUrlAnswer, "getSsoLoginUrl");
    }
    // Counts requests by tag, since give-backs and restarts are mixed in with polls.
    size_t sentWithTag(const std::string& tag) const {
        size_t count = 0;
        for (const auto& request : sso->sent) count += request.tag == tag ? 1 : 0;
        return count;
    }
    // The generic login error in the current language, used when the service gives no text of its
    // own.
    std::string generic() const { return console::NoxaLanguage::get(kGeneric); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<RecordingSsoLogin> sso = std::make_shared<RecordingSsoLogin>(delegate);
};

// The start request carries lang, console_type and console_version with the json response-type
// header. After the address answer the address is opened, and the first status check goes out at
// exactly 5 s, not at 4999 ms, carrying the token.
TEST_F(SsoMachineTest, StartAsksForTheAddressThenOpensItAndChecksAfterFiveSeconds) {
    sso->doSsoLogin();
    ASSERT_EQ(sso->sent.size(), 1u);
    EXPECT_EQ(sso->sent[0].tag, "getSsoLoginUrl");
    EXPECT_TRUE(sso->sent[0].url.ends_with("/v2/console/getSsoLoginUrl")) << sso->sent[0].url;
    EXPECT_EQ(sso->sent[0].fields,
              (NoxaSsoLoginBase::Fields{{"lang", "de"}, {"console_type", "ios"}, {"console_version", "9.1"}}));
    EXPECT_EQ(sso->sent[0].headers, (NoxaSsoLoginBase::Fields{{"response-type", "json"}}));

    sso->responseReceived(kUrlAnswer, "getSsoLoginUrl");
    EXPECT_EQ(sso->opened, std::vector<std::string>{"https://signin.example.com/go?t=tok-1"});
    EXPECT_TRUE(sso->isInProgress());
    advance(4999ms);
    EXPECT_EQ(sso->sent.size(), 1u);
    advance(1ms);
    ASSERT_EQ(sso->sent.size(), 2u);
    EXPECT_EQ(sso->sent[1].tag, "getSsoLoginTokenStatus");
    EXPECT_TRUE(sso->sent[1].url.ends_with("/v2/console/getSsoLoginTokenStatus"));
    EXPECT_EQ(sso->sent[1].fields, (NoxaSsoLoginBase::Fields{{"lang", "de"}, {"token", "tok-1"}}));
}

// The waiting answer's check_interval_seconds sets the next poll. A positive number or numeric
// string is used: 12 gives 12 s and "7" gives 7 s. Zero, a negative number, a non-numeric string
// or no value falls back to 5 s. Each round checks that nothing is sent 1 ms before the wait and
// one poll is sent at it.
TEST_F(SsoMachineTest, WaitingAnswerSetsTheNextCheck) {
    struct Case {
        const char* interval;  // the JSON value, or none
        platform::Duration wait;
    };
    const Case cases[] = {{"0", 5s}, {nullptr, 5s}, {"\"abc\"", 5s}, {"-3", 5s}, {"12", 12s}, {"\"7\"", 7s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval ? c.interval : "absent");
        // A fresh machine each round, so earlier rounds' timers and requests do not count.
        sso = std::make_shared<RecordingSsoLogin>(delegate);
        startWaiting();
        advance(5s);
        ASSERT_EQ(sentWithTag("getSsoLoginTokenStatus"), 1u);
        std::string answer = R"({"retcode":"0x00000001","status":"waiting")";
        if (c.interval) answer += std::string(R"(,"check_interval_seconds":)") + c.interval;
        sso->responseReceived(answer + "}", "getSsoLoginTokenStatus");
        advance(c.wait - 1ms);
        EXPECT_EQ(sentWithTag("getSsoLoginTokenStatus"), 1u);
        advance(1ms);
        EXPECT_EQ(sentWithTag("getSsoLoginTokenStatus"), 2u);
    }
}

// Options come back in the service's order and end the attempt: it is no longer in progress, the
// timer is disarmed and the browser is closed, with no give-back of the token and no error.
TEST_F(SsoMachineTest, AccountOptionsAreDeliveredInOrderAndEndTheAttempt) {
    startWaiting();
    advance(5s);
    sso->responseReceived(
        R"({"retcode":"0x00000001","loginAccountOptions":[
            {"loginAccountOption":{"email":"a@x.com","label":"Acme","loginToken":"lt-a","region":"eu","regionFriendlyName":"Europe"}},
            {"loginAccountOption":{"email":"a@x.com","label":"Beta","loginToken":"lt-b","region":"us","regionFriendlyName":"USA"}}]})",
        "getSsoLoginTokenStatus");
    ASSERT_EQ(delegate->options.size(), 1u);
    const auto& options = delegate->options[0];
    ASSERT_EQ(options.size(), 2u);
    // The second field is not in the answer and stays empty.
    EXPECT_EQ(options[0], (NoxaLoginAccountOption{"a@x.com", std::nullopt, "Acme", "lt-a", "eu", "Europe"}));
    EXPECT_EQ(options[1].label, "Beta");
    EXPECT_EQ(options[1].region, "us");
    EXPECT_FALSE(sso->isInProgress());
    EXPECT_FALSE(sso->isWaitTimerArmed());
    EXPECT_GE(sso->webClosed, 1);
    // Nothing more is checked, and nothing is given back.
    advance(60s);
    EXPECT_EQ(sentWithTag("getSsoLoginTokenStatus"), 1u);
    EXPECT_EQ(sentWithTag("cancelLoginToken"), 0u);
    EXPECT_TRUE(delegate->errors.empty());
}

// A refusal passes on the customerror errormsg when present, else the generic text; a non-JSON
// answer also gives the generic text. A success code with status "denied" ends with no text. Every
// case gives the token back once and stops polling.
TEST_F(SsoMachineTest, RefusedStatusCheckEndsTheAttemptWithTheServiceTextOrTheGenericOne) {
    struct Case {
        std::string answer;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases{
        {R"({"retcode":"0x80000001","customerror":{"errormsg":"Token expired"}})", "Token expired"},
        {R"({"retcode":"0x80000001"})", generic()},
        {"<html>not json", generic()},
        {R"({"retcode":"0x00000001","status":"denied"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        delegate->errors.clear();
        sso = std::make_shared<RecordingSsoLogin>(delegate);
        startWaiting();
        advance(5s);
        sso->responseReceived(c.answer, "getSsoLoginTokenStatus");
        ASSERT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->errors[0], c.error);
        EXPECT_FALSE(sso->isInProgress());
        // The token is given back once, and polling stops.
        ASSERT_EQ(sentWithTag("cancelLoginToken"), 1u);
        EXPECT_EQ(sso->sent.back().fields, (NoxaSsoLoginBase::Fields{{"token", "tok-1"}}));
        advance(60s);
        EXPECT_EQ(sentWithTag("getSsoLoginTokenStatus"), 1u);
    }
}

// An address answer missing either the token or the url ends the attempt without opening anything,
// polling or telling the delegate.
TEST_F(SsoMachineTest, AddressAnswerWithoutTokenOrUrlEndsQuietly) {
    for (const std::string answer : {R"({"retcode":"0x00000001","url":"https://x.example.com/"})",
                                     R"({"retcode":"0x00000001","token":"t"})"}) {
        SCOPED_TRACE(answer);
        sso = std::make_shared<RecordingSsoLogin>(delegate);
        sso->doSsoLogin();
        sso->responseReceived(answer, "getSsoLoginUrl");
        EXPECT_FALSE(sso->isInProgress());
        EXPECT_TRUE(sso->opened.empty());
        advance(10s);
        EXPECT_EQ(sso->sent.size(), 1u);
    }
    EXPECT_TRUE(delegate->errors.empty());
}

// Addresses with file, javascript or custom schemes, or with no scheme, are not opened, yet the
// attempt keeps its token and polls after 5 s.
TEST_F(SsoMachineTest, AddressThatIsNotAWebAddressIsNotOpenedButPollingStarts) {
    for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "custom-app://open", "not a url"}) {
        SCOPED_TRACE(url);
        sso = std::make_shared<RecordingSsoLogin>(delegate);
        sso->doSsoLogin();
        sso->responseReceived(R"({"retcode":"0x00000001","token":"t","url":")" + url + R"("})", "getSsoLoginUrl");
        EXPECT_TRUE(sso->opened.empty());
        EXPECT_TRUE(sso->isInProgress());
        advance(5s);
        EXPECT_EQ(sentWithTag("getSsoLoginTokenStatus"), 1u);
    }
}

// A transport failure before any token is held ends with the generic text when the error text is
// empty, and gives nothing back. During polling the transport's own text is passed on and the
// token is given back once.
TEST_F(SsoMachineTest, TransportFailureEndsWithItsTextAndGivesATokenBack) {
    sso->doSsoLogin();
    sso->responseError("", "getSsoLoginUrl");
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0], generic());
    EXPECT_EQ(sentWithTag("cancelLoginToken"), 0u);  // no token was held

    delegate->errors.clear();
    sso = std::make_shared<RecordingSsoLogin>(delegate);
    startWaiting();
    advance(5s);
    sso->responseError("The server could not be reached: the connection was broken off.", "getSsoLoginTokenStatus");
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0], "The server could not be reached: the connection was broken off.");
    EXPECT_EQ(sentWithTag("cancelLoginToken"), 1u);
    EXPECT_FALSE(sso->isInProgress());
}

// Cancelling while waiting gives the token back once, to cancelLoginToken with the json header,
// and a second cancel sends nothing more. No answer to the give-back reaches the delegate or
// restarts polling.
TEST_F(SsoMachineTest, CancelWhileWaitingGivesTheTokenBackOnceAndItsAnswersAreSilent) {
    startWaiting();
    sso->cancelLogin();
    ASSERT_EQ(sentWithTag("cancelLoginToken"), 1u);
    EXPECT_TRUE(sso->sent.back().url.ends_with("/v2/console/cancelLoginToken"));
    EXPECT_EQ(sso->sent.back().fields, (NoxaSsoLoginBase::Fields{{"token", "tok-1"}}));
    EXPECT_EQ(sso->sent.back().headers, (NoxaSsoLoginBase::Fields{{"response-type", "json"}}));
    EXPECT_FALSE(sso->isInProgress());
    sso->cancelLogin();
    EXPECT_EQ(sentWithTag("cancelLoginToken"), 1u);
    // Whatever becomes of the give-back, the technician who cancelled hears
    // nothing, and no check follows.
    sso->responseError("unreachable", "cancelLoginToken");
    sso->responseReceived(R"({"retcode":"0x80000001","customerror":{"errormsg":"gone"}})", "cancelLoginToken");
    sso->responseReceived(R"({"retcode":"0x00000001"})", "cancelLoginToken");
    advance(60s);
    EXPECT_TRUE(delegate->errors.empty());
    EXPECT_EQ(sentWithTag("getSsoLoginTokenStatus"), 0u);
}

// Starting again while waiting sends the give-back before the new address request, and the old
// token's poll timer never fires.
TEST_F(SsoMachineTest, NewAttemptWhileWaitingGivesTheEarlierTokenBackFirst) {
    startWaiting();
    sso->doSsoLogin();
    ASSERT_EQ(sso->sent.size(), 3u);
    EXPECT_EQ(sso->sent[1].tag, "cancelLoginToken");
    EXPECT_EQ(sso->sent[2].tag, "getSsoLoginUrl");
    advance(10s);
    EXPECT_EQ(sentWithTag("getSsoLoginTokenStatus"), 0u);
}

// readSsoAnswer marks empty text and non-object JSON as unparsed. Fields of the wrong type read as
// empty: a numeric retcode gives "", a numeric token gives none and a string customerror gives no
// message. Non-object list entries still count as options, so two entries give two, and a numeric
// email leaves username empty.
TEST(SsoAnswerTest, ReadsFieldsDefensively) {
    EXPECT_FALSE(console::readSsoAnswer("").parsed);
    EXPECT_FALSE(console::readSsoAnswer("[1,2]").parsed);
    const auto odd = console::readSsoAnswer(
        R"({"retcode":1,"token":7,"customerror":"x","loginAccountOptions":[3,{"loginAccountOption":{"email":5}}]})");
    EXPECT_TRUE(odd.parsed);
    EXPECT_EQ(odd.retcode, "");
    EXPECT_FALSE(odd.token);
    EXPECT_FALSE(odd.errorMessage);
    ASSERT_TRUE(odd.loginAccountOptions);
    EXPECT_EQ(odd.loginAccountOptions->size(), 2u);
    EXPECT_EQ((*odd.loginAccountOptions)[1].username, "");
}

// The console's flavour over a loopback sign-in service (the default
// sign-in host): the wire form of the three requests.
class SsoWireTest : public testing::Test {
protected:
    // The host the client routes to the loopback server, named in the test authority's
    // certificate.
    static constexpr const char* kSignInHost = "signin.st.example.com";
    SsoWireTest() {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // Connections to the sign-in host on port 443 go to the loopback server.
        platform::HttpClient::install(
            std::make_shared<platform::HttpClient>(platform::HttpClient::Options{{techServer.connectTo(kSignInHost, 443)}}));
        // Points TLS at the test authority's CA file so the loopback server's certificate is
        // accepted.
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string()));
    }
    // Drains the queue after the client is uninstalled, so queued callbacks still run while the
    // queue is installed; then the shared state is reset.
    ~SsoWireTest() override {
        platform::HttpClient::install(nullptr);
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }
    // Runs the queue until done holds, with a 10 s limit, since real network answers arrive
    // asynchronously.
    bool runUntil(const std::function<bool()>& done) { return main->runUntil(done, 10s); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    fixtures::TestCertificateAuthority authority{{kSignInHost}};
    fixtures::HttpsTestServer techServer{authority};
};

// Three queued answers serve, in order, the address request, one waiting poll with a 2 s interval,
// and the give-back. Once the poll has re-armed the timer, cancelling sends the give-back. All
// three go to their paths with the json header; the first is a form with console_type "mac", and
// the last carries the token.
TEST_F(SsoWireTest, RequestsArePostedAsFormsWithTheJsonHeader) {
    platform::RecordingURLOpener browser;
    auto delegate = std::make_shared<RecordingDelegate>();
    auto sso = console::NoxaSsoLogin::create(delegate);
    techServer.enqueue(fixtures::answer(kUrlAnswer));
    techServer.enqueue(fixtures::answer(R"({"retcode":"0x00000001","status":"waiting","check_interval_seconds":2})"));
    techServer.enqueue(fixtures::answer(R"({"retcode":"0x00000001"})"));
    sso->doSsoLogin();
    ASSERT_TRUE(runUntil([&] { return !browser.opened().empty(); }));
    EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://signin.example.com/go?t=tok-1"});
    // The first poll goes out at 5 s; once its waiting answer re-arms the timer, the attempt is
    // mid-wait.
    advance(5s);
    ASSERT_TRUE(runUntil([&] { return sso->isWaitTimerArmed(); }));
    LogCapture log;
    sso->cancelLogin();
    ASSERT_TRUE(techServer.waitForRequests(3, 10s));
    // The give-back call runs to its answer, which only goes to the log.
    ASSERT_TRUE(runUntil([&] { return log.contains("Cancel login answer: done"); }));
    const auto requests = techServer.requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::vector<std::string> paths{"/v2/console/getSsoLoginUrl", "/v2/console/getSsoLoginTokenStatus",
                                         "/v2/console/cancelLoginToken"};
    for (size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(requests[index].target, paths[index]);
        EXPECT_EQ(requests[index].header("response-type"), "json");
    }
    const auto first = fixtures::FakeTechWebService::decodeForm(requests[0].body);
    ASSERT_TRUE(first);
    // Copied into a map so fields can be looked up by name whatever their order in the body.
    std::map<std::string, std::string> fields(first->begin(), first->end());
    EXPECT_EQ(fields["console_type"], "mac");
    EXPECT_EQ(fields.count("lang"), 1u);
    EXPECT_EQ(fields.count("console_version"), 1u);
    const auto last = fixtures::FakeTechWebService::decodeForm(requests[2].body);
    ASSERT_TRUE(last);
    const std::map<std::string, std::string> lastFields(last->begin(), last->end());
    EXPECT_EQ(lastFields.at("token"), "tok-1");
    EXPECT_FALSE(sso->isInProgress());
    EXPECT_TRUE(delegate->errors.empty());
}

}  // namespace
