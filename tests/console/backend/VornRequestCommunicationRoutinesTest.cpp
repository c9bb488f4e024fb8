/*
 * Tests the request communication routines in two ways. The fixture tests run each routine through
 * the controller against a fake technician web service, then check the exact parameter map sent,
 * which delegate callback fires, on which queue, and how the answer is parsed. RoutineOwner
 * records every report and checks that the routine has already left the controller's in-flight
 * list when it is reported. run() starts one routine, spins the main queue until a new report
 * appears, and returns the last call the service recorded. The RoutineAnswers tests skip the
 * network and build response objects straight from XML bodies, covering value parsing, error info,
 * URL filtering, broken XML and size caps.
 */
#include <gtest/gtest.h>

#include "BackendTest.h"
#include "console/backend/VornRequestCommunicationRoutines.h"
#include "console/backend/VornRequestCommunicationRoutinesController.h"
#include "console/common/NoxaLanguage.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/strings/TextEncoding.h"

namespace {

using namespace test::console;
using namespace console;
using fixtures::answer;
using Params = std::map<std::string, std::string>;
using Builder = VornTransferRequestCommunicationRoutineBuilder;

// Records what the runner reports, and on which thread.
struct RoutineOwner : VornRequestCommunicationRoutinesControllerDelegate {
    void requestDetailsCommunicationControllerDidFail(VornRequestCommunicationRoutinesController& controller,
                                                      const std::shared_ptr<VornBaseCommunicationRoutine>& routine,
                                                      const ComServerError& error) override {
        // Both callbacks assert the same two rules: reports arrive on the main queue, and only
        // after the controller has dropped the routine from routinesInFlight().
        EXPECT_TRUE(platform::MainQueue::shared().isCurrent());
        EXPECT_FALSE(contains(controller, routine)) << "reported while still in flight";
        failed.push_back({routine, error});
    }
    void requestDetailsCommunicationControllerDidSucceed(VornRequestCommunicationRoutinesController& controller,
                                                         const std::shared_ptr<VornBaseCommunicationRoutine>& routine) override {
        EXPECT_TRUE(platform::MainQueue::shared().isCurrent());
        EXPECT_FALSE(contains(controller, routine)) << "reported while still in flight";
        succeeded.push_back(routine);
    }
    // Takes a snapshot of the in-flight list and matches by shared_ptr identity, so two distinct
    // routines with equal contents never count as the same one.
    static bool contains(const VornRequestCommunicationRoutinesController& controller,
                         const std::shared_ptr<VornBaseCommunicationRoutine>& routine) {
        const auto all = controller.routinesInFlight();
        return std::find(all.begin(), all.end(), routine) != all.end();
    }
    // run() watches this total grow to detect that one more routine ended, whichever way it ended.
    size_t finished() const { return failed.size() + succeeded.size(); }

    std::vector<std::pair<std::shared_ptr<VornBaseCommunicationRoutine>, ComServerError>> failed;
    std::vector<std::shared_ptr<VornBaseCommunicationRoutine>> succeeded;
};

class RoutinesTest : public BackendTest {
protected:
    // English is fixed so the localized destination names can be compared with literal strings,
    // and TechName feeds the name shown in the "Just me" destination entry.
    RoutinesTest() {
        NoxaLanguage::setLanguage("en");
        userData->TechName = "Ana";
    }

    // Runs one routine to its end and answers the recorded call.
    fixtures::FakeTechWebService::Call run(const std::shared_ptr<VornBaseCommunicationRoutine>& routine) {
        // Both counts are taken before the routine starts, so only a report and a call made after
        // this point count as this routine's.
        const size_t before = owner->finished();
        const size_t callsBefore = service.calls().size();
        runner->initiateCommunicationRoutine(routine);
        // EXPECT rather than ASSERT, so a routine that never finishes fails the test but still
        // falls through to the call lookup below.
        EXPECT_TRUE(runUntil([&] { return owner->finished() > before; }));
        const auto calls = service.calls();
        // If the service recorded no new call, a default Call with empty params is returned, so
        // parameter checks fail instead of reading an earlier routine's call.
        return calls.size() > callsBefore ? calls.back() : fixtures::FakeTechWebService::Call{};
    }

