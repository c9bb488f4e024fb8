/*
 * Tests how request details become form fields for the save_request post, how an email is judged,
 * and how a RequestDetailsSave posts to the test server and reports back through its Owner
 * callbacks. The free helpers build a session from launch values, turn optional values into plain
 * strings and append fields to a base list. The fixture records each saved flag and each preferred
 * port handed to the Owner. Session fields come first in every expected list, detail fields follow
 * in a fixed order, and "lang" appears only in what the server reads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "viewer/app/ViewerTestSupport.h"
#include "support/FormFields.h"
#include "viewer/app/dialogs/RequestDetailsSave.h"
#include "viewer/session/ServerSessionData.h"

using viewer::RequestDetailsModel;
using viewer::RequestDetailsSave;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

// Publishes the launch values that formFields reads; username, login key and request ID reappear
// as the first three entries of kSessionFields.
std::shared_ptr<viewer::ServerSessionData> sessionWithLaunch() {
    auto session = std::make_shared<viewer::ServerSessionData>();
    viewer::LaunchValues launch;
    launch.Username = "tech";
    launch.LoginKey = "secret-key";
    launch.RequestID = "77";
    session->publishLaunch(launch);
    return session;
}

// Absent values become "(none)", so a field listed without a value would show up in a comparison
// instead of passing as an empty string.
Fields plain(const std::vector<std::pair<std::string, viewer::OptionalText>>& fields) {
    Fields out;
    for (const auto& [name, value] : fields) out.emplace_back(name, value.value_or("(none)"));
    return out;
}

// The four fields every expected list starts with, in this order, before any detail field.
const Fields kSessionFields = {
    {"username", "tech"}, {"loginkey", "secret-key"}, {"idrequest", "77"}, {"action", "save_request"}};

Fields with(Fields fields, const Fields& more) {
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

// formFields leaves out the interface language; the body the server reads has it added after
// everything else, which this helper mirrors.
Fields onTheWire(Fields fields) {
    fields.emplace_back("lang", "en");
    return fields;
}

}  // namespace

TEST(RequestDetailsSave, OnlyDetailsWithContentAreSentInTheirOrder) {
    const auto session = sessionWithLaunch();
    RequestDetailsModel full;
    full.Name = "Ann";
    full.Email = " ann@example.com ";
    full.CustomerNumber = "C-9";
    full.ComputerName = "PC1";
    full.Domain = "corp";
    full.ProblemDescription = "printer";
    full.Notes = "call back";
    // Values are sent as entered: the email keeps its surrounding spaces here, although
    // acceptability is judged on the trimmed text.
    EXPECT_EQ(plain(RequestDetailsSave::formFields(*session, full)),
              with(kSessionFields, {{"customername", "Ann"},
                                    {"customeremail", " ann@example.com "},
                                    {"customernumber", "C-9"},
                                    {"computername", "PC1"},
                                    {"computerdomain", "corp"},
                                    {"requestdescription", "printer"},
                                    {"notes", "call back"}}));

    // A name without a customer number, and blanks, are not sent.
    RequestDetailsModel sparse;
    // The customer number is only whitespace, so the name goes unsent with it; the blank email and
    // the empty domain are dropped too, leaving just the notes.
    sparse.Name = "Ann";
    sparse.Email = " \t ";
    sparse.CustomerNumber = "\t";
    sparse.Domain = "";
    sparse.Notes = "n";
    EXPECT_EQ(plain(RequestDetailsSave::formFields(*session, sparse)), with(kSessionFields, {{"notes", "n"}}));
}

TEST(RequestDetailsSave, AnEmailIsBlankOrAnAddressOnceTrimmed) {
    const struct {
        viewer::OptionalText email;
        bool acceptable;
    } cases[] = {{std::nullopt, true},          {"", true},
                 {"  \t ", true},               {"ann@example.com", true},
                 {"  ann@example.com\t", true}, {"ann@example", false},
                 {"ann example.com", false},    {"<script>@x.com", false}};
    // Absent, empty and whitespace-only emails pass because the field is optional; otherwise the
    // trimmed text is judged, and these cases refuse a domain without a dot, a space in place of
    // the at sign, and angle brackets.
    for (const auto& c : cases) {
        EXPECT_EQ(RequestDetailsSave::emailAcceptable(c.email), c.acceptable) << c.email.value_or("(none)");
    }
}

namespace {

class RequestDetailsSaveTest : public viewertest::ViewerTestBase {
protected:
    // The Owner's callbacks only record, so tests can wait on the sizes of results and ports.
    void SetUp() override {
        ViewerTestBase::SetUp();
        RequestDetailsSave::Owner owner;
        owner.handleSaveCustomerDetailsResult = [this](bool saved) { results.push_back(saved); };
        owner.setPreferredPort = [this](uint32_t port) { ports.push_back(port); };
        save = std::make_shared<RequestDetailsSave>(std::move(owner));
    }
    // The save object is released before the base fixture's own teardown runs.
    void TearDown() override {
        save.reset();
        ViewerTestBase::TearDown();
    }
    bool post(const RequestDetailsModel& model) {
        // Posts to the test server's URL with 443 as the port; the return value tells whether a
        // post was started at all.
        return save->save(*session, model, manager->comserverURL(), 443);
    }

    std::shared_ptr<viewer::ServerSessionData> session = sessionWithLaunch();
    std::shared_ptr<RequestDetailsSave> save;
    std::vector<bool> results;
    std::vector<uint32_t> ports;
};

}  // namespace

TEST_F(RequestDetailsSaveTest, TheResultReadsAsAnInteger) {
    // The result is read as a number: "01" is 1 and succeeds, "true" is no number and fails, and
    // an empty 200 answer produces no result at all.
    const struct {
        std::string body;
        int status;
        std::vector<bool> results;
    } cases[] = {
        {"<result>1</result>", 200, {true}},
        {"<result>01</result>", 200, {true}},
        {"<result>true</result>", 200, {false}},
        {"<result>0</result>", 200, {false}},
        {"", 200, {}},  // an empty answer is ignored
        {"", 500, {false}},
    };
    // Notes alone give each post one detail field, which the body check after the loop relies on.
    RequestDetailsModel model;
    model.Notes = "n";
    size_t answers = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        results.clear();
        server.enqueue(fixtures::answer(cases[i].status, cases[i].body));
        // posted counts requests over the whole loop, hence i + 1.
        ASSERT_TRUE(post(model));
        ASSERT_TRUE(posted(i + 1));
        // Every answer names its port before it is read; a failure answers
        // the result at once.
        if (cases[i].status == 200) ++answers;
        // ports is never cleared, so answers counts the 200 answers so far: after the five 200
        // cases it is 5, and the 500 case waits with ports still at 5 while results reaches one
        // entry.
        ASSERT_TRUE(until([&] { return ports.size() == answers && results.size() == cases[i].results.size(); }));
        // Draining the main queue lets any callback still queued run before results is compared.
        main->drain();
        EXPECT_EQ(results, cases[i].results) << cases[i].body << " " << cases[i].status;
    }
    // The first request is checked for path and body; its Windows-1252 form fields must be the
    // session fields, the notes and the trailing language.
    const auto request = server.requests().front();
    EXPECT_NE(request.target.find("/save_session_info.php"), std::string::npos);
    EXPECT_EQ(test::formFields(request.body, noxa::TextEncoding::WindowsCP1252),
              onTheWire(with(kSessionFields, {{"notes", "n"}})));
}

TEST_F(RequestDetailsSaveTest, AnInvalidEmailPostsNothingAndOnlyTheLatestSaveIsAnswered) {
    RequestDetailsModel model;
    model.Email = "not an address";
    // An unacceptable email makes save return false before anything reaches the server.
    EXPECT_FALSE(post(model));
    main->drain();
    EXPECT_TRUE(server.requests().empty());

    // Two saves in a row: only the second one is answered (the first one's
    // call is let go of when the second replaces it).
    model.Email = "ann@example.com";
    model.Notes = "first";
    server.setDefaultAnswer(fixtures::answer("<result>1</result>"));
    ASSERT_TRUE(post(model));
    model.Notes = "second";
    ASSERT_TRUE(post(model));
    // Waiting for one result, then syncing with the network side and draining twice, gives a late
    // answer for the first call every chance to arrive; results must still hold a single true.
    ASSERT_TRUE(until([this] { return !results.empty(); }));
    main->drain();
    network->sync([] {});
    main->drain();
    EXPECT_EQ(results, std::vector<bool>{true});
    // The last request read carries the second notes, so the answered save is the second one.
    const auto last = test::formFields(server.requests().back().body, noxa::TextEncoding::WindowsCP1252);
    EXPECT_NE(std::find(last.begin(), last.end(), std::pair<std::string, std::string>{"notes", "second"}), last.end());
}
