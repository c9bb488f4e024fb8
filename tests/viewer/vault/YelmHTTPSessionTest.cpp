/*
 * Drives the vault HTTP session against a local test server and checks both what goes out and what
 * comes back. The fixture's post helper builds a request for a page under the vault base, with
 * form fields and an optional cancellation token. Each test awaits that task, then inspects the
 * server's recorded requests or the task's outcome. The tests cover the fixed headers and form
 * encoding, XML reading at any status, cancellation by token or by releasing the session,
 * transport and trust failures, and posting from another thread.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "support/ScopedTimeZone.h"
#include "VaultTestSupport.h"
#include "viewer/vault/YelmCredentialsStoreDependencyContainer.h"
#include "viewer/vault/YelmHTTPSession.h"

using namespace std::chrono_literals;
using fixtures::answer;
using viewer::YelmHTTPRequestSerializer;
using viewer::YelmHTTPSession;
using viewer::YelmRequestResult;

namespace {

class YelmHTTPSessionTest : public vaulttest::VaultServerTest {
protected:
    // The argument ends up as the Accept-Language header, as the first test shows by rebuilding
    // the session with "de" before posting.
    std::shared_ptr<YelmHTTPSession> session = viewer::YelmCredentialsStoreDependencyContainer::httpSession("en");

    platform::AsyncTask<YelmRequestResult> post(const std::string& page, noxa::ValueDictionary fields = {},
                                                platform::CancellationToken token = {}) {
        // The recorded target comes out as "/comserver/" followed by the page, so kVaultBase
        // carries that path.
        return session->request(vaulttest::kVaultBase + page).withParameters(std::move(fields)).post(token);
    }
};

}  // namespace

TEST_F(YelmHTTPSessionTest, EveryRequestOfASessionCarriesItsFixedHeadersAndAnOrderedForm) {
    // POSIX zone string for UTC+3, so the local-time header is three hours ahead of UTC.
    ScopedTimeZone zone("<+03>-3");
    // The session's time is the local time of its making.
    session = viewer::YelmCredentialsStoreDependencyContainer::httpSession("de");
    // Both requests still carry the same x-vu-local-time value, even though the clock moves 90 s
    // here and 5 s between the posts.
    clock->advance(90s);

    const noxa::ValueDictionary fields = {
        {"secret", "ab+c/d=="},
        {"name", "caf\xC3\xA9 & co"},
        {"count", 12},
        {"Zeta", "~-._?:#[]@!$'()*,;"},
    };
    // One default answer serves both posts, and its success body keeps both outcomes successful so
    // the recorded requests can be inspected.
    server.setDefaultAnswer(answer("<response><retcode>1</retcode></response>"));
    ASSERT_TRUE(await(post("first.php", fields)).succeeded());
    clock->advance(5s);
    ASSERT_TRUE(await(post("second.php")).succeeded());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("x-vu-local-time"), "20260101030000");
        EXPECT_EQ(request.header("torq-versione"), "0.0.0");
        EXPECT_EQ(request.header("torq-arch"), "ios iOS 0.0.0 B0.0.0");
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        // The client's own headers, as on the other back-end calls.
        EXPECT_EQ(request.header("User-Agent"), "Torq-Client");
        EXPECT_EQ(request.header("Accept-Language"), "de");
    }
    EXPECT_EQ(requests[0].target, "/comserver/first.php");
    // Keys go out sorted by byte value, so uppercase "Zeta" comes before the lowercase keys.
    // Letters, digits, "~-._", "?" and "/" stay literal. "+" becomes %2B, "=" becomes %3D, and a
    // space becomes %20 rather than "+". Every other sign in the Zeta value is escaped, and the
    // two UTF-8 bytes of é are escaped one by one.
    EXPECT_EQ(requests[0].body,
              "Zeta=~-._?%3A%23%5B%5D%40%21%24%27%28%29%2A%2C%3B&count=12&name=caf%C3%A9%20%26%20co&"
              "secret=ab%2Bc/d%3D%3D");
    // A post with no fields still sends the form content type, with an empty body.
    EXPECT_EQ(requests[1].body, "");
}

TEST_F(YelmHTTPSessionTest, AnyStatusWithABodyIsAnAnswerReadAsXml) {
    // A 500 with an XML body still ends as a successful task that reports the status. The root
    // element's name lands under "__name", and the text " 1 " is trimmed to "1".
    server.enqueue(answer(500, "<?xml version=\"1.0\"?><response><retcode> 1 </retcode></response>"));
    const auto error = await(post("page.php"));
    ASSERT_TRUE(error.succeeded());
    EXPECT_EQ(error.value->status, 500);
    ASSERT_TRUE(error.value->responseObject);
    EXPECT_EQ(*error.value->responseObject,
              (noxa::ValueDictionary{{"__name", "response"}, {"retcode", "1"}}));

    // A body that is not XML leaves responseObject empty without turning the task into a failure.
    server.enqueue(answer(200, "Service temporarily unavailable"));
    const auto plain = await(post("page.php"));
    ASSERT_TRUE(plain.succeeded());
    EXPECT_EQ(plain.value->responseObject, std::nullopt);
}

TEST_F(YelmHTTPSessionTest, ACancelledTokenTurnsALaterAnswerIntoACancellation) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The responder blocks until release is set, or for at most 20 s, so the answer is held back
    // while the token is cancelled.
    server.setResponder([released](const fixtures::ReceivedRequest&) -> std::optional<fixtures::ScriptedAnswer> {
        released.wait_for(20s);
        return answer("<response><retcode>1</retcode></response>");
    });
    platform::CancellationTokenSource source;
    const auto task = post("page.php", {}, source.token());
    // Waiting for the request first makes the cancellation land while the request is in flight.
    // Releasing only after cancel makes the answer arrive late, and the task must still end
    // cancelled rather than with that answer.
    ASSERT_TRUE(server.waitForRequests(1));
    source.cancel();
    release.set_value();
    EXPECT_TRUE(await(task).cancelled());
}

TEST_F(YelmHTTPSessionTest, AFailureStaysAFailureWhenTheTokenIsCancelledAfterIt) {
    // A dropped answer fails the task in the session's error domain before the token is touched.
    server.enqueue(fixtures::droppedAnswer());
    platform::CancellationTokenSource source;
    const auto task = post("page.php", {}, source.token());
    const auto outcome = await(task);
    source.cancel();
    // Draining after cancel lets any queued main-queue work run, and the task's stored outcome
    // must still be the failure.
    main->drain();
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.error.domain, viewer::kYelmHTTPErrorDomain);
    EXPECT_TRUE(task.outcome()->failed());
}

TEST_F(YelmHTTPSessionTest, AServerTheSystemDoesNotTrustFails) {
    // With the test authority untrusted, the secure connection fails before the server reads any
    // request, so it records none. The test accepts either of the two platform codes for that
    // failure.
    trustAuthority(false);
    server.setDefaultAnswer(answer("<response><retcode>1</retcode></response>"));
    const auto outcome = await(post("page.php"));
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.error.domain, viewer::kYelmHTTPErrorDomain);
    EXPECT_TRUE(outcome.error.code == static_cast<int64_t>(platform::HttpError::ServerCertificateUntrusted) ||
                outcome.error.code == static_cast<int64_t>(platform::HttpError::SecureConnectionFailed))
        << outcome.error.code;
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(YelmHTTPSessionTest, ReleasingTheSessionCancelsWhatStillRuns) {
    server.enqueue(fixtures::heldAnswer());
    const auto task = post("page.php");
    ASSERT_TRUE(server.waitForRequests(1));
    // Draining first lets the request's queued main-queue work run before the session is dropped.
    main->drain();
    // Dropping the fixture's pointer ends the running task as a failure with the Cancelled code. A
    // token cancellation, by contrast, ends it as cancelled.
    session.reset();
    const auto outcome = await(task);
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.error.code, static_cast<int64_t>(platform::HttpError::Cancelled));
}

TEST(YelmHTTPRequestSerializer, LeavesOutValuesThatAreNotTextOrNumbers) {
    // The nested dictionary under "a" and the boolean under "c" are dropped, so only the text
    // under "b" is written and a bool is not sent as a number.
    const noxa::ValueDictionary fields = {{"a", noxa::ValueDictionary{{"x", "1"}}}, {"b", "2"}, {"c", true}};
    EXPECT_EQ(YelmHTTPRequestSerializer::formBody(fields), "b=2");
}

TEST_F(YelmHTTPSessionTest, RequestsMayBePostedFromAnyThread) {
    server.setDefaultAnswer(answer("<response><retcode>1</retcode></response>"));
    std::optional<platform::AsyncTask<YelmRequestResult>> task;
    // The task is created on a separate thread that is joined before the await, so the optional is
    // set by the time it is read.
    std::thread([&] { task = post("page.php"); }).join();
    const auto outcome = await(*task);
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value->status, 200);
}