    // Every routine sends these on top of its own parameters; their values must match what the
    // fixture's session data and build provide.
    Params globals() const {
        return {{"version", "3.99.99"},
                {"console_type", "mac"},
                {"lang", VuComServerComm::languageCode()},
                {"console_version", noxa::Bundle::appVersion()},
                {"username", "tech@example.com"},
                {"loginkey", "LK-7f3e-secret"}};
    }

    // Every transfer built here is for request "R-7"; only the destination kind, id, comment and
    // urgency vary.
    Builder transfer(unsigned type, std::optional<std::string> id, std::optional<std::string> comment, bool urgent) {
        return Builder{userData, "R-7", type, std::move(id), std::move(comment), urgent};
    }

    std::shared_ptr<RoutineOwner> owner = std::make_shared<RoutineOwner>();
    std::shared_ptr<VornRequestCommunicationRoutinesController> runner =
        VornRequestCommunicationRoutinesController::create(owner, kTechURL);
};

TEST_F(RoutinesTest, EachRoutineSendsExactlyItsParameters) {
    struct Case {
        std::string label;
        std::shared_ptr<VornBaseCommunicationRoutine> routine;
        Params own;
    };
    // Each case lists only the routine's own parameters. The comparison below is whole-map
    // equality, so a case also proves which parameters are left out. For example, the global-queue
    // transfer drops its id "9" and its empty comment and sends 0 for both department and
    // technician. A department transfer without an id sends only idrequest, a technician transfer
    // without an id sends idtechto 0, and the unknown kind 7 sends only idrequest.
    const std::vector<Case> cases{
        {"sessions", std::make_shared<VornGetTechCommunicationSessionsRoutine>(userData),
         {{"action", "0x00000011"}, {"show_all_online", "1"}, {"show_all_offline", "-1"}}},
        {"sessions with offline", std::make_shared<VornGetTechCommunicationSessionsRoutine>(userData, true),
         {{"action", "0x00000011"}, {"show_all_online", "1"}, {"show_all_offline", "1"}}},
        {"details", std::make_shared<VornGetRequestDetailsCommunicationRoutine>(userData, "R-7"),
         {{"action", "0x00000012"}, {"id", "R-7"}}},
        {"accept", std::make_shared<VornAcceptRequestCommunicationRoutine>(userData, "R-7"),
         {{"action", "0x00000042"}, {"id", "R-7"}}},
        {"decline", std::make_shared<VornDeclineRequestCommunicationRoutine>(userData, "R-7"),
         {{"action", "0x00000043"}, {"id", "R-7"}}},
        {"destinations: the request id stays home",
         std::make_shared<VornGetDepartmentTechsCommunicationRoutine>(userData, "R-7"), {{"action", "0x000000A0"}}},
        {"transfer to the global queue",
         std::make_shared<VornTransferRequestCommunicationRoutine>(transfer(Builder::GlobalQueue, "9", "", false)),
         {{"action", "0x000000A1"}, {"idrequest", "R-7"}, {"iddepartment", "0"}, {"idtechto", "0"}}},
        {"transfer to a department, urgent, with a comment",
         std::make_shared<VornTransferRequestCommunicationRoutine>(transfer(Builder::Department, "D-3", "see notes", true)),
         {{"action", "0x000000A1"}, {"idrequest", "R-7"}, {"iddepartment", "D-3"}, {"tcomment", "see notes"},
          {"urgent", "1"}}},
        {"transfer to a department without id",
         std::make_shared<VornTransferRequestCommunicationRoutine>(transfer(Builder::Department, std::nullopt, {}, false)),
         {{"action", "0x000000A1"}, {"idrequest", "R-7"}}},
        {"transfer to a technician without id",
         std::make_shared<VornTransferRequestCommunicationRoutine>(transfer(Builder::Technician, std::nullopt, {}, false)),
         {{"action", "0x000000A1"}, {"idrequest", "R-7"}, {"idtechto", "0"}}},
        {"transfer of an unknown kind",
         std::make_shared<VornTransferRequestCommunicationRoutine>(transfer(7, "X", {}, false)),
         {{"action", "0x000000A1"}, {"idrequest", "R-7"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Params expected = globals();
        // Own parameters override the globals with the same name; any extra or missing key still
        // fails the equality check.
        for (const auto& [name, value] : c.own) expected[name] = value;
        EXPECT_EQ(run(c.routine).params, expected);
    }
}

TEST_F(RoutinesTest, RoutineWithoutSessionDataSendsNoCredentials) {
    auto routine = std::make_shared<VornDeclineRequestCommunicationRoutine>(userData, "R-1");
    // The fixture's session data is dropped after the routine is built; the routine must still
    // send its own id but neither credential.
    userData.reset();
    const auto call = run(routine);
    EXPECT_EQ(call.params.count("username"), 0u);
    EXPECT_EQ(call.params.count("loginkey"), 0u);
    EXPECT_EQ(call.params.at("id"), "R-1");
}

TEST_F(RoutinesTest, SideBySideRoutinesEachGetTheirOwnAnswer) {
    // The fake service hands queued answers out in arrival order, one per call with this action.
    service.enqueue("0x00000042", answer("<retcode>0x00000001</retcode><requestkey>KEY-0</requestkey>"));
    service.enqueue("0x00000042", answer("<retcode>0x00000001</retcode><requestkey>KEY-1</requestkey>"));
    auto first = std::make_shared<VornAcceptRequestCommunicationRoutine>(userData, "R-1");
    auto second = std::make_shared<VornAcceptRequestCommunicationRoutine>(userData, "R-1");
    runner->initiateCommunicationRoutine(first);
    runner->initiateCommunicationRoutine(second);
    // Starting a routine does not finish it synchronously: both are listed until the main queue
    // runs.
    EXPECT_EQ(runner->routinesInFlight().size(), 2u);
    ASSERT_TRUE(runUntil([&] { return owner->succeeded.size() == 2; }));
    EXPECT_TRUE(runner->routinesInFlight().empty());
    // The n-th call to arrive got the n-th answer; both carry the same id,
    // so the keys tell which routine was answered by which call.
    EXPECT_NE(first->typedResponse()->requestKey, second->typedResponse()->requestKey);
    for (const auto& routine : {first, second}) {
        EXPECT_TRUE(routine->typedResponse()->isSucceed());
        EXPECT_TRUE(routine->typedResponse()->requestKey.starts_with("KEY-"));
    }
}

TEST_F(RoutinesTest, FailedCallReportsTheErrorAndLeavesNoEntry) {
    // A transport failure with status 503 must reach the delegate as a failure with that code, and
    // it leaves the routine without any response object.
    service.enqueue("0x00000043", answer(503, "busy"));
    auto routine = std::make_shared<VornDeclineRequestCommunicationRoutine>(userData, "R-2");
    run(routine);
    ASSERT_EQ(owner->failed.size(), 1u);
    EXPECT_EQ(owner->failed[0].first, routine);
    EXPECT_EQ(owner->failed[0].second.code, 503);
    EXPECT_EQ(routine->response(), nullptr);
    EXPECT_TRUE(runner->routinesInFlight().empty());
}

TEST_F(RoutinesTest, SuccessComesOnALaterTurnOfTheMainQueue) {
    // This retcode is not the success value, yet the call itself went through, so the delegate's
    // success callback still fires and only isSucceed() is false.
    service.enqueue("0x00000043", answer("<retcode>0x00000005</retcode>"));
    auto routine = std::make_shared<VornDeclineRequestCommunicationRoutine>(userData, "R-3");
    runner->initiateCommunicationRoutine(routine);
    // The answer is parsed as soon as it is handled; the report follows.
    ASSERT_TRUE(runUntil([&] { return routine->response() != nullptr; }));
    EXPECT_TRUE(owner->succeeded.empty());
    EXPECT_TRUE(runner->routinesInFlight().empty());
    main->drain();
    ASSERT_EQ(owner->succeeded.size(), 1u);
    EXPECT_FALSE(routine->response()->isSucceed());
}

TEST_F(RoutinesTest, AcceptAnswerBecomesAnAppletLaunch) {
    // The request key tag is upper case here, and the parser must still read it.
    service.enqueue("0x00000042",
                    answer("<answer><retcode>0x00000001</retcode><REQUESTKEY>rk-1</REQUESTKEY><serverid>S-9</serverid>"
                           "<suid>U-9</suid><customername>Bo</customername><customeremail>bo@example.com</customeremail>"
                           "<computername>BOX</computername><computerdomain>HOME</computerdomain></answer>"));
    auto routine = std::make_shared<VornAcceptRequestCommunicationRoutine>(userData, "R-4");
    run(routine);
    // The launch takes its id from the routine's requestId, not from the answer, which carries no
    // id at all.
    const auto launch = routine->typedResponse()->connectRequest(routine->requestId);
    EXPECT_EQ(launch._id, "R-4");
    EXPECT_EQ(launch.requestkey, "rk-1");
    EXPECT_EQ(launch.serverid, "S-9");
    EXPECT_EQ(launch.serverUID, "U-9");
    EXPECT_EQ(launch.customername, "Bo");
    EXPECT_EQ(launch.customeremail, "bo@example.com");
    EXPECT_EQ(launch.computername, "BOX");
    EXPECT_EQ(launch.computerdomain, "HOME");
    EXPECT_TRUE(launch.IsApplet);
    // An accept answer yields an applet launch with no request state set.
    EXPECT_FALSE(launch.requeststate.has_value());
}

// The back end writes Windows-1252: "’" and "€" are bytes 0x92 and 0x80,
// which ISO-8859-1 holds only as control characters.
TEST_F(RoutinesTest, WindowsNamesSurviveInTechniciansAndDestinations) {
    // The name is UTF-8. It is re-encoded to Windows-1252 and placed in an answer whose XML header
    // claims ISO-8859-1, and both parsers below must still return the original UTF-8 string.
    const std::string name = "Zo\xC3\xAB\xE2\x80\x99s \xE2\x82\xAC-desk";
    const auto encoded = noxa::encodeText(name, noxa::TextEncoding::WindowsCP1252);
    ASSERT_TRUE(encoded);
    const std::string bytes(encoded->begin(), encoded->end());
    // The same technician entry goes into both answers, so one name is checked through the
    // sessions parser and through the destinations parser.
    const std::string tech = "<tech><name>" + bytes + "</name><id>T1</id><online>True</online><total>2</total></tech>";
    service.enqueue("0x00000011", answer("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><answer><retcode>0x00000001"
                                         "</retcode><ntotalsessions>2</ntotalsessions><techs>" + tech +
                                         "</techs></answer>"));
    service.enqueue("0x000000A0", answer("<answer><retcode>0x00000001</retcode><global>1</global><departments>"
                                         "<department><name>" + bytes + "</name><id>D1</id></department>"
                                         "</departments><techs>" + tech + "</techs></answer>"));

    auto sessions = std::make_shared<VornGetTechCommunicationSessionsRoutine>(userData);
    run(sessions);
    ASSERT_EQ(sessions->typedResponse()->techSessions.size(), 1u);
    EXPECT_EQ(sessions->typedResponse()->techSessions[0].name, name);
    EXPECT_TRUE(sessions->typedResponse()->techSessions[0].online);

    auto destinations = std::make_shared<VornGetDepartmentTechsCommunicationRoutine>(userData, "R-5");
    run(destinations);
    // This local shadows fixtures::answer for the rest of the test.
    const auto* answer = destinations->typedResponse();
    EXPECT_EQ(answer->requestId, "R-5");
    ASSERT_TRUE(answer->transferSessionData);
    const auto& list = *answer->transferSessionData;
    // Because the answer says global is 1, the global-queue entry comes first. It is followed by
    // "Just me" with the fixture's technician name, then a Departments group and a Technicians
    // group, each holding the one parsed item.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "All departments and technicians");
    EXPECT_EQ(list[0].queueType, TransferDestinationItem::kGlobalQueue);
    EXPECT_EQ(list[1].name, "Just me (Ana)");
    EXPECT_EQ(list[1].queueType, TransferDestinationItem::kJustMe);
    EXPECT_EQ(list[2].name, "Departments");
    ASSERT_EQ(list[2].items.size(), 1u);
    EXPECT_EQ(list[2].items[0].name, name);
    EXPECT_EQ(list[2].items[0].ID, "D1");
    EXPECT_EQ(list[3].name, "Technicians");
    ASSERT_EQ(list[3].items.size(), 1u);
    EXPECT_EQ(list[3].items[0].name, name);
}

const std::string kOk = "<retcode>0x00000001</retcode>";

TEST(RoutineAnswers, TechnicianSessions) {
    // Builds a response directly from a body, without any routine or service.
    const auto read = [](const std::string& body) { return VornGetTechCommunicationSessionsResponse(body); };
    const auto tech = [](std::string online, std::string total = "1") {
        return "<tech><name>N</name><id>1</id><online>" + online + "</online><total>" + total + "</total></tech>";
    };
    // Only the exact text "True" is online.
    const auto answer = read("<a>" + kOk + "<ntotalsessions>7</ntotalsessions><techs>" + tech("True") + tech("true") +
                             tech("1") + tech("TRUE", "x") + "</techs></a>");
    EXPECT_EQ(answer.totalSessions, 7u);
    ASSERT_EQ(answer.techSessions.size(), 4u);
    EXPECT_TRUE(answer.techSessions[0].online);
    for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(answer.techSessions[i].online) << i;
    // The per-technician count "x" does not parse, so it reads as 0 rather than failing the whole
    // answer.
    EXPECT_EQ(answer.techSessions[3].totalSessions, 0u) << "a count that does not parse reads as 0";

    // A missing session total also reads as 0.
    EXPECT_EQ(read("<a>" + kOk + "<techs>" + tech("True") + "</techs></a>").totalSessions, 0u);
    // With a non-success retcode, the total and the technician list are left empty even though
    // both are present in the body.
    const auto failing = read("<a><retcode>0x00000002</retcode><ntotalsessions>3</ntotalsessions><techs>" +
                              tech("True") + "</techs></a>");
    EXPECT_FALSE(failing.isSucceed());
    EXPECT_EQ(failing.totalSessions, 0u);
    EXPECT_TRUE(failing.techSessions.empty());
}

TEST(RoutineAnswers, DestinationsStartWithJustMeUnlessGlobal) {
    NoxaLanguage::setLanguage("en");
    struct Case {
        std::string global;
        std::string techName;
        std::string first;
    };
    // Only "0", "no" and the empty text put "Just me" first; any other text, including "Yes",
    // "007" and "t", puts the global queue first. An empty technician name drops the parentheses.
    for (const auto& c : std::vector<Case>{{"0", "", "Just me"},
                                           {"no", "Ana", "Just me (Ana)"},
                                           {"", "", "Just me"},
                                           {"Yes", "", "All departments and technicians"},
                                           {"007", "", "All departments and technicians"},
                                           {"t", "", "All departments and technicians"}}) {
        SCOPED_TRACE(c.global);
        const VornGetDepartmentTechsCommunicationResponse answer("<a>" + kOk + "<global>" + c.global + "</global></a>",
                                                                 c.techName);
        ASSERT_TRUE(answer.transferSessionData);
        EXPECT_EQ(answer.transferSessionData->front().name, c.first);
        // The first entry, whichever it is, carries no ID.
        EXPECT_EQ(answer.transferSessionData->front().ID, std::nullopt);
    }
    // A retcode written as "0x1" is not taken as success here, so no destination list is built at
    // all.
    EXPECT_FALSE(VornGetDepartmentTechsCommunicationResponse("<a><retcode>0x1</retcode></a>", "").transferSessionData);
}

TEST(RoutineAnswers, TransferErrors) {
    struct Case {
        std::string body;
        bool succeed;
        std::optional<VornTransferRequestCommunicationResponseErrorInfo> error;
    };
    // This body has a message and both URLs; the cases below add an error type to it.
    const std::string choice = "<retcode>0x8FFFFFFD</retcode><errormsg>Busy?</errormsg>"
                               "<erroryesurl>https://y.example</erroryesurl><errornourl>https://n.example</errornourl>";
    // A plain failure such as 0x00000002 gives no error info. With error type 1 the decline URL is
    // dropped and choiceError is false. With type 2 both URLs are kept. Missing elements give an
    // empty message and absent URLs.
    const std::vector<Case> cases{
        {kOk, true, std::nullopt},
        {"<retcode>0x00000002</retcode><errormsg>No</errormsg>", false, std::nullopt},
        {choice + "<errortype>1</errortype>", false, {{"Busy?", false, "https://y.example", std::nullopt}}},
        {choice + "<errortype>2</errortype>", false, {{"Busy?", true, "https://y.example", "https://n.example"}}},
        {"<retcode>0x8FFFFFFD</retcode><errortype>2</errortype>", false, {{"", true, std::nullopt, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const VornTransferRequestCommunicationResponse answer(c.body);
        // Each answer counts as completed, failures included; success is judged separately by
        // isSucceed().
        EXPECT_TRUE(answer.isCompleted);
        EXPECT_EQ(answer.isSucceed(), c.succeed);
        ASSERT_EQ(answer.errorInfo.has_value(), c.error.has_value());
        if (!c.error) continue;
        EXPECT_EQ(answer.errorInfo->message, c.error->message);
        EXPECT_EQ(answer.errorInfo->choiceError, c.error->choiceError);
        EXPECT_EQ(answer.errorInfo->confirmURLString, c.error->confirmURLString);
        EXPECT_EQ(answer.errorInfo->declineURLString, c.error->declineURLString);
    }
}

TEST(RoutineAnswers, OnlyWebLinksOpen) {
    // The scheme check ignores case and needs "//" after http: or https:. Any other scheme, a bare
    // "https:" and the empty string are all rejected.
    for (const auto& [url, browsable] : std::vector<std::pair<std::string, bool>>{{"https://y.example/ok", true},
                                                                                 {"HTTP://y.example", true},
                                                                                 {"htTps://example.com/y", true},
                                                                                 {"JaVaScRiPt:alert(1)", false},
                                                                                 {"file:///etc/passwd", false},
                                                                                 {"javascript:alert(1)", false},
                                                                                 {"https:relative", false},
                                                                                 {"", false}}) {
        EXPECT_EQ(isBrowsableURL(url), browsable) << url;
    }
}

TEST(RoutineAnswers, DetailsKeepTheDetailsElement) {
    // requestData keeps the whole details element, not just its children; with no details element
    // it stays null.
    const VornGetRequestDetailsCommunicationResponse answer("<a>" + kOk + "<details><id>R-1</id></details></a>");
    ASSERT_TRUE(answer.requestData);
    EXPECT_EQ(answer.requestData->name(), "details");
    EXPECT_FALSE(VornGetRequestDetailsCommunicationResponse("<a>" + kOk + "</a>").requestData);
}

TEST(RoutineAnswers, BrokenAnswersGiveEmptyLists) {
    const std::string tech = "<tech><name>A</name><id>1</id><online>True</online></tech>";
    // The bodies cover, in order: unclosed root, unclosed list, garbage markup, no root at all,
    // and a tag cut off partway.
    for (const std::string& body : {"<a>" + kOk + "<techs>" + tech, "<a>" + kOk + "<techs>" + tech + "</a>",
                                    "<a>" + kOk + "<techs><tech><name><<<&&</techs></a>", std::string(kOk),
                                    "<a>" + kOk + "<techs>" + tech.substr(0, 17)}) {
        SCOPED_TRACE(body);
        // For every one of these bodies the sessions list comes back empty rather than partly
        // filled.
        EXPECT_TRUE(VornGetTechCommunicationSessionsResponse(body).techSessions.empty());
        const VornGetDepartmentTechsCommunicationResponse destinations(body, "");
        // Each body still carries the success retcode, so the destination list is built, but its
        // last group, the technicians, holds no items.
        ASSERT_TRUE(destinations.transferSessionData);
        EXPECT_TRUE(destinations.transferSessionData->back().items.empty());
    }
}

TEST(RoutineAnswers, ListsAndNamesAreCapped) {
    std::string body = "<a>" + kOk + "<techs>";
    const std::string longName = std::string(kMaxAnswerNameLength - 1, 'x') + "\xC3\xAB";  // "ë" straddles the cap
    body += "<tech><name>" + longName + "</name><id>0</id></tech>";
    // One long-named entry plus kMaxAnswerItems short ones makes one entry too many; ids run from
    // 0 to kMaxAnswerItems.
    for (size_t i = 1; i <= kMaxAnswerItems; ++i) body += "<tech><name>t</name><id>" + std::to_string(i) + "</id></tech>";
    body += "</techs></a>";
    const VornGetTechCommunicationSessionsResponse answer(body);
    ASSERT_EQ(answer.techSessions.size(), kMaxAnswerItems);
    // Truncation drops the whole two-byte character rather than splitting it, leaving exactly
    // kMaxAnswerItems - 1 'x's.
    EXPECT_EQ(answer.techSessions.front().name, std::string(kMaxAnswerNameLength - 1, 'x'));
    // Only the first kMaxAnswerItems entries are kept. With a cap of 3, ids 0, 1 and 2 would stay
    // and id 3 would be dropped, so the last kept id is kMaxAnswerItems - 1.
    EXPECT_EQ(answer.techSessions.back().identifier, std::to_string(kMaxAnswerItems - 1));
}

}  // namespace
