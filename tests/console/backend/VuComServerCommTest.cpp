/*
 * Tests VuComServerComm against the simulated service and tech server that BackendTest provides.
 * Each test creates a call with create(delegate, userData), adds params and headers, and starts
 * callComServerURL. It then pumps the loop with runUntil until the delegate has been told of the
 * result. The service records each parsed call (method, params, headers), while techServer takes
 * enqueued answers and keeps the raw requests. The plain tests at the end check formBody encoding,
 * the tag lookups of ComServerAnswer, and Util's language code and device info.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "BackendTest.h"
#include "console/backend/ComServerAnswer.h"
#include "console/backend/Util.h"
#include "console/backend/VuComServerComm.h"
#include "noxautils/dates/DateFormatter.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/utils/NoxaVersionUtils.h"

namespace {

using namespace test::console;
using console::ComServerError;
using console::VuComServerComm;
using fixtures::answer;

struct Recorder : console::VuComServerCommDelegate {
    void VuComServerCommRequestFailed(VuComServerComm&, const ComServerError& error) override {
        failures.push_back(error);
    }
    void VuComServerCommResponseReceived(VuComServerComm&, const std::string& response) override {
        answers.push_back(response);
    }
    // Sum used by the runUntil predicates: after its n-th call a test waits for reports() to reach
    // n, whether that call answered or failed.
    size_t reports() const { return failures.size() + answers.size(); }
    std::vector<ComServerError> failures;
    std::vector<std::string> answers;
};

// Implements only what is required.
struct FailuresOnly : console::VuComServerCommDelegate {
    // Counts failures only; the response callback is left to the base delegate, which the release
    // test below relies on.
    void VuComServerCommRequestFailed(VuComServerComm&, const ComServerError&) override { ++failures; }
    int failures = 0;
};

class ComServerCommTest : public BackendTest {
protected:
    // A fresh Recorder per test, held by shared_ptr because create takes the delegate that way.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Reads the encoded body bytes as a string so EXPECT_EQ can both compare and print them.
std::string bodyText(const noxa::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Characters that would split a value into new fields (space, &, =, +) are percent-escaped, while
// the unreserved "-._~" pass through unchanged; the last case mixes both non-ASCII rules inside
// one value.
TEST(ComServerFormBody, EachValueStaysOneFieldAndNoCharacterIsLost) {
    const struct {
        std::string value;
        std::string sent;
    } cases[] = {
        {"a b", "a%20b"},
        {"a&b", "a%26b"},
        {"a=b", "a%3Db"},
        {"a+b", "a%2Bb"},
        {"-._~", "-._~"},
        // ISO-8859-1 letters go as their single byte...
        {"\xC3\xA9", "\xE9"},
        // ... letters beyond it as their escaped UTF-8 bytes, instead of
        // emptying the whole body.
        {"\xC5\x81", "%C5%81"},
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "%C5%81\xF3" "d%C5%BA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(bodyText(VuComServerComm::formBody({{"v", c.value}})), "v=" + c.sent);
    }
    // Fields are joined with & in the order given, and an empty value still yields its name
    // followed by =.
    EXPECT_EQ(bodyText(VuComServerComm::formBody({{"a", "1"}, {"b", ""}})), "a=1&b=");
}

TEST_F(ComServerCommTest, PostsTheFormWithSessionCredentialsAndProductHeaders) {
    // The service answers this action with the given retcode body, so the call ends as an answer.
    service.setDefault("0x00000099", answer("<retcode>0x00000001</retcode>"));
    auto call = VuComServerComm::create(recorder, userData);
    call->addParam("action", "0x00000099");
    call->addParam("console_type", "windows");
    // A value with spaces, & and non-ASCII letters; the map check below shows the service decodes
    // it back to the same text.
    call->addParam("name", "Zo\xC3\xAB \xC5\x81ukasz & co");
    // Headers the comm sets itself: the expectations below show that caller values, in any letter
    // case, are replaced and sent only once, while X-Extra is passed through.
    call->addHeader("torq-version", "0.0.1");
    call->addHeader("TORQ-ARCH", "spoofed");
    call->addHeader("X-Extra", "kept");
    call->callComServerURL(kTechURL);
    // The call completes asynchronously; runUntil pumps until the delegate hears anything, and the
    // ASSERT fails if it never does.
    ASSERT_TRUE(runUntil([&] { return recorder->reports() > 0; }));

    ASSERT_EQ(recorder->answers, std::vector<std::string>{"<retcode>0x00000001</retcode>"});
    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 1u);
    const auto& sent = calls[0];
    EXPECT_EQ(sent.method, "POST");
    // console_type is overwritten with the comm's own value, and username and loginkey are added
    // from userData.
    EXPECT_EQ(sent.params, (std::map<std::string, std::string>{{"action", "0x00000099"},
                                                                {"console_type", "mac"},
                                                                {"loginkey", "LK-7f3e-secret"},
                                                                {"name", "Zo\xC3\xAB \xC5\x81ukasz & co"},
                                                                {"username", "tech@example.com"}}));
    EXPECT_EQ(sent.header("torq-version"), noxa::Bundle::appVersion());
    EXPECT_EQ(sent.header("torq-arch"), noxa::NoxaVersionUtils::torqVersion());
    // The equality holds only if the request and this line fall within the same formatted local
    // time.
    EXPECT_EQ(sent.header("x-vu-local-time"), noxa::DateFormatter::nowLocalTimeString());
    EXPECT_EQ(sent.header("X-Extra"), "kept");
    // The raw request shows each product header really went out once, which the parsed header
    // lookup could hide.
    const auto requests = techServer.requests();
    const auto& raw = requests[0];
    EXPECT_EQ(raw.headerCount("torq-version"), 1u);
    EXPECT_EQ(raw.headerCount("torq-arch"), 1u);
}

TEST_F(ComServerCommTest, StatusDecidesBetweenAnswerAndFailure) {
    // A 200 with an empty body still counts as an answer, not as a failure.
    techServer.enqueue(answer(200, ""));
    auto empty = VuComServerComm::create(recorder, userData);
    empty->callComServerURL(kTechURL);
    ASSERT_TRUE(runUntil([&] { return recorder->reports() == 1; }));
    EXPECT_EQ(recorder->answers, std::vector<std::string>{""});

    // A 500 becomes a failure with an empty domain and the status as its code; the description
    // quotes the body with the loginkey value masked as ***.
    techServer.enqueue(answer(500, "<error>db down</error><loginkey>LK-leaked</loginkey>"));
    auto failing = VuComServerComm::create(recorder, userData);
    failing->callComServerURL(kTechURL);
    ASSERT_TRUE(runUntil([&] { return recorder->reports() == 2; }));
    ASSERT_EQ(recorder->failures.size(), 1u);
    const auto& error = recorder->failures[0];
    EXPECT_EQ(error.domain, "");
    EXPECT_EQ(error.code, 500);
    EXPECT_EQ(error.description, "Request to " + kTechURL +
                                     " failed with code 500. Received data: <error>db down</error><loginkey>***"
                                     "</loginkey>");

    // A connection dropped before any status fails in the transport domain with a negative code.
    techServer.enqueue(fixtures::droppedAnswer());
    auto dropped = VuComServerComm::create(recorder, userData);
    dropped->callComServerURL(kTechURL);
    ASSERT_TRUE(runUntil([&] { return recorder->reports() == 3; }));
    EXPECT_EQ(recorder->failures[1].domain, ComServerError::kTransportErrorDomain);
    EXPECT_LT(recorder->failures[1].code, 0);
}

TEST_F(ComServerCommTest, ADroppedCallStillAnswersAndAPartialDelegateHearsOnlyFailures) {
    // A default answer, so both calls below are answered without enqueueing.
    techServer.setDefaultAnswer(answer("<retcode>0x00000001</retcode>"));
    std::weak_ptr<VuComServerComm> released;
    {
        auto call = VuComServerComm::create(recorder, userData);
        released = call;
        call->callComServerURL(kTechURL);
    }
    ASSERT_FALSE(released.expired()) << "the running transfer holds the call";
    ASSERT_TRUE(runUntil([&] { return recorder->reports() == 1; }));
    EXPECT_EQ(recorder->answers.size(), 1u);
    // The call is freed only after the delegate callback has run.
    EXPECT_TRUE(released.expired()) << "and lets it go once the delegate was told";

    // A delegate without a response override: the successful call must still finish and release
    // itself while counting no failure.
    auto partial = std::make_shared<FailuresOnly>();
    {
        auto call = VuComServerComm::create(partial, userData);
        released = call;
        call->callComServerURL(kTechURL);
    }
    // Waits on expiry, because this delegate has no counter for answers.
    ASSERT_TRUE(runUntil([&] { return released.expired(); }));
    EXPECT_EQ(partial->failures, 0);
}

TEST_F(ComServerCommTest, RedirectsStayOnTheSameHostOverTls) {
    // The redirect goes to plain http on the same host; the comm does not follow it but reports
    // the 302 as a failure, and the tech server sees only one request.
    techServer.enqueue(fixtures::redirectTo("http://techws.example.com/elsewhere.php"));
    auto call = VuComServerComm::create(recorder, userData);
    call->callComServerURL(kTechURL);
    ASSERT_TRUE(runUntil([&] { return recorder->reports() == 1; }));
    ASSERT_EQ(recorder->failures.size(), 1u);
    EXPECT_EQ(recorder->failures[0].code, 302);
    EXPECT_EQ(techServer.requests().size(), 1u);
}

TEST_F(ComServerCommTest, SynchronousCallsRunOffTheMainThreadOnly) {
    auto call = VuComServerComm::create(recorder, userData);
    // Called on the main thread, the synchronous call returns nullopt at once and sends nothing.
    EXPECT_EQ(call->callFullURLSynchronous(kTechURL), std::nullopt);
    EXPECT_TRUE(techServer.requests().empty());

    techServer.enqueue(answer(404, "not here"));
    // From a worker thread it does send, while runUntil keeps the main loop pumping until the
    // future is ready.
    auto body = std::async(std::launch::async, [&] { return call->callFullURLSynchronous(kTechURL); });
    ASSERT_TRUE(runUntil([&] { return body.wait_for(0s) == std::future_status::ready; }));
    const auto bytes = body.get();
    ASSERT_TRUE(bytes.has_value());
    // The synchronous path returns the body even for a 404, unlike the delegate path above.
    EXPECT_EQ(bodyText(*bytes), "not here");
    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 1u);
    // No console_type is added on this path, but the username still is.
    EXPECT_EQ(calls[0].params.count("console_type"), 0u);
    EXPECT_EQ(calls[0].params.at("username"), "tech@example.com");
}

TEST(ComServerAnswer, ValuesAreFoundByTagWithoutRegardToCase) {
    const std::string response = "<RetCode>0x00000001</RETCODE><empty/><name>Ann</name><techs><tech><id>1</id>"
                                 "</tech><tech><id>2</id></tech></techs>";
    // Tags match regardless of case, even when the opening and closing tags differ, and a
    // self-closing tag counts as present with an empty value.
    EXPECT_TRUE(console::responseWithSuccess(response));
    EXPECT_EQ(console::responseWithVariableValue(response, "NAME"), "Ann");
    EXPECT_TRUE(console::responseHasVariable(response, "empty"));
    EXPECT_EQ(console::responseWithVariableValue(response, "empty"), "");
    EXPECT_FALSE(console::responseHasVariable(response, "missing"));
    EXPECT_FALSE(console::responseWithSuccess("<retcode>0x00000002</retcode>"));

    // The path lookup needs a single root element, so the techs fragment is wrapped in <response>;
    // malformed XML yields an empty list rather than an error.
    const auto techs = console::responseElementsAtPath("<response>" + response.substr(response.find("<techs>")) +
                                                           "</response>",
                                                       "techs.tech");
    ASSERT_EQ(techs.size(), 2u);
    EXPECT_EQ(techs[1].stringValue(), "2");
    EXPECT_TRUE(console::responseElementsAtPath("<unclosed>", "a").empty());
}

TEST(ComServerUtil, LanguageCodeFollowsTheFirstPreferredLanguage) {
    const struct {
        std::vector<std::string> preferred;
        std::string code;
    } cases[] = {
        {{"es-es"}, "en"}, {{"es"}, "es"}, {{"PT-BR"}, "pt"}, {{"pt-pt", "es"}, "pt"}, {{"fr", "es"}, "en"}, {{}, "en"},
    };
    // Only the first preferred language counts: "es" gives es and "PT-BR" gives pt regardless of
    // case, while "es-es", "fr" and an empty list fall back to en.
    for (const auto& c : cases) {
        EXPECT_EQ(console::Util::getLanguageStringToCallServer(c.preferred), c.code)
            << (c.preferred.empty() ? "none" : c.preferred[0]);
    }
    // Device info names the OS with its version, and device_os_info must start with "MacOS ".
    const auto info = console::Util::getDeviceInfo();
    EXPECT_EQ(info.at("device_os"), "macOS " + noxa::NoxaVersionUtils::OSVersion());
    EXPECT_EQ(info.at("device_os_info").rfind("MacOS ", 0), 0u);
}

}  // namespace
